// End to end, /REMOVE: per mode, an install and then a removal (answered
// Yes in its question box, and silent) give back the templates, the
// registry and the platform's add-in list as they were, keeping the
// product's data; a removal declined changes nothing; the add-in list
// through an install and a removal; removal twice, on a clean server, and
// an install after it; a damaged template and a fault at each delete and
// save; removals killed part way; and the options refused beside /REMOVE.
// Every mail template loses the views, the older ones after a platform
// upgrade too; a server being decommissioned (/DECOMMISSION) whose data
// directory or client library is gone loses what lies outside its platform.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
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
using Lines = std::vector<std::string>;

// A complete data directory whose address-book template is the platform's
// own, as before any installation of the product.
std::vector<DataFile> RemovalDataDir() {
  // DataDirWithout leaves the usual address book out first, so that the list names PUBNAMES.VPL
  // once, with the platform's text. A DataFile is the name of the description text and then the
  // file name to make from it.
  std::vector<DataFile> files = DataDirWithout("PUBNAMES.VPL");
  files.push_back({"PUBNAMES-platform.txt", "PUBNAMES.VPL"});
  return files;
}

// The platform templates a removal gives back.
const char* const kTemplates[] = {"MAIL4.VPL", "MAILBOX.VPL", "PUBNAMES.VPL"};

// The entries of the vendor's subtree: the product's key and what lies
// beside it.
std::map<std::string, std::string> VendorTree(const std::map<std::string, std::string>& registry) {
  // The names in the registry map start with the kind of entry, "key " or "value ", so the subtree
  // needs two prefixes to be found whole.
  const std::string key = std::string("key HKEY_LOCAL_MACHINE\\") + kVendorKeyPath;
  const std::string value = std::string("value HKEY_LOCAL_MACHINE\\") + kVendorKeyPath;
  std::map<std::string, std::string> tree;
  // rfind with position 0 can match at the start alone, which makes it a test for a prefix. The
  // key itself, the keys below it and their values are all taken, so an empty key left behind
  // shows up as well as a value.
  for (const auto& entry : registry)
    if (entry.first.rfind(key, 0) == 0 || entry.first.rfind(value, 0) == 0) tree.insert(entry);
  return tree;
}

// What an install changes and a removal gives back, and what a removal keeps.
struct Server {
  // ReadServer fills this for each name in kTemplates, even for a file that does not open, so that
  // the comparisons may use at() without a check.
  std::map<std::string, std::string> templates;  // design, info and access list
  // The whole registry of the run. CompareGivenBack narrows it to the vendor's subtree, because
  // the rest may rightly differ between two runs.
  std::map<std::string, std::string> registry;  // ReadRunRegistry
  // Read from it: the product's values, the default profile's Temp, and
  // whether the vendor's key is there.
  std::string wd, maxClients, temp;
  bool ostrelKey = false;
  // Kept beside the text so that a run which creates an empty settings file where there was none
  // still counts as a change.
  bool settingsFile = false;
  std::string settings;
  // Names on disk come in either case, krmail4.vpl for one, so they are folded to upper case
  // before they are looked up or compared.
  std::set<std::string> files;  // the data directory's names, upper case
  // Stays empty while the data directory has no KRLOG.VDB.
  std::string logDatabase;  // KRLOG.VDB's design and info, which a removal keeps
};

// Turns a database into text that can be compared with == and read in a failure message: first one
// line with the info, then a line for each design element, then one for each entry of the access
// list. Documents are not in it, so a changed document goes unseen here; tests that need that
// compare DataBytes. The info must stay the first line, because the test of the backups cuts off
// the first line to leave the title out.
std::string TemplateDesign(const std::string& path) {
  const std::string dump = DumpDatabase(path);
  // An empty dump means the database could not be read. The fixed text differs from any real
  // design, which has its info line first, yet equals itself: a template out of reach before and
  // after a run compares as unchanged, which the decommission test relies on once the data
  // directory has been moved.
  if (dump.empty()) return "(does not open)";
  std::string design = "info " + DumpInfoText(dump) + "\n";
  for (const std::string& element : DesignElements(dump)) design += element + "\n";
  for (const std::string& entry : DumpAcl(dump)) design += entry + "\n";
  return design;
}

// Takes a picture of the server between two runs and changes nothing itself. A test reads one
// before the install, one after it and one after the removal, and compares them; the order of
// these calls decides what each picture means.
Server ReadServer(const Workspace& workspace) {
  Server server;
  for (const char* name : kTemplates)
    server.templates[name] = TemplateDesign(workspace.data + "\\" + name);
  server.registry = ReadRunRegistry();
  server.wd = ValueEntry(server.registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "WD");
  server.maxClients =
      ValueEntry(server.registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS");
  // Read on its own because a removal leaves Temp as the install set it, so it is compared with
  // another picture than the templates are.
  server.temp = ValueEntry(server.registry, HKEY_USERS, kDefaultEnvironmentKey, "Temp");
  // Looks for the exact name of the key, so a key without any value or subkey still counts as
  // there.
  server.ostrelKey =
      server.registry.count(std::string("key HKEY_LOCAL_MACHINE\\") + kVendorKeyPath) != 0;
  server.settingsFile = FileExists(workspace.settings);
  server.settings = ReadWholeFile(workspace.settings);
  for (const std::string& name : ListDirectory(workspace.data)) server.files.insert(Upper(name));
  // Without this check a missing log database would be recorded as one that does not open, instead
  // of as empty text.
  if (server.files.count("KRLOG.VDB"))
    server.logDatabase = TemplateDesign(workspace.data + "\\KRLOG.VDB");
  return server;
}

// The value of EXTMGR_ADDINS in a settings text; "(not set)" without one.
std::string AddinList(const std::string& settings) {
  // The name is matched in any case, but the value is returned as it stands, blanks included. The
  // prefix "EXTMGR_ADDINS=" is 14 characters, so "EXTMGR_ADDINS= A.DLL , B.DLL" gives " A.DLL ,
  // B.DLL" and a bare "EXTMGR_ADDINS=" gives an empty text. The first matching line counts.
  for (const std::string& line : TextLines(settings))
    if (Upper(line).rfind("EXTMGR_ADDINS=", 0) == 0) return line.substr(14);
  // An entry that is missing must differ from one that is empty: an install and a removal turn the
  // first into the second.
  return "(not set)";
}

// The templates and the vendor's registry subtree (every key and value) as
// `before`; the add-in list as `addins`; Temp as `temp`.
std::string CompareGivenBack(const Server& shown, const Server& before, const std::string& addins,
                             const std::string& temp) {
  // Collects the differences instead of stopping at the first one. Callers expect an empty text,
  // so a failure prints all that was not given back.
  std::string differences;
  // Walks the templates of `before` and looks each up in `shown`; both must come from ReadServer,
  // or at() throws for a name that is missing.
  for (const auto& design : before.templates)
    if (shown.templates.at(design.first) != design.second)
      differences += design.first + " holds\n" + shown.templates.at(design.first) +
                     "expected, as before the install\n" + design.second;
  // Only the vendor's subtree is compared. The status word of a run has to lie outside it: the
  // test of the declined removal goes from SUCCESS to CANCEL and still expects no difference here.
  differences += CompareRegistry(VendorTree(shown.registry), VendorTree(before.registry));
  // The expected Temp is a parameter because a removal does not put it back. Callers pass the
  // value found after the install.
  if (shown.temp != temp) differences += "Temp is " + shown.temp + ", expected " + temp + "\n";
  // Compares the value of the list alone. Where the other settings or the line ends matter, the
  // callers compare the whole text of the file as well.
  if (AddinList(shown.settings) != addins)
    differences += "EXTMGR_ADDINS is " + AddinList(shown.settings) + ", expected " + addins + "\n";
  return differences;
}

// Despite the name this finds any part of the text, not a whole line. A caller that needs the end
// or the start of a line puts the "\n" into the part it looks for.
bool HasLine(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The install a removal takes off: silent, with the administration choice
// where the mode has one.
ScriptResult Install(const Workspace& workspace, int dialog, const std::string& admin,
                     const Env& environment = {}) {
  // With admin "copy" the options become "/SILENT /ADMIN=copy". With an empty one /ADMIN is left
  // out altogether, for the modes that have no such choice. The script is empty because a silent
  // run has nothing to answer.
  return RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(dialog), environment),
                               "/SILENT" + (admin.empty() ? "" : " /ADMIN=" + admin)),
                   {});
}

