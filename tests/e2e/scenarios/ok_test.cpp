// End to end, the OK action: each dialog accepting its proposals, the copy
// into the address-book template, a reinstallation, a registry failure that
// is reported and passed over, a fatal design failure, a connection number
// that is not one (and OK again once corrected), and a negative limit. After
// each run the machine is read back: directories, registry values (type and
// bytes), the platform setting, the data directory's files and their design
// elements. Then the action runs once, whatever further OK or Cancel
// command reaches the dialog while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// What ApplySystemSettings wrote.
enum Written : unsigned { kWD = 1, kMaxClients = 2, kTemp = 4, kAddIn = 8 };

// What the design installation did to the data directory.
enum class Designs {
  Untouched,    // no runtime: not even the renames
  RenamedOnly,  // the product's mail design renamed, nothing installed
  ViewsAndLog,  // views into the mail templates, the log database
  Separate,     // and the separate administration database
  AddressBook,  // and the design copied into the address-book template
  NotChecked,   // a run that ended half-way
};

const std::vector<Action> kAccept = {{Step::Click, IDOK}};

// A row names only what differs from these defaults: the dialog's proposals
// accepted on a fresh machine, ending in "SUCCESS" with the setup window
// maximised. What is written and what becomes of the designs every row names.
struct OkRow {
  const char* name;
  int dialog;
  Env environment = {};
  std::vector<Action> script = kAccept;
  bool withoutDefaultEnvironment = false;  // HKU\.DEFAULT\Environment removed first
  bool runBefore = false;                  // the same run once before: a reinstallation
  bool stateDirMade = false;
  unsigned written;
  int maxClients = 50;  // the proposal; read only where `written` has kMaxClients
  Designs designs;
  std::vector<ExpectedBox> boxes = {};
  Exit exit = Exit::NotOne;
  const char* status = "SUCCESS";
  bool maximised = true;
};

void PrintTo(const OkRow& row, std::ostream* out) { *out << row.name; }

const char kViewsNotice[] =
    "KRN views have been copied into MAIL4.VPL.  If some KRN users are not using MAIL4.VPL as "
    "their mail template, please copy KRN views to their mail template manually.";
const char kRefreshBook[] =
    "When the install utility is done, refresh the design of the Address Book database.\n\n";
const char kRefreshBoth[] =
    "When the install utility is done, refresh the design of the KRN Error & Event Log and "
    "Address Book databases. \n\n";

// 260 characters: one more than a path buffer holds.
const std::string kOverlongDir = "C:\\" + std::string(257, 'x');
// The dialog's message for it, with the rule it applies.
const std::string kDirectoryTooLong =
    "The path is longer than Windows allows for a directory (248 characters): ";

ExpectedBox Notice(const std::string& first = "") {
  return ErrorBox(first + kViewsNotice, false);
}

