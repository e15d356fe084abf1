// End to end, the options of unattended and logged runs: a silent run of
// each dialog against the interactive OK with the same values, the option
// lines and their refusals, the answer file written by one run and replayed
// by another, a fatal failure in a silent run, the log of an installation
// and a reinstallation against what changed, and the log of a killed run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "configuration/fields.h"
#include "core/unique_handle.h"
#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// The script that stands for a user who accepts each proposal. It holds one click and no Answer
// step, although a run of dialog 104 also shows a box after it.
const std::vector<Action> kAccept = {{Step::Click, IDOK}};

// Matches on a substring, case and all, so a caller can leave out the parts of a line that vary.
// An empty log matches nothing, and an empty part matches the first event. To check a whole line,
// compare the event itself: "exit code 0" is also found in "exit code 0, 1 problem reported
// above".
bool HasEvent(const Lines& events, const std::string& part) {
  for (const std::string& event : events)
    if (event.find(part) != std::string::npos) return true;
  return false;
}

class Unattended : public ScenarioTest<> {};

// ------------------------------------------- the log against what changed

// Every file of the data directory by upper-case name: its bytes.
std::map<std::string, std::string> DataFiles(const Workspace& workspace) {
  // The keys are upper case because Windows ignores case in file names and ChangedByEvent cuts its
  // names from an upper-cased line; krmail4.vpl is filed as KRMAIL4.VPL. The values are the whole
  // contents, so a rewrite that keeps a file's size still shows as a change.
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDirectory(workspace.data))
    files[Upper(name)] = ReadWholeFile(workspace.data + "\\" + name);
  return files;
}

// The data files a log event says it changed: the first path for "made"
// (the second is its template), every path for a rename, else the last
// path (the others are sources).
Lines ChangedByEvent(const std::string& event, const Workspace& workspace) {
  // The verbs count only at the very start of an event, and each ends in a blank so that a longer
  // word does not match. A line that merely mentions a data file, such as a failed call or a
  // message box, is therefore no change. A new verb in the log must be added here, or its files
  // are reported as changed without a log line.
  static const char* const kChanges[] = {"created ", "made ", "renamed ", "deleted ", "copied ",
                                         "saved ", "set item ", "wrote "};
  bool change = false;
  for (const char* verb : kChanges) change = change || event.rfind(verb, 0) == 0;
  // A directory event also begins with "created ", so it passes the verb test and has to be taken
  // out here; otherwise a directory would be entered among the data files.
  if (!change || event.rfind("created directory ", 0) == 0) return {};
  Lines paths;
  // The closing backslash belongs to the prefix: it keeps a sibling folder such as Data2 from
  // matching, and it makes the text after the prefix the bare file name.
  const std::string prefix = Upper(workspace.data + "\\");
  const std::string upper = Upper(event);
  // Collects every path under the data directory in the order of the line. For "made
  // <data>\MAILVPL.BAK from template <data>\X.VPL: 2048 bytes" the list is MAILVPL.BAK, X.VPL, and
  // the "made" rule below keeps the first. Sources outside the data directory are not collected.
  for (size_t at = upper.find(prefix); at != std::string::npos; at = upper.find(prefix, at + 1)) {
    // A name runs up to a blank, a colon, a quotation mark or the end of the line. A data file
    // with a blank in its name would be cut at the blank and then not match its key in DataFiles.
    size_t end = at + prefix.size();
    while (end < upper.size() && upper[end] != ' ' && upper[end] != ':' && upper[end] != '"') ++end;
    paths.push_back(upper.substr(at + prefix.size(), end - at - prefix.size()));
  }
  // An event such as a file written elsewhere has a verb but no data file. Leaving here also
  // protects the front() and back() below, which need at least one path.
  if (paths.empty()) return {};
  // The caller relies on the order of these two names: the first is the old name and the last is
  // the new one.
  if (event.rfind("renamed ", 0) == 0) return paths;
  if (event.rfind("made ", 0) == 0) return {paths.front()};
  return {paths.back()};
}

// Follows the log's file events from the directory as it was: each must be
// possible at its point (a rename or a deletion of a file that is there, a
// change of a file that is there), the files they leave must be those that
// are there, and every file that came, went or changed must have its line.
std::string CompareLogWithChanges(const Lines& events,
                                  const std::map<std::string, std::string>& before,
                                  const std::map<std::string, std::string>& after,
                                  const Workspace& workspace) {
  // The differences are gathered, not returned at the first one, so a failing test prints them
  // all. An empty string means the log and the directory agree.
  std::string differences;
  // `present` is a model of the directory that the events change step by step; `logged` gathers
  // every name that some event claims to have changed. The first is compared with the end state,
  // the second answers for each file that differs.
  std::set<std::string> present, logged;
  for (const auto& file : before) present.insert(file.first);
  for (const std::string& event : events) {
    // A rename puts both its names into `logged`, so the old name that went and the new one that
    // came are both accounted for by the one line.
    const Lines names = ChangedByEvent(event, workspace);
    for (const std::string& name : names) logged.insert(name);
    if (names.empty()) continue;
    // Taken before the branches below alter the model, since each event is judged by the state
    // just before it.
    const bool there = present.count(names.front()) != 0;
    if (event.rfind("renamed ", 0) == 0) {
      // A rename needs both paths in the data directory, the old name there and the new one free.
      // With KRMAIL.VPL already present, a rename of krmail4.vpl to it is reported, and so is a
      // rename that names one data file alone.
      if (names.size() != 2 || !there || present.count(names.back()))
        differences += "not possible here: " + event + "\n";
      // The model is moved on even after a rename that was reported, so that later events are
      // judged as if it had happened and one wrong line does not set off a chain of others.
      present.erase(names.front());
      present.insert(names.back());
    } else if (event.rfind("created ", 0) == 0 || event.rfind("made ", 0) == 0) {
      // No check that the name is free: a reinstallation makes its backups over the earlier ones,
      // and a file may have a "created" line and later a "made" one. Inserting a name twice
      // changes nothing.
      present.insert(names.front());
    } else if (event.rfind("deleted file ", 0) == 0) {
      // Only "deleted file " takes a name away. Any other event that begins with "deleted " falls
      // to the last branch, where it counts as a change inside a file that has to be there.
      if (!there) differences += "not possible here: " + event + "\n";
      present.erase(names.front());
    } else if (!there) {
      differences += "a change of a file that is not there: " + event + "\n";
    }
  }
  std::set<std::string> names;
  for (const auto& file : after) names.insert(file.first);
  // At this point `names` holds just the files found after the run. It is widened with the earlier
  // ones below, and doing that first would make each deleted file look like a difference here.
  if (present != names) {
    differences += "the log leaves\n";
    for (const std::string& name : present) differences += "  " + name + "\n";
    differences += "the directory holds\n";
    for (const std::string& name : names) differences += "  " + name + "\n";
  }
  // Adds the files that went, so that a deletion without a line is found as well as a new or
  // changed file.
  for (const auto& file : before) names.insert(file.first);
  for (const std::string& name : names) {
    const auto was = before.find(name), is = after.find(name);
    // A file counts as changed if it is missing on either side or its bytes differ. The test runs
    // one way: a logged file whose bytes came out the same is no difference, as when a backup is
    // made again with the same content.
    const bool changed = was == before.end() || is == after.end() || was->second != is->second;
    if (changed && !logged.count(name)) differences += name + " changed without a log line\n";
  }
  return differences;
}

// The value the rest of a log line begins with ("\"text\"" of a REG_SZ,
// "12 (0x0000000C)" of a REG_DWORD) as a registry snapshot shows it;
// "(no value)" when it begins with neither.
std::string LoggedValue(const std::string& logged, DWORD type) {
  if (type == REG_SZ) {
    const size_t close = logged.find('"', 1);
    if (logged.rfind('"', 0) != 0 || close == std::string::npos) return "(no value)";
    return ShownText(logged.substr(1, close - 1));
  }
  char* end = nullptr;
  const unsigned long number = strtoul(logged.c_str(), &end, 10);
  if (end == logged.c_str() || std::string(end).rfind(" (", 0) != 0) return "(no value)";
  return ShownNumber(static_cast<DWORD>(number));
}

// Every value the run leaves has its line, with the value the registry
// snapshot shows now, type and bytes; a value that is not there has none;
// and the platform setting likewise.
std::string CompareLoggedSettings(const Lines& events, const Workspace& workspace) {
  std::string differences;
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  const struct {
    const char* line;  // how the log names the value
    HKEY root;
    const char* key;
    const char* name;
    DWORD type;
  } values[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 value WD REG_SZ ", HKEY_LOCAL_MACHINE,
       kProductKeyPath, "WD", REG_SZ},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 value KRRA_IPXSPX_MAX_CLIENTS "
       "REG_DWORD ",
       HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS", REG_DWORD},
      {"HKEY_USERS\\.DEFAULT\\Environment value Temp REG_SZ ", HKEY_USERS, kDefaultEnvironmentKey,
       "Temp", REG_SZ},
      {"\\Session Manager\\Environment\\KRN value KRN_Install REG_SZ ", HKEY_LOCAL_MACHINE,
       kStatusKey, kStatusValue, REG_SZ},
  };
  for (const auto& value : values) {
    const std::string now = ValueEntry(registry, value.root, value.key, value.name);
    const bool present = now != "(absent)";
    std::string last;
    bool logged = false;
    for (const std::string& event : events) {
      const size_t at = event.find(value.line);
      if (event.rfind("set ", 0) != 0 || at == std::string::npos) continue;
      logged = true;
      last = event.substr(at + strlen(value.line));
    }
    if (logged != present)
      differences += std::string(value.name) + (present ? " is there without a log line\n"
                                                        : " has a log line but is not there\n");
    else if (present && LoggedValue(last, value.type) != now)
      differences += std::string(value.name) + " holds " + now + ", its last log line: " + last +
                     "\n";
  }
  const std::string setting = "EXTMGR_ADDINS=KRVORNCO.DLL";
  const bool set = ReadWholeFile(workspace.settings).find(setting) != std::string::npos;
  if (set != HasEvent(events, "platform setting " + setting))
    differences += set ? "the platform setting has no log line\n"
                       : "the platform setting's log line is not so\n";
  return differences;
}