// Starts the program with /REMOVE in the mode of `dialog`, which should be the mode of the install
// before it. An interactive run with an empty script suits removals that show just an error or a
// notice; one that reaches the question needs an answer in the script.
ScriptResult Remove(const Workspace& workspace, int dialog, bool silent,
                    const std::vector<Action>& script = {}, const Env& environment = {},
                    const std::string& log = "", bool decommission = false) {
  std::string options = decommission ? "/REMOVE /DECOMMISSION" : "/REMOVE";
  if (silent) options += " /SILENT";
  // The path is put in quotes so that blanks in it do not split the option, as in /REMOVE /SILENT
  // /LOG="C:\a b\remove.log".
  if (!log.empty()) options += " /LOG=\"" + log + "\"";
  return RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(dialog), environment), options),
                   script);
}

// Every file of the data directory by upper-case name: its bytes.
// After a removal that did not end by itself: whatever was saved, every
// database opens, and a second removal gives back what the install changed.
void ExpectEveryDatabaseOpensAndASecondRemovalCompletes(const Workspace& workspace,
                                                       const Server& before) {
  // Backups count as databases too and have to open. Names with .VTMP in them are passed over, so
  // a run that ended in the middle of its work is not held to have left those in a usable state.
  for (const std::string& name : ListDirectory(workspace.data))
    if (Upper(name).find(".VTMP") == std::string::npos) {
      EXPECT_NE(DumpDatabase(workspace.data + "\\" + name), "") << name << " does not open";
    }
  // The second removal runs without a fault and in the mode of the full install, so the callers
  // must have installed with IDD_FULL_INSTALL. It has to end in success from whatever state the
  // first one left.
  ScriptResult again = Remove(workspace, IDD_FULL_INSTALL, true);
  EXPECT_EQ(CompareEnd(again.end, Exit::NotOne, "SUCCESS", true), "");
  // The expected add-in list is empty because the callers start without a settings file: the
  // install adds its one entry, and its removal leaves "EXTMGR_ADDINS=". Temp is compared with
  // itself, which takes it out of this check.
  EXPECT_EQ(CompareGivenBack(ReadServer(workspace), before, "", ReadServer(workspace).temp), "");
}

// Two of these maps compared with == show a changed, an added and a missing file at once, and so
// also a backup made where nothing should have happened. A rename that changes just the case of a
// name is not seen.
std::map<std::string, std::string> DataBytes(const Workspace& workspace) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDirectory(workspace.data))
    files[Upper(name)] = ReadWholeFile(workspace.data + "\\" + name);
  return files;
}

// A platform upgrade after the install brings MAIL5.VPL, newer than the
// MAIL4.VPL the install found: the platform's own template, without the
// product's views.
bool AddNewerMailTemplate(const Workspace& workspace, std::string* error) {
  // The text is that of the platform's MAIL4.VPL, so the new template differs from the older one
  // by what an install has put into that one. It must be called after the install, or the install
  // would find both.
  return MakeDataFile(workspace, "MAIL5.VPL", FixtureText("MAIL4.txt"), error);
}

// Whether the mode changes templates and makes the log database: 102, 104, 105, 106 and 107 do,
// 101 and 103 do not.
bool DesignMode(int dialog) { return dialog != IDD_REQUEST_AGENT && dialog != IDD_CORE_SERVER; }
// Whether the mode registers the add-in and writes the vendor's key: 102 to 105. The test is a
// range over the dialog numbers, so it depends on these four lying next to each other in the
// resource header; a new dialog numbered between them would count as a core mode.
bool CoreMode(int dialog) { return dialog >= IDD_SERVER_ADMIN && dialog <= IDD_SERVER_AGENT; }

class Removal : public ScenarioTest<> {};

// ------------------------------------------------------------ per mode

struct ModeRow {
  // Becomes part of the workspace's name and of the test's name. GoogleTest takes only letters,
  // digits and underscores there.
  const char* name;
  int dialog;
  // A full install with "separate" also makes KRNAMES.VDB, which the removal has to keep; "copy"
  // puts the design into the platform's address book instead.
  const char* admin;     // "copy", "separate" or "" (no choice in the mode)
  bool silent;
  std::string settings;  // the platform's settings file before; "" for none
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ModeRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ModeRow& row, std::ostream* out) { *out << row.name; }

// Builds two rows from each mode, one interactive and one silent: nine modes give eighteen tests.
std::vector<ModeRow> ModeRows() {
  std::vector<ModeRow> rows;
  // A mode names only what differs: no administration choice, no settings file.
  const struct {
    const char* name;
    int dialog;
    // The defaults here and below let a row leave a member out. Designated initialisers must
    // follow the order of the members, so moving a member means changing the rows too.
    const char* admin = "";
    std::string settings = "";
  } modes[] = {
      {.name = "RequestAgent101", .dialog = IDD_REQUEST_AGENT},
      {.name = "ServerAdminCopy102",
       .dialog = IDD_SERVER_ADMIN,
       .admin = "copy",
       .settings = "EXTMGR_ADDINS=OTHER.DLL\r\n"},
      {.name = "CoreServer103", .dialog = IDD_CORE_SERVER},
      {.name = "FullCopy104",
       .dialog = IDD_FULL_INSTALL,
       .admin = "copy",
       .settings = "EXTMGR_ADDINS= A.DLL , B.DLL\r\nKeep=1\r\n"},
      {.name = "FullSeparate104", .dialog = IDD_FULL_INSTALL, .admin = "separate"},
      {.name = "ServerAgent105", .dialog = IDD_SERVER_AGENT, .settings = "EXTMGR_ADDINS=\r\n"},
      {.name = "AgentAdminCopy106", .dialog = IDD_AGENT_ADMIN, .admin = "copy"},
      {.name = "AdminTemplatesCopy107", .dialog = IDD_ADMIN_TEMPLATES, .admin = "copy"},
      {.name = "AdminTemplatesSeparate107", .dialog = IDD_ADMIN_TEMPLATES, .admin = "separate"},
  };
  for (const auto& mode : modes)
    for (bool silent : {false, true})
      rows.push_back({.name = mode.name,
                      .dialog = mode.dialog,
                      .admin = mode.admin,
                      .silent = silent,
                      .settings = mode.settings});
  return rows;
}

class RemovalPerMode : public ScenarioTest<testing::TestWithParam<ModeRow>> {};

