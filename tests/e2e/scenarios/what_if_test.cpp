// End to end, /WHATIF: a silent what-if install (both design branches) and
// a silent what-if removal after an install change nothing (the data
// directory's bytes, the registry values, the platform's settings file),
// make no platform call that writes, and list the changes that the same run
// without /WHATIF then logs, in the same order and words; the list on
// standard output without /LOG; what-if reinstallations; an interactive
// what-if install and removal with the list's box, and their cancels (exit
// code 2, nothing written); a what-if refused as the real run is refused;
// a recording run (/RECORD) on a server without the product's templates,
// which writes the dialog's values to the answer file and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "platform/operations.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Lines = std::vector<std::string>;

// Only the beginning of the heading is kept here, because the rest names the run ("configuration"
// or "removal"). The functions below therefore match the heading as a prefix, but they compare the
// closing line whole.
const char kHeading[] = "What-if run (/WHATIF): the changes this ";
const char kEnd[] = "End of the what-if run: nothing has been changed.";


// The beginnings of the log lines that report a change, and the ends of
// those that begin as others do.
const struct {
  // Must stand at the very start of the event, its trailing space included, so that a longer first
  // word does not match.
  const char* begins;
  // Must stand at the very end of the event; an empty text accepts any ending. A line that starts
  // with "registry key " but does not end in " removed" is thus no change.
  const char* ends;
} kChangeLines[] = {
    {"renamed ", ""},          {"created ", ""},      {"set ", ""},
    {"EXTMGR_ADDINS was ", ""}, {"platform setting EXTMGR_ADDINS=", ""},
    {"copied ", ""},           {"deleted ", ""},      {"wrote ", ""},
    {"saved ", ""},            {"made ", ""},         {"registry value ", " removed"},
    {"registry key ", " removed"}, {"kept: ", ""},
};

// Tries the table's rows in turn and accepts the event at the first row whose beginning and ending
// both match. The size is tested before the ending is compared: for an event shorter than the
// ending the subtraction would wrap round, and compare would throw.
bool IsChange(const std::string& event) {
  for (const auto& change : kChangeLines) {
    const std::string ends = change.ends;
    if (event.rfind(change.begins, 0) == 0 && event.size() >= ends.size() &&
        event.compare(event.size() - ends.size(), ends.size(), ends) == 0)
      return true;
  }
  return false;
}

// The list in a what-if run's log: the lines between its heading and its end.
Lines ListOf(const Lines& events) {
  Lines list;
  // Turned on by the heading and off by the closing line, neither of which enters the list. A log
  // without a heading gives an empty list, and one without a closing line gives everything after
  // the heading.
  bool in = false;
  for (const std::string& event : events) {
    if (event.rfind(kHeading, 0) == 0) in = true;
    else if (event == kEnd) in = false;
    else if (in) list.push_back(event);
  }
  return list;
}

// Every event outside the list: a what-if run logs no change as it goes.
Lines OutsideTheList(const Lines& events) {
  // The same walk as ListOf with the test reversed, so each event goes to one of the two results,
  // apart from the heading and the closing line, which go to neither. A change to how the list is
  // delimited has to be made in both.
  Lines outside;
  bool in = false;
  for (const std::string& event : events) {
    if (event.rfind(kHeading, 0) == 0) in = true;
    else if (event == kEnd) in = false;
    else if (!in) outside.push_back(event);
  }
  return outside;
}

// The change lines of a real run's log, in order. A database made from a
// template ends with its size, which only the made file tells.
Lines ChangesOf(const Lines& events) {
  Lines changes;
  // A copy, not a reference, because the end of the event may be cut off below.
  for (std::string event : events) {
    if (!IsChange(event)) continue;
    // Finds the last colon followed by a space, so the colon of a drive ("C:\") is not taken for
    // it. "made C:\d\A.BAK from template C:\d\A.VPL: 4096 bytes" becomes "made C:\d\A.BAK from
    // template C:\d\A.VPL", which is how the what-if list words it. An event that begins with
    // "made " and holds ": " has at least 7 characters, so taking 6 from its size cannot wrap.
    const size_t size = event.rfind(": ");
    if (event.rfind("made ", 0) == 0 && size != std::string::npos &&
        event.compare(event.size() - 6, 6, " bytes") == 0)
      event.resize(size);
    changes.push_back(event);
  }
  return changes;
}