// The events of the last run in a log that several runs appended to.
Lines LastRun(const Lines& events) {
  // Each start line empties the list before it is added, so the result begins with the start line
  // of the last run. A log without a start line comes back whole.
  Lines run;
  for (const std::string& event : events) {
    if (event.find(" started; command line: ") != std::string::npos) run.clear();
    run.push_back(event);
  }
  return run;
}

// ------------------------------------------------- silent runs per dialog

class SilentRun : public ScenarioTest<testing::TestWithParam<int>> {};

TEST_P(SilentRun, ConfiguresAsTheInteractiveOk) {
  const int dialog = GetParam();
  const std::string name = "Silent" + std::to_string(dialog);
  Workspace workspace = Prepared(name);
  std::string error;
  ScriptResult interactive = RunScript(MakeLaunch(workspace, FlagsOf(dialog), {}), kAccept);
  ASSERT_EQ(RegText(interactive.end.status), "SUCCESS") << Joined(interactive.problems);
  const Machine expected = ReadMachine(workspace);

  ASSERT_TRUE(PrepareWorkspace(name, kCompleteDataDir, &workspace, &error)) << error;
  const auto before = DataFiles(workspace);
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult silent = RunScript(
      WithOptions(MakeLaunch(workspace, FlagsOf(dialog), {}), "/SILENT /LOG=" + log), {});

  EXPECT_EQ(CompareSilent(silent), "");
  EXPECT_FALSE(silent.dialogSeen);
  EXPECT_TRUE(silent.end.exited);
  EXPECT_EQ(silent.end.exitCode, 0u);
  EXPECT_EQ(CompareEnd(silent.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(Compare(ReadMachine(workspace), expected), "");
  // The log tells all of it and nothing else.
  const Lines events = LogEvents(log);
  EXPECT_EQ(CompareLogWithChanges(events, before, DataFiles(workspace), workspace), "")
      << Joined(events);
  EXPECT_EQ(CompareLoggedSettings(events, workspace), "") << Joined(events);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SilentRun,
                         testing::Range(IDD_REQUEST_AGENT, IDD_ADMIN_TEMPLATES + 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Dialog" + std::to_string(info.param);
                         });

// ---------------------------------------------------------- option lines

// A row names only what differs from these defaults.
struct OptionRow {
  const char* name;
  int dialog;
  std::string options;  // "%W" stands for the workspace's root
  std::vector<Action> script = {};
  std::vector<ExpectedBox> boxes = {};
  bool usage = false;   // the one box shows the usage text
  bool silent = false;  // no window at all
  Exit exit;
  const char* status = nullptr;          // nullptr: the status word is never written
  std::vector<std::string> logHas = {};  // the log is %W\krn.log, or %W\krn log.txt
  std::vector<std::pair<int, std::string>> dialogShows = {};  // control: text, or "checked"
  // What the machine holds after: "WD", "Temp" and "KRRA_IPXSPX_MAX_CLIENTS"
  // with their values (the registry snapshot after the run shows each with
  // its type and the bytes of its text or number); "dir" a directory, "made"
  // a data file, "absent" a path that must not be there, "same" a file (a
  // data file by its name) that holds the bytes it held before the run. Any
  // other name fails the row.
  std::vector<std::pair<std::string, std::string>> after = {};
  // The refusal trace in the temporary directory (cleared before the run)
  // has these, and the run's command line; empty: it is not written.
  std::vector<std::string> traceHas = {};
  // Path and content are both expanded, so an answer file can name directories of its own
  // workspace. The default lets a row leave the field out; the same holds for the trace above.
  std::vector<std::pair<std::string, std::string>> files = {};  // written before the run
};

// gtest finds this function by its name and uses it to print the parameter. Without it, a failing
// row would be shown as the raw bytes of the struct.
void PrintTo(const OptionRow& row, std::ostream* out) { *out << row.name; }

// "%W" stands for the workspace's root, "%S" for the platform's settings file.
std::string Expand(std::string text, const Workspace& workspace) {
  // Replaces one mark a round, always searching from the start: "/LOG=%W\a.log /log=%W\b.log"
  // takes two rounds. The loop ends because the root put in holds no "%W" itself, and a workspace
  // path has to keep to that.
  for (size_t at; (at = text.find("%W")) != std::string::npos;)
    text.replace(at, 2, workspace.root);
  for (size_t at; (at = text.find("%S")) != std::string::npos;)
    text.replace(at, 2, workspace.settings);
  return text;
}

// One fixed file in the temporary directory, shared by all runs. A test that reads it must delete
// it first, or it may read the trace of an earlier run.
std::string RefusalTrace() { return SystemTempPath() + "krnconfig.log"; }

ExpectedBox Refusal(const std::string& text) { return ErrorBox(text, false); }

// Only the beginning of the usage text is pinned, so the rest can be reworded without touching the
// tests.
const char kUsageStart[] = "krnconfig.exe <core>|<agent>|<admin>|<install dir>|";

std::vector<OptionRow> OptionRows() {
  const std::vector<Action> look = {
      {Step::Look}, {Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}};
  const std::vector<Action> cancel = {{Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}};
  const std::string views =
      "KRN views have been copied into MAIL4.VPL.  If some KRN users are not using MAIL4.VPL as "
      "their mail template, please copy KRN views to their mail template manually.";
  const Exit one = Exit::One, zero = Exit::NotOne;
  return {
      {.name = "UnknownOptionRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/QUIET",
       .boxes = {Refusal("Install cannot use the option /QUIET: Install does not know it.")},
       .exit = one},
      {.name = "RepeatedOptionRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/LOG=%W\\a.log /log=%W\\b.log",
       .boxes = {Refusal(
           "Install cannot use the option /log=%W\\b.log: it is given more than once.")},
       .exit = one},
      {.name = "ValueForAFlagRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/HELP=1",
       .boxes = {Refusal("Install cannot use the option /HELP=1: it takes no value.")},
       .exit = one},
      // A refused option that asks for silence, in any form, shows no box.
      {.name = "SilentWithAValueRefusedWithoutABox",
       .dialog = IDD_FULL_INSTALL,
       .options = "/silent=1 /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"Install cannot use the option /silent=1: it takes no value.", "exit code 1"}},
      {.name = "SilentWithAValueAndNoLogTraced",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT=YES",
       .silent = true,
       .exit = one,
       .traceHas = {"message box, not shown (silent run) \"Kestrune Install\": Install cannot use "
                    "the option "
                    "/SILENT=YES: it takes no value.",
                    "exit code 1"}},
      {.name = "SilentInAnUnclosedQuoteRefusedWithoutABox",
       .dialog = IDD_FULL_INSTALL,
       .options = "/LOG=\"%W\\krn.log /SILENT",
       .silent = true,
       .exit = one,
       .traceHas =
           {"Install cannot use the option /LOG=\"%W\\krn.log /SILENT: its quotation mark is not "
            "closed.",
            "exit code 1"}},
      // A line read from a CRLF file.
      {.name = "SilentFollowedByCrLfRuns",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/LOG=%W\\krn.log /SILENT\r\n",
       .silent = true,
       .exit = zero,
       .status = "SUCCESS",
       .logHas = {"exit code 0"}},
      // An option wholly in quotes, as argument-list APIs write one with blanks.
      {.name = "OptionWhollyInQuotesRead",
       .dialog = IDD_REQUEST_AGENT,
       .options = "\"/LOG=%W\\krn log.txt\" \"/SILENT\"",
       .silent = true,
       .exit = zero,
       .status = "SUCCESS",
       .logHas = {"exit code 0"}},
      {.name = "EmptyValueRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/TEMPDIR=",
       .boxes = {Refusal("Install cannot use the option /TEMPDIR=: it needs the temporary-files "
                         "directory after '='.")},
       .exit = one},
      {.name = "MalformedNumberRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/CONNECTIONS=ten",
       .boxes = {Refusal(
           "Install cannot use the option /CONNECTIONS=ten: the connection limit must be "
           "a whole number.")},
       .exit = one},
      // Values the mode's dialog has no field for.
      {.name = "ConnectionsWithoutTheAgentRefused",
       .dialog = IDD_CORE_SERVER,
       .options = "/CONNECTIONS=5",
       .boxes = {Refusal("Install cannot use the option /CONNECTIONS: the request agent is not "
                         "installed.")},
       .exit = one},
      {.name = "AdminWithoutTheTemplatesRefused",
       .dialog = IDD_SERVER_AGENT,
       .options = "/ADMIN=copy",
       .boxes = {Refusal(
           "Install cannot use the option /ADMIN: the system administration templates are "
           "not installed.")},
       .exit = one},
      {.name = "TempDirWithoutServerOrAgentRefused",
       .dialog = IDD_ADMIN_TEMPLATES,
       .options = "/TEMPDIR=C:\\T",
       .boxes = {Refusal(
           "Install cannot use the option /TEMPDIR: neither the core server software nor "
           "the request agent is installed.")},
       .exit = one},
      {.name = "LogThatCannotBeOpenedRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/LOG=\"%W\\no such dir\\krn.log\"",
       .boxes = {Refusal(
           "Install cannot open the log file %W\\no such dir\\krn.log: Windows error 3 "
           "(Path not found.).")},
       .exit = one},
      // The log goes into no file but a log.
      {.name = "LogIntoTheAddressBookRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /LOG=%W\\Data\\book.vdb",
       .silent = true,
       .exit = one,
       .after = {{"same", "book.vdb"}},
       .traceHas = {"Install cannot use the log file %W\\Data\\book.vdb: the file exists and is no "
                    "log (its "
                    "first line is no log line).",
                    "exit code 1"}},
      {.name = "LogIntoATemplateRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/LOG=%W\\Data\\krmail4.vpl",
       .boxes = {Refusal(
           "Install cannot use the log file %W\\Data\\krmail4.vpl: the file exists and is no "
           "log (its first line is no log line).")},
       .exit = one,
       .after = {{"same", "krmail4.vpl"}}},
      {.name = "LogIntoTheAnswerFileRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /LOADINF=%W\\a.ini /LOG=%W\\Data\\..\\A.INI /CONNECTIONS=3",
       .silent = true,
       .exit = one,
       .after = {{"same", "%W\\a.ini"}},
       .traceHas =
           {"Install cannot use the log file %W\\Data\\..\\A.INI: it is the answer file to read.",
            "exit code 1"},
       .files = {{"%W\\a.ini", "[Configuration]\r\nTempDir=%W\\T\r\n"}}},
      {.name = "LogIntoTheAnswerFileToWriteRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SAVEINF=%W\\a.ini /LOG=%W\\a.ini",
       .boxes = {Refusal(
           "Install cannot use the log file %W\\a.ini: it is the answer file to write.")},
       .exit = one,
       .after = {{"absent", "%W\\a.ini"}}},
      {.name = "LogIntoThePlatformSettingsRefused",
       .dialog = IDD_CORE_SERVER,
       .options = "/LOG=\"%S\"",
       .boxes = {Refusal(
           "Install cannot use the log file %S: it is the platform's settings file.")},
       .exit = one,
       .after = {{"absent", "%S"}}},
      // A log of earlier runs, or an empty file made for it, is appended to.
      {.name = "AnEarlierLogIsAppendedTo",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /LOG=%W\\krn.log",
       .silent = true,
       .exit = zero,
       .status = "SUCCESS",
       .logHas = {"an earlier run", "exit code 0"},
       .files = {{"%W\\krn.log", "2026-12-01 09:00:00.000 an earlier run\r\n"}}},
      {.name = "AnEmptyLogIsAppendedTo",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /LOG=%W\\krn.log",
       .silent = true,
       .exit = zero,
       .status = "SUCCESS",
       .logHas = {"exit code 0"},
       .files = {{"%W\\krn.log", ""}}},
      // A silent refusal with no log to take it leaves a trace.
      {.name = "SilentLogInAMissingFolderTraced",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /LOG=\"%W\\no such dir\\krn.log\"",
       .silent = true,
       .exit = one,
       .traceHas = {"Install cannot open the log file %W\\no such dir\\krn.log: Windows error 3",
                    "exit code 1"}},
      {.name = "SilentMalformedLogTraced",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /LOG=",
       .silent = true,
       .exit = one,
       .traceHas = {"Install cannot use the option /LOG=: it needs the log file after '='.",
                    "exit code 1"}},
      // A directory relative to wherever the deployment tool runs, or a
      // drive without its root, is refused.
      {.name = "RelativeStateDirRefused",
       .dialog = IDD_CORE_SERVER,
       .options = "/STATEDIR=state",
       .boxes = {Refusal(
           "Install cannot use the option /STATEDIR=state: the state-database directory must "
           "be a full path: a drive and its root (C:\\...) or a network share "
           "(\\\\server\\share\\...).")},
       .exit = one,
       .after = {{"absent", "%W\\Data\\state"}}},
      {.name = "BareDriveTempDirRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /TEMPDIR=C: /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"Install cannot use the option /TEMPDIR=C:: the temporary-files directory must "
                  "be a full "
                  "path",
                  "exit code 1"}},
      {.name = "RelativeDirectoryInAnAnswerFileRefused",
       .dialog = IDD_CORE_SERVER,
       .options = "/SILENT /LOADINF=%W\\a.ini /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"The answer file %W\\a.ini, key StateDir: the state-database directory must be a "
                  "full path",
                  "exit code 1"},
       .files = {{"%W\\a.ini", "[Configuration]\r\nStateDir=Mbxstate\r\n"}}},
      // Messages that say what is wrong.
      {.name = "ConnectionsOutOfRangeRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/CONNECTIONS=2147483648",
       .boxes = {Refusal(
           "Install cannot use the option /CONNECTIONS=2147483648: the maximum number of "
           "connections is out of range (a whole number from -2147483648 to 2147483647).")},
       .exit = one},
      {.name = "RefusalShowsNoLineBreak",
       .dialog = IDD_FULL_INSTALL,
       .options = "/ADMIN=\"co\r\npy\"",
       .boxes = {Refusal(
           "Install cannot use the option /ADMIN=\"copy\": it must be copy or separate.")},
       .exit = one},
      {.name = "AnswerFileValueTooLongRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /LOADINF=%W\\big.ini /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"The answer file %W\\big.ini holds a value too long for Install to read: its "
                  "[Configuration] section may hold 16 MB.",
                  "exit code 1"},
       .files = {{"%W\\big.ini",
                  "[Configuration]\r\nTempDir=C:\\" + std::string(17 << 20, 't') + "\r\n"}}},
      {.name = "MissingAnswerFileRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/LOADINF=%W\\none.ini",
       .boxes = {Refusal("Install cannot find the answer file %W\\none.ini.")},
       .exit = one},
      {.name = "UnwritableAnswerFileRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SAVEINF=\"%W\\no such dir\\a.ini\"",
       .boxes = {Refusal(
           "Install cannot write the answer file %W\\no such dir\\a.ini: Windows error 3 "
           "(Path not found.).")},
       .exit = one},
      // The answer file goes into no file but one an answer file can be.
      {.name = "AnswerFileIntoTheAddressBookRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SAVEINF=%W\\Data\\book.vdb",
       .boxes = {Refusal(
           "Install cannot write the answer file %W\\Data\\book.vdb: the file exists and "
           "is no answer file (it holds a NUL character).")},
       .exit = one,
       .after = {{"same", "book.vdb"}}},
      {.name = "AnswerFileIntoATemplateRefused",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /LOG=%W\\krn.log /SAVEINF=%W\\Data\\krmail4.vpl",
       .silent = true,
       .exit = one,
       .logHas =
           {"Install cannot write the answer file %W\\Data\\krmail4.vpl: the file exists and is no "
            "answer file (it holds a NUL character).",
            "exit code 1"},
       .after = {{"same", "krmail4.vpl"}}},
      // Its one line holds a '=': only its stamp tells it from an entry.
      {.name = "AnswerFileIntoALogRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /SAVEINF=%W\\old.log",
       .silent = true,
       .exit = one,
       .after = {{"same", "%W\\old.log"}},
       .traceHas = {"Install cannot write the answer file %W\\old.log: the file exists and is no "
                    "answer file "
                    "(it is a log: its first line is a log line).",
                    "exit code 1"},
       .files = {{"%W\\old.log",
                  "2026-12-01 09:00:00.000 C:\\krnconfig.exe 1.2 started; command line: "
                  "1|0|0|D:\\K|C:\\V|book.vdb| /LOG=%W\\old.log\r\n"}}},
      {.name = "AnswerFileIntoThePlatformSettingsRefused",
       .dialog = IDD_CORE_SERVER,
       .options = "/SAVEINF=\"%S\"",
       .boxes = {Refusal(
           "Install cannot write the answer file %S: it is the platform's settings file.")},
       .exit = one,
       .after = {{"same", "%S"}},
       .files = {{"%S", "[Vornel]\r\nEXTMGR_ADDINS=OTHER.DLL\r\n"}}},
      {.name = "AnswerFileWithALineOfNoEntryRefused",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SAVEINF=%W\\a.ini",
       .boxes = {Refusal(
           "Install cannot write the answer file %W\\a.ini: the file exists and is no answer "
           "file (line 3 is no section, entry or comment).")},
       .exit = one,
       .after = {{"same", "%W\\a.ini"}},
       .files = {{"%W\\a.ini", "[Configuration]\r\nTempDir=C:\\T\r\nexit code 0\r\n"}}},
      // Silent: refusals go to the log only.
      {.name = "SilentRefusalOnlyInTheLog",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /ADMIN=both /LOG=\"%W\\krn log.txt\"",
       .silent = true,
       .exit = one,
       .logHas = {"Install cannot use the option /ADMIN=both: it must be copy or separate.",
                  "exit code 1"}},
      {.name = "SilentMalformedNumberOnlyInTheLog",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/SILENT /CONNECTIONS=abc /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"message box, not shown (silent run) \"Kestrune Install\": Install cannot use "
                  "the option "
                  "/CONNECTIONS=abc: the connection limit must be a whole number.",
                  "answer: OK", "exit code 1"}},
      {.name = "SilentMissingAnswerFileOnlyInTheLog",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /LOADINF=%W\\none.ini /LOG=%W\\krn.log",
       .silent = true,
       .exit = one,
       .logHas = {"Install cannot find the answer file %W\\none.ini.", "exit code 1"}},
      {.name = "HelpShowsTheUsage",
       .dialog = IDD_FULL_INSTALL,
       .options = "/?",
       .usage = true,
       .exit = zero},
      {.name = "SilentHelpOnlyInTheLog",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /HELP /LOG=%W\\krn.log",
       .silent = true,
       .exit = zero,
       .logHas = {std::string("message box, not shown (silent run) \"Kestrune Install\": ") +
                      kUsageStart,
                  "exit code 0"}},
      // The values take the place of the proposals.
      {.name = "ValuesPrefillTheDialog",
       .dialog = IDD_FULL_INSTALL,
       .options = "/STATEDIR=\"%W\\My State\" /TEMPDIR=%W\\T /CONNECTIONS=7 /ADMIN=copy",
       .script = look,
       .boxes = {ConfirmBox()},
       .exit = zero,
       .status = "CANCEL",
       .dialogShows = {{IDC_STATE_DIR, "%W\\My State"},
                       {IDC_TEMP_DIR, "%W\\T"},
                       {IDC_MAX_CONNECTIONS, "7"},
                       {IDC_COPY_TO_PEOPLEFILE, "checked"},
                       {IDC_SEPARATE_DATABASE, ""}}},
      {.name = "SilentWithValues",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SILENT /STATEDIR=\"%W\\My State\" /TEMPDIR=%W\\T /CONNECTIONS=7 /ADMIN=copy "
                  "/LOG=%W\\krn.log",
       .silent = true,
       .exit = zero,
       .status = "SUCCESS",
       .logHas =
           // Each value given, in the line that describes the values (a
           // field not given shows its proposal among them).
           {"configuring with state directory \"%W\\My State\"", ", temporary directory \"%W\\T\"",
            ", maximum connections 7", ", administration design copy",
            "message box, not shown (silent run) \"Kestrune Install\": When the install utility is "
            "done, refresh the design of the Address Book database.\\n\\n" +
                views,
            "answer: OK", "exit code 0"},
       .after = {{"WD", "%W\\My State\\"},
                 {"Temp", "%W\\T\\"},
                 {"KRRA_IPXSPX_MAX_CLIENTS", "7"},
                 {"dir", "%W\\My State"},
                 {"made", "PUBVPL.BAK"}}},
      // Every box of an interactive run is logged, the framework's own too.
      {.name = "InteractiveBoxesLogged",
       .dialog = IDD_REQUEST_AGENT,
       .options = "/LOG=%W\\krn.log",
       .script = {{Step::Type, IDC_MAX_CONNECTIONS, "abc"},
                  {Step::Click, IDOK},
                  {Step::Answer, IDOK},
                  {Step::Click, IDCANCEL},
                  {Step::Answer, IDCANCEL}},
       .boxes = {{"Please enter an integer.", {"1 OK"}, true, "krnconfig"}, ConfirmBox()},
       .exit = zero,
       .status = "CANCEL",
       .logHas = {"message box \"krnconfig\": Please enter an integer.", "answer: OK",
                  "the connection box holds no whole number; the dialog stays open",
                  "message box \"Kestrune Install\": If you exit from Setup program now",
                  "answer: Cancel", "exit code 0"}},
      {.name = "NoAnswerFileWithoutAConfiguration",
       .dialog = IDD_FULL_INSTALL,
       .options = "/SAVEINF=%W\\a.ini /LOG=%W\\krn.log",
       .script = cancel,
       .boxes = {ConfirmBox()},
       .exit = zero,
       .status = "CANCEL",
       .logHas = {"no configuration was completed: the answer file %W\\a.ini is not written"},
       .after = {{"absent", "%W\\a.ini"}}},
  };
}