// Runs the whole path for one mode: a picture of the untouched server, the install, a second
// picture, the removal, a third. The third must match the first in what is given back and the
// second in what is kept.
TEST_P(RemovalPerMode, GivesBackWhatTheInstallChangedAndKeepsTheData) {
  const ModeRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("Remove") + row.name, RemovalDataDir(), &workspace,
                               &error))
      << error;
  // An empty text stands for no settings file, so none is written then. The file has to be there
  // before the first picture is taken, since its list is what the removal is measured against.
  if (!row.settings.empty()) {
    ASSERT_TRUE(WriteWholeFile(workspace.settings, row.settings));
  }
  const Server before = ReadServer(workspace);
  ScriptResult install = Install(workspace, row.dialog, row.admin);
  ASSERT_EQ(RegText(install.end.status), "SUCCESS") << Joined(install.problems);
  const Server installed = ReadServer(workspace);
  // The install changed what the removal must give back.
  if (DesignMode(row.dialog)) {
    // Guards the comparison further down: if the install had changed nothing, a removal that does
    // nothing would pass as well.
    ASSERT_NE(installed.templates.at("MAIL4.VPL"), before.templates.at("MAIL4.VPL"));
  }
  if (CoreMode(row.dialog)) {
    ASSERT_TRUE(installed.ostrelKey);
  }

  // The log lies in the root and not in the data directory, so it does not add a name to the files
  // that are compared.
  const std::string log = workspace.root + "\\remove.log";
  ScriptResult removal =
      Remove(workspace, row.dialog, row.silent,
             row.silent ? std::vector<Action>{} : std::vector<Action>{{Step::Answer, IDYES}}, {},
             log);
  const Server after = ReadServer(workspace);

  EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
  // CompareEnd was asked only for a code other than 1; a finished removal has to end with exactly
  // 0.
  EXPECT_EQ(removal.end.exitCode, 0u);
  // A removal asks its one question in a message box and must not open the dialog of the mode.
  EXPECT_FALSE(removal.dialogSeen);
  // Not set before: the product's entry alone became an empty list.
  const std::string addins =
      CoreMode(row.dialog) && row.settings.empty() ? "" : AddinList(before.settings);
  // Three cases by example. Mode 103 without a settings file goes from "(not set)" to an empty
  // list; mode 106, which does not touch the list, stays at "(not set)"; the full install with "
  // A.DLL , B.DLL" gets that value back with its blanks. Temp is expected as the install left it,
  // not as it was before.
  EXPECT_EQ(CompareGivenBack(after, before, addins, installed.temp), "");
  // Other settings of the platform are kept byte for byte.
  if (!row.settings.empty()) {
    EXPECT_EQ(after.settings, row.settings);
  }

  // The product's data stays.
  const bool logDatabase = DesignMode(row.dialog);
  const bool adminDatabase = std::string(row.admin) == "separate";
  EXPECT_EQ(after.files.count("KRLOG.VDB"), logDatabase ? 1u : 0u);
  EXPECT_EQ(after.files.count("KRNAMES.VDB"), adminDatabase ? 1u : 0u);
  if (logDatabase) {
    // Compared with the picture after the install, because the database did not exist before it.
    EXPECT_EQ(TemplateDesign(workspace.data + "\\KRLOG.VDB"), installed.logDatabase);
  }

  const std::string kept = "Kept on this server:\n";
  const std::string logLine = workspace.data + "\\KRLOG.VDB, the KRN Error & Event Log";
  if (row.silent) {
    EXPECT_EQ(CompareSilent(removal), "");
  } else {
    // One question and one closing notice. The script has a single action, for the question, and
    // the notice still gets recorded. This has to be an ASSERT, as the next lines index both
    // boxes.
    ASSERT_EQ(removal.boxes.size(), 2u) << Joined(removal.problems);
    const BoxRecord& question = removal.boxes[0];
    const BoxRecord& notice = removal.boxes[1];
    EXPECT_EQ(question.caption, kCaption);
    // A button is recorded as its number and its label; 6 and 7 are the Windows values IDYES and
    // IDNO.
    EXPECT_EQ(question.buttons, (Lines{"6 &Yes", "7 &No"}));
    EXPECT_TRUE(HasLine(question.text, "Install will remove the KRN configuration from this "
                                       "server:\n"))
        << question.text;
    EXPECT_TRUE(HasLine(question.text, "\nRemove the KRN configuration now?")) << question.text;
    EXPECT_EQ(notice.caption, kCaption);
    EXPECT_EQ(notice.buttons, Lines{"1 OK"});
    EXPECT_TRUE(HasLine(notice.text, "The KRN configuration has been removed from this server:\n"))
        << notice.text;
    // The question announces and the notice reports the same changes, so both are held to the same
    // lines. Each finding is compared with what the mode does, which also catches a line that
    // should not be there: mode 103 must name the add-in but no mail template.
    for (const BoxRecord* box : {&question, &notice}) {
      const bool mail = HasLine(box->text, "- from MAIL4.VPL: KRN CMC, KRN User Filter (backup "
                                           "first in MAIL4.VPL.BAK)\n");
      const bool addin =
          HasLine(box->text, "- KRVORNCO.DLL from the platform setting EXTMGR_ADDINS\n");
      const bool admin = HasLine(box->text, workspace.data + "\\KRNAMES.VDB, the KRN "
                                                             "administration database");
      EXPECT_EQ(mail, DesignMode(row.dialog)) << box->text;
      EXPECT_EQ(HasLine(box->text, kept) && HasLine(box->text, logLine), DesignMode(row.dialog))
          << box->text;
      EXPECT_EQ(addin, CoreMode(row.dialog)) << box->text;
      EXPECT_EQ(admin, adminDatabase) << box->text;
    }
  }
  // The log has the same texts, and the end.
  const std::string logText = ReadWholeFile(log);
  EXPECT_TRUE(HasLine(logText, "removing the KRN configuration")) << logText;
  EXPECT_TRUE(HasLine(logText, "the KRN configuration is removed")) << logText;
  EXPECT_EQ(HasLine(logText, logLine), DesignMode(row.dialog)) << logText;
  EXPECT_TRUE(HasLine(logText, "exit code 0")) << logText;
}

INSTANTIATE_TEST_SUITE_P(Modes, RemovalPerMode, testing::ValuesIn(ModeRows()),
                         [](const testing::TestParamInfo<ModeRow>& info) {
                           // The suffix keeps the two rows of a mode apart, since GoogleTest
                           // refuses duplicate names: FullCopy104Silent and
                           // FullCopy104Interactive.
                           return std::string(info.param.name) +
                                  (info.param.silent ? "Silent" : "Interactive");
                         });


// -------------------------------------------------------- declined

TEST_F(Removal, DeclinedInTheQuestionChangesNothingAndRecordsCancel) {
  // Here the installed state is the expected one. The design, the registry and the settings are
  // compared by ReadServer, and the bytes of the data directory show in addition that no backup
  // was made before the question was answered.
  Workspace workspace = Prepared("RemoveDeclined", RemovalDataDir());
  ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
  const Server installed = ReadServer(workspace);
  const auto bytes = DataBytes(workspace);

  ScriptResult removal = Remove(workspace, IDD_FULL_INSTALL, false, {{Step::Answer, IDNO}});
  // A refusal by the user is recorded as CANCEL but is not an error, so the exit code must not be
  // 1.
  EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "CANCEL", true), "");
  ASSERT_EQ(removal.boxes.size(), 1u) << Joined(removal.problems);
  EXPECT_EQ(removal.boxes[0].answer, IDNO);
  EXPECT_EQ(CompareGivenBack(ReadServer(workspace), installed, AddinList(installed.settings),
                             installed.temp),
            "");
  EXPECT_EQ(DataBytes(workspace), bytes);
}

// ------------------------------------------------------ the add-in list