// Each line, one a line; the record of a configuration holds the time it
// was made, which two runs never share.
std::string Listed(const Lines& lines) {
  const std::string when = "\\Configured value When REG_SZ ";
  std::string text;
  for (std::string line : lines) {
    const size_t at = line.find(when);
    if (at != std::string::npos) line = line.substr(0, at + when.size()) + "(the time)";
    text += "  " + line + "\n";
  }
  return text;
}

// What a what-if run must leave as it found it: every file of the workspace
// (the data directory, the installation directory and what else is there)
// but the log, the answer file and the trace, the registry subtrees a run
// may change (ReadRunRegistry: every key and value of the vendor's key, the
// status key and the default profile's environment), and the platform's
// settings file.
bool SkippedInWhatIf(const std::string& name) {
  for (const char* other : {"WHATIF.LOG", "REAL.LOG", "WHATIF.INI", "REAL.INI"})
    if (name == other) return true;
  return false;
}
WorkspaceState Snapshot(const Workspace& workspace) {
  return ReadWorkspaceState(workspace, SkippedInWhatIf, false);
}

// The writing operations of the trace (those platform/operations.h tags
// as writing a database or its settings file).
Lines WritesIn(const std::vector<std::string>& calls) {
  Lines writes;
  for (const std::string& call : calls)
    for (const platform::OperationRow& operation : platform::kOperations)
      if (operation.kind == platform::OperationKind::Writes &&
          call.rfind(std::string(operation.name) + " = ", 0) == 0)
        writes.push_back(call);
  return writes;
}

// The parts the list must name, each in some line of it.
std::string Unnamed(const Lines& list, const Lines& parts) {
  // Looks for each part as a substring of some line, without regard to order or repeats; an empty
  // result means that all were found. The exact order and words are checked elsewhere, by
  // comparing the list with the real run's log.
  std::string missing;
  for (const std::string& part : parts) {
    bool named = false;
    for (const std::string& line : list) named = named || line.find(part) != std::string::npos;
    if (!named) missing += "the list names no " + part + "\n";
  }
  return missing;
}

// An empty path leaves its option out altogether, and the quotes keep a path with spaces together.
// Options("/SILENT", "C:\w\a.log", "") gives /SILENT /LOG="C:\w\a.log".
std::string Options(const std::string& options, const std::string& log, const std::string& inf) {
  return options + (log.empty() ? "" : " /LOG=\"" + log + "\"") +
         (inf.empty() ? "" : " /SAVEINF=\"" + inf + "\"");
}


class WhatIf : public ScenarioTest<> {};

// The data directory of a server before any installation of the product:
// the address-book template is the platform's own.
std::vector<DataFile> FreshDataDir() {
  // The set's own PUBNAMES.VPL is left out first and then added again from the platform's
  // description, so that the name occurs once with the intended content.
  std::vector<DataFile> files = DataDirWithout("PUBNAMES.VPL");
  files.push_back({"PUBNAMES-platform.txt", "PUBNAMES.VPL"});
  return files;
}

// ------------------------------------------------------- a silent install

struct InstallRow {
  const char* name;
  const char* admin;
  const char* before = nullptr;  // the options of an install made first; nullptr for none
  Lines named;  // besides what a fresh install names; "<data>" is the data directory
};

// Replaces each occurrence of the mark, so one line may name two files. "from <data>\A to
// <data>\B" with C:\w\data gives "from C:\w\data\A to C:\w\data\B". The search resumes at the
// replaced text itself, so the directory must not contain the mark; Windows allows no "<" in a
// file name.
std::string InData(std::string text, const std::string& data) {
  const std::string mark = "<data>";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), data);
  return text;
}

// The test framework finds this by the row's type, so it has to stay in the same namespace.
// Without it a failure would print the row as raw bytes.
void PrintTo(const InstallRow& row, std::ostream* out) { *out << row.name; }

class WhatIfInstall : public ScenarioTest<testing::TestWithParam<InstallRow>> {};