class OptionLine : public ScenarioTest<testing::TestWithParam<OptionRow>> {};

TEST_P(OptionLine, RunsOrIsRefusedAsTheRowSays) {
  const OptionRow& row = GetParam();
  Workspace workspace = Prepared(row.name);
  for (const auto& file : row.files)
    ASSERT_TRUE(WriteWholeFile(Expand(file.first, workspace), Expand(file.second, workspace)));
  std::map<std::string, std::string> before;
  for (const auto& fact : row.after) {
    if (fact.first != "same") continue;
    std::string path = Expand(fact.second, workspace);
    if (path.find('\\') == std::string::npos) path = workspace.data + "\\" + path;
    before[path] = ReadWholeFile(path);
    ASSERT_FALSE(before[path].empty()) << path;
  }
  DeleteFileA(RefusalTrace().c_str());
  const Launch launch =
      WithOptions(MakeLaunch(workspace, FlagsOf(row.dialog), {}), Expand(row.options, workspace));
  ScriptResult result = RunScript(launch, row.script);

  EXPECT_EQ(Joined(result.problems), "");
  if (row.silent) {
    EXPECT_EQ(CompareSilent(result), "");
  }
  std::vector<ExpectedBox> boxes = row.boxes;
  for (ExpectedBox& box : boxes) box.text = Expand(box.text, workspace);
  if (row.usage) {
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].text.rfind(kUsageStart, 0), 0u) << result.boxes[0].text;
    EXPECT_EQ(result.boxes[0].caption, "Kestrune Install");
  } else {
    EXPECT_EQ(CompareBoxes(result.boxes, boxes), "");
  }
  EXPECT_TRUE(result.end.exited);
  EXPECT_EQ(result.end.exitCode, row.exit == Exit::One ? 1u : 0u);
  if (row.status) {
    EXPECT_EQ(RegText(result.end.status), row.status);
  } else {
    // Refused, or only the usage: nothing changes, not even the renames.
    EXPECT_FALSE(result.end.status.present) << "status " << RegText(result.end.status);
    EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl"));
    EXPECT_FALSE(FileExists(workspace.trace)) << "platform calls were made";
  }

  if (!row.logHas.empty()) {
    std::string logPath = workspace.root + "\\krn.log";
    if (!FileExists(logPath)) logPath = workspace.root + "\\krn log.txt";
    const Lines events = LogEvents(logPath);
    for (const std::string& part : row.logHas)
      EXPECT_TRUE(HasEvent(events, Expand(part, workspace)))
          << "no log line with: " << Expand(part, workspace) << "\nlog:\n" << Joined(events);
  }
  if (row.traceHas.empty()) {
    EXPECT_FALSE(FileExists(RefusalTrace())) << ReadWholeFile(RefusalTrace());
  } else {
    const Lines trace = LogEvents(RefusalTrace());
    EXPECT_TRUE(HasEvent(trace, "started; command line: " + launch.argument)) << Joined(trace);
    for (const std::string& part : row.traceHas)
      EXPECT_TRUE(HasEvent(trace, Expand(part, workspace)))
          << "no trace line with: " << Expand(part, workspace) << "\ntrace:\n" << Joined(trace);
  }
  if (!row.dialogShows.empty()) {
    ASSERT_FALSE(result.looks.empty());
    const WindowState& shown = result.looks.front().state;
    for (const auto& control : row.dialogShows) {
      const ControlState* state = FindControl(shown, control.first);
      ASSERT_NE(state, nullptr) << "control " << control.first;
      if (control.second == "checked" || (control.second.empty() && state->check != kNoCheck))
        EXPECT_EQ(state->check, control.second == "checked" ? 1 : 0) << "control " << control.first;
      else
        EXPECT_EQ(state->text, Expand(control.second, workspace)) << "control " << control.first;
    }
  }
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  for (const auto& fact : row.after) {
    const std::string& what = fact.first;
    const std::string wanted = Expand(fact.second, workspace);
    if (what == "WD") {
      EXPECT_EQ(ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, what), ShownText(wanted))
          << what << " \"" << wanted << "\"";
    } else if (what == "Temp") {
      EXPECT_EQ(ValueEntry(registry, HKEY_USERS, kDefaultEnvironmentKey, what), ShownText(wanted))
          << what << " \"" << wanted << "\"";
    } else if (what == "KRRA_IPXSPX_MAX_CLIENTS") {
      EXPECT_EQ(ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, what),
                ShownNumber(static_cast<DWORD>(std::stol(wanted))))
          << what << " " << wanted;
    } else if (what == "dir") {
      EXPECT_TRUE(DirectoryExists(wanted)) << wanted << " not made";
    } else if (what == "made") {
      EXPECT_TRUE(FileExists(workspace.data + "\\" + wanted)) << wanted << " not made";
    } else if (what == "same") {
      const std::string path =
          wanted.find('\\') == std::string::npos ? workspace.data + "\\" + wanted : wanted;
      EXPECT_TRUE(ReadWholeFile(path) == before[path]) << path << " changed";
    } else if (what == "absent") {
      EXPECT_FALSE(FileExists(wanted) || DirectoryExists(wanted)) << wanted << " is there";
    } else {
      // A misspelt fact would otherwise pass as something that is not there.
      ADD_FAILURE() << "the row names an unknown fact " << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionLine, testing::ValuesIn(OptionRows()),
                         [](const testing::TestParamInfo<OptionRow>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------ the six fields' directories, unattended

// Unattended or checking, a relative directory in the six fields would be
// taken from wherever the tool runs: refused with the options' words,
// before anything changes. A data directory that is not there is named in
// the log beside the message the setup program has always shown.
TEST_F(Unattended, TheSixFieldsDirectoriesAreFullPathsAndAMissingDataDirectoryIsNamed) {
  const struct {
    const char* name;
    const char* installDir;  // %W the workspace's
    const char* dataDir;
    const char* options;
    const char* logged;  // a line of the log
  } rows[] = {
      {"relative data directory", "%W\\Kestrune", "Data", "/SILENT",
       "Install cannot use the Vornel data directory Data of the six fields: the Vornel data "
       "directory must be a full path: a drive and its root (C:\\...) or a network share "
       "(\\\\server\\share\\...)."},
      {"relative installation directory, a check", "Kestrune", "%W\\Data", "/SILENT /VERIFY",
       "Install cannot use the installation directory Kestrune of the six fields: the "
       "installation directory must be a full path"},
      {"relative installation directory, a removal", "..\\Kestrune", "%W\\Data",
       "/SILENT /REMOVE", "Install cannot use the installation directory ..\\Kestrune"},
      {"missing data directory", "%W\\Kestrune", "%W\\Nowhere", "/SILENT",
       "no mail template %W\\Nowhere\\MAIL*.VPL: the Vornel data directory %W\\Nowhere does "
       "not exist"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Workspace workspace = Prepared("SixFieldDirectories");
    const auto expand = [&](std::string text) {
      for (std::size_t at; (at = text.find("%W")) != std::string::npos;)
        text.replace(at, 2, workspace.root);
      return text;
    };
    Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    launch.argument = FlagsOf(IDD_FULL_INSTALL) + "|" + expand(row.installDir) + "|" +
                      expand(row.dataDir) + "|" + kAddressBook + "|";
    const std::string log = workspace.root + "\\krn.log";
    const ToolRun run =
        RunPrinting(WithOptions(launch, std::string(row.options) + " /LOG=\"" + log + "\""));
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(ReadWholeFile(log).find(expand(row.logged)), std::string::npos) << ReadWholeFile(log);
    EXPECT_FALSE(FileExists(workspace.trace)) << "the platform was called";
    EXPECT_FALSE(ReadStatusWord().present && RegText(ReadStatusWord()) != "ERROR")
        << RegText(ReadStatusWord());
    ResetRegistry();
  }
}

// ------------------------------------------- one configuration at a time

const char kAnotherRunning[] =
    "Another Kestrune configuration is running on this computer. Install configures one at a "
    "time: run it again when the other has finished.";

TEST_F(Unattended, ASecondRunWhileTheFirstSitsAtItsDialogIsRefusedAndTheFirstGoesOn) {
  Workspace workspace = Prepared("OneAtATime");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  DriverRun first;
  ASSERT_TRUE(BeginRun(&first, launch)) << Joined(first.problems);
  ASSERT_EQ(WaitForEvent(&first, true, 30000), RunEvent::Dialog) << Joined(first.problems);
  const auto files = DataFiles(workspace);
  const std::string calls = ReadWholeFile(workspace.trace);
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  ASSERT_EQ(ValueEntry(registry, HKEY_LOCAL_MACHINE, kStatusKey, kStatusValue),
            ShownText("ERROR"));

  const std::string log = workspace.root + "\\second.log";
  const struct {
    const char* name;
    Launch launch;
    bool silent;
  } seconds[] = {
      {"interactive", launch, false},
      {"silent", WithOptions(launch, "/SILENT /LOG=\"" + log + "\""), true},
  };
  for (const auto& second : seconds) {
    SCOPED_TRACE(second.name);
    ScriptResult refused = RunScript(second.launch, {});
    EXPECT_EQ(Joined(refused.problems), "");
    if (second.silent) {
      EXPECT_EQ(CompareSilent(refused), "");
      const Lines events = LogEvents(log);
      EXPECT_TRUE(HasEvent(events, kAnotherRunning)) << Joined(events);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(), "exit code 1");
    } else {
      EXPECT_EQ(CompareBoxes(refused.boxes, {Refusal(kAnotherRunning)}), "");
    }
    EXPECT_FALSE(refused.dialogSeen);
    EXPECT_TRUE(refused.end.exited);
    EXPECT_EQ(refused.end.exitCode, 1u);
    EXPECT_EQ(CompareRegistry(ReadRunRegistry(), registry), "");
    EXPECT_TRUE(DataFiles(workspace) == files) << "the data directory changed";
    EXPECT_EQ(ReadWholeFile(workspace.trace), calls) << "platform calls were made";
  }

  // The first run goes on as if it had been alone.
  PostMessageA(first.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(first.dialog, IDOK)));
  const RunEnd end = EndRun(&first, 60000);
  EXPECT_EQ(Joined(first.problems), "");
  EXPECT_EQ(CompareEnd(end, Exit::NotOne, "SUCCESS", true), "");
  ASSERT_EQ(first.boxes.size(), 1u);
  EXPECT_NE(first.boxes[0].text.find("KRN views have been copied"), std::string::npos)
      << first.boxes[0].text;
}

// ---------------------------------------------------------- answer files

// Outside the workspaces, which are cleared before each run: in
// <temp>\krn-e2e, made here, since a test may write its answer file before
// any workspace has made the folder.
std::string AnswerPath(const std::string& name) {
  // The result of CreateDirectoryA is ignored on purpose: it fails when the folder is there
  // already, which is just as good.
  const std::string folder = SystemTempPath() + "krn-e2e";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".ini";
}

TEST_F(Unattended, AnswerFileKeysAreCheckedAndTheCommandLineWins) {
  const std::string answers = AnswerPath("keys");
  Workspace workspace;
  std::string error;

  // A key Install does not know refuses the run, naming the file and the key.
  ASSERT_TRUE(WriteWholeFile(answers, "[Configuration]\r\nTempDir=C:\\T\r\nColour=blue\r\n"));
  ASSERT_TRUE(PrepareWorkspace("AnswerKeys", kCompleteDataDir, &workspace, &error)) << error;
  ScriptResult unknown =
      RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {}),
                            "/LOADINF=\"" + answers + "\""),
                {});
  EXPECT_EQ(CompareBoxes(unknown.boxes, {Refusal("The answer file " + answers +
                                                 ", key Colour: Install does not know this key.")}),
            "");
  EXPECT_EQ(unknown.end.exitCode, 1u);
  EXPECT_FALSE(unknown.end.status.present);

  // Keys of other modes are only logged; the command line's value wins.
  ASSERT_TRUE(WriteWholeFile(answers, "[Configuration]\r\nStateDir=C:\\S\r\nTempDir=" +
                                          workspace.root + "\\FromFile\r\nMaxConnections=9\r\n"
                                          "AdminChoice=copy\r\n"));
  ASSERT_TRUE(PrepareWorkspace("AnswerKeys", kCompleteDataDir, &workspace, &error)) << error;
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult agent = RunScript(
      WithOptions(MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {}),
                  "/SILENT /CONNECTIONS=12 /LOG=" + log + " /LOADINF=\"" + answers + "\""),
      {});
  EXPECT_EQ(CompareSilent(agent), "");
  EXPECT_EQ(RegText(agent.end.status), "SUCCESS");
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  EXPECT_EQ(ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS"),
            ShownNumber(12));
  EXPECT_EQ(ValueEntry(registry, HKEY_USERS, kDefaultEnvironmentKey, "Temp"),
            ShownText(workspace.root + "\\FromFile\\"));
  const Lines events = LogEvents(log);
  EXPECT_TRUE(HasEvent(events, "key StateDir is not used in this mode")) << Joined(events);
  EXPECT_TRUE(HasEvent(events, "key AdminChoice is not used in this mode")) << Joined(events);
}

