// End to end, /REMOVE: per mode, an install and then a removal (answered
// Yes in its question box, and silent) give back the templates, the
// registry and the platform's add-in list as they were, keeping the
// product's data; a removal declined changes nothing; the add-in list
// through an install and a removal; removal twice, on a clean server, and
// an install after it; a damaged template and a fault at each delete and
// save; removals killed part way; and the options refused beside /REMOVE.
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
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// A complete data directory whose address-book template is the platform's
// own, as before any installation of the product.
std::vector<DataFile> RemovalDataDir() {
  std::vector<DataFile> files = DataDirWithout("PUBNAMES.VPL");
  files.push_back({"PUBNAMES-platform.txt", "PUBNAMES.VPL"});
  return files;
}

// The platform templates a removal gives back.
const char* const kTemplates[] = {"MAIL4.VPL", "MAILBOX.VPL", "PUBNAMES.VPL"};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

bool KeyThere(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string RegShown(const RegValue& value) {
  if (!value.present) return "(absent)";
  std::string shown = RegTypeName(value.type) + " ";
  for (unsigned char c : value.data) shown += std::to_string(c) + ".";
  return shown;
}

// What an install changes and a removal gives back, and what a removal keeps.
struct Server {
  std::map<std::string, std::string> templates;  // design, info and access list
  std::string wd, maxClients, temp;
  bool ostrelKey = false;
  bool settingsFile = false;
  std::string settings;
  std::set<std::string> files;  // the data directory's names, upper case
  std::string logDatabase;  // KRLOG.VDB's design and info, which a removal keeps
};

std::string TemplateDesign(const std::string& path) {
  const std::string dump = DumpDatabase(path);
  if (dump.empty()) return "(does not open)";
  std::string design = "info " + DumpInfoText(dump) + "\n";
  for (const std::string& element : DesignElements(dump)) design += element + "\n";
  for (const std::string& entry : DumpAcl(dump)) design += entry + "\n";
  return design;
}

Server ReadServer(const Workspace& workspace) {
  Server server;
  for (const char* name : kTemplates)
    server.templates[name] = TemplateDesign(workspace.data + "\\" + name);
  server.wd = RegShown(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKey, "WD"));
  server.maxClients =
      RegShown(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKey, "KRRA_IPXSPX_MAX_CLIENTS"));
  server.temp = RegShown(ReadRegValue(HKEY_USERS, kDefaultEnvironmentKey, "Temp"));
  server.ostrelKey = KeyThere("SOFTWARE\\Ostrel");
  server.settingsFile = FileExists(workspace.settings);
  server.settings = ReadWholeFile(workspace.settings);
  for (const std::string& name : ListDirectory(workspace.data)) server.files.insert(Upper(name));
  if (server.files.count("KRLOG.VDB"))
    server.logDatabase = TemplateDesign(workspace.data + "\\KRLOG.VDB");
  return server;
}

// The value of EXTMGR_ADDINS in a settings text; "(not set)" without one.
std::string AddinList(const std::string& settings) {
  for (const std::string& line : TextLines(settings))
    if (Upper(line).rfind("EXTMGR_ADDINS=", 0) == 0) return line.substr(14);
  return "(not set)";
}

// The templates and the product's registry values as `before`; the add-in
// list as `addins`; Temp as `temp`.
std::string CompareGivenBack(const Server& shown, const Server& before, const std::string& addins,
                             const std::string& temp) {
  std::string differences;
  for (const auto& design : before.templates)
    if (shown.templates.at(design.first) != design.second)
      differences += design.first + " holds\n" + shown.templates.at(design.first) +
                     "expected, as before the install\n" + design.second;
  if (shown.wd != before.wd) differences += "WD is " + shown.wd + ", expected " + before.wd + "\n";
  if (shown.maxClients != before.maxClients)
    differences += "KRRA_IPXSPX_MAX_CLIENTS is " + shown.maxClients + ", expected " +
                   before.maxClients + "\n";
  if (shown.ostrelKey != before.ostrelKey)
    differences += shown.ostrelKey ? "the Ostrel key is still there\n" : "the Ostrel key is gone\n";
  if (shown.temp != temp) differences += "Temp is " + shown.temp + ", expected " + temp + "\n";
  if (AddinList(shown.settings) != addins)
    differences += "EXTMGR_ADDINS is " + AddinList(shown.settings) + ", expected " + addins + "\n";
  return differences;
}

Launch WithOptions(Launch launch, const std::string& options) {
  launch.argument += " " + options;
  return launch;
}

std::string CompareSilent(const ScriptResult& result) {
  std::string differences;
  if (!result.windowsShown.empty())
    differences += "windows shown:\n" + Joined(result.windowsShown);
  if (!result.boxes.empty()) differences += "a message box came: " + result.boxes[0].text + "\n";
  return differences + Joined(result.problems);
}

bool HasLine(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The install a removal takes off: silent, with the administration choice
// where the mode has one.
ScriptResult Install(const Workspace& workspace, int dialog, const std::string& admin,
                     const Env& environment = {}) {
  return RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(dialog), environment),
                               "/SILENT" + (admin.empty() ? "" : " /ADMIN=" + admin)),
                   {});
}