std::vector<OkRow> Rows() {
  const unsigned all = kWD | kMaxClients | kTemp | kAddIn;
  return {
      {.name = "Ok101",
       .dialog = IDD_REQUEST_AGENT,
       .written = kMaxClients | kTemp,
       .designs = Designs::Untouched},
      {.name = "Ok102",
       .dialog = IDD_SERVER_ADMIN,
       .stateDirMade = true,
       .written = kWD | kTemp | kAddIn,
       .designs = Designs::Separate,
       .boxes = {Notice()}},
      {.name = "Ok103",
       .dialog = IDD_CORE_SERVER,
       .stateDirMade = true,
       .written = kWD | kTemp | kAddIn,
       .designs = Designs::RenamedOnly},
      {.name = "Ok104",
       .dialog = IDD_FULL_INSTALL,
       .stateDirMade = true,
       .written = all,
       .designs = Designs::Separate,
       .boxes = {Notice()}},
      {.name = "Ok105",
       .dialog = IDD_SERVER_AGENT,
       .stateDirMade = true,
       .written = all,
       .designs = Designs::ViewsAndLog,
       .boxes = {Notice()}},
      {.name = "Ok106",
       .dialog = IDD_AGENT_ADMIN,
       .written = kMaxClients | kTemp,
       .designs = Designs::Separate,
       .boxes = {Notice()}},
      {.name = "Ok107",
       .dialog = IDD_ADMIN_TEMPLATES,
       .written = 0,
       .designs = Designs::Separate,
       .boxes = {Notice()}},
      {.name = "OkCopyIntoAddressBook",
       .dialog = IDD_FULL_INSTALL,
       .script = {{Step::Select, IDC_COPY_TO_PEOPLEFILE}, {Step::Click, IDOK}},
       .stateDirMade = true,
       .written = all,
       .designs = Designs::AddressBook,
       .boxes = {Notice(kRefreshBook)}},
      {.name = "OkReinstallation",
       .dialog = IDD_FULL_INSTALL,
       .runBefore = true,
       .stateDirMade = true,
       .written = all,
       .designs = Designs::Separate,
       .boxes = {Notice(kRefreshBoth)}},
      // The first message hides the dialog; the run goes on to "SUCCESS".
      {.name = "RegistryFailureGoesOn",
       .dialog = IDD_FULL_INSTALL,
       .withoutDefaultEnvironment = true,
       .stateDirMade = true,
       .written = kWD | kMaxClients | kAddIn,
       .designs = Designs::Separate,
       .boxes = {ErrorBox("Error opening HKEY_USERS\\DEFAULT\\Environment key.", false), Notice()}},
      {.name = "FatalDesignFailure",
       .dialog = IDD_FULL_INSTALL,
       .environment = {{"VORNEL_FAIL", "CopyNote"}},
       .stateDirMade = true,
       .written = all,
       .designs = Designs::NotChecked,
       .boxes = {ErrorBox("Error copying a view from krmail.vpl to mail.vpl.", false)},
       .exit = Exit::One,
       .status = "ERROR",
       .maximised = false},
      // The framework's prompt; the dialog stays and nothing is configured.
      {.name = "ConnectionsNotANumber",
       .dialog = IDD_REQUEST_AGENT,
       .script = {{Step::Type, IDC_MAX_CONNECTIONS, "abc"},
                  {Step::Click, IDOK},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Click, IDCANCEL},
                  {Step::Answer, IDCANCEL}},
       .written = 0,
       .designs = Designs::Untouched,
       .boxes = {{"Please enter an integer.", {"1 OK"}, true, "krnconfig"}, ConfirmBox()},
       .status = "CANCEL"},
      // An entry the path buffer cannot hold is refused; the dialog stays
      // open, visible, and nothing is configured.
      {.name = "OverlongDirectoryRefused",
       .dialog = IDD_CORE_SERVER,
       .script = {{Step::Type, IDC_STATE_DIR, kOverlongDir},
                  {Step::Click, IDOK},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Click, IDCANCEL},
                  {Step::Answer, IDCANCEL}},
       .written = 0,
       .designs = Designs::RenamedOnly,
       .boxes = {ErrorBox(kDirectoryTooLong + kOverlongDir, true), ConfirmBox()},
       .status = "CANCEL"},
      {.name = "NegativeLimitAsTyped",
       .dialog = IDD_REQUEST_AGENT,
       .script = {{Step::Type, IDC_MAX_CONNECTIONS, "-5"}, {Step::Click, IDOK}},
       .written = kMaxClients | kTemp,
       .maxClients = -5,
       .designs = Designs::Untouched},
      // A refused OK has not begun the action: corrected, OK configures.
      {.name = "ConnectionsCorrectedThenOk",
       .dialog = IDD_REQUEST_AGENT,
       .script = {{Step::Type, IDC_MAX_CONNECTIONS, "abc"},
                  {Step::Click, IDOK},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Type, IDC_MAX_CONNECTIONS, "7"},
                  {Step::Click, IDOK}},
       .written = kMaxClients | kTemp,
       .maxClients = 7,
       .designs = Designs::Untouched,
       .boxes = {{"Please enter an integer.", {"1 OK"}, true, "krnconfig"}}},
      {.name = "DirectoryCorrectedThenOk",
       .dialog = IDD_CORE_SERVER,
       .script = {{Step::Type, IDC_TEMP_DIR, kOverlongDir},
                  {Step::Click, IDOK},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Type, IDC_TEMP_DIR, SystemTempPath()},
                  {Step::Click, IDOK}},
       .stateDirMade = true,
       .written = kWD | kTemp | kAddIn,
       .designs = Designs::RenamedOnly,
       .boxes = {ErrorBox(kDirectoryTooLong + kOverlongDir, true)}},
  };
}

// ------------------------------------------------------------ the machine