// An answer file's text in the bytes of each encoding editors save.
enum class Saved { Utf8Bom, Utf8, Utf16LE, Utf16BE, Ansi };

// Turns UTF-16 text into the bytes a file would hold. The two UTF-16 forms are written unit by
// unit behind their byte-order mark; the others go through WideCharToMultiByte, with a mark only
// for Utf8Bom. A character that the ANSI page lacks is replaced without notice, so rows saved as
// Ansi must keep to characters it holds.
std::string SavedAs(const std::wstring& text, Saved saved) {
  const int units = static_cast<int>(text.size());
  if (saved == Saved::Utf16LE || saved == Saved::Utf16BE) {
    std::string bytes = saved == Saved::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
      // For the unit 0x00E9 `high` is 00 and `low` is E9: UTF-16LE writes E9 00 and UTF-16BE
      // writes 00 E9.
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      bytes += saved == Saved::Utf16LE ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  }
  const UINT page = saved == Saved::Ansi ? CP_ACP : CP_UTF8;
  // Four bytes a unit is more than either page needs, since one UTF-16 unit takes at most three in
  // UTF-8. The resize then cuts the buffer to the count written, which is 0 if the conversion
  // fails.
  std::string bytes(units * 4, '\0');
  bytes.resize(WideCharToMultiByte(page, 0, text.data(), units, &bytes[0],
                                   static_cast<int>(bytes.size()), nullptr, nullptr));
  return (saved == Saved::Utf8Bom ? "\xEF\xBB\xBF" : "") + bytes;
}