TEST_P(WhatIfInstall, ChangesNothingAndListsWhatTheRealRunThenLogs) {
  const InstallRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("WhatIf") + row.name, FreshDataDir(), &workspace,
                               &error))
      << error;
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  if (row.before) {
    ASSERT_EQ(RegText(RunScript(WithOptions(launch, row.before), {}).end.status), "SUCCESS");
    // The setup program copies the product's templates again.
    for (const char* name : {"krmail4", "krnames5", "krnamesi4"}) {
      ASSERT_TRUE(MakeDataFile(workspace, std::string(name) + ".vpl",
                               FixtureText((std::string(name) + ".txt").c_str()), &error))
          << error;
    }
    DeleteFileA(workspace.trace.c_str());
  }
  const auto before = Snapshot(workspace);
  const std::string options = std::string("/SILENT /ADMIN=") + row.admin;
  const std::string whatIfLog = workspace.root + "\\whatif.log";
  const std::string whatIfInf = workspace.root + "\\whatif.ini";

  ScriptResult whatIf =
      RunScript(WithOptions(launch, Options(options + " /WHATIF", whatIfLog, whatIfInf)), {});
  EXPECT_EQ(whatIf.end.exitCode, 0u);
  EXPECT_EQ(RegText(whatIf.end.status), row.before ? "SUCCESS" : "")
      << "a what-if run wrote the status word";
  EXPECT_EQ(CompareSilent(whatIf), "");
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  EXPECT_EQ(Listed(WritesIn(TraceCalls(workspace))), "");

  const Lines events = LogEvents(whatIfLog);
  const Lines list = ListOf(events);
  Lines named = {"value KRN_Install REG_SZ \"ERROR\"", "value KRN_Install REG_SZ \"SUCCESS\"",
                 "value WD ", "value KRRA_IPXSPX_MAX_CLIENTS ", "value Temp ",
                 "\"KRN CMC\" (note ID", "\"KRN User Filter\" (note ID",
                 "\"KRN CMC Gateway\" (note ID", "to " + workspace.data + "\\MAIL4.VPL",
                 "to " + workspace.data + "\\MAILBOX.VPL",
                 "made " + workspace.data + "\\MAILVPL.BAK from template " + workspace.data +
                     "\\MAIL4.VPL",
                 "made " + workspace.data + "\\MAILBVPL.BAK from template " + workspace.data +
                     "\\MAILBOX.VPL"};
  const Lines fresh = {"renamed " + workspace.data + "\\krmail4.vpl",
                       "created " + workspace.data + "\\KRLOG.VDB",
                       "created directory " + workspace.installDir,
                       "EXTMGR_ADDINS was \"OTHER.DLL\"; it becomes \"OTHER.DLL,KRVORNCO.DLL\""};
  if (!row.before) named.insert(named.end(), fresh.begin(), fresh.end());
  for (const std::string& part : row.named) named.push_back(InData(part, workspace.data));
  EXPECT_EQ(Unnamed(list, named), "") << Listed(list);
  Lines outside;
  for (const std::string& event : OutsideTheList(events))
    if (IsChange(event)) outside.push_back(event);
  EXPECT_EQ(Listed(outside), "") << "changes logged as they were made";
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "exit code 0 (what-if run: nothing was changed)");

  // Without /LOG, on standard output: the same list, between its heading and
  // its end.
  ToolRun printed = RunPrinting(WithOptions(launch, options + " /WHATIF"));
  ASSERT_TRUE(printed.started);
  EXPECT_EQ(printed.exitCode, 0u);
  Lines expected = {kHeading};
  expected.insert(expected.end(), list.begin(), list.end());
  expected.push_back(kEnd);
  Lines shown = TextLines(printed.output);
  if (!shown.empty() && shown[0].rfind(kHeading, 0) == 0) shown[0] = kHeading;
  EXPECT_EQ(Listed(shown), Listed(expected));
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");

  // The real run: its log's changes are the list.
  const std::string realLog = workspace.root + "\\real.log";
  const std::string realInf = workspace.root + "\\real.ini";
  ScriptResult real = RunScript(WithOptions(launch, Options(options, realLog, realInf)), {});
  ASSERT_EQ(RegText(real.end.status), "SUCCESS") << Joined(real.problems);
  EXPECT_EQ(Listed(ChangesOf(LogEvents(realLog))), Listed(list));
  // The answer file of the values the run would use, as the real run writes it.
  EXPECT_EQ(ReadWholeFile(whatIfInf), ReadWholeFile(realInf));
  EXPECT_NE(ReadWholeFile(realInf), "");
}