std::string CompareSettings(const OkRow& row, const Workspace& workspace) {
  std::string differences;
  const std::string stateDir = workspace.installDir + "\\Mbxstate";
  if (DirectoryExists(stateDir) != row.stateDirMade)
    differences += stateDir + (row.stateDirMade ? " not made\n" : " made\n");
  // A value the row writes shows as the snapshot has it, type and bytes;
  // one it does not write is absent.
  const auto wanted = [&](unsigned written, const std::string& shown) {
    return row.written & written ? shown : std::string("(absent)");
  };
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  differences += CompareEntry("WD", ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"),
                              wanted(kWD, ShownText(stateDir + "\\")));
  differences += CompareEntry(
      "KRRA_IPXSPX_MAX_CLIENTS",
      ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS"),
      wanted(kMaxClients, ShownNumber(static_cast<DWORD>(row.maxClients))));
  differences += CompareEntry("Temp",
                              ValueEntry(registry, HKEY_USERS, kDefaultEnvironmentKey, "Temp"),
                              wanted(kTemp, ShownText(SystemTempPath())));
  const std::string settings = ReadWholeFile(workspace.settings);
  const bool addIn = settings.find("EXTMGR_ADDINS=KRVORNCO.DLL") != std::string::npos;
  if (addIn != bool(row.written & kAddIn))
    differences += std::string("the platform setting EXTMGR_ADDINS ") +
                   (addIn ? "written" : "not written") + "; settings file:\n" + settings + "\n";
  return differences;
}

// ------------------------------------------------------------ the designs

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The data directory's file names, upper case, sorted.
Names Listing(const Workspace& workspace) {
  Names names;
  for (const std::string& name : ListDirectory(workspace.data)) names.push_back(Upper(name));
  return Sorted(names);
}

// Every database of the data directory, by upper-case name: its dump.
std::map<std::string, std::string> Dumps(const Workspace& workspace) {
  std::map<std::string, std::string> dumps;
  for (const std::string& name : ListDirectory(workspace.data))
    dumps[Upper(name)] = DumpDatabase(workspace.data + "\\" + name);
  return dumps;
}