// The counterpart for paths, which the helpers keep in the ANSI code page. One unit for each byte
// is enough room, because no character takes more units than it has bytes there.
std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  return wide;
}

TEST_F(Unattended, AnswerFilesInEachEncodingAreReadAsSavedAndRefusedWhereAmbiguous) {
  const std::wstring cafe = L"Caf\u00E9";  // the ANSI code page holds it
  const std::wstring omega = L"\u03A9mega";  // it does not: no best fit to "Omega"
  const struct {
    const char* name;
    Saved saved;
    std::wstring directory;  // under the workspace
    std::wstring before, after;  // around the section's line
    const char* refusal;     // nullptr: the run configures
  } rows[] = {
      {"UTF-8 with a byte-order mark", Saved::Utf8Bom, cafe, L"", L"", nullptr},
      {"UTF-8 without one", Saved::Utf8, cafe, L"", L"", nullptr},
      {"UTF-16LE", Saved::Utf16LE, cafe, L"", L"", nullptr},
      {"UTF-16BE", Saved::Utf16BE, cafe, L"", L"", nullptr},
      {"the ANSI code page", Saved::Ansi, cafe, L"", L"", nullptr},
      {"a character the code page lacks", Saved::Utf8, omega, L"", L"",
       "key StateDir: it holds a character that the ANSI code page (1252) cannot hold."},
      {"the section twice", Saved::Utf8, cafe, L"", L"[Configuration]\r\nTempDir=C:\\T\r\n",
       "has two [Configuration] sections."},
      {"a NUL", Saved::Utf8, cafe, L"", std::wstring(L"; a\0b\r\n", 8),
       "holds a NUL character."},
  };
  ASSERT_EQ(GetACP(), 1252u) << "the rows' characters are chosen for code page 1252";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("AnswerEncodings");
    const std::wstring directory = Wide(workspace.root) + L"\\" + row.directory;
    const std::string answers = workspace.root + "\\answers.ini";
    ASSERT_TRUE(WriteWholeFile(answers, SavedAs(row.before + L"[Configuration]\r\nStateDir=" +
                                                    directory + L"\r\n" + row.after,
                                                row.saved)));
    const std::string log = workspace.root + "\\krn.log";
    ScriptResult silent = RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_CORE_SERVER), {}),
                                                "/SILENT /LOG=" + log + " /LOADINF=" + answers),
                                    {});
    EXPECT_EQ(CompareSilent(silent), "");
    const Lines events = LogEvents(log);
    if (row.refusal) {
      EXPECT_EQ(silent.end.exitCode, 1u);
      EXPECT_FALSE(silent.end.status.present);
      EXPECT_TRUE(HasEvent(events, "The answer file " + answers)) << Joined(events);
      EXPECT_TRUE(HasEvent(events, row.refusal)) << Joined(events);
      EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl")) << "the renames were made";
      EXPECT_FALSE(DirectoryExists(workspace.installDir));
      EXPECT_FALSE(DirectoryExists(workspace.root + "\\Omega")) << "a best fit was made";
      continue;
    }
    // The directory of that name, and the value in the code page's bytes.
    std::string ansi(directory.size() * 2, '\0');
    BOOL defaulted = FALSE;
    ansi.resize(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, directory.data(),
                                    static_cast<int>(directory.size()), &ansi[0],
                                    static_cast<int>(ansi.size()), nullptr, &defaulted));
    ASSERT_FALSE(defaulted);
    EXPECT_EQ(CompareEnd(silent.end, Exit::NotOne, "SUCCESS", true), "") << Joined(events);
    EXPECT_TRUE(DirectoryExists(ansi)) << ansi;
    EXPECT_EQ(ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"),
              ShownText(ansi + "\\"));
  }
}

// "%T" stands for the temporary directory the request agent's runs below
// configure (a character of the code page in it), "%W" for the workspace.
std::wstring ExpandWide(std::wstring text, const Workspace& workspace) {
  // The wide form of Expand, with marks of its own, for texts that are encoded only after the
  // paths are filled in. The root is converted once from its ANSI bytes.
  const std::wstring root = Wide(workspace.root);
  for (size_t at; (at = text.find(L"%T")) != std::wstring::npos;)
    text.replace(at, 2, root + L"\\Caf\u00E9");
  for (size_t at; (at = text.find(L"%W")) != std::wstring::npos;) text.replace(at, 2, root);
  return text;
}