TEST_F(Removal, TheAddinListThroughAnInstallAndARemoval) {
  // Each row gives the settings file at three moments, byte for byte. With blanks, " A.DLL , B.DLL
  // " becomes " A.DLL , B.DLL ,KRVORNCO.DLL": the install appends a comma and its entry, and the
  // removal takes just that off again. An entry already there in other case is not added twice,
  // yet the removal takes it out.
  const struct {
    const char* name;
    std::string before;  // the settings file; "" for none
    std::string installed;
    std::string removed;
  } rows[] = {
      {"not set", "", "EXTMGR_ADDINS=KRVORNCO.DLL\r\n", "EXTMGR_ADDINS=\r\n"},
      {"empty", "EXTMGR_ADDINS=\r\n", "EXTMGR_ADDINS=KRVORNCO.DLL\r\n", "EXTMGR_ADDINS=\r\n"},
      {"other add-ins", "EXTMGR_ADDINS=A.DLL,B.DLL\r\n",
       "EXTMGR_ADDINS=A.DLL,B.DLL,KRVORNCO.DLL\r\n", "EXTMGR_ADDINS=A.DLL,B.DLL\r\n"},
      {"the product's entry in other case", "EXTMGR_ADDINS=krvornco.dll,A.DLL\r\n",
       "EXTMGR_ADDINS=krvornco.dll,A.DLL\r\n", "EXTMGR_ADDINS=A.DLL\r\n"},
      {"blanks around entries", "Other=1\r\nEXTMGR_ADDINS= A.DLL , B.DLL \r\n",
       "Other=1\r\nEXTMGR_ADDINS= A.DLL , B.DLL ,KRVORNCO.DLL\r\n",
       "Other=1\r\nEXTMGR_ADDINS= A.DLL , B.DLL \r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("RemoveAddins", RemovalDataDir());
    if (!row.before.empty()) {
      ASSERT_TRUE(WriteWholeFile(workspace.settings, row.before));
    }
    // The core server mode changes the list but no template, so the rows test the list without the
    // rest.
    ASSERT_EQ(RegText(Install(workspace, IDD_CORE_SERVER, "").end.status), "SUCCESS");
    EXPECT_EQ(ReadWholeFile(workspace.settings), row.installed);
    ScriptResult removal = Remove(workspace, IDD_CORE_SERVER, true);
    EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
    EXPECT_EQ(ReadWholeFile(workspace.settings), row.removed);
  }
}

TEST_F(Removal, AnAddinListThatCannotBeReadIsLeftAndReported) {
  // The fault is handed to the program in its environment and named after the platform call that
  // is to fail. It is given to both runs below, so neither of them can read the list.
  const Env fail = {{"VORNEL_FAIL", "GetEnvironmentValue"}};
  Workspace workspace = Prepared("RemoveAddinRead", RemovalDataDir());
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=A.DLL\r\n"));
  const char kNotRegistered[] =
      "Install cannot read the platform setting EXTMGR_ADDINS (status 0x010B VERR_INJECTED): "
      "the add-in KRVORNCO.DLL was not registered.";

  // The install: one message, the list untouched, the rest configured.
  ScriptResult install =
      RunScript(MakeLaunch(workspace, FlagsOf(IDD_CORE_SERVER), fail), {{Step::Click, IDOK}});
  // The failed read costs the install the add-in alone: one error box, then a normal end with
  // SUCCESS.
  EXPECT_EQ(CompareBoxes(install.boxes, {ErrorBox(kNotRegistered, false)}), "");
  EXPECT_EQ(CompareEnd(install.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(ReadWholeFile(workspace.settings), "EXTMGR_ADDINS=A.DLL\r\n");
  const std::map<std::string, std::string> installed = ReadRunRegistry();
  // Shows that the install went on after the message and wrote its own values.
  EXPECT_EQ(CompareEntry("WD", ValueEntry(installed, HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"),
                         ShownText(workspace.installDir + "\\Mbxstate\\")),
            "");

  // A removal that cannot read the list refuses before it changes anything.
  ScriptResult removal = Remove(workspace, IDD_CORE_SERVER, false, {}, fail);
  // The message claims that nothing has been changed, and the registry comparison at the end of
  // the test holds it to that. Going on without the list would leave the add-in registered on a
  // server that has lost the rest.
  EXPECT_EQ(CompareBoxes(removal.boxes,
                         {ErrorBox("Install cannot remove the KRN configuration: the platform "
                                   "setting EXTMGR_ADDINS cannot be read (status 0x010B "
                                   "VERR_INJECTED). Nothing has been changed.",
                                   false)}),
            "");
  EXPECT_EQ(CompareEnd(removal.end, Exit::One, "ERROR", false), "");
  // The registry as the install left it, but for the status word.
  std::map<std::string, std::string> expected = installed;
  // Replaces one entry in a copy of the registry taken after the install. Any other difference, in
  // whichever part of the registry the run uses, makes the comparison fail.
  expected[ValueEntryName(HKEY_LOCAL_MACHINE, kStatusKey, kStatusValue)] = ShownText("ERROR");
  EXPECT_EQ(CompareRegistry(ReadRunRegistry(), expected), "");
}

// ---------------------------------------------------------- idempotency

TEST_F(Removal, ASecondRemovalAndOneOnACleanServerChangeNothing) {
  // The loop below uses this workspace twice over: first as the two runs here leave it, then
  // prepared anew under another name without any install.
  Workspace workspace = Prepared("RemoveTwice", RemovalDataDir());
  std::string error;
  ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
  ASSERT_EQ(RegText(Remove(workspace, IDD_FULL_INSTALL, true).end.status), "SUCCESS");

  const char kNothing[] = "Nothing of the KRN configuration is on this server; nothing has been "
                          "changed.\n";
  for (const char* run : {"second removal", "clean server"}) {
    SCOPED_TRACE(run);
    const bool clean = std::string(run) == "clean server";
    if (clean) {
      ASSERT_TRUE(PrepareWorkspace("RemoveClean", RemovalDataDir(), &workspace, &error)) << error;
    }
    // Not const, because for the clean server the expected files are adjusted to the renames that
    // the start-up makes.
    auto bytes = DataBytes(workspace);
    // The start-up renames the product's templates in every run, this one too.
    if (clean) {
      for (const auto& rename : std::vector<std::pair<std::string, std::string>>{
               {"KRMAIL4.VPL", "KRMAIL.VPL"},
               {"KRNAMES5.VPL", "KRNAMES.VPL"},
               {"KRNAMESI4.VPL", "KRNAMESI.VPL"}}) {
        // Without this check the next line would create an empty entry for a name that is missing,
        // and the failure would appear later as a puzzling difference in bytes.
        ASSERT_EQ(bytes.count(rename.first), 1u) << rename.first;
        bytes[rename.second] = bytes[rename.first];
        bytes.erase(rename.first);
      }
    }
    const Server before = ReadServer(workspace);
    // The trace of the earlier runs is deleted so that the calls read below belong to this removal
    // alone.
    DeleteFileA(workspace.trace.c_str());
    // Interactive with an empty script: there is nothing to remove, so no question comes, just the
    // notice.
    ScriptResult removal = Remove(workspace, IDD_FULL_INSTALL, false);
    EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
    ASSERT_EQ(removal.boxes.size(), 1u) << Joined(removal.problems);
    // The notice has to begin with this text; what follows it is left open.
    EXPECT_EQ(removal.boxes[0].text.rfind(kNothing, 0), 0u) << removal.boxes[0].text;
    EXPECT_EQ(removal.boxes[0].buttons, Lines{"1 OK"});
    // Not a byte of the data directory, no backup, no setting written.
    EXPECT_EQ(DataBytes(workspace), bytes);
    const Server after = ReadServer(workspace);
    EXPECT_EQ(CompareGivenBack(after, before, AddinList(before.settings), before.temp), "");
    EXPECT_EQ(after.settingsFile, before.settingsFile);
    // After an install the settings file exists and stays. On the clean server a removal must not
    // create one just to write an empty list.
    EXPECT_EQ(after.settingsFile, !clean);
    const Lines calls = TraceCalls(workspace);
    // An empty trace would let the loop below pass without having checked a single call.
    EXPECT_FALSE(calls.empty());
    for (const std::string& call : calls)
      for (const char* change : {"CreateDatabase ", "DeleteNote ", "SetEnvironmentValue "})
        EXPECT_NE(call.rfind(change, 0), 0u) << call;
  }
  // By now `workspace` is the clean server. On the first one the removal before the loop has left
  // this backup, so the check fits only here.
  EXPECT_EQ(DataBytes(workspace).count("MAIL4.VPL.BAK"), 0u);
}

// The product's template files as the setup program copies them again.
bool CopyProductTemplates(const Workspace& workspace, std::string* error) {
  // Picks the product's files by the lower-case "kr" at the start of their names; the platform's
  // own templates do not match and keep the state the runs have given them. It stops at the first
  // file that cannot be made, with the reason in `error`.
  for (const DataFile& file : RemovalDataDir()) {
    const std::string name = file.fileName;
    if (name.rfind("kr", 0) == 0 && !MakeDataFile(workspace, name, FixtureText(file.description),
                                                   error))
      return false;
  }
  return true;
}

// Makes the expected state with a single install, then repeats the install, the removal and the
// install on a fresh server and compares the two ends.
TEST_F(Removal, AnInstallAfterARemovalGivesWhatAnInstallOnTheOriginalServerGives) {
  Workspace workspace = Prepared("RemoveThenInstall", RemovalDataDir());
  std::string error;
  ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
  const Server expected = ReadServer(workspace);

  // The same workspace name is used again on purpose of the comparison: values such as WD hold
  // paths of the workspace, which would differ under another name.
  ASSERT_TRUE(PrepareWorkspace("RemoveThenInstall", RemovalDataDir(), &workspace, &error))
      << error;
  ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
  ASSERT_EQ(RegText(Remove(workspace, IDD_FULL_INSTALL, true).end.status), "SUCCESS");
  // The start-up of the runs before has renamed the product's templates, so they are put back
  // under their first names ahead of the next install.
  ASSERT_TRUE(CopyProductTemplates(workspace, &error)) << error;
  ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
  const Server again = ReadServer(workspace);
  EXPECT_EQ(CompareGivenBack(again, expected, AddinList(expected.settings), expected.temp), "");
  EXPECT_EQ(again.settings, expected.settings);
}

// ------------------------------------------------------------ check first

TEST_F(Removal, AMissingOrDamagedTemplateRefusesTheRemovalWithNothingChanged) {
  // One template of each kind is made unusable after a good install. The removal has to notice
  // this before its first change, or the server would be left half removed. The upgraded rows show
  // that the older mail template is checked too, although a newer one is there.
  const struct {
    const char* file;
    bool damaged;  // else missing
    const char* status;
    // A newer MAIL5.VPL came after the install: MAIL4.VPL is the older.
    bool upgraded = false;
    // With /DECOMMISSION, which changes nothing while the platform is there.
    bool decommission = false;
  } rows[] = {
      {.file = "MAIL4.VPL", .damaged = true, .status = "status 0x0106 VERR_DAMAGED_FILE"},
      {.file = "MAILBOX.VPL", .damaged = false, .status = "status 0x0104 VERR_NO_SUCH_FILE"},
      {.file = "PUBNAMES.VPL", .damaged = true, .status = "status 0x0106 VERR_DAMAGED_FILE"},
      {.file = "MAIL4.VPL",
       .damaged = true,
       .status = "status 0x0106 VERR_DAMAGED_FILE",
       .upgraded = true},
      {.file = "MAIL4.VPL",
       .damaged = true,
       .status = "status 0x0106 VERR_DAMAGED_FILE",
       .upgraded = true,
       .decommission = true},
  };
  for (const auto& row : rows) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(row.file) + (row.upgraded ? ", the older template" : "") +
                   (row.decommission ? ", /DECOMMISSION" : "") + (silent ? ", silent" : ""));
      Workspace workspace = Prepared("RemoveRefused", RemovalDataDir());
      std::string error;
      ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
      if (row.upgraded) {
        ASSERT_TRUE(AddNewerMailTemplate(workspace, &error)) << error;
      }
      const std::string path = workspace.data + "\\" + row.file;
      if (row.damaged) {
        // Long enough to be a file but with no database in it, so that opening fails with the
        // damaged status and not with the missing one.
        ASSERT_TRUE(WriteWholeFile(path, "not a database at all"));
      } else {
        ASSERT_TRUE(DeleteFileA(path.c_str()));
      }
      // Taken after the damage was done: the refused removal has to leave even the damaged file as
      // it found it, and must not bring back a missing one.
      const auto bytes = DataBytes(workspace);
      const Server before = ReadServer(workspace);
      const std::string log = workspace.root + "\\remove.log";
      ScriptResult removal =
          Remove(workspace, IDD_FULL_INSTALL, silent, {}, {}, log, row.decommission);
      const std::string message = "Install cannot remove the KRN configuration: " + path +
                                  " cannot be opened (" + row.status +
                                  "). Nothing has been changed.";
      if (silent) {
        EXPECT_EQ(CompareSilent(removal), "");
      } else {
        EXPECT_EQ(CompareBoxes(removal.boxes, {ErrorBox(message, false)}), "");
      }
      // The log carries the message in both ways of running; for a silent run it is the one place
      // where the reason can be read.
      EXPECT_TRUE(HasLine(ReadWholeFile(log), message)) << ReadWholeFile(log);
      // This refusal comes after the run has begun to record its status, so the word is ERROR here
      // and no longer the SUCCESS of the install.
      EXPECT_EQ(CompareEnd(removal.end, Exit::One, "ERROR", false), "");
      EXPECT_EQ(DataBytes(workspace), bytes);
      const Server after = ReadServer(workspace);
      EXPECT_EQ(after.settings, before.settings);
      EXPECT_EQ(after.wd, before.wd);
      EXPECT_TRUE(after.ostrelKey);
    }
  }
}

// Breaks the removal at one step for each rule and then lets a second removal finish. The six
// DeleteNote rules match the six design elements of this install: two in MAIL4.VPL, one in
// MAILBOX.VPL and three in PUBNAMES.VPL. A further element in any of them would need a rule of its
// own.
TEST_F(Removal, AFaultAtEachDeleteAndSaveIsFatalAndASecondRemovalCompletes) {
  // Every change the removal of 104 with the address-book design makes.
  const char* const rules[] = {
      "DeleteNote#1", "DeleteNote#2", "DeleteNote#3", "DeleteNote#4", "DeleteNote#5",
      "DeleteNote#6", "CreateDatabase#1", "CopyNoteClasses#3", "ReplaceFile@%D\\MAIL4.VPL.BAK",
      "ReplaceFile@%D\\MAIL4.VPL", "ReplaceFile@%D\\MAILBOX.VPL", "ReplaceFile@%D\\PUBNAMES.VPL",
      "SetEnvironmentValue", "ReplaceFile@%S",
  };
  for (const char* rule : rules) {
    SCOPED_TRACE(rule);
    Workspace workspace = Prepared("RemoveFault", RemovalDataDir());
    // Read before the install, since the second removal has to bring the server back to this state
    // and not to the one after the fault.
    const Server before = ReadServer(workspace);
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    // %D stands for the data directory and %S for the settings file, whose paths are known only
    // once the workspace is prepared. The loops search from the start after each replacement, so a
    // path that held the mark itself would keep them running.
    std::string fault = rule;
    for (size_t at; (at = fault.find("%D")) != std::string::npos;)
      fault.replace(at, 2, workspace.data);
    for (size_t at; (at = fault.find("%S")) != std::string::npos;)
      fault.replace(at, 2, workspace.settings);

    const std::string log = workspace.root + "\\remove.log";
    ScriptResult failed =
        Remove(workspace, IDD_FULL_INSTALL, true, {}, {{"VORNEL_FAIL", fault}}, log);
    EXPECT_EQ(CompareEnd(failed.end, Exit::One, "ERROR", false), "");
    // Proves that the fault was really met. A rule that matches no call would let the removal run
    // through and test nothing.
    EXPECT_TRUE(HasLine(ReadWholeFile(log), "VERR_INJECTED")) << ReadWholeFile(log);
    ExpectEveryDatabaseOpensAndASecondRemovalCompletes(workspace, before);
  }
}

// ------------------------------------------------- every mail template

TEST_F(Removal, EveryMailTemplateLosesTheViewsEachBackedUpUnderItsOwnName) {
  // The upgrade is acted out by adding MAIL5.VPL after the first install. In one row the product
  // is then installed again, so both templates hold its views; in the other only the older one
  // does.
  const struct {
    const char* name;
    bool installedAgain;  // after the upgrade, so the views are in MAIL5.VPL too
    bool silent;
  } rows[] = {
      {"in the older and the newer template", true, false},
      {"in the older template only", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("RemoveEveryTemplate", RemovalDataDir());
    std::string error;
    const std::string mail4 = workspace.data + "\\MAIL4.VPL";
    const std::string mail5 = workspace.data + "\\MAIL5.VPL";
    const std::string mail4Before = TemplateDesign(mail4);
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    ASSERT_TRUE(AddNewerMailTemplate(workspace, &error)) << error;
    // The state MAIL5.VPL has to return to is read between the upgrade and the second install,
    // while it is still the platform's own.
    const std::string mail5Before = TemplateDesign(mail5);
    if (row.installedAgain) {
      // The setup program copies the product's templates again.
      ASSERT_TRUE(CopyProductTemplates(workspace, &error)) << error;
      ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    }
    const std::string mail4Installed = TemplateDesign(mail4);
    const std::string mail5Installed = TemplateDesign(mail5);
    ASSERT_NE(mail4Installed, mail4Before);
    // Confirms the set-up of the row: the newer template has changed exactly when the product was
    // installed again.
    ASSERT_EQ(mail5Installed != mail5Before, row.installedAgain);
    // Read after the last install, so a difference at the end of the test can come only from the
    // removal.
    const std::string firstBackup = ReadWholeFile(workspace.data + "\\MAILVPL.BAK");

    const std::string log = workspace.root + "\\remove.log";
    ScriptResult removal = Remove(
        workspace, IDD_FULL_INSTALL, row.silent,
        row.silent ? std::vector<Action>{} : std::vector<Action>{{Step::Answer, IDYES}}, {}, log);
    EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
    // Both as the platform has them, without the product's views.
    EXPECT_EQ(TemplateDesign(mail4), mail4Before);
    EXPECT_EQ(TemplateDesign(mail5), mail5Before);
    // Each backed up under a name of its own, its design and access list as
    // they were before the removal (a backup is made from the template and
    // has no title); the installation's own backup, which after a first
    // installation is the only copy from before the product, as it was.
    const auto design = [](const std::string& text) { return text.substr(text.find('\n')); };
    // The lambda drops the first line, which holds the info, and compares the elements and the
    // access list. The expected design is the installed one: a backup shows the template as it was
    // just before the views were taken out.
    EXPECT_EQ(design(TemplateDesign(workspace.data + "\\MAIL4.VPL.BAK")), design(mail4Installed));
    if (row.installedAgain) {
      EXPECT_EQ(design(TemplateDesign(workspace.data + "\\MAIL5.VPL.BAK")), design(mail5Installed));
    }
    // The backups of the removal have names of their own for this reason: they must not write over
    // the one the installation made.
    EXPECT_EQ(ReadWholeFile(workspace.data + "\\MAILVPL.BAK"), firstBackup);

    const std::string mail4Line =
        "- from MAIL4.VPL: KRN CMC, KRN User Filter (backup first in MAIL4.VPL.BAK)";
    const std::string mail5Line =
        "- from MAIL5.VPL: KRN CMC, KRN User Filter (backup first in MAIL5.VPL.BAK)";
    if (row.silent) {
      EXPECT_EQ(CompareSilent(removal), "");
    } else {
      ASSERT_EQ(removal.boxes.size(), 2u) << Joined(removal.problems);
      for (const BoxRecord& box : removal.boxes) {
        EXPECT_TRUE(HasLine(box.text, mail4Line + "\n")) << box.text;
        // In the row with the older template only, MAIL5.VPL must not be named at all; announcing
        // a change that is not made would be as wrong as leaving one out.
        EXPECT_EQ(HasLine(box.text, mail5Line + "\n"), row.installedAgain) << box.text;
      }
    }
    const std::string text = ReadWholeFile(log);
    const std::string d = workspace.data + "\\";
    EXPECT_TRUE(HasLine(text, mail4Line)) << text;
    EXPECT_EQ(HasLine(text, mail5Line), row.installedAgain) << text;
    EXPECT_TRUE(HasLine(text, d + "MAIL4.VPL holds \"KRN CMC\", \"KRN User Filter\"")) << text;
    EXPECT_TRUE(HasLine(text, "made " + d + "MAIL4.VPL.BAK from template " + d + "MAIL4.VPL"))
        << text;
    if (row.installedAgain) {
      EXPECT_TRUE(HasLine(text, d + "MAIL5.VPL holds \"KRN CMC\", \"KRN User Filter\""))
          << text;
      EXPECT_TRUE(HasLine(text, "made " + d + "MAIL5.VPL.BAK from template " + d + "MAIL5.VPL"))
          << text;
    } else {
      EXPECT_TRUE(HasLine(text, d + "MAIL5.VPL holds nothing of KRN")) << text;
      EXPECT_TRUE(HasLine(text, d + "MAIL5.VPL is not touched")) << text;
    }
  }
}

// ------------------------------------------ a server being decommissioned

const char kNotReachedTemplates[] =
    "the KRN views in the mail templates and the administration design in PUBNAMES.VPL: ";
// 126 is the Windows error for a module that was not found. The text stops at the bracket because
// the system's own wording follows, and that depends on the language of Windows.
const char kLibraryGone[] =
    "the Vornel client library nvornel.dll cannot be loaded: Windows error 126 (";
const char kAddinNotReached[] = "KRVORNCO.DLL in the platform setting EXTMGR_ADDINS: ";

// For each kind of loss the same server gets three removals in turn: a plain one, which is
// refused, one with /DECOMMISSION, which takes off what can be reached, and the same once more,
// which finds nothing left. The order matters, as each relies on the state after the one before.
TEST_F(Removal, ADecommissionedServerLosesWhatLiesOutsideItsPlatform) {
  const struct {
    const char* name;
    bool dataGone;     // the data directory moved away
    bool libraryGone;  // no nvornel.dll where the program finds it
    bool silent;
  } rows[] = {
      {"data directory gone", true, false, false},
      {"data directory gone, silent", true, false, true},
      {"client library gone", false, true, true},
      {"both gone", true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("RemoveDecommissioned", RemovalDataDir());
    std::string error;
    ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=A.DLL\r\n"));
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    if (row.dataGone) {
      // The directory is moved and not deleted, after the install has finished, so the product's
      // registry entries still point at a place that no longer exists.
      ASSERT_TRUE(MoveFileA(workspace.data.c_str(), (workspace.root + "\\Moved").c_str()));
    }
    Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    if (row.libraryGone) {
      // An empty library name places the program where it finds no nvornel.dll. The call changes
      // `launch`, which the three removals below all use.
      ASSERT_TRUE(PlaceProgram(workspace, "Platform", "", &launch, &error)) << error;
    }
    // Taken after the losses above, so it describes the server as the removals meet it. Templates
    // that cannot be reached read the same before and after.
    const Server before = ReadServer(workspace);
    const auto bytes = DataBytes(workspace);
    ASSERT_TRUE(before.ostrelKey);
    DeleteFileA(workspace.trace.c_str());

    // Without /DECOMMISSION: refused as ever, nothing changed.
    const std::string refusedLog = workspace.root + "\\refused.log";
    ScriptResult refused =
        RunScript(WithOptions(launch, "/REMOVE /SILENT /LOG=\"" + refusedLog + "\""), {});
    // The refusal comes before the run records a status, so the SUCCESS of the install is still
    // there although the exit code is 1.
    EXPECT_EQ(CompareEnd(refused.end, Exit::One, "SUCCESS", false), "");
    // With both gone the message names the library, so the library is looked for before the data
    // directory.
    EXPECT_TRUE(HasLine(ReadWholeFile(refusedLog),
                        row.libraryGone ? "Install cannot load the Vornel client library "
                                          "nvornel.dll: Windows error 126 ("
                                        : "Install cannot find Mail Template file: MAIL*.VPL"))
        << ReadWholeFile(refusedLog);
    EXPECT_EQ(CompareGivenBack(ReadServer(workspace), before, AddinList(before.settings),
                               before.temp),
              "");
    EXPECT_EQ(ReadServer(workspace).settings, before.settings);
    EXPECT_EQ(DataBytes(workspace), bytes);

    // With it: what lies outside the platform goes, and the rest is named.
    const std::string log = workspace.root + "\\remove.log";
    ScriptResult removal = RunScript(
        WithOptions(launch, std::string("/REMOVE /DECOMMISSION") + (row.silent ? " /SILENT" : "") +
                                " /LOG=\"" + log + "\""),
        row.silent ? std::vector<Action>{} : std::vector<Action>{{Step::Answer, IDYES}});
    EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
    EXPECT_EQ(removal.end.exitCode, 0u);
    const Server after = ReadServer(workspace);
    EXPECT_EQ(after.wd, "(absent)");
    EXPECT_EQ(after.maxClients, "(absent)");
    EXPECT_FALSE(after.ostrelKey);
    // The list can be read and written through the client library only. Without it the settings
    // keep "A.DLL,KRVORNCO.DLL" and the add-in is reported as not reached; with it the list goes
    // back to "A.DLL", even though the data directory is gone.
    EXPECT_EQ(after.settings,
              row.libraryGone ? before.settings : std::string("EXTMGR_ADDINS=A.DLL\r\n"));
    EXPECT_EQ(DataBytes(workspace), bytes);
    // The removal must not create the missing data directory again, for a log or a backup for
    // instance.
    EXPECT_EQ(DirectoryExists(workspace.data), !row.dataGone);

    // With both gone the reason given for the templates is the missing directory, while the add-in
    // list, which does not depend on the directory, is always explained by the library.
    const std::string templates =
        kNotReachedTemplates + (row.dataGone ? "the Vornel data directory " + workspace.data +
                                                   " does not exist"
                                             : std::string(kLibraryGone));
    const std::string addin = std::string(kAddinNotReached) + kLibraryGone;
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(HasLine(text, "not reached: " + templates)) << text;
    EXPECT_EQ(HasLine(text, "not reached: " + addin), row.libraryGone) << text;
    EXPECT_TRUE(HasLine(text, "registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel removed")) << text;
    EXPECT_TRUE(HasLine(text, "the KRN configuration is removed, but for what could not be "
                              "reached"))
        << text;
    EXPECT_TRUE(HasLine(text, "exit code 0")) << text;
    if (row.silent) {
      EXPECT_EQ(CompareSilent(removal), "");
    } else {
      ASSERT_EQ(removal.boxes.size(), 2u) << Joined(removal.problems);
      EXPECT_EQ(removal.boxes[0].buttons, (Lines{"6 &Yes", "7 &No"}));
      EXPECT_TRUE(HasLine(removal.boxes[1].text, "What Install could reach of the KRN "
                                                 "configuration has been removed from this "
                                                 "server:\n"))
          << removal.boxes[1].text;
      for (const BoxRecord& box : removal.boxes) {
        EXPECT_TRUE(HasLine(box.text, "\nNot reached on this server:\n- " + templates))
            << box.text;
        EXPECT_EQ(HasLine(box.text, "\n- " + addin), row.libraryGone) << box.text;
        // The add-in stands in one of two places: among the changes when the library is there, or
        // under what was not reached when it is not. Both at once, or neither, would mislead the
        // administrator.
        EXPECT_EQ(HasLine(box.text, "- KRVORNCO.DLL from the platform setting EXTMGR_ADDINS\n"),
                  !row.libraryGone)
            << box.text;
      }
    }
    // No database is opened where the data directory is gone; no platform
    // call at all without the library.
    const Lines calls = TraceCalls(workspace);
    if (row.libraryGone) {
      EXPECT_FALSE(FileExists(workspace.trace));
    } else {
      EXPECT_EQ(CompareRuntime(calls, Runtime::StoppedLast), "");
      for (const std::string& call : calls)
        for (const char* database : {"OpenDatabase ", "CreateDatabase "})
          EXPECT_NE(call.rfind(database, 0), 0u) << call;
    }

    // Again: nothing it can reach is left, and it says what it could not.
    const std::string againLog = workspace.root + "\\again.log";
    ScriptResult again = RunScript(
        WithOptions(launch, "/REMOVE /DECOMMISSION /SILENT /LOG=\"" + againLog + "\""), {});
    EXPECT_EQ(CompareEnd(again.end, Exit::NotOne, "SUCCESS", true), "");
    const std::string againText = ReadWholeFile(againLog);
    // The log keeps the message in one event and writes its line breaks as a backslash and an n,
    // hence the doubled backslashes here. The boxes above hold real line breaks.
    EXPECT_TRUE(HasLine(againText, "Nothing of the KRN configuration that Install can reach is "
                                   "on this server; nothing has been changed.\\n\\nNot "
                                   "reached on this server:\\n- " + templates))
        << againText;
    EXPECT_EQ(ReadServer(workspace).settings, after.settings);
  }
}

// A library that is there but cannot be used belongs to a platform that is
// there: /DECOMMISSION refuses the removal with the library's message, as
// without it, and nothing changes (a package's uninstall over an older
// platform library must fail, not leave the views behind).
TEST_F(Removal, ADecommissionWithAnUnusableLibraryIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    bool older;  // an older platform's library; else a file that is no library
    // 127 is the Windows error for a procedure that was not found: the library loads but lacks an
    // operation. The other row leaves the number open and checks only that the library is blamed.
    const char* reason;
  } rows[] = {
      {"older, an operation short", true,
       "Install cannot load the Vornel client library nvornel.dll: Windows error 127 ("},
      {"no library at all, by that name", false,
       "Install cannot load the Vornel client library nvornel.dll: Windows error "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("RemoveUnusableLibrary", RemovalDataDir());
    std::string error;
    ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=A.DLL\r\n"));
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    // Starts with the older library; the row without a real one replaces it by a text file, which
    // PlaceProgram then puts where the program looks for the library.
    std::string library = OlderClientLibrary();
    if (!row.older) {
      library = workspace.root + "\\not-a-library.dll";
      ASSERT_TRUE(WriteWholeFile(library, "this is no library\r\n"));
    }
    ASSERT_TRUE(PlaceProgram(workspace, "Platform", library, &launch, &error)) << error;
    const Server before = ReadServer(workspace);
    const auto bytes = DataBytes(workspace);
    DeleteFileA(workspace.trace.c_str());

    const std::string log = workspace.root + "\\remove.log";
    ScriptResult removal = RunScript(
        WithOptions(launch, "/REMOVE /DECOMMISSION /SILENT /LOG=\"" + log + "\""), {});

    EXPECT_EQ(CompareSilent(removal), "");
    // As with a library that is missing and no /DECOMMISSION, the run stops before it records a
    // status, and the word of the install stays.
    EXPECT_EQ(CompareEnd(removal.end, Exit::One, "SUCCESS", false), "");
    const std::string text = ReadWholeFile(log);
    EXPECT_TRUE(HasLine(text, row.reason)) << text;
    // The run has to refuse as a whole. Reporting parts as not reached would mean that it had gone
    // on and taken off the rest.
    EXPECT_FALSE(HasLine(text, "not reached: ")) << text;
    const Server after = ReadServer(workspace);
    EXPECT_EQ(CompareGivenBack(after, before, AddinList(before.settings), before.temp), "");
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_EQ(DataBytes(workspace), bytes);
    // No trace file means that not one platform call was made.
    EXPECT_FALSE(FileExists(workspace.trace));
  }
}

// The platform there, /DECOMMISSION changes nothing: the same calls, the
// same texts, the same server afterwards.
TEST_F(Removal, WithItsPlatformThereADecommissionedServerIsRemovedAsAnyOther) {
  // What one run shows to the outside: its platform calls, the texts of its boxes, the server
  // after it and its log.
  struct Seen {
    Lines calls;
    Lines texts;
    Server server;
    // Each line without its first 24 characters, the stamp, and without the line that quotes the
    // command line, as these two differ between equal runs. A line shorter than that would make
    // substr throw.
    Lines log;
  };
  std::vector<Seen> seen;
  for (bool decommission : {false, true}) {
    SCOPED_TRACE(decommission ? "with /DECOMMISSION" : "without");
    // Both runs use the same workspace name, so that the paths in calls, texts and log lines are
    // equal and can be compared as they are.
    Workspace workspace = Prepared("RemovePlatformThere", RemovalDataDir());
    ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=A.DLL\r\n"));
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");
    DeleteFileA(workspace.trace.c_str());
    const std::string log = workspace.root + "\\remove.log";
    ScriptResult removal =
        Remove(workspace, IDD_FULL_INSTALL, false, {{Step::Answer, IDYES}}, {}, log, decommission);
    EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
    Seen run;
    run.calls = TraceCalls(workspace);
    for (const BoxRecord& box : removal.boxes) run.texts.push_back(box.text);
    run.server = ReadServer(workspace);
    // The events without their stamps; the command line differs.
    for (const std::string& line : TextLines(ReadWholeFile(log)))
      if (!HasLine(line, "command line: ")) run.log.push_back(line.substr(24));
    seen.push_back(run);
  }
  // An ASSERT, because the comparisons below index both runs.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].calls, seen[0].calls);
  EXPECT_EQ(seen[1].texts, seen[0].texts);
  EXPECT_EQ(seen[1].log, seen[0].log);
  EXPECT_EQ(CompareGivenBack(seen[1].server, seen[0].server, AddinList(seen[0].server.settings),
                             seen[0].server.temp),
            "");
  EXPECT_EQ(seen[1].server.files, seen[0].server.files);
}

// ------------------------------------------------------- a removal killed

// A mail template of `notes` documents of about 1 KB, so that its backup
// and its save take a while.
bool MakeLargeMailTemplate(const Workspace& workspace, int notes, std::string* error) {
  // Adds the notes to the description of the platform's template, so the design stays what an
  // install expects and just the size grows.
  std::string description = FixtureText("MAIL4.txt");
  const std::string body(1000, 'b');
  // Holds the fixed head of a note, 44 characters, with room to spare. The body of 1000 characters
  // is appended on its own and does not pass through this buffer.
  char line[96];
  for (int i = 1; i <= notes; ++i) {
    // Gives each note its own ID, from 0x1001 on; with 20000 notes the last one is 0x5E20. The
    // description then comes to about 21 million characters.
    snprintf(line, sizeof line, "note 0x%08X class 0x0001\n  item \"Body\" \"", 0x1000 + i);
    description += line + body + "\"\n";
  }
  DeleteFileA((workspace.data + "\\MAIL4.VPL").c_str());
  return MakeDataFile(workspace, "MAIL4.VPL", description, error);
}

// Kills a removal after a given log line and lets the next one complete it. The large mail
// template stretches the first part of the run, which gives the kill time to land there.
TEST_F(Removal, ARemovalKilledAtSpreadMomentsIsCompletedByTheNextOne) {
  const struct {
    const char* moment;  // the log line after which the run is killed
    // The later moments lie in the small templates, where the run may be over before the kill
    // arrives. Either outcome is accepted for them, and the checks at the end of the loop hold for
    // both.
    bool lands;  // the large template's work follows: the kill lands inside the run
  } moments[] = {
      {"created %D\\MAIL4.VPL.BAK", true},
      {"deleted design element \"KRN User Filter\"", true},
      {"made %D\\MAILBOX.VPL.BAK", false},
      {"deleted design element \"KRN Upgrade\"", false},
  };
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.moment);
    Workspace workspace = Prepared("RemoveKilled", RemovalDataDir());
    std::string error;
    ASSERT_TRUE(MakeLargeMailTemplate(workspace, 20000, &error)) << error;
    // Read after the large template was made and before the install, as this is the state the
    // second removal has to give back.
    const Server before = ReadServer(workspace);
    ASSERT_EQ(RegText(Install(workspace, IDD_FULL_INSTALL, "copy").end.status), "SUCCESS");

    const std::string log = workspace.root + "\\remove.log";
    std::string trigger = moment.moment;
    for (size_t at; (at = trigger.find("%D")) != std::string::npos;)
      trigger.replace(at, 2, workspace.data);
    const KilledRun run =
        RunKilledAtLogLine(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                                       "/REMOVE /SILENT /LOG=\"" + log + "\""),
                           log, trigger);
    ASSERT_TRUE(run.started);
    if (moment.lands) {
      ASSERT_TRUE(run.killed) << "the removal ended before the moment came";
      // A removal that ends by itself gives 0 or 1 in these tests; 9 tells that the kill ended it.
      EXPECT_EQ(run.exitCode, 9u) << "the removal ended on its own before the kill";
    }
    ExpectEveryDatabaseOpensAndASecondRemovalCompletes(workspace, before);
  }
}