Names Without(const Names& elements, const Names& names) {
  Names kept;
  for (const std::string& element : elements) {
    const std::string name = element.substr(element.find(' ') + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(element);
  }
  return kept;
}

Names WithoutIcon(const Names& elements) {
  Names kept;
  for (const std::string& element : elements) {
    if (element.rfind("0x0010 ", 0) != 0) kept.push_back(element);
  }
  return kept;
}

Names Plus(Names elements, const Names& more) {
  elements.insert(elements.end(), more.begin(), more.end());
  return Sorted(elements);
}

const Names kAdminDesignRemoved = {
    "IMServers", "IMSynchronizers", "IMGateways", "IMUsersBySync", "IMGatewaysBySync",
    "IMUsersByVMS", "IMUsersByEMS", "IMEmailSystems", "IMVoiceMailSystems", "IMVornelSystems",
    "IMServer", "IMSynchronizer", "IMGateway", "$IntegratedMessagingPersonFormSubform",
    "KRN Upgrade", "Configuration Lists", "KRN Configuration Group"};

// The first of `names` that the map holds; "" when none.
std::string Either(const std::map<std::string, std::string>& dumps, const Names& names) {
  for (const std::string& name : names) {
    auto found = dumps.find(name);
    if (found != dumps.end()) return found->second;
  }
  return "";
}

std::string CompareElements(const std::string& what, const Names& shown, const Names& expected) {
  if (Sorted(shown) == Sorted(expected)) return "";
  return what + " holds\n" + Joined(Sorted(shown)) + "expected\n" + Joined(Sorted(expected));
}

Names ExpectedListing(Designs designs) {
  Names names = {"BOOK.VDB", "KRLOG.VPL", "MAIL4.VPL", "MAILBOX.VPL", "PUBNAMES.VPL"};
  switch (designs) {
    case Designs::Untouched:
      return Plus(names, {"KRMAIL4.VPL", "KRNAMES5.VPL", "KRNAMESI4.VPL"});
    case Designs::RenamedOnly:
      return Plus(names, {"KRMAIL.VPL", "KRNAMES5.VPL", "KRNAMESI4.VPL"});
    case Designs::ViewsAndLog:
      return Plus(names, {"KRMAIL.VPL", "KRNAMES5.VPL", "KRNAMESI4.VPL", "KRLOG.VDB",
                          "MAILVPL.BAK", "MAILBVPL.BAK"});
    case Designs::Separate:
      return Plus(names, {"KRMAIL.VPL", "KRNAMES.VPL", "KRLOG.VDB", "MAILVPL.BAK",
                          "MAILBVPL.BAK", "KRNAMES.VDB"});
    case Designs::AddressBook:
      return Plus(names, {"KRMAIL.VPL", "KRLOG.VDB", "MAILVPL.BAK", "MAILBVPL.BAK",
                          "PUBVPL.BAK"});
    case Designs::NotChecked:
      break;
  }
  return {};
}

// The data directory after the run against the one before it.
std::string CompareDesigns(Designs designs, const std::map<std::string, std::string>& before,
                           const Workspace& workspace) {
  if (designs == Designs::NotChecked) return "";
  std::string differences;
  const Names listing = Listing(workspace);
  if (listing != ExpectedListing(designs))
    differences += "data directory holds\n" + Joined(listing) + "expected\n" +
                   Joined(ExpectedListing(designs));
  const auto after = Dumps(workspace);
  // Each database named here is one the listing above requires: a name it
  // does not hold is misspelt, and would compare as two empty designs.
  const auto elements = [&](const std::map<std::string, std::string>& dumps,
                            const std::string& name) {
    auto found = dumps.find(name);
    if (found == dumps.end()) ADD_FAILURE() << "no database " << name << " to compare";
    return DesignElements(found == dumps.end() ? "" : found->second);
  };
  if (designs == Designs::Untouched || designs == Designs::RenamedOnly) {
    for (const char* name : {"MAIL4.VPL", "MAILBOX.VPL", "PUBNAMES.VPL"})
      differences += CompareElements(name, elements(after, name), elements(before, name));
    return differences;
  }
  // The views replace any earlier copy, after a backup of each template.
  const Names mail = elements(before, "MAIL4.VPL");
  const Names mailbox = elements(before, "MAILBOX.VPL");
  differences += CompareElements("MAILVPL.BAK", elements(after, "MAILVPL.BAK"), mail);
  differences += CompareElements("MAILBVPL.BAK", elements(after, "MAILBVPL.BAK"), mailbox);
  differences += CompareElements(
      "MAIL4.VPL", elements(after, "MAIL4.VPL"),
      Plus(Without(mail, {"KRN CMC", "KRN User Filter"}),
           {"0x0008 KRN CMC", "0x0008 KRN User Filter"}));
  differences += CompareElements("MAILBOX.VPL", elements(after, "MAILBOX.VPL"),
                                 Plus(Without(mailbox, {"KRN CMC Gateway"}),
                                      {"0x0008 KRN CMC Gateway"}));
  // The log database: made from its template, or found and only retitled.
  const std::string log = after.count("KRLOG.VDB") ? after.at("KRLOG.VDB") : "";
  const bool logExisted = before.count("KRLOG.VDB") != 0;
  const std::string logSource = logExisted ? before.at("KRLOG.VDB") : before.at("KRLOG.VPL");
  if (DumpInfoField(log, 0) != "Kestrune Log File")
    differences += "KRLOG.VDB is titled \"" + DumpInfoField(log, 0) + "\"\n";
  differences += CompareElements("KRLOG.VDB", DesignElements(log), DesignElements(logSource));
  if (DumpAcl(log) != DumpAcl(logSource))
    differences += "KRLOG.VDB access list\n" + Joined(DumpAcl(log)) + "expected\n" +
                   Joined(DumpAcl(logSource));
  if (designs == Designs::Separate) {
    const std::string made = after.count("KRNAMES.VDB") ? after.at("KRNAMES.VDB") : "";
    const std::string source = before.count("KRNAMES.VDB")
                                   ? before.at("KRNAMES.VDB")
                                   : Either(before, {"KRNAMES.VPL", "KRNAMES5.VPL"});
    if (before.count("KRNAMES.VDB") && made != before.at("KRNAMES.VDB"))
      differences += "KRNAMES.VDB was there and has been changed\n";
    // Made now: the template's design, its icon note titled with the info
    // text whose field 3 names the template. Found in place: untouched.
    differences += CompareElements("KRNAMES.VDB", WithoutIcon(DesignElements(made)),
                                   WithoutIcon(DesignElements(source)));
    bool iconTitled = false;
    for (const std::string& element : DesignElements(made))
      iconTitled = iconTitled || element == "0x0010 " + DumpInfoText(made);
    if (!iconTitled) differences += "KRNAMES.VDB's icon note is not titled with its info text\n";
    const std::string templateName =
        DumpInfoField(Either(before, {"KRNAMES.VPL", "KRNAMES5.VPL"}), 2);
    if (DumpInfoField(made, 3) != templateName || !DumpInfoField(made, 2).empty())
      differences += "KRNAMES.VDB info fields 2 \"" + DumpInfoField(made, 2) + "\" and 3 \"" +
                     DumpInfoField(made, 3) + "\", expected \"\" and \"" + templateName + "\"\n";
  }
  if (designs == Designs::AddressBook) {
    const Names book = elements(before, "PUBNAMES.VPL");
    const Names design = DesignElements(Either(before, {"KRNAMESI.VPL", "KRNAMESI4.VPL"}));
    differences += CompareElements("PUBVPL.BAK", elements(after, "PUBVPL.BAK"), book);
    differences += CompareElements("PUBNAMES.VPL", elements(after, "PUBNAMES.VPL"),
                                   Plus(Without(book, kAdminDesignRemoved),
                                        Without(design, {"Person"})));
    const std::string target = after.count("PUBNAMES.VPL") ? after.at("PUBNAMES.VPL") : "";
    if (target.find("platform person form") == std::string::npos)
      differences += "PUBNAMES.VPL lost its own Person form\n";
  }
  return differences;
}

// ------------------------------------------------------------------ rows

class OkAction : public ScenarioTest<testing::TestWithParam<OkRow>> {};

TEST_P(OkAction, ConfiguresAsTheRowSays) {
  const OkRow& row = GetParam();
  Workspace workspace = Prepared(row.name);
  const Launch launch = MakeLaunch(workspace, FlagsOf(row.dialog), row.environment);
  if (row.runBefore) {
    ScriptResult first = RunScript(launch, row.script);
    ASSERT_EQ(RegText(first.end.status), "SUCCESS") << "the first installation";
    DeleteFileA(workspace.trace.c_str());
  }
  if (row.withoutDefaultEnvironment) {
    ASSERT_TRUE(DeleteDefaultEnvironmentKey());
  }
  const auto before = Dumps(workspace);

  ScriptResult result = RunScript(launch, row.script);

  EXPECT_EQ(Joined(result.problems), "") << "driving the run";
  ASSERT_TRUE(result.dialogSeen);
  ASSERT_FALSE(result.looks.empty());
  EXPECT_TRUE(result.looks.front().state.visible);
  EXPECT_EQ(CompareLooksWhileOpen(result.looks), "");
  EXPECT_EQ(CompareBoxes(result.boxes, row.boxes), "");
  EXPECT_EQ(CompareEnd(result.end, row.exit, row.status, row.maximised), "");
  EXPECT_EQ(
      CompareRuntime(TraceCalls(workspace),
                     row.dialog == IDD_REQUEST_AGENT ? Runtime::NotStarted : Runtime::StoppedLast),
      "");
  EXPECT_EQ(CompareSettings(row, workspace), "");
  EXPECT_EQ(CompareDesigns(row.designs, before, workspace), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, OkAction, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<OkRow>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------- the OK action runs once

// A further OK or Cancel command that reaches the dialog while its OK action
// runs: posted while the action works on a large mail template (it waits in
// the queue until the closing notice runs its message loop), or while that
// notice is up. Neither Escape nor the close box is among them: the dialog's
// own loop, which makes IDCANCEL of Escape, does not run during the action,
// and the notice disables the dialog, which then ignores its system menu.
enum class Moment { Working, NoticeUp };

struct OnceRow {
  const char* name;
  Moment moment;
  Action input;
};

void PrintTo(const OnceRow& row, std::ostream* out) { *out << row.name; }

std::vector<OnceRow> OnceRows() {
  return {
      {.name = "SecondOkWhileWorking",
       .moment = Moment::Working,
       .input = AtOnce(Step::Click, IDOK)},
      {.name = "CancelWhileWorking",
       .moment = Moment::Working,
       .input = AtOnce(Step::Click, IDCANCEL)},
      {.name = "CloseWhileWorking", .moment = Moment::Working, .input = AtOnce(Step::Close)},
      {.name = "SecondOkUnderNotice",
       .moment = Moment::NoticeUp,
       .input = AtOnce(Step::Click, IDOK)},
      {.name = "CancelUnderNotice",
       .moment = Moment::NoticeUp,
       .input = AtOnce(Step::Click, IDCANCEL)},
      {.name = "CloseUnderNotice", .moment = Moment::NoticeUp, .input = AtOnce(Step::Close)},
  };
}

// MAIL4.VPL with this many documents more: copying it into its backup and
// saving it again keeps the OK action busy for a while.
const int kLargeTemplateDocuments = 30000;

std::string LargeMailTemplate() {
  std::string description = FixtureText("MAIL4.txt");
  char note[64];
  for (int i = 0; i < kLargeTemplateDocuments; ++i) {
    snprintf(note, sizeof note, "note 0x%08X class 0x0001\n", 0x1000 + i);
    description += note;
    description += "  item \"Subject\" \"Message " + std::to_string(i) + "\"\n";
    description += "  item \"Body\" \"" + std::string(200, 'b') + "\"\n";
  }
  return description;
}

// The notes of a dump: everything from its first note on.
std::string NotesOf(const std::string& dump) {
  const size_t first = dump.find("\nnote ");
  return first == std::string::npos ? "" : dump.substr(first);
}

// How many times the trace shows `path` created.
int Creations(const Workspace& workspace, const std::string& path) {
  const std::string call = "CreateDatabase(\"" + path + "\", ";
  const std::string trace = ReadWholeFile(workspace.trace);
  int count = 0;
  for (size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1))
    ++count;
  return count;
}

class OkActionOnce : public ScenarioTest<testing::TestWithParam<OnceRow>> {};

TEST_P(OkActionOnce, RunsToItsEndOnce) {
  const OnceRow& row = GetParam();
  Workspace workspace = Prepared(row.name);
  std::string error;
  ASSERT_TRUE(MakeDataFile(workspace, "MAIL4.VPL", LargeMailTemplate(), &error)) << error;
  const std::string mail = DumpDatabase(workspace.data + "\\MAIL4.VPL");
  const std::string mailbox = DumpDatabase(workspace.data + "\\MAILBOX.VPL");
  ASSERT_NE(NotesOf(mail), "");

  // The state directory is the action's first step; the designs follow. The
  // input, and a command it posts in turn, are handled before the notice is
  // answered.
  const std::vector<Action> script =
      row.moment == Moment::Working
          ? std::vector<Action>{{Step::Click, IDOK},
                                {Step::AwaitPath, 0, workspace.installDir + "\\Mbxstate"},
                                row.input,
                                {Step::AwaitBox},
                                {Step::AwaitHandled},
                                {Step::Answer, IDOK}}
          : std::vector<Action>{{Step::Click, IDOK}, {Step::AwaitBox}, row.input,
                                {Step::AwaitHandled}, {Step::Answer, IDOK}};
  ScriptResult result = RunScript(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), script);

  EXPECT_EQ(Joined(result.problems), "") << "driving the run";
  EXPECT_EQ(CompareBoxes(result.boxes, {Notice()}), "");
  EXPECT_EQ(CompareEnd(result.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(result.end.exitCode, 0u);
  EXPECT_EQ(CompareRuntime(TraceCalls(workspace), Runtime::StoppedLast), "");
  for (const char* backup : {"MAILVPL.BAK", "MAILBVPL.BAK"})
    EXPECT_EQ(Creations(workspace, workspace.data + "\\" + backup), 1) << backup << " made";
  // Made from the templates as they were, before the views went in.
  EXPECT_TRUE(NotesOf(DumpDatabase(workspace.data + "\\MAILVPL.BAK")) == NotesOf(mail))
      << "MAILVPL.BAK does not hold the original MAIL4.VPL";
  EXPECT_TRUE(NotesOf(DumpDatabase(workspace.data + "\\MAILBVPL.BAK")) == NotesOf(mailbox))
      << "MAILBVPL.BAK does not hold the original MAILBOX.VPL";
}

INSTANTIATE_TEST_SUITE_P(Rows, OkActionOnce, testing::ValuesIn(OnceRows()),
                         [](const testing::TestParamInfo<OnceRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