// The files the writing of an answer file may leave in `folder`: its
// temporary files.
Lines TemporaryFiles(const std::string& folder) {
  // Both conditions are needed: the log krn.log in the same folder also begins with KRN, and only
  // the ".TMP" tells a temporary file from it.
  Lines found;
  for (const std::string& name : ListDirectory(folder))
    if (Upper(name).rfind("KRN", 0) == 0 && Upper(name).find(".TMP") != std::string::npos)
      found.push_back(name);
  return found;
}

// The [Configuration] section a configuration of the request agent's mode
// writes with `values` (by option): each of the mode's fields, by its key,
// in the field table's order; a number or choice not given as its
// proposal. (A directory is always given here.)
std::string RequestAgentSection(const std::map<std::string, std::string>& values) {
  std::string section = "[Configuration]\r\n";
  for (const Field* field : FieldsOf(kRequestAgent)) {
    const auto given = values.find(field->option);
    const std::string value =
        given != values.end()              ? given->second
        : field->kind == FieldKind::Number ? std::to_string(field->proposedNumber)
                                           : field->choices[field->proposedNumber];
    section += std::string(field->key) + "=" + value + "\r\n";
  }
  return section;
}

TEST_F(Unattended, TheAnswerFileIsWrittenInItsEncodingWithEveryOtherLineKept) {
  // Another section and comments, one with a character the code page lacks.
  const std::wstring kept = L"; answers of site 7, \u03A9 wing\r\n[Deploy]\r\nShare=\\\\srv\\krn\r\n\r\n";
  const std::string narrow = RequestAgentSection({{"TEMPDIR", "%T"}, {"CONNECTIONS", "12"}});
  const std::wstring section(narrow.begin(), narrow.end());
  // The same with LF line ends, and without its final line end.
  std::wstring sectionLf;
  for (wchar_t c : section)
    if (c != L'\r') sectionLf += c;
  const std::wstring sectionUnended = section.substr(0, section.size() - 2);
  const std::wstring other = L"; kept too\r\n\r\n[Other]\r\nKey=Value\r\n";
  const struct {
    const char* name;
    Saved saved;
    std::wstring before, after;
    bool read;  // /LOADINF names the file too, and gives its TempDir
  } rows[] = {
      {"UTF-8 with a byte-order mark, as PowerShell 5.1 saves it", Saved::Utf8Bom,
       kept + L"[Configuration]\r\nTempDir=C:\\Old\r\nMaxConnections=3\r\n" + other,
       kept + section + other, false},
      {"UTF-16LE", Saved::Utf16LE, kept + L"[Configuration]\r\nTempDir=C:\\Old\r\n" + other,
       kept + section + other, false},
      {"UTF-16BE, with no final line end", Saved::Utf16BE,
       kept + L"[Configuration]\r\nTempDir=C:\\Old",
       kept + sectionUnended, false},
      {"UTF-8 without a mark, LF line ends, no section yet", Saved::Utf8,
       L"; \u03A9\n[Other]\nKey=Value\n",
       L"; \u03A9\n[Other]\nKey=Value\n" + sectionLf, false},
      {"the ANSI code page", Saved::Ansi, L"; Caf\u00E9\r\n[Configuration]\r\nTempDir=C:\\Old\r\n",
       L"; Caf\u00E9\r\n" + section, false},
      // As the profile API leaves a file whose byte-order mark it did not know.
      {"two sections, one left", Saved::Utf8Bom,
       L"[Configuration]\r\nTempDir=C:\\A\r\n[Configuration]\r\nTempDir=C:\\B\r\n", section, false},
      {"the answer file read is the one written", Saved::Utf8Bom,
       L"[Configuration]\r\nTempDir=%T\r\nMaxConnections=3\r\n" + other, section + other, true},
  };
  ASSERT_EQ(GetACP(), 1252u) << "the rows' characters are chosen for code page 1252";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("AnswerWritten");
    std::string error;
    const std::string answers = workspace.root + "\\answers.ini";
    ASSERT_TRUE(WriteWholeFile(answers, SavedAs(ExpandWide(row.before, workspace), row.saved)));
    const std::string log = workspace.root + "\\krn.log";
    const std::string tempDir = workspace.root + "\\Caf\xE9";
    const std::string values = row.read ? "/LOADINF=" + answers : "/TEMPDIR=\"" + tempDir + "\"";
    ScriptResult saved = RunScript(
        WithOptions(MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {}),
                    "/SILENT /LOG=" + log + " /CONNECTIONS=12 " + values + " /SAVEINF=" + answers),
        {});
    EXPECT_EQ(CompareSilent(saved), "");
    const Lines events = LogEvents(log);
    EXPECT_EQ(CompareEnd(saved.end, Exit::NotOne, "SUCCESS", true), "") << Joined(events);
    EXPECT_TRUE(HasEvent(events, "answer file written: " + answers)) << Joined(events);
    EXPECT_EQ(events.back(), "exit code 0");
    EXPECT_EQ(ReadWholeFile(answers), SavedAs(ExpandWide(row.after, workspace), row.saved));
    EXPECT_EQ(Joined(TemporaryFiles(workspace.root)), "");

    // Another run, on another data directory, reads back what was written.
    Workspace replay;
    ASSERT_TRUE(PrepareWorkspace("AnswerReplayed", kCompleteDataDir, &replay, &error)) << error;
    ScriptResult replayed =
        RunScript(WithOptions(MakeLaunch(replay, FlagsOf(IDD_REQUEST_AGENT), {}),
                              "/SILENT /LOADINF=" + answers),
                  {});
    EXPECT_EQ(CompareSilent(replayed), "");
    EXPECT_EQ(CompareEnd(replayed.end, Exit::NotOne, "SUCCESS", true), "");
    const std::map<std::string, std::string> registry = ReadRunRegistry();
    EXPECT_EQ(ValueEntry(registry, HKEY_USERS, kDefaultEnvironmentKey, "Temp"),
              ShownText(tempDir + "\\"));
    EXPECT_EQ(ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS"),
              ShownNumber(12));
  }
}

TEST_F(Unattended, AnAnswerFileThatCannotBeReplacedAtTheEndIsAProblemTheRunPassesOver) {
  Workspace workspace = Prepared("AnswerHeld");
  const std::string answers = workspace.root + "\\answers.ini";
  const std::string before = "[Configuration]\r\nMaxConnections=3\r\n";
  ASSERT_TRUE(WriteWholeFile(answers, before));
  const std::string log = workspace.root + "\\krn.log";
  DriverRun run;
  ASSERT_TRUE(BeginRun(&run, WithOptions(MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {}),
                                         "/LOG=" + log + " /SAVEINF=" + answers)))
      << Joined(run.problems);
  ASSERT_EQ(WaitForEvent(&run, true, 30000), RunEvent::Dialog) << Joined(run.problems);
  // Past the start's check, another program opens the file and lets no one
  // delete or rename it.
  UniqueFile held(CreateFileA(answers.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  PostMessageA(run.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(run.dialog, IDOK)));
  const RunEnd end = EndRun(&run, 60000);
  held.reset();
  EXPECT_EQ(Joined(run.problems), "");
  // The configuration stands; only its record is missing, and the log counts it.
  EXPECT_EQ(CompareEnd(end, Exit::NotOne, "SUCCESS", true), "");
  const Lines events = LogEvents(log);
  ASSERT_FALSE(run.boxes.empty());
  EXPECT_EQ(run.boxes.back().text.rfind("Install cannot write the answer file " + answers +
                                            ": Windows error ",
                                        0),
            0u)
      << run.boxes.back().text;
  EXPECT_EQ(events.back(), "exit code 0, 1 problem reported above") << Joined(events);
  EXPECT_EQ(ReadWholeFile(answers), before);
  EXPECT_EQ(Joined(TemporaryFiles(workspace.root)), "") << "the temporary file is left";
}

TEST_F(Unattended, ARunKilledWhileWritingTheAnswerFileLeavesTheOldFileOrTheNew) {
  Workspace workspace = Prepared("AnswerKilled");
  std::string error;
  // Another section large enough that writing the file takes a while.
  std::string archive = "[Archive]\r\n";
  for (int i = 0; archive.size() < (24u << 20); ++i)
    archive += "Entry" + std::to_string(i) + "=" + std::string(200, 'a' + i % 26) + "\r\n";
  const std::string answers = workspace.root + "\\answers.ini";
  const std::string old = "[Configuration]\r\nTempDir=C:\\Old\r\n" + archive;
  const std::string tempDir = workspace.root + "\\T";
  const std::string written =
      RequestAgentSection({{"TEMPDIR", tempDir}, {"CONNECTIONS", "12"}}) + archive;
  ASSERT_TRUE(WriteWholeFile(answers, old));
  const std::string log = workspace.root + "\\krn.log";
  const Launch launch = WithOptions(
      MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {}),
      "/SILENT /LOG=" + log + " /CONNECTIONS=12 /TEMPDIR=" + tempDir + " /SAVEINF=" + answers);
  const KilledRun run = RunKilledAtLogLine(launch, log, "writing the answer file " + answers);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.killed) << "the run ended before it could be killed\n"
                          << Joined(LogEvents(log));
  ASSERT_EQ(run.exitCode, 9u) << "the run ended on its own before the kill";
  const std::string left = ReadWholeFile(answers);
  EXPECT_TRUE(left == old || left == written)
      << "a mix of " << left.size() << " bytes (old " << old.size() << ", new " << written.size()
      << ")";

  // What is left is an answer file the next run reads.
  Workspace replay;
  ASSERT_TRUE(PrepareWorkspace("AnswerReplayed", kCompleteDataDir, &replay, &error)) << error;
  ScriptResult replayed = RunScript(WithOptions(MakeLaunch(replay, FlagsOf(IDD_REQUEST_AGENT), {}),
                                                "/SILENT /LOADINF=" + answers),
                                    {});
  EXPECT_EQ(CompareSilent(replayed), "");
  EXPECT_EQ(CompareEnd(replayed.end, Exit::NotOne, "SUCCESS", true), "");
}