INSTANTIATE_TEST_SUITE_P(
    Branches, WhatIfInstall,
    testing::Values(
        InstallRow{
            .name = "copy",
            .admin = "copy",
            .named = {"made <data>\\PUBVPL.BAK from template <data>\\PUBNAMES.VPL",
                      "\"Person\" (note ID", "from <data>\\KRNAMESI.VPL to <data>\\PUBNAMES.VPL",
                      "deleted file <data>\\KRNAMES.VPL", "deleted file <data>\\KRNAMESI.VPL"}},
        InstallRow{.name = "separate",
                   .admin = "separate",
                   .named = {"made <data>\\KRNAMES.VDB from template <data>\\KRNAMES.VPL",
                             "wrote the database information of <data>\\KRNAMES.VDB",
                             "saved note 0xFFFF0010 in <data>\\KRNAMES.VDB",
                             "deleted file <data>\\KRNAMESI.VPL"}},
        // A reinstallation: values replaced, the log database retitled, the
        // product's earlier elements deleted before their copies.
        InstallRow{.name = "reinstallCopy",
                   .admin = "copy",
                   .before = "/SILENT /ADMIN=copy /CONNECTIONS=7",
                   .named = {"REG_DWORD 50 (0x00000032), replacing REG_DWORD 7 (0x00000007)",
                             "EXTMGR_ADDINS was \"OTHER.DLL,KRVORNCO.DLL\"; it becomes "
                             "\"OTHER.DLL,KRVORNCO.DLL\"",
                             "REG_SZ \"ERROR\", replacing REG_SZ \"SUCCESS\"",
                             "wrote the database information of <data>\\KRLOG.VDB",
                             "deleted design element \"KRN CMC\" (note ID",
                             "deleted design element \"IMServers\" (note ID",
                             "deleted design element \"KRN Configuration Group\" (note ID",
                             "made <data>\\PUBVPL.BAK from template <data>\\PUBNAMES.VPL"}},
        InstallRow{.name = "reinstallSeparate",
                   .admin = "separate",
                   .before = "/SILENT /ADMIN=separate",
                   .named = {"REG_SZ \"ERROR\", replacing REG_SZ \"SUCCESS\""}}),
    [](const testing::TestParamInfo<InstallRow>& info) { return std::string(info.param.name); });

// ------------------------------------------------------- a silent removal

TEST_F(WhatIf, SilentRemovalAfterAnInstallChangesNothingAndListsWhatTheRealRemovalLogs) {
  Workspace workspace = Prepared("WhatIfRemoval", FreshDataDir());
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RegText(RunScript(WithOptions(launch, "/SILENT /ADMIN=copy"), {}).end.status),
            "SUCCESS");
  DeleteFileA(workspace.trace.c_str());
  const auto before = Snapshot(workspace);
  const std::string whatIfLog = workspace.root + "\\whatif.log";

  ScriptResult whatIf =
      RunScript(WithOptions(launch, Options("/REMOVE /SILENT /WHATIF", whatIfLog, "")), {});
  EXPECT_EQ(whatIf.end.exitCode, 0u);
  EXPECT_EQ(CompareSilent(whatIf), "");
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  EXPECT_EQ(Listed(WritesIn(TraceCalls(workspace))), "");

  const Lines events = LogEvents(whatIfLog);
  const Lines list = ListOf(events);
  const std::string data = workspace.data;
  EXPECT_EQ(Unnamed(list, {"\"KRN CMC\" (note ID", "\"KRN User Filter\" (note ID",
                           "\"KRN CMC Gateway\" (note ID", "\"IMServers\" (note ID",
                           "from " + data + "\\MAIL4.VPL", "from " + data + "\\MAILBOX.VPL",
                           "from " + data + "\\PUBNAMES.VPL",
                           "made " + data + "\\MAIL4.VPL.BAK from template " + data + "\\MAIL4.VPL",
                           "made " + data + "\\MAILBOX.VPL.BAK from template " + data +
                               "\\MAILBOX.VPL",
                           "made " + data + "\\PUBNAMES.VPL.BAK from template " + data +
                               "\\PUBNAMES.VPL",
                           "EXTMGR_ADDINS was \"KRVORNCO.DLL\"; it becomes \"\"",
                           "registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 WD "
                           "removed",
                           "KRRA_IPXSPX_MAX_CLIENTS removed",
                           "registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel removed",
                           "value KRN_Install REG_SZ \"SUCCESS\"",
                           "kept: " + data + "\\KRLOG.VDB, the KRN Error & Event Log"}),
            "")
      << Listed(list);
  Lines outside;
  for (const std::string& event : OutsideTheList(events))
    if (IsChange(event)) outside.push_back(event);
  EXPECT_EQ(Listed(outside), "");

  const std::string realLog = workspace.root + "\\real.log";
  ScriptResult real = RunScript(WithOptions(launch, Options("/REMOVE /SILENT", realLog, "")), {});
  ASSERT_EQ(RegText(real.end.status), "SUCCESS") << Joined(real.problems);
  EXPECT_EQ(Listed(ChangesOf(LogEvents(realLog))), Listed(list));
}

// ------------------------------------------------- interactive, and cancels

struct InteractiveRow {
  const char* name;
  const char* options = "";  // "/REMOVE": after an install
  const char* run;           // as the heading names it
  std::vector<Action> script;
  size_t boxesBefore = 0;    // the boxes before the list's: the removal's question
};