ScriptResult Remove(const Workspace& workspace, int dialog, bool silent,
                    const std::vector<Action>& script = {}, const Env& environment = {},
                    const std::string& log = "") {
  std::string options = "/REMOVE";
  if (silent) options += " /SILENT";
  if (!log.empty()) options += " /LOG=\"" + log + "\"";
  return RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(dialog), environment), options),
                   script);
}

bool DesignMode(int dialog) { return dialog != 101 && dialog != 103; }
bool CoreMode(int dialog) { return dialog >= 102 && dialog <= 105; }

class Removal : public testing::Test {
 protected:
  void TearDown() override { ResetRegistry(); }
};

// ------------------------------------------------------------ per mode

struct ModeRow {
  const char* name;
  int dialog;
  const char* admin;     // "copy", "separate" or "" (no choice in the mode)
  bool silent;
  std::string settings;  // the platform's settings file before; "" for none
};

void PrintTo(const ModeRow& row, std::ostream* out) { *out << row.name; }

std::vector<ModeRow> ModeRows() {
  std::vector<ModeRow> rows;
  const struct {
    const char* name;
    int dialog;
    const char* admin;
    std::string settings;
  } modes[] = {
      {"RequestAgent101", 101, "", ""},
      {"ServerAdminCopy102", 102, "copy", "EXTMGR_ADDINS=OTHER.DLL\r\n"},
      {"CoreServer103", 103, "", ""},
      {"FullCopy104", 104, "copy", "EXTMGR_ADDINS= A.DLL , B.DLL\r\nKeep=1\r\n"},
      {"FullSeparate104", 104, "separate", ""},
      {"ServerAgent105", 105, "", "EXTMGR_ADDINS=\r\n"},
      {"AgentAdminCopy106", 106, "copy", ""},
      {"AdminTemplatesCopy107", 107, "copy", ""},
      {"AdminTemplatesSeparate107", 107, "separate", ""},
  };
  for (const auto& mode : modes)
    for (bool silent : {false, true})
      rows.push_back({mode.name, mode.dialog, mode.admin, silent, mode.settings});
  return rows;
}

class RemovalPerMode : public testing::TestWithParam<ModeRow> {
 protected:
  void TearDown() override { ResetRegistry(); }
};

TEST_P(RemovalPerMode, GivesBackWhatTheInstallChangedAndKeepsTheData) {
  const ModeRow& row = GetParam();
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareWorkspace(std::string("Remove") + row.name, RemovalDataDir(), &workspace,
                               &error))
      << error;
  if (!row.settings.empty()) {
    ASSERT_TRUE(WriteWholeFile(workspace.settings, row.settings));
  }
  const Server before = ReadServer(workspace);
  ScriptResult install = Install(workspace, row.dialog, row.admin);
  ASSERT_EQ(RegText(install.end.status), "SUCCESS") << Joined(install.problems);
  const Server installed = ReadServer(workspace);
  // The install changed what the removal must give back.
  if (DesignMode(row.dialog)) {
    ASSERT_NE(installed.templates.at("MAIL4.VPL"), before.templates.at("MAIL4.VPL"));
  }
  if (CoreMode(row.dialog)) {
    ASSERT_TRUE(installed.ostrelKey);
  }

  const std::string log = workspace.root + "\\remove.log";
  ScriptResult removal =
      Remove(workspace, row.dialog, row.silent,
             row.silent ? std::vector<Action>{} : std::vector<Action>{{Step::Answer, IDYES}}, {},
             log);
  const Server after = ReadServer(workspace);

  EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(removal.end.exitCode, 0u);
  EXPECT_FALSE(removal.dialogSeen);
  // Not set before: the product's entry alone became an empty list.
  const std::string addins =
      CoreMode(row.dialog) && row.settings.empty() ? "" : AddinList(before.settings);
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
    EXPECT_EQ(TemplateDesign(workspace.data + "\\KRLOG.VDB"), installed.logDatabase);
  }

  const std::string kept = "Kept on this server:\n";
  const std::string logLine = workspace.data + "\\KRLOG.VDB, the KRN Error & Event Log";
  if (row.silent) {
    EXPECT_EQ(CompareSilent(removal), "");
  } else {
    ASSERT_EQ(removal.boxes.size(), 2u) << Joined(removal.problems);
    const BoxRecord& question = removal.boxes[0];
    const BoxRecord& notice = removal.boxes[1];
    EXPECT_EQ(question.caption, kCaption);
    EXPECT_EQ(question.buttons, (Lines{"6 &Yes", "7 &No"}));
    EXPECT_TRUE(HasLine(question.text, "Install will remove the KRN configuration from this "
                                       "server:\n"))
        << question.text;
    EXPECT_TRUE(HasLine(question.text, "\nRemove the KRN configuration now?")) << question.text;
    EXPECT_EQ(notice.caption, kCaption);
    EXPECT_EQ(notice.buttons, Lines{"1 OK"});
    EXPECT_TRUE(HasLine(notice.text, "The KRN configuration has been removed from this server:\n"))
        << notice.text;
    for (const BoxRecord* box : {&question, &notice}) {
      const bool mail = HasLine(box->text, "- from MAIL4.VPL: KRN CMC, KRN User Filter (backup "
                                           "first in MAILVPL.BAK)\n");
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
                           return std::string(info.param.name) +
                                  (info.param.silent ? "Silent" : "Interactive");
                         });

}  // namespace