TEST_F(Unattended, AnOptionGivenWideIsRefusedWhereTheCodePageCannotHoldIt) {
  const struct {
    const char* directory;  // UTF-8, under the workspace
    const char* ansi;       // as the code page holds it; nullptr: it cannot
  } rows[] = {
      {"Caf\xC3\xA9", "Caf\xE9"},
      {"\xCE\xA9mega", nullptr},  // the ANSI command line has it as "Omega"
  };
  ASSERT_EQ(GetACP(), 1252u) << "the rows' characters are chosen for code page 1252";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ansi ? row.ansi : "omega");
    Workspace workspace = Prepared("WideOptions");
    const std::string log = workspace.root + "\\krn.log";
    Launch launch = WithOptions(
        MakeLaunch(workspace, FlagsOf(IDD_CORE_SERVER), {}),
        "/SILENT /LOG=" + log + " /STATEDIR=\"" + workspace.root + "\\" + row.directory + "\"");
    launch.wideArgument = true;
    ScriptResult silent = RunScript(launch, {});
    EXPECT_EQ(CompareSilent(silent), "");
    const Lines events = LogEvents(log);
    if (row.ansi == nullptr) {
      EXPECT_EQ(silent.end.exitCode, 1u);
      EXPECT_FALSE(silent.end.status.present);
      EXPECT_TRUE(HasEvent(events, "Install cannot use the option /STATEDIR: its value holds a "
                                   "character that the ANSI code page (1252) cannot hold."))
          << Joined(events);
      EXPECT_FALSE(DirectoryExists(workspace.root + "\\Omega")) << "a best fit was made";
      EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl")) << "the renames were made";
    } else {
      const std::string directory = workspace.root + "\\" + row.ansi;
      EXPECT_EQ(CompareEnd(silent.end, Exit::NotOne, "SUCCESS", true), "") << Joined(events);
      EXPECT_TRUE(DirectoryExists(directory)) << directory;
      EXPECT_EQ(ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"),
                ShownText(directory + "\\"));
    }
  }
}

// ------------------------------------------------------ a fatal failure

TEST_F(Unattended, AFatalDesignFailureInASilentRunEndsAsTheInteractiveOne) {
  const Env fail = {{"VORNEL_FAIL", "CopyNote"}};
  const char kMessage[] = "Error copying a view from krmail.vpl to mail.vpl.";
  Workspace workspace = Prepared("SilentFatal");
  std::string error;
  ScriptResult interactive =
      RunScript(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), fail), kAccept);
  ASSERT_EQ(CompareBoxes(interactive.boxes, {ErrorBox(kMessage, false)}), "");
  const Machine expected = ReadMachine(workspace);

  ASSERT_TRUE(PrepareWorkspace("SilentFatal", kCompleteDataDir, &workspace, &error)) << error;
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult silent = RunScript(
      WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), fail), "/SILENT /LOG=" + log),
      {});
  EXPECT_EQ(CompareSilent(silent), "");
  EXPECT_EQ(CompareEnd(silent.end, Exit::One, "ERROR", false), "");
  // The same calls, the closes among them, in the same order.
  EXPECT_EQ(Compare(ReadMachine(workspace), expected), "");
  const Lines events = LogEvents(log);
  // The failed call with the platform's status, then the message.
  EXPECT_TRUE(HasEvent(events, "CopyNote design element \"KRN CMC\" (note ID 0x00000010, class "
                               "mask 0x7FFF) from " + workspace.data + "\\KRMAIL.VPL to " +
                               workspace.data + "\\MAIL4.VPL returned status 0x010B "
                               "VERR_INJECTED"))
      << Joined(events);
  EXPECT_TRUE(HasEvent(events, std::string("message box, not shown (silent run) \"Kestrune "
                                           "Install\": ") + kMessage))
      << Joined(events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "exit code 1");
}

TEST_F(Unattended, ARegistryFailureInASilentRunIsLoggedWithItsCauseAndTheRunGoesOn) {
  Workspace workspace = Prepared("SilentRegistry");
  ASSERT_TRUE(DeleteDefaultEnvironmentKey());
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult silent = RunScript(
      WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT /LOG=" + log), {});
  EXPECT_EQ(CompareSilent(silent), "");
  EXPECT_EQ(CompareEnd(silent.end, Exit::NotOne, "SUCCESS", true), "");
  const Lines events = LogEvents(log);
  EXPECT_TRUE(HasEvent(events, "RegOpenKeyExA HKEY_USERS\\.DEFAULT\\Environment failed: "
                               "Windows error 2"))
      << Joined(events);
  EXPECT_TRUE(HasEvent(events, "(silent run) \"Kestrune Install\": Error opening "
                               "HKEY_USERS\\DEFAULT\\Environment key."))
      << Joined(events);
  // The run went on past the box; its last line says so.
  EXPECT_EQ(events.back(), "exit code 0, 1 problem reported above");
}

TEST_F(Unattended, TheLastLineCountsTheProblemsASilentRunPassedOver) {
  const struct {
    const char* name;
    Env env;
    std::string options;  // "%W" stands for the workspace's root
    const char* last;
  } rows[] = {
      {"none", {}, "", "exit code 0"},
      {"the platform setting not written", {{"VORNEL_FAIL", "SetEnvironmentValue"}}, "",
       "exit code 0, 1 problem reported above"},
      // Each directory has a file where its parent should be.
      {"two directories not created", {},
       "/STATEDIR=%W\\Data\\book.vdb\\State /TEMPDIR=%W\\Data\\book.vdb\\Temp",
       "exit code 0, 2 problems reported above"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("SilentProblems");
    const std::string log = workspace.root + "\\krn.log";
    ScriptResult silent =
        RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), row.env),
                              "/SILENT /LOG=" + log + " " + Expand(row.options, workspace)),
                  {});
    EXPECT_EQ(CompareSilent(silent), "");
    EXPECT_EQ(CompareEnd(silent.end, Exit::NotOne, "SUCCESS", true), "");
    const Lines events = LogEvents(log);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), row.last) << Joined(events);
  }
}

TEST_F(Unattended, AProposalTheDialogWouldRefuseEndsASilentRunBeforeAnythingChanges) {
  Workspace workspace = Prepared("SilentTooLong");
  // The system's temporary directory, which the temporary box proposes, is
  // longer than Windows lets a directory be.
  const std::string tempDir = "C:\\" + std::string(250, 't') + "\\";
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult silent = RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_CORE_SERVER),
                                                         {{"TMP", tempDir}, {"TEMP", tempDir}}),
                                              "/SILENT /LOG=" + log),
                                  {});
  EXPECT_EQ(CompareSilent(silent), "");
  EXPECT_EQ(silent.end.exitCode, 1u);
  EXPECT_FALSE(silent.end.status.present) << RegText(silent.end.status);
  EXPECT_FALSE(silent.end.hostMaximised);
  const Lines events = LogEvents(log);
  EXPECT_TRUE(HasEvent(events, std::string("The path is longer than Windows allows for a directory (248 characters): ") + tempDir))
      << Joined(events);
  // Not even the start-up's renames, nor a platform call.
  EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl"));
  EXPECT_FALSE(FileExists(workspace.trace));
  EXPECT_FALSE(DirectoryExists(workspace.installDir));
}

TEST_F(Unattended, TheLogOfAnInstallationAndAReinstallationNamesWhatChanged) {
  Workspace workspace = Prepared("LoggedRuns");
  const std::string log = AnswerPath("logged-runs") + ".log";
  DeleteFileA(log.c_str());
  const Launch launch =
      WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/LOG=\"" + log + "\"");

  for (const char* run : {"installation", "reinstallation"}) {
    SCOPED_TRACE(run);
    const auto before = DataFiles(workspace);
    ScriptResult result = RunScript(launch, kAccept);
    ASSERT_EQ(RegText(result.end.status), "SUCCESS") << Joined(result.problems);
    const Lines events = LastRun(LogEvents(log));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(CompareLogWithChanges(events, before, DataFiles(workspace), workspace), "")
        << Joined(events);
    EXPECT_EQ(CompareLoggedSettings(events, workspace), "") << Joined(events);
    const bool first = std::string(run) == "installation";
    const std::string stateDir = workspace.installDir + "\\Mbxstate";
    EXPECT_TRUE(HasEvent(events, first ? "created directory " + stateDir
                                       : "directory exists already: " + stateDir))
        << Joined(events);
    // A value written the first time is new; written again, it replaces itself.
    EXPECT_TRUE(HasEvent(events, "value WD REG_SZ \"" + stateDir + "\\\", " +
                                     (first ? std::string("a new value")
                                            : "replacing REG_SZ \"" + stateDir + "\\\"")))
        << Joined(events);
    // Each backup with its size.
    const auto after = DataFiles(workspace);
    for (const char* backup : {"MAILVPL.BAK", "MAILBVPL.BAK"}) {
      const auto made = after.find(backup);
      ASSERT_NE(made, after.end()) << backup;
      const std::string line = "made " + workspace.data + "\\" + backup + " from template ";
      const std::string size = ": " + std::to_string(made->second.size()) + " bytes";
      bool logged = false;
      for (const std::string& event : events)
        logged = logged || (event.rfind(line, 0) == 0 && event.size() > size.size() &&
                            event.compare(event.size() - size.size(), size.size(), size) == 0);
      EXPECT_TRUE(logged) << backup << " of " << made->second.size() << " bytes\n"
                          << Joined(events);
    }
    // Each box of the run, with the answer given.
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_TRUE(HasEvent(events, "message box \"Kestrune Install\": " +
                                     result.boxes[0].text.substr(0, 40)))
        << Joined(events);
    EXPECT_EQ(events.back(), "exit code 0");
  }
  // Both runs are in the file, one after the other.
  size_t starts = 0;
  for (const std::string& event : LogEvents(log))
    starts += event.find(" started; command line: ") != std::string::npos;
  EXPECT_EQ(starts, 2u);
}

// --------------------------------------------------- a run that is killed