void PrintTo(const InteractiveRow& row, std::ostream* out) { *out << row.name; }

class WhatIfInteractive : public ScenarioTest<testing::TestWithParam<InteractiveRow>> {};

TEST_P(WhatIfInteractive, ShowsTheListInOneBoxWhereTheClosingNoticeWouldBe) {
  const InteractiveRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("WhatIfInteractive") + row.name, FreshDataDir(),
                               &workspace, &error))
      << error;
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const bool removal = std::string(row.options) == "/REMOVE";
  if (removal) {
    ASSERT_EQ(RegText(RunScript(WithOptions(launch, "/SILENT"), {}).end.status), "SUCCESS");
  }
  const auto before = Snapshot(workspace);
  const std::string log = workspace.root + "\\whatif.log";
  ScriptResult run = RunScript(
      WithOptions(launch, Options(std::string(row.options) + " /WHATIF", log, "")), row.script);
  EXPECT_EQ(run.end.exitCode, 0u);
  EXPECT_EQ(RegText(run.end.status), removal ? "SUCCESS" : "");
  EXPECT_TRUE(run.end.hostMaximised);
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");

  // One box of the list, the last: no closing notice.
  ASSERT_EQ(run.boxes.size(), row.boxesBefore + 1) << Joined(run.problems);
  const BoxRecord& box = run.boxes.back();
  EXPECT_EQ(box.caption, kCaption);
  EXPECT_EQ(box.buttons, Lines{"1 OK"});
  EXPECT_FALSE(box.dialogVisible);
  const Lines list = ListOf(LogEvents(log));
  ASSERT_FALSE(list.empty());
  std::string text = std::string(kHeading) + row.run +
                     " would make, in the order it would make them. Nothing has been changed. "
                     "Whether each write succeeds (a delete the platform refuses, a full disk) "
                     "cannot be known before it is made.\n\n";
  for (const std::string& line : list) text += line + "\n";
  EXPECT_EQ(box.text, text + "\n" + kEnd);
}

INSTANTIATE_TEST_SUITE_P(Runs, WhatIfInteractive,
                         testing::Values(InteractiveRow{.name = "Install",
                                                        .run = "configuration",
                                                        .script = {{Step::Click, IDOK}}},
                                         InteractiveRow{.name = "Removal",
                                                        .options = "/REMOVE",
                                                        .run = "removal",
                                                        .script = {{Step::Answer, IDYES}},
                                                        .boxesBefore = 1}),
                         [](const testing::TestParamInfo<InteractiveRow>& info) {
                           return std::string(info.param.name);
                         });

struct CancelRow {
  const char* name;
  std::string options = "";
  std::vector<Action> script;
  Lines answers;  // the boxes' buttons pressed, in order
};

void PrintTo(const CancelRow& row, std::ostream* out) { *out << row.name; }

class WhatIfCancel : public ScenarioTest<testing::TestWithParam<CancelRow>> {};