// ------------------------------------------------------ refused options

// A refusal of the option line: its box (none when silent), its log line,
// exit code 1, and before anything else: not even the start-up's renames or
// a platform call.
void ExpectRefusedBeforeAnything(const ScriptResult& run, bool silent, const std::string& message,
                                 const std::string& log, const Workspace& workspace) {
  if (silent) {
    EXPECT_EQ(CompareSilent(run), "");
  } else {
    EXPECT_EQ(CompareBoxes(run.boxes, {ErrorBox(message, false)}), "");
  }
  EXPECT_TRUE(HasLine(ReadWholeFile(log), message)) << ReadWholeFile(log);
  // No status is expected: nothing was installed in this workspace, and the refusal comes before
  // the run would write one.
  EXPECT_EQ(CompareEnd(run.end, Exit::One, nullptr, false), "");
  // The start-up renames this file in an ordinary run, so finding it under its first name shows
  // that the run stopped earlier than that.
  EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl"));
  EXPECT_FALSE(FileExists(workspace.trace));
}

// One row for each option that sets something up. The message must name the option without its
// value, which is why the rows hold both forms: /CONNECTIONS=5 is reported as /CONNECTIONS.
TEST_F(Removal, OptionsThatConfigureAreRefusedBesideRemove) {
  const struct {
    const char* options;
    const char* named;
  } rows[] = {
      {"/STATEDIR=C:\\S", "/STATEDIR"}, {"/TEMPDIR=C:\\T", "/TEMPDIR"},
      {"/CONNECTIONS=5", "/CONNECTIONS"}, {"/ADMIN=copy", "/ADMIN"},
      {"/LOADINF=a.ini", "/LOADINF"}, {"/SAVEINF=a.ini", "/SAVEINF"},
  };
  for (const auto& row : rows) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(row.options) + (silent ? " /SILENT" : ""));
      Workspace workspace = Prepared("RemoveOptions", RemovalDataDir());
      const std::string log = workspace.root + "\\krn.log";
      // /REMOVE stands before the refused option and /LOG after it. The message still has to reach
      // the log, so the whole line must be read before the refusal is given.
      const std::string options = std::string(silent ? "/SILENT " : "") + "/REMOVE " +
                                  row.options + " /LOG=" + log;
      ScriptResult run =
          RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), options), {});
      const std::string message = std::string("Install cannot use the option ") + row.named +
                                  " with /REMOVE: a removal takes the configuration off and "
                                  "configures nothing.";
      ExpectRefusedBeforeAnything(run, silent, message, log, workspace);
    }
  }
}