// A mail template of `notes` documents of about 1 KB: large enough that its
// backup and rewrite take a while.
bool MakeLargeMailTemplate(const Workspace& workspace, int notes, std::string* error) {
  // Writes a text description of the database, header first and then the notes, and has vdb.exe
  // build the file from it. It replaces the MAIL4.VPL of a prepared workspace, so PrepareWorkspace
  // must come before it. On failure it returns false with the reason in `error`.
  std::string description =
      "vornel-database 1\nclass 0xFF01\nid 0B00000000000002\n"
      "replica 0B00000000000000000000000000000000000002\ninfo 0 \"Mail (R4)\"\n"
      "acl \"Default\" manager\n";
  const std::string body(1000, 'b');
  // The longest text put in has 44 characters, as for note 40000, written 0x00009C40, so 96 bytes
  // leave ample room. The body is added outside this buffer.
  char line[96];
  for (int i = 1; i <= notes; ++i) {
    snprintf(line, sizeof line, "note 0x%08X class 0x0001\n  item \"Body\" \"", i);
    // A note comes to 1046 bytes of description: 44 for the opening, 1000 for the body and 2 for
    // the closing quotation mark and line end. For 40000 notes that is about 42 MB.
    description += line + body + "\"\n";
  }
  const std::string source = workspace.root + "\\MAIL4-large.txt";
  if (!WriteWholeFile(source, description)) {
    *error = "cannot write " + source;
    return false;
  }
  const std::string target = workspace.data + "\\MAIL4.VPL";
  // The prepared directory already holds a template of this name, which is removed so that the
  // tool makes a new file.
  DeleteFileA(target.c_str());
  ToolRun run = RunTool(ProgramDir() + "\\vdb.exe", "make \"" + source + "\" \"" + target + "\"");
  if (!run.started || run.exitCode != 0) {
    *error = "vdb make: " + run.output;
    return false;
  }
  return true;
}

TEST_F(Unattended, ARunKilledDuringTheDesignInstallationLeavesItsLogUpToTheLastStep) {
  Workspace workspace;
  std::string error;
  const std::string log = AnswerPath("killed") + ".log";

  // The whole run once, for the steps it takes.
  ASSERT_TRUE(PrepareWorkspace("KilledRun", kCompleteDataDir, &workspace, &error)) << error;
  ASSERT_TRUE(MakeLargeMailTemplate(workspace, 40000, &error)) << error;
  DeleteFileA(log.c_str());
  const Launch launch = WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                                    "/SILENT /LOG=\"" + log + "\"");
  ScriptResult whole = RunScript(launch, {});
  ASSERT_EQ(RegText(whole.end.status), "SUCCESS") << Joined(whole.problems);
  const Lines steps = LogEvents(log);

  // Again, killed once the backup of the large template has begun.
  ASSERT_TRUE(PrepareWorkspace("KilledRun", kCompleteDataDir, &workspace, &error)) << error;
  ASSERT_TRUE(MakeLargeMailTemplate(workspace, 40000, &error)) << error;
  DeleteFileA(log.c_str());
  const std::string trigger = "created " + workspace.data + "\\MAILVPL.BAK";
  const KilledRun run = RunKilledAtLogLine(launch, log, trigger);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.killed) << "the run ended before it could be killed";
  ASSERT_EQ(run.exitCode, 9u) << "the run ended on its own before the kill";

  // Every line is whole, and the log is the whole run's log cut after a
  // step: nothing after the step it died in, nothing missing before it.
  const std::string text = ReadWholeFile(log);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is torn";
  const Lines events = LogEvents(log);
  ASSERT_LT(events.size(), steps.size());
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i], steps[i]) << "line " << i + 1;
  EXPECT_TRUE(HasEvent(events, trigger));
  EXPECT_NE(events.back(), "exit code 0");
}

TEST_F(Unattended, ARunKilledAtItsDialogLeavesTheNextRunFreeToConfigure) {
  Workspace workspace = Prepared("KilledHolder");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_REQUEST_AGENT), {});
  DriverRun killed;
  ASSERT_TRUE(BeginRun(&killed, launch)) << Joined(killed.problems);
  ASSERT_EQ(WaitForEvent(&killed, true, 30000), RunEvent::Dialog) << Joined(killed.problems);
  ASSERT_TRUE(TerminateProcess(killed.process.hProcess, 9));
  EndRun(&killed, 10000);

  const std::string log = workspace.root + "\\krn.log";
  ScriptResult next = RunScript(WithOptions(launch, "/SILENT /LOG=" + log), {});
  EXPECT_EQ(CompareSilent(next), "");
  EXPECT_EQ(CompareEnd(next.end, Exit::NotOne, "SUCCESS", true), "") << Joined(LogEvents(log));
}

// -------------------------------------------- a log held, a log shared

TEST_F(Unattended, ASilentRunWhoseLogIsLockedLeavesATraceInTheTemporaryFolder) {
  Workspace workspace = Prepared("LockedLog");
  const std::string log = workspace.root + "\\krn.log";
  // Another program holds the log and shares it with no one.
  UniqueFile held(CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  DeleteFileA(RefusalTrace().c_str());
  const Launch launch =
      WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT /LOG=" + log);
  ScriptResult silent = RunScript(launch, {});
  held.reset();
  EXPECT_EQ(CompareSilent(silent), "");
  EXPECT_EQ(silent.end.exitCode, 1u);
  EXPECT_FALSE(silent.end.status.present);
  EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl"));
  EXPECT_EQ(ReadWholeFile(log), "");
  const Lines trace = LogEvents(RefusalTrace());
  EXPECT_TRUE(HasEvent(trace, "started; command line: " + launch.argument)) << Joined(trace);
  EXPECT_TRUE(HasEvent(trace, "Install cannot open the log file " + log + ": Windows error 32"))
      << Joined(trace);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), "exit code 1");
}

// A line's stamp, wherever it stands: a line torn by another writer holds
// a second one, or lacks its own.
bool HoldsAStampAfter(const std::string& line, size_t from) {
  // A stamp with its blank takes 24 characters, as in "2026-12-01 09:00:00.000 ", so the search
  // stops where fewer are left; a shorter line is not searched at all. Starting at 1 skips the
  // stamp with which the line itself should begin.
  for (size_t at = from; at + 24 <= line.size(); ++at)
    if (Stamped(line.substr(at))) return true;
  return false;
}

// What the runs that shared one log left: their exit codes and the log.
struct SharedLogRuns {
  std::multiset<DWORD> codes;
  std::string text;
};

// Whether a run's process died before it took the lock or was refused
// (its start line alone in the log, its exit code 0): Wine's own fault
// under load, seen once, not the log's. Wine reports exit code 0 to the
// parent of a process whose host process died of a signal (a ping.exe
// under cmd's start /wait, killed with SIGKILL or SIGSEGV, "ends" with 0),
// so the exit code alone cannot tell such a death from a success; the log
// can. Each other run's lines are all there.
bool ARunDiedBeforeTheLock(const SharedLogRuns& runs, int count) {
  size_t starts = 0, took = 0, refusals = 0, ends = 0;
  for (const std::string& line : TextLines(runs.text)) {
    const std::string event = Stamped(line) ? line.substr(24) : line;
    starts += event.find(" started; command line: ") != std::string::npos;
    took += event.rfind("took the mutex ", 0) == 0;
    refusals += event.find(kAnotherRunning) != std::string::npos;
    ends += event.rfind("exit code ", 0) == 0;
  }
  return starts == static_cast<size_t>(count) && took + refusals + 1 == starts &&
         ends + 1 == starts && runs.codes.count(0) == took + 1;
}

TEST_F(Unattended, RunsAppendingToOneLogAtOnceLeaveEveryLineWhole) {
  constexpr int kRuns = 6;
  const auto share = [&](const std::string& name) {
    SharedLogRuns result;
    Workspace workspace = Prepared(name);
    std::string error;
    // A template large enough that the run that configures writes for a while.
    EXPECT_TRUE(MakeLargeMailTemplate(workspace, 20000, &error)) << error;
    const std::string log = workspace.root + "\\shared.log";
    const Launch launch = WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                                      "/SILENT /LOG=\"" + log + "\"");
    // Started together: one configures, the others are refused while it
    // writes, every one of them to the same log.
    std::vector<PROCESS_INFORMATION> runs(kRuns);
    for (PROCESS_INFORMATION& run : runs) EXPECT_TRUE(StartProgram(launch, &run));
    for (PROCESS_INFORMATION& run : runs) {
      const UniqueObject process(run.hProcess), thread(run.hThread);
      EXPECT_EQ(WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0);
      DWORD code = 0xDEAD;
      GetExitCodeProcess(process.get(), &code);
      result.codes.insert(code);
    }
    result.text = ReadWholeFile(log);
    return result;
  };
  SharedLogRuns shared = share("SharedLog");
  if (ARunDiedBeforeTheLock(shared, kRuns)) {
    std::cout << "note: a run's Wine process died before it took the lock; the runs once more\n"
              << shared.text;
    ResetRegistry();
    shared = share("SharedLogAgain");
  }
  const std::multiset<DWORD>& codes = shared.codes;
  const std::string& text = shared.text;
  // Each run either configured alone or was refused: none failed half-way.
  EXPECT_GE(codes.count(0), 1u);
  EXPECT_EQ(codes.count(0) + codes.count(1), static_cast<size_t>(kRuns));
  EXPECT_EQ(ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kStatusKey, kStatusValue),
            ShownText("SUCCESS"));

  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is torn";
  size_t starts = 0, refusals = 0, successes = 0, failures = 0;
  for (const std::string& line : TextLines(text)) {
    EXPECT_TRUE(Stamped(line) && !HoldsAStampAfter(line, 1)) << "torn: [" << line << "]";
    const std::string event = Stamped(line) ? line.substr(24) : line;
    starts += event.find(" started; command line: ") != std::string::npos;
    refusals += event.find(kAnotherRunning) != std::string::npos;
    successes += event == "exit code 0";
    failures += event == "exit code 1";
  }
  EXPECT_EQ(starts, static_cast<size_t>(kRuns));
  EXPECT_EQ(successes, codes.count(0)) << text;
  EXPECT_EQ(failures, codes.count(1));
  EXPECT_EQ(refusals, failures);
}

}  // namespace