TEST_P(WhatIfCancel, WritesNothingAndEndsWithExitCodeTwo) {
  const CancelRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("WhatIfCancel") + row.name, FreshDataDir(),
                               &workspace, &error))
      << error;
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  if (row.options.find("/REMOVE") != std::string::npos) {
    ASSERT_EQ(RegText(RunScript(WithOptions(launch, "/SILENT"), {}).end.status), "SUCCESS");
  }
  const auto before = Snapshot(workspace);
  const std::string inf = workspace.root + "\\whatif.ini";
  const std::string log = workspace.root + "\\whatif.log";
  ScriptResult run = RunScript(
      WithOptions(launch, Options(row.options + " /WHATIF", log,
                                  row.options.empty() ? inf : "")),
      row.script);
  EXPECT_EQ(run.end.exitCode, 2u);
  // Untouched: none on a fresh server, the install's after it.
  EXPECT_EQ(RegText(run.end.status), row.options.empty() ? "" : "SUCCESS");
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  EXPECT_FALSE(FileExists(inf));
  Lines answers;
  for (const BoxRecord& box : run.boxes) answers.push_back(std::to_string(box.answer));
  EXPECT_EQ(answers, row.answers) << Joined(run.problems);
  const Lines events = LogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "exit code 2 (what-if run: nothing was changed)");
  EXPECT_EQ(ListOf(events), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Cancels, WhatIfCancel,
    testing::Values(CancelRow{.name = "Dialog",
                              .script = {{Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}},
                              .answers = {"2"}},
                    CancelRow{.name = "RemovalQuestion",
                              .options = "/REMOVE",
                              .script = {{Step::Answer, IDNO}},
                              .answers = {"7"}}),
    [](const testing::TestParamInfo<CancelRow>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ refused

TEST_F(WhatIf, RefusedWhereTheRealRunIsRefusedWithTheSameMessage) {
  Workspace workspace = Prepared("WhatIfRefused", FreshDataDir());
  ASSERT_TRUE(WriteWholeFile(workspace.data + "\\KRLOG.VPL", "not a database"));
  const auto before = Snapshot(workspace);
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const std::string whatIfLog = workspace.root + "\\whatif.log";
  ScriptResult whatIf =
      RunScript(WithOptions(launch, Options("/SILENT /WHATIF", whatIfLog, "")), {});
  EXPECT_EQ(whatIf.end.exitCode, 1u);
  EXPECT_FALSE(whatIf.end.status.present);
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");

  const std::string realLog = workspace.root + "\\real.log";
  ScriptResult real = RunScript(WithOptions(launch, Options("/SILENT", realLog, "")), {});
  EXPECT_EQ(real.end.exitCode, 1u);
  EXPECT_EQ(RegText(real.end.status), "ERROR");

  // The same refusal, the last box of each run.
  const std::string refusal = "message box, not shown (silent run) \"Kestrune Install\": Error "
                              "opening " + workspace.data + "\\KRLOG.VPL";
  Lines refusals;
  for (const std::string& path : {whatIfLog, realLog}) {
    std::string last = "(no box)";
    for (const std::string& event : LogEvents(path))
      if (event.rfind("message box", 0) == 0) last = event;
    refusals.push_back(last);
  }
  EXPECT_EQ(refusals, (Lines{refusal, refusal}));
  EXPECT_EQ(LogEvents(whatIfLog).back(), "exit code 1 (what-if run: nothing was changed)");
  EXPECT_EQ(LogEvents(realLog).back(), "exit code 1");
}

// A what-if of a run that would fail part-way: a separate-branch install
// deletes the address-book templates, so that a copy-branch run then fails
// after its first changes. The list holds what the real run changes up to
// the failure, in its order and words, then the failure in the real run's
// words; the real run's box follows; exit code 1, nothing changed.
TEST_F(WhatIf, ARunThatWouldFailPartWayListsItsChangesUpToTheFailure) {
  Workspace workspace = Prepared("WhatIfFailsPartWay", FreshDataDir());
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RegText(RunScript(WithOptions(launch, "/SILENT /ADMIN=separate"), {}).end.status),
            "SUCCESS");
  DeleteFileA(workspace.trace.c_str());
  const auto before = Snapshot(workspace);
  const std::string failing = "/ADMIN=copy";

  const std::string whatIfLog = workspace.root + "\\whatif.log";
  ScriptResult whatIf =
      RunScript(WithOptions(launch, Options("/SILENT /WHATIF " + failing, whatIfLog, "")), {});
  EXPECT_EQ(whatIf.end.exitCode, 1u);
  EXPECT_EQ(RegText(whatIf.end.status), "SUCCESS") << "a what-if run wrote the status word";
  EXPECT_EQ(CompareSilent(whatIf), "");
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  EXPECT_EQ(Listed(WritesIn(TraceCalls(workspace))), "");
  // Printed as well, for a script that keeps the list; without a log, the
  // temporary folder's trace has it too, as every silent run ending with 1.
  const std::string trace = SystemTempPath() + "krnconfig.log";
  DeleteFileA(trace.c_str());
  const ToolRun printed =
      RunPrinting(WithOptions(launch, Options("/SILENT /WHATIF " + failing, "", "")));
  EXPECT_EQ(printed.exitCode, 1u);
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  const std::string traced = ReadWholeFile(trace);
  DeleteFileA(trace.c_str());

  const std::string realLog = workspace.root + "\\real.log";
  ScriptResult real = RunScript(WithOptions(launch, Options("/SILENT " + failing, realLog, "")), {});
  EXPECT_EQ(real.end.exitCode, 1u);
  EXPECT_EQ(RegText(real.end.status), "ERROR");

  const Lines realEvents = LogEvents(realLog);
  const Lines realChanges = ChangesOf(realEvents);
  ASSERT_FALSE(realChanges.empty());
  const std::string boxStart = "message box, not shown (silent run) \"Kestrune Install\": ";
  std::string failure;
  for (const std::string& event : realEvents)
    if (event.rfind(boxStart, 0) == 0) failure = event.substr(boxStart.size());
  ASSERT_NE(failure, "") << Joined(realEvents);
  EXPECT_NE(failure.find("KRNAMESI.VPL"), std::string::npos) << failure;

  Lines expected = realChanges;
  expected.push_back("The configuration would then fail: " + failure);
  const Lines events = LogEvents(whatIfLog);
  EXPECT_EQ(Listed(ListOf(events)), Listed(expected));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "exit code 1 (what-if run: nothing was changed)");
  Lines headings, boxes;
  for (const std::string& event : events) {
    if (event.rfind(kHeading, 0) == 0) headings.push_back(event);
    if (event.rfind("message box", 0) == 0) boxes.push_back(event);
  }
  EXPECT_EQ(headings, (Lines{std::string(kHeading) +
                             "configuration would make, in the order it would make them, up to "
                             "the failure that would end it. Nothing has been changed. Whether "
                             "each write succeeds (a delete the platform refuses, a full disk) "
                             "cannot be known before it is made."}));
  EXPECT_EQ(boxes, Lines{boxStart + failure});

  std::string printedList;
  for (const std::string& line : expected) printedList += line + "\r\n";
  EXPECT_NE(printed.output.find(printedList + kEnd + "\r\n"), std::string::npos)
      << printed.output;
  EXPECT_NE(traced.find(" The configuration would then fail: " + failure + "\r\n"),
            std::string::npos)
      << traced;

  // Interactively: the list's box after OK, then the real run's box.
  ScriptResult shown = RunScript(WithOptions(launch, "/WHATIF " + failing), {{Step::Click, IDOK}});
  EXPECT_EQ(shown.end.exitCode, 1u);
  ASSERT_EQ(shown.boxes.size(), 2u) << Joined(shown.problems);
  EXPECT_EQ(shown.boxes[0].text.rfind(kHeading, 0), 0u) << shown.boxes[0].text;
  EXPECT_NE(shown.boxes[0].text.find("\nThe configuration would then fail: " + failure + "\n"),
            std::string::npos)
      << shown.boxes[0].text;
  EXPECT_EQ(shown.boxes[1].text, failure);
  EXPECT_EQ(RegText(shown.end.status), "ERROR");
}