// The option is refused by itself because it has a meaning only for a removal; here the run would
// otherwise start as an install.
TEST_F(Removal, DecommissionWithoutRemoveIsRefusedBeforeAnythingHappens) {
  const std::string message =
      "Install cannot use the option /DECOMMISSION without /REMOVE: it tells a removal that the "
      "server's platform may be gone.";
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    Workspace workspace = Prepared("RemoveDecommissionAlone", RemovalDataDir());
    const std::string log = workspace.root + "\\krn.log";
    ScriptResult run =
        RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                              std::string(silent ? "/SILENT " : "") + "/DECOMMISSION /LOG=" + log),
                  {});
    ExpectRefusedBeforeAnything(run, silent, message, log, workspace);
  }
}

// ------------------------------------------------------------- the log

TEST_F(Removal, TheLogNamesEveryReadAndEveryChange) {
  // Starts with one other add-in in the list, so that the log can show the value both with the
  // product's entry and without it.
  Workspace workspace = Prepared("RemoveLogged", RemovalDataDir());
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=A.DLL\r\n"));
  const std::string installLog = workspace.root + "\\install.log";
  ScriptResult install = RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                                               "/SILENT /ADMIN=copy /LOG=\"" + installLog + "\""),
                                   {});
  ASSERT_EQ(RegText(install.end.status), "SUCCESS");
  // The install's read of the list, and what it became.
  const std::string installed = ReadWholeFile(installLog);
  // These lines are looked for one by one, in any order; the removal's log further down is checked
  // for its order as well.
  for (const std::string& line :
       {std::string("platform setting EXTMGR_ADDINS read: \"A.DLL\""),
        std::string("EXTMGR_ADDINS was \"A.DLL\"; it becomes \"A.DLL,KRVORNCO.DLL\""),
        std::string("platform setting EXTMGR_ADDINS=A.DLL,KRVORNCO.DLL")})
    EXPECT_TRUE(HasLine(installed, line)) << line << "\n" << installed;

  const std::string log = workspace.root + "\\remove.log";
  ScriptResult removal = Remove(workspace, IDD_FULL_INSTALL, true, {}, {}, log);
  ASSERT_EQ(RegText(removal.end.status), "SUCCESS");
  const std::string text = ReadWholeFile(log);
  const std::string d = workspace.data + "\\";
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune";
  // The order is part of what is tested. The status is ERROR from the start and turns to SUCCESS
  // at the end, so a run that dies in between leaves ERROR behind. The reads of the templates and
  // the list come before the first change, and each template is backed up before an element is
  // deleted from it. Registry keys go from the innermost outwards.
  const std::string lines[] = {
      "removing the KRN configuration",
      "value KRN_Install REG_SZ \"ERROR\"",
      // The reads, before any change.
      d + "MAIL4.VPL holds \"KRN CMC\", \"KRN User Filter\"",
      d + "MAILBOX.VPL holds \"KRN CMC Gateway\"",
      d + "PUBNAMES.VPL holds \"IMServers\", \"KRN Upgrade\", \"KRN Configuration Group\"",
      "platform setting EXTMGR_ADDINS read: \"A.DLL,KRVORNCO.DLL\"",
      "silent run: Install will remove the KRN configuration from this server:",
      // The changes.
      "made " + d + "MAIL4.VPL.BAK from template " + d + "MAIL4.VPL",
      "deleted design element \"KRN CMC\"",
      "deleted design element \"KRN User Filter\"",
      "closed " + d + "MAIL4.VPL",
      "made " + d + "MAILBOX.VPL.BAK from template " + d + "MAILBOX.VPL",
      "deleted design element \"KRN CMC Gateway\"",
      "made " + d + "PUBNAMES.VPL.BAK from template " + d + "PUBNAMES.VPL",
      "deleted design element \"IMServers\"",
      "deleted design element \"KRN Upgrade\"",
      "deleted design element \"KRN Configuration Group\" (note ID",
      "EXTMGR_ADDINS was \"A.DLL,KRVORNCO.DLL\"; it becomes \"A.DLL\"",
      "platform setting EXTMGR_ADDINS=A.DLL",
      "registry value " + key + "\\1.2 WD removed",
      "registry value " + key + "\\1.2 KRRA_IPXSPX_MAX_CLIENTS removed",
      "registry key " + key + "\\1.2 removed",
      "registry key " + key + " removed",
      "registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel removed",
      "Temp in HKEY_USERS\\.DEFAULT\\Environment is kept: a system setting",
      "the KRN configuration is removed",
      "(silent run) \"Kestrune Install\": The KRN configuration has been removed",
      "value KRN_Install REG_SZ \"SUCCESS\"",
      "exit code 0",
  };
  // In this order.
  std::size_t at = 0;
  // Each search starts where the last line was found, so other events may stand between two
  // expected ones but none may come out of turn. After a line that is missing the offset stays,
  // and the lines that follow are still checked.
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << "after offset " << at << ": " << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