// ------------------------------------------------------- a recording run

// The data directory before the package has put the product's templates in
// place: the platform's own files alone.
std::vector<DataFile> WithoutProductTemplates() {
  // Names are compared in upper case, because the fixtures may spell them in either case.
  // PUBNAMES.VPL stays, being the platform's own.
  std::vector<DataFile> files;
  for (const DataFile& file : FreshDataDir()) {
    const std::string name = Upper(file.fileName);
    if (name != "KRMAIL4.VPL" && name != "KRNAMES5.VPL" && name != "KRNAMESI4.VPL" &&
        name != "KRLOG.VPL")
      files.push_back(file);
  }
  return files;
}

struct RecordRow {
  const char* name;
  // A step's text may be "<state>", a mark for a directory in the workspace, whose path is not
  // known until the test runs.
  std::vector<Action> script;
  unsigned exitCode;
  // False for a cancelled run, whose test ends after the check that no file exists.
  bool written;  // the answer file
  const char* lastLine;
};

void PrintTo(const RecordRow& row, std::ostream* out) { *out << row.name; }

class Record : public ScenarioTest<testing::TestWithParam<RecordRow>> {};

TEST_P(Record, WritesTheDialogsValuesAndChangesNothingWithoutTheProductsTemplates) {
  const RecordRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("Record") + row.name, WithoutProductTemplates(),
                               &workspace, &error))
      << error;
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  std::vector<Action> script = row.script;
  for (Action& action : script)
    if (action.text == "<state>") action.text = workspace.root + "\\State";
  const auto before = Snapshot(workspace);
  DeleteFileA(workspace.trace.c_str());
  const std::string inf = workspace.root + "\\whatif.ini";
  const std::string log = workspace.root + "\\whatif.log";
  ScriptResult run = RunScript(WithOptions(launch, Options("/RECORD", log, inf)), script);
  EXPECT_EQ(run.end.exitCode, row.exitCode) << Joined(run.problems);
  EXPECT_FALSE(run.end.status.present);
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  EXPECT_EQ(Listed(WritesIn(TraceCalls(workspace))), "");
  const Lines events = LogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), row.lastLine);
  EXPECT_EQ(ListOf(events), Lines{});
  ASSERT_EQ(FileExists(inf), row.written);
  if (!row.written) return;

  // The same values chosen in a real run, with the templates in place: its
  // answer file, byte for byte.
  for (const DataFile& file : kCompleteDataDir) {
    if (FileExists(workspace.data + "\\" + file.fileName)) continue;
    ASSERT_TRUE(MakeDataFile(workspace, file.fileName, FixtureText(file.description), &error))
        << error;
  }
  const std::string realInf = workspace.root + "\\real.ini";
  ScriptResult real = RunScript(WithOptions(launch, Options("", "", realInf)), script);
  ASSERT_EQ(RegText(real.end.status), "SUCCESS") << Joined(real.problems);
  EXPECT_EQ(ReadWholeFile(inf), ReadWholeFile(realInf));
}

// A value the silent configuration would refuse on reading the answer file
// (a state directory that is no full path) is refused in the recording
// run's dialog, in the same words, and the dialog stays open: corrected, it
// is recorded.
TEST_F(WhatIf, ARecordingRunRefusesInItsDialogWhatTheSilentRunWouldRefuse) {
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(
      PrepareWorkspace("RecordRelative", WithoutProductTemplates(), &workspace, &error))
      << error;
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const std::string inf = workspace.root + "\\whatif.ini";
  const std::string log = workspace.root + "\\whatif.log";
  const std::string state = workspace.root + "\\State";
  ScriptResult run = RunScript(WithOptions(launch, Options("/RECORD", log, inf)),
                               {{Step::Type, IDC_STATE_DIR, "Mbxstate"},
                                {Step::Click, IDOK},
                                {Step::Answer, IDOK},
                                {Step::Look},
                                {Step::Type, IDC_STATE_DIR, state},
                                {Step::Click, IDOK}});
  EXPECT_EQ(run.end.exitCode, 0u) << Joined(run.problems);
  ASSERT_EQ(run.boxes.size(), 1u) << Joined(run.problems);
  EXPECT_TRUE(run.boxes[0].dialogVisible);
  EXPECT_EQ(run.boxes[0].caption, kCaption);
  const std::string refusal = run.boxes[0].text;
  EXPECT_EQ(refusal.rfind("The answer file " + inf + ", key StateDir: ", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("must be a full path"), std::string::npos) << refusal;
  // Still open after the box, the entry as it was, for the correction.
  ASSERT_GE(run.looks.size(), 2u);
  EXPECT_TRUE(run.looks[1].state.visible);
  const ControlState* entry = FindControl(run.looks[1].state, IDC_STATE_DIR);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text, "Mbxstate");
  const std::string recorded = ReadWholeFile(inf);
  EXPECT_NE(recorded.find("StateDir=" + state + "\r\n"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("Mbxstate"), std::string::npos) << recorded;

  // The silent run that would have read "Mbxstate" refuses it in these words.
  ASSERT_TRUE(WriteWholeFile(inf, "[Configuration]\r\nStateDir=Mbxstate\r\n"));
  const std::string silentLog = workspace.root + "\\silent.log";
  ScriptResult silent = RunScript(
      WithOptions(launch, "/SILENT /LOADINF=\"" + inf + "\" /LOG=\"" + silentLog + "\""), {});
  EXPECT_EQ(silent.end.exitCode, 1u);
  EXPECT_NE(ReadWholeFile(silentLog).find("\"Kestrune Install\": " + refusal + "\r\n"),
            std::string::npos)
      << ReadWholeFile(silentLog);
}

// The 3 characters of "C:\" and 257 more make 260, which is MAX_PATH; a buffer of that size would
// have no room left for the terminating null.
const std::string kOverlongDir = "C:\\" + std::string(257, 'x');

INSTANTIATE_TEST_SUITE_P(
    Runs, Record,
    testing::Values(
        // The dialog's own check refuses an overlong directory first.
        RecordRow{.name = "Ok",
                  .script = {{Step::Type, IDC_STATE_DIR, kOverlongDir},
                             {Step::Click, IDOK},
                             {Step::Answer, IDOK},
                             {Step::Type, IDC_STATE_DIR, "<state>"},
                             {Step::Type, IDC_MAX_CONNECTIONS, "77"},
                             {Step::Select, IDC_SEPARATE_DATABASE},
                             {Step::Click, IDOK}},
                  .exitCode = 0,
                  .written = true,
                  .lastLine = "exit code 0 (recording run: nothing was changed)"},
        RecordRow{.name = "Cancel",
                  .script = {{Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}},
                  .exitCode = 2,
                  .written = false,
                  .lastLine = "exit code 2 (recording run: nothing was changed)"}),
    [](const testing::TestParamInfo<RecordRow>& info) { return std::string(info.param.name); });

}  // namespace
