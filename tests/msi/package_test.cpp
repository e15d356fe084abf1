// The installer package under Wine's msiexec, on data directories made with
// vdb: each feature set against the utility run directly with the command
// line the package must pass; a default installation and its registration;
// a configuration that fails and is rolled back; the required properties;
// the utility's dialog at full UI; repair, a major upgrade and a downgrade;
// feature changes; and uninstall, on a server whose platform is gone too.
// The stand-in nvornel.dll is where a platform installation puts it, in the
// system directory; the package does not carry it.
#include <gtest/gtest.h>
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/host.h"
#include "driver/machine.h"
#include "driver/remote_windows.h"
#include "driver/remove_tree.h"
#include "driver/run.h"
#include "machine_state.h"
#include "configuration/fields.h"
#include "core/unique_handle.h"
#include "design/product_templates.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "settings/product_registry.h"
#include "tests/support/field_cases.h"
#include "workspace.h"

// A field's row of cases, named by its option in a failure (the row is the
// shared table's, outside this file's namespace).
static void PrintTo(const FieldCase& row, std::ostream* out) { *out << row.option; }

namespace {

// An installer handle (database, view, record), closed by its owner.
struct MsiTraits {
  static MSIHANDLE Invalid() { return 0; }
  static void Close(MSIHANDLE handle) { MsiCloseHandle(handle); }
};
using UniqueMsi = UniqueHandle<MSIHANDLE, MsiTraits>;

using Lines = std::vector<std::string>;

std::string WindowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

const std::string kPackage = WindowsPath(KRN_PACKAGE);
const std::string kNewerPackage = WindowsPath(KRN_NEWER_PACKAGE);
const char kStoredKey[] = "SOFTWARE\\Ostrel\\Kestrune\\Setup";
const DWORD kInstallFailure = 1603;  // ERROR_INSTALL_FAILURE
const char kAddin[] = "KRVORNCO.DLL";
// The administration design the copy branch puts into PUBNAMES.VPL (the
// fixture holds an earlier installation's).
const Lines kAdminDesignNames = {"IMServers", "IMGateways", "KRN Configuration Group",
                                 "Configuration Lists"};

// The platform's files of a data directory; the package adds the product's.
const std::vector<DataFile> kPlatformFiles = {
    {"book.txt", "book.vdb"},
    {"MAIL4.txt", "MAIL4.VPL"},
    {"MAILBOX.txt", "MAILBOX.VPL"},
    {"PUBNAMES.txt", "PUBNAMES.VPL"},
};
// The product's templates, under the names the package ships them with (the
// end-to-end fixtures' descriptions are named after them).
const DataFile kMailTemplate = {"krmail4.txt", KRN_TEMPLATE_MAIL_DESIGN_SHIPPED};
// msiexec's exit code when the dialog at full UI is cancelled: the user's
// cancel, not a failure.
const DWORD kCancelledExit = ERROR_INSTALL_USEREXIT;
const DataFile kLogTemplate = {"KRLOG.txt", KRN_TEMPLATE_LOG_SHIPPED};
const DataFile kAdminTemplate = {"krnames5.txt", KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED};
const DataFile kAddressBookDesign = {"krnamesi4.txt", KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED};
// Every name a product template has in the data directory: shipped, and
// renamed by the utility's start-up.
const char* const kEveryTemplateName[] = {
    KRN_TEMPLATE_MAIL_DESIGN_SHIPPED,    KRN_TEMPLATE_MAIL_DESIGN_RENAMED,
    KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED, KRN_TEMPLATE_ADMIN_DATABASE_RENAMED,
    KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED,   KRN_TEMPLATE_ADMIN_DESIGN_RENAMED,
    KRN_TEMPLATE_LOG_SHIPPED};
const std::vector<DataFile> kEveryTemplate = {kMailTemplate, kLogTemplate, kAdminTemplate,
                                              kAddressBookDesign};

std::vector<DataFile> WithFiles(std::vector<DataFile> files, const std::vector<DataFile>& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// ------------------------------------------------------------ the package

std::string PackageProperty(const std::string& package, const char* name) {
  std::string value;
  // Closed newest first, as the owners end.
  UniqueMsi database, view, record;
  const std::string query =
      std::string("SELECT `Value` FROM `Property` WHERE `Property`='") + name + "'";
  if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, database.put()) == ERROR_SUCCESS &&
      MsiDatabaseOpenViewA(database.get(), query.c_str(), view.put()) == ERROR_SUCCESS &&
      MsiViewExecute(view.get(), 0) == ERROR_SUCCESS &&
      MsiViewFetch(view.get(), record.put()) == ERROR_SUCCESS) {
    char buffer[256];
    DWORD size = sizeof buffer;
    if (MsiRecordGetStringA(record.get(), 1, buffer, &size) == ERROR_SUCCESS) value = buffer;
  }
  return value;
}

bool Installed(const std::string& package) {
  return MsiQueryProductStateA(PackageProperty(package, "ProductCode").c_str()) ==
         INSTALLSTATE_DEFAULT;
}

std::string ProductInfo(const std::string& package, const char* property) {
  char buffer[512];
  DWORD size = sizeof buffer;
  if (MsiGetProductInfoA(PackageProperty(package, "ProductCode").c_str(), property, buffer,
                         &size) != ERROR_SUCCESS)
    return "(none)";
  return buffer;
}

// ------------------------------------------------------------- msiexec

struct MsiRun {
  bool exited = false;
  DWORD exitCode = 0;
  Lines boxes;       // the text of every message box, each answered with OK
  Lines dialogs;     // the caption of every configuration dialog, each confirmed with OK
};

// What each msiexec run of the current test did: its command line, exit
// code, the actions that did not succeed and the utility's last log lines.
// A test that fails prints them with its first failure, so that the failure
// says why without a rerun.
Lines runAccounts;

std::string RunAccount(const std::string& arguments, const MsiRun& run,
                       const Workspace& workspace);

class ExplainFailures : public testing::EmptyTestEventListener {
  bool explained_ = false;
  void OnTestStart(const testing::TestInfo&) override {
    runAccounts.clear();
    explained_ = false;
  }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || explained_ || runAccounts.empty()) return;
    explained_ = true;
    std::string text = "The msiexec runs of this test so far:\n";
    for (const std::string& account : runAccounts) text += account;
    std::fputs(text.c_str(), stdout);
  }
};

// Installed as the program starts, before any test runs.
struct ExplainFailuresEnvironment : testing::Environment {
  void SetUp() override {
    testing::UnitTest::GetInstance()->listeners().Append(new ExplainFailures);
  }
};
testing::Environment* const explainFailures =
    testing::AddGlobalTestEnvironment(new ExplainFailuresEnvironment);

// The visible configuration dialogs and message boxes of every process.
BOOL CALLBACK CollectWindow(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && (IsConfigDialog(window) || IsMessageBox(window)))
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// How a configuration dialog and the message boxes are answered: by default
// OK to each; `fill` works the dialog before its button is clicked. With
// `refill`, a dialog that still shows once a box has been answered (it
// refused an entry) is worked again, once, by `refill` and then OK.
struct Answers {
  std::function<void(HWND)> fill;
  int dialogButton = IDOK;
  int boxButton = IDOK;
  std::function<void(HWND)> refill;
};

// Runs msiexec with `arguments` and the workspace's trace and settings files
// (Wine's msiexec hands its environment to the actions it runs), and the
// stand-in library's fault rules `fail` (VORNEL_FAIL) where given, and
// waits for it; a message box or configuration dialog that shows meanwhile,
// of msiexec or of the utility it runs, is answered as `answers` says.
MsiRun RunMsiexec(const std::string& arguments, const Workspace& workspace,
                  const Answers& answers = {}, const std::string& fail = "") {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  Launch launch;
  launch.program = std::string(system) + "\\msiexec.exe";
  launch.argument = arguments;
  if (!workspace.trace.empty())
    launch.environment = {{"VORNEL_TRACE", workspace.trace},
                          {"VORNEL_SETTINGS", workspace.settings}};
  if (!fail.empty()) launch.environment.push_back({"VORNEL_FAIL", fail});
  launch.workDir = workspace.root;
  MsiRun run;
  PROCESS_INFORMATION process = {};
  if (!StartProgram(launch, &process)) return run;
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  std::set<HWND> answered;
  HWND refused = nullptr;  // the dialog that was open when a box was answered
  bool refilled = false;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      run.exited = true;
      break;
    }
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    bool boxShowing = false;
    for (HWND window : windows) boxShowing = boxShowing || IsMessageBox(window);
    for (HWND window : windows) {
      if (answers.refill && !refilled && window == refused && !boxShowing &&
          IsWindowEnabled(window)) {
        refilled = true;
        answers.refill(window);
        ClickButton(window, IDOK);
        continue;
      }
      if (!answered.insert(window).second) continue;
      const WindowState state = ReadWindow(window);
      if (IsConfigDialog(window)) {
        run.dialogs.push_back(state.caption);
        if (answers.fill) answers.fill(window);
        ClickButton(window, answers.dialogButton);
      } else {
        run.boxes.push_back(MessageBoxText(state));
        for (HWND other : windows)
          if (IsConfigDialog(other) && !refused) refused = other;
        ClickButton(window, answers.boxButton);
      }
    }
  }
  if (!run.exited) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  runAccounts.push_back(RunAccount(arguments, run, workspace));
  return run;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string KrnLog(const Workspace& workspace) { return workspace.root + "\\krnconfig.log"; }
std::string MsiLog(const Workspace& workspace) { return workspace.root + "\\msiexec.log"; }

// An installation of `package` into the workspace's installation directory,
// logging to the workspace, with the properties `more`.
std::string InstallArguments(const std::string& package, const Workspace& workspace,
                             const std::string& more, const char* ui = "/qn") {
  return "/i " + Quoted(package) + " " + ui + " VORNELDATA=" + Quoted(workspace.data) +
         " ADDRESSBOOK=" + kAddressBook + " INSTALLDIR=" + Quoted(workspace.installDir) +
         " KRNLOG=" + Quoted(KrnLog(workspace)) + (more.empty() ? "" : " " + more) +
         " /l*v " + Quoted(MsiLog(workspace));
}

// What msiexec must pass to the utility: `flags`, the installation
// directory as a directory property has it, the data directory and the
// address book, then `options` and the log.
std::string CommandLine(const Workspace& workspace, const std::string& flags,
                        const std::string& options, const std::string& log) {
  return flags + "|" + workspace.installDir + "\\|" + workspace.data + "|" + kAddressBook + "|" +
         options + " /LOG=" + Quoted(log);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The package's machine-wide folder: the default log.
std::string MachineFolder() {
  char path[MAX_PATH];
  return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path))
             ? std::string(path) + "\\Ostrel\\Kestrune"
             : "";
}
std::string DefaultLog() { return MachineFolder() + "\\krnconfig.log"; }

// The temporary directory the package proposes: the system's, the Windows
// folder's Temp.
std::string SystemTempDir() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  return std::string(windows) + "\\Temp";
}

// Each field's proposal as the package passes it on the utility's command
// line, in the field table's order: " /STATEDIR=\"...\" ..."; only the
// directories' with `directoriesOnly` (what the full UI's recording gets).
// A field's proposal as the package makes it (the temporary directory the
// Windows folder's Temp).
std::string Proposed(const Workspace& workspace, const Field& field) {
  switch (field.kind) {
    case FieldKind::Directory:
      return field.proposal == Proposal::UnderInstallDir ? workspace.installDir + field.proposedText
                                                         : SystemTempDir();
    case FieldKind::Number: return std::to_string(field.proposedNumber);
    case FieldKind::Choice: return field.choices[field.proposedNumber];
  }
  return "";
}

std::string ProposedOptions(const Workspace& workspace, bool directoriesOnly) {
  std::string options;
  for (const Field& field : AllFields()) {
    if (directoriesOnly && field.kind != FieldKind::Directory) continue;
    const std::string value = Proposed(workspace, field);
    options += " /" + std::string(field.option) + "=" +
               (field.kind == FieldKind::Directory ? Quoted(value) : value);
  }
  return options;
}

const char kDefaultEnvironment[] = ".DEFAULT\\Environment";

// The default profile's Temp as a Windows installation has it before the
// product: an expandable string.
const char kProfileTemp[] = "%USERPROFILE%\\AppData\\Local\\Temp";

bool SetDefaultTemp(DWORD type, const std::string& text) {
  UniquePlainKey key;
  if (RegOpenKeyExA(HKEY_USERS, kDefaultEnvironment, 0, KEY_SET_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return false;
  return RegSetValueExA(key.get(), "Temp", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

RegValue DefaultTemp() { return ReadRegValue(HKEY_USERS, kDefaultEnvironment, "Temp"); }

// `text` with %W the workspace's root, %I its installation directory and %T
// the system's temporary directory.
std::string Expanded(const std::string& text, const Workspace& workspace) {
  return Replaced(Replaced(Replaced(text, "%W", workspace.root), "%I", workspace.installDir), "%T",
                  SystemTempDir());
}

// The removal's command line for the features `flags`.
std::string RemovalLine(const Workspace& workspace, const std::string& flags,
                        const std::string& log) {
  return CommandLine(workspace, flags, " /REMOVE /SILENT /DECOMMISSION", log);
}
std::string KeptRemovalLine(const Workspace& workspace, const std::string& flags,
                            const std::string& log) {
  return CommandLine(workspace, flags, " /REMOVE /SILENT /DECOMMISSION /KEEP=\"<image>\"", log);
}

// An uninstall, logging to the workspace, with the properties `more`.
std::string UninstallArguments(const std::string& package, const Workspace& workspace,
                               const std::string& more = "") {
  return "/x " + Quoted(package) + " /qn" + (more.empty() ? "" : " " + more) + " /l*v " +
         Quoted(MsiLog(workspace));
}

// A repair of every feature, logging to the workspace.
std::string RepairArguments(const std::string& package, const Workspace& workspace) {
  return "/i " + Quoted(package) + " /qn REINSTALL=ALL REINSTALLMODE=amus KRNLOG=" +
         Quoted(KrnLog(workspace)) + " /l*v " + Quoted(MsiLog(workspace));
}

// The command line of each run of the utility that `log` records, in order.
// The runs of the utility a log records: each run's kind, by its command
// line, and its lines. The package runs the utility's what-if with /KEEP
// before each run that changes the server (its before-image), and its
// rollback runs /RESTORE.
enum class RunKind { Changing, Keeping, Restoring };
struct LoggedRun {
  RunKind kind;
  std::string commandLine;
  Lines lines;  // from its start, with their time stamps
};
std::vector<LoggedRun> RunsOf(const std::string& log) {
  const std::string mark = " started; command line: ";
  std::vector<LoggedRun> runs;
  for (const std::string& line : TextLines(ReadWholeFile(log))) {
    const size_t at = line.find(mark);
    if (at != std::string::npos) {
      std::string command = line.substr(at + mark.size());
      const size_t keep = command.find(" /KEEP=\"");
      if (keep != std::string::npos) {
        const size_t end = command.find('"', keep + 8);
        command.replace(keep + 8, end - keep - 8, "<image>");
      }
      const RunKind kind = keep != std::string::npos                          ? RunKind::Keeping
                           : command.find(" /RESTORE=") != std::string::npos ? RunKind::Restoring
                                                                             : RunKind::Changing;
      runs.push_back({kind, command, {}});
    }
    if (!runs.empty()) runs.back().lines.push_back(line);
  }
  return runs;
}
Lines CommandLinesOf(const std::string& log, RunKind kind) {
  Lines lines;
  for (const LoggedRun& run : RunsOf(log))
    if (run.kind == kind) lines.push_back(run.commandLine);
  return lines;
}
// The command lines of the runs that change the server, in order.
Lines StartedCommandLines(const std::string& log) { return CommandLinesOf(log, RunKind::Changing); }
// Those of the what-if runs that keep a before-image, its folder <image>.
Lines KeptCommandLines(const std::string& log) { return CommandLinesOf(log, RunKind::Keeping); }
// The last event of the last run of `kind`, without its time stamp.
std::string LastEventOf(const std::string& log, RunKind kind) {
  const std::vector<LoggedRun> runs = RunsOf(log);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    if (run->kind == kind && !run->lines.empty())
      return run->lines.back().size() > 24 ? run->lines.back().substr(24) : run->lines.back();
  return "";
}
// The removal's what-if that keeps its before-image.
std::string KeptRemovalLine(const Workspace& workspace, const std::string& flags,
                            const std::string& log);
// The lines of the runs that change the server.
Lines ChangingRunLines(const std::string& log) {
  Lines lines;
  for (const LoggedRun& run : RunsOf(log))
    if (run.kind == RunKind::Changing) lines.insert(lines.end(), run.lines.begin(), run.lines.end());
  return lines;
}

// The last event of a log, without its time stamp.
std::string LastEvent(const std::string& log) {
  const Lines lines = ChangingRunLines(log);
  const size_t stamp = 24;  // "2026-12-24 21:03:00.949 "
  if (lines.empty()) return "";
  return lines.back().size() > stamp ? lines.back().substr(stamp) : lines.back();
}

std::string RunAccount(const std::string& arguments, const MsiRun& run,
                       const Workspace& workspace) {
  std::string account = "  msiexec " + arguments + "\n    " +
                        (run.exited ? "exit code " + std::to_string(run.exitCode)
                                    : std::string("did not end in time and was killed")) +
                        "\n";
  // Every action that did not end with 1 (success): 0 is not run, 2 the
  // user's cancel, 3 a failure.
  for (const std::string& line : TextLines(ReadWholeFile(MsiLog(workspace)))) {
    const size_t at = line.find(". Return value ");
    if (line.rfind("Action ended ", 0) == 0 && at != std::string::npos &&
        line.compare(at, std::string::npos, ". Return value 1.") != 0)
      account += "    " + line + "\n";
  }
  for (const std::string& box : run.boxes) account += "    box: " + box + "\n";
  const Lines log = TextLines(ReadWholeFile(KrnLog(workspace)));
  const size_t shown = std::min<size_t>(log.size(), 8);
  if (shown > 0) account += "    the utility's log ends:\n";
  for (size_t i = log.size() - shown; i < log.size(); ++i) account += "      " + log[i] + "\n";
  return account;
}

// The return values msiexec's log gives `action`, in order ("1" success).
Lines ActionResults(const Workspace& workspace, const std::string& action) {
  const std::string mark = ": " + action + ". Return value ";
  Lines results;
  for (const std::string& line : TextLines(ReadWholeFile(MsiLog(workspace)))) {
    const size_t at = line.find(mark);
    if (line.rfind("Action ended ", 0) == 0 && at != std::string::npos)
      results.push_back(line.substr(at + mark.size()));
  }
  return results;
}

// Every file of a directory with its bytes.
std::vector<std::pair<std::string, std::string>> Files(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : ListDirectory(dir))
    if (FileExists(dir + "\\" + name)) files.emplace_back(name, ReadWholeFile(dir + "\\" + name));
  return files;
}

Lines FileNames(const std::string& dir) {
  Lines names;
  for (const auto& file : Files(dir)) names.push_back(file.first);
  return names;
}

std::string StoredValue(const char* name) {
  return RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kStoredKey, name));
}

// The names of the configuration's values the package remembers (each
// field's property, from the field table) and of its mark that it
// remembered them.
Lines RememberedNames() {
  Lines names;
  for (const Field& field : AllFields()) names.push_back(::PackageProperty(field));
  names.push_back("Remembered");
  return names;
}

// The configuration's values the package remembers, as NAME=value, and its
// mark.
Lines RememberedValues() {
  Lines values;
  for (const std::string& name : RememberedNames())
    if (ReadRegValue(HKEY_LOCAL_MACHINE, kStoredKey, name.c_str()).present)
      values.push_back(name + "=" + StoredValue(name.c_str()));
  return values;
}

bool KeyExists(HKEY root, const char* key) {
  UniquePlainKey handle;
  return RegOpenKeyExA(root, key, 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

DWORD ConnectionLimit() {
  const RegValue value =
      ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "KRRA_IPXSPX_MAX_CLIENTS");
  DWORD number = 0;
  if (value.present && value.data.size() == sizeof number) memcpy(&number, value.data.data(), 4);
  return number;
}

bool SetConnectionLimit(DWORD number) {
  UniquePlainKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKeyPath, 0, KEY_SET_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return false;
  return RegSetValueExA(key.get(), "KRRA_IPXSPX_MAX_CLIENTS", 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&number), 4) == ERROR_SUCCESS;
}

std::string ProgramFilesDir() {
  char path[MAX_PATH];
  return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path)) ? path : "";
}

// The installation directory when INSTALLDIR is not given.
std::string DefaultInstallDir() { return ProgramFilesDir() + "\\Ostrel\\Kestrune"; }


// The version record of an executable: its ProductVersion text.
std::string ProductVersionOf(const std::string& program) {
  DWORD ignored = 0;
  std::vector<char> data(GetFileVersionInfoSizeA(program.c_str(), &ignored));
  char* text = nullptr;
  UINT length = 0;
  if (data.empty() || !GetFileVersionInfoA(program.c_str(), 0, data.size(), data.data()) ||
      !VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\ProductVersion",
                      reinterpret_cast<void**>(&text), &length))
    return "";
  return text;
}

// ------------------------------------------------------------ fixtures

// The stand-in platform library where a platform installation puts it, for
// the whole program; the package's utility finds it on the search path.
class PlatformLibrary : public testing::Environment {
 public:
  void SetUp() override {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    installed_ = std::string(system) + "\\nvornel.dll";
    ASSERT_TRUE(CopyFileA((ProgramDir() + "\\nvornel.dll").c_str(), installed_.c_str(), FALSE))
        << "cannot put nvornel.dll into " << system;
  }
  void TearDown() override { DeleteFileA(installed_.c_str()); }

 private:
  std::string installed_;
};

const testing::Environment* const kPlatformLibrary =
    testing::AddGlobalTestEnvironment(new PlatformLibrary);

// Each test leaves no product behind, and the first begins without one: the
// packages' files and registration are removed as the uninstall within a
// major upgrade removes them (which leaves the configuration alone), then
// the registry and the default installation directory are cleared.
void RemoveEveryVersion() {
  Workspace none;
  none.root = SystemTempPath();
  for (const std::string& package : {kPackage, kNewerPackage})
    RunMsiexec("/x " + Quoted(package) + " /qn UPGRADINGPRODUCTCODE=" +
                   PackageProperty(package, "ProductCode"),
               none);
  ResetRegistry();
  RemoveTree(ProgramFilesDir() + "\\Ostrel");
  RemoveTree(MachineFolder());
  DeleteFileA((SystemTempPath() + "krnconfig.log").c_str());
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() { RemoveEveryVersion(); }
  void TearDown() override { RemoveEveryVersion(); }

  // A workspace whose data directory holds the platform's files.
  Workspace Prepare(const std::string& name, const std::vector<DataFile>& files = kPlatformFiles) {
    Workspace workspace;
    std::string error;
    EXPECT_TRUE(PrepareWorkspace("Msi" + name, files, &workspace, &error)) << error;
    return workspace;
  }
};

// ------------------------------------------------- a silent installation

struct FeatureRow {
  const char* name;
  std::string properties;   // besides the required ones; %W the workspace's root
  const char* flags;        // the argument's three flags
  // After /SILENT and before /LOG; %I the installation directory, %T the
  // system's temporary directory.
  std::string options;
  std::vector<DataFile> templates;  // the product's templates the features put in place
  Lines remembered;         // the values remembered (and the mark)
};

void PrintTo(const FeatureRow& row, std::ostream* out) { *out << row.name; }

std::vector<FeatureRow> FeatureRows() {
  return {
      {"EveryFeature", "", "1|1|1", " /SILENT /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"",
       kEveryTemplate, {"STATEDIR=%I\\Mbxstate", "TEMPDIR=%T", "Remembered=1"}},
      // Values the mode has no field for are not passed on: the utility
      // would refuse them. They are remembered for a later feature change.
      {"RequestAgentOnly", "ADDLOCAL=RequestAgent CONNECTIONS=120 ADMINDESIGN=copy", "0|1|0",
       " /SILENT /TEMPDIR=\"%T\" /CONNECTIONS=120", {},
       {"STATEDIR=%I\\Mbxstate", "TEMPDIR=%T", "CONNECTIONS=120", "ADMINDESIGN=copy",
        "Remembered=1"}},
      {"CoreServerOnly", "ADDLOCAL=CoreServer CONNECTIONS=120", "1|0|0",
       " /SILENT /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"", {kMailTemplate, kLogTemplate},
       {"STATEDIR=%I\\Mbxstate", "TEMPDIR=%T", "CONNECTIONS=120", "Remembered=1"}},
      {"CoreServerAndAdminTemplates", "ADDLOCAL=CoreServer,AdminTemplates", "1|0|1",
       " /SILENT /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"", kEveryTemplate,
       {"STATEDIR=%I\\Mbxstate", "TEMPDIR=%T", "Remembered=1"}},
      {"AdminTemplatesCopiedIntoTheAddressBook", "ADDLOCAL=AdminTemplates ADMINDESIGN=copy",
       "0|0|1", " /SILENT /ADMIN=copy", kEveryTemplate,
       {"STATEDIR=%I\\Mbxstate", "TEMPDIR=%T", "ADMINDESIGN=copy", "Remembered=1"}},
      {"EveryValueGiven",
       "STATEDIR=\"%W\\My State\" TEMPDIR=\"%W\\Temp Files\" CONNECTIONS=7 ADMINDESIGN=copy",
       "1|1|1",
       " /SILENT /STATEDIR=\"%W\\My State\" /TEMPDIR=\"%W\\Temp Files\" /CONNECTIONS=7 "
       "/ADMIN=copy",
       kEveryTemplate,
       {"STATEDIR=%W\\My State", "TEMPDIR=%W\\Temp Files", "CONNECTIONS=7", "ADMINDESIGN=copy",
        "Remembered=1"}},
  };
}

class FeatureSet : public Package, public testing::WithParamInterface<FeatureRow> {};

// The package's installation configures the machine exactly as the utility
// run by hand with the command line the package must pass, on a data
// directory that holds the templates the features put in place.
TEST_P(FeatureSet, ConfiguresAsTheUtilityWithTheMatchingCommandLine) {
  const FeatureRow& row = GetParam();
  Workspace workspace = Prepare(row.name, WithFiles(kPlatformFiles, row.templates));
  auto expand = [&](const std::string& text) { return Expanded(text, workspace); };
  const std::string directLog = workspace.root + "\\direct.log";
  const std::string commandLine =
      CommandLine(workspace, row.flags, expand(row.options), KrnLog(workspace));
  // Where the package puts the program and its copies of the templates.
  CreateDirectoryA(workspace.installDir.c_str(), nullptr);
  CreateDirectoryA((workspace.installDir + "\\Templates").c_str(), nullptr);
  Launch direct;
  direct.program = ProgramDir() + "\\krnconfig.exe";
  direct.argument = Replaced(commandLine, KrnLog(workspace), directLog);
  direct.environment = {{"VORNEL_TRACE", workspace.trace}, {"VORNEL_SETTINGS", workspace.settings}};
  direct.workDir = workspace.root;
  // The package's run keeps its before-image first: the same what-if run.
  const std::string image = workspace.root + "-before";
  Launch keep = direct;
  keep.argument = Replaced(direct.argument, " /SILENT", " /SILENT /KEEP=\"" + image + "\"");
  ASSERT_EQ(RunScript(keep, {}).end.exitCode, 0u);
  RemoveTree(image);
  const ScriptResult run = RunScript(direct, {});
  ASSERT_EQ(RegText(run.end.status), "SUCCESS") << Joined(run.problems);
  DeleteFileA(directLog.c_str());
  const Machine expected = ReadMachine(workspace);

  workspace = Prepare(row.name);
  const MsiRun install =
      RunMsiexec(InstallArguments(kPackage, workspace, expand(row.properties)), workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)), Lines{commandLine});
  EXPECT_EQ(KeptCommandLines(KrnLog(workspace)),
            Lines{Replaced(commandLine, " /SILENT", " /SILENT /KEEP=\"<image>\"")});
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  EXPECT_EQ(Compare(ReadMachine(workspace), expected), "");
  // The commit has deleted the before-image.
  EXPECT_EQ(FileNames(MachineFolder() + "\\Before"), Lines{});
  Lines remembered;
  for (const std::string& value : row.remembered) remembered.push_back(expand(value));
  EXPECT_EQ(RememberedValues(), remembered);
  // The package's program and nothing else: the platform's library is not
  // the product's.
  EXPECT_EQ(FileNames(workspace.installDir),
            (Lines{"Kestrune.Configuration.dsc.resource.json", "krnconfig.com", "krnconfig.exe"}));
  EXPECT_TRUE(Installed(kPackage));
  EXPECT_EQ(install.boxes, Lines{});
  EXPECT_EQ(install.dialogs, Lines{});
}

INSTANTIATE_TEST_SUITE_P(Rows, FeatureSet, testing::ValuesIn(FeatureRows()),
                         [](const testing::TestParamInfo<FeatureRow>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------- each field's property

// The features of the argument's flags `mode` ("1|0|1"), as ADDLOCAL names
// them.
std::string FeaturesOf(const std::string& mode) {
  const char* const features[] = {"CoreServer", "RequestAgent", "AdminTemplates"};
  std::string list;
  for (size_t flag = 0; flag < 3; ++flag)
    if (mode.size() > 2 * flag && mode[2 * flag] == '1')
      list += (list.empty() ? "" : ",") + std::string(features[flag]);
  return list;
}

// An installation of the features of `row`'s mode with the property of
// its field set to `value`.
std::string FieldProperties(const FieldCase& row, const char* value) {
  const Field* field = FindFieldByOption(row.option);
  return "ADDLOCAL=" + FeaturesOf(row.mode) + " " +
         (field != nullptr ? ::PackageProperty(*field) : row.option) + "=" + Quoted(value);
}

class FieldProperty : public Package, public testing::WithParamInterface<FieldCase> {};

// Each field's property (the field table's), given to an installation of
// the features of a mode that has the field, reaches the utility as the
// field's option (a directory's value in quotes) and is remembered as
// given under the Setup key. A value the field refuses is refused before
// anything changes (RefusedValue's rows of the same fields, below).
TEST_P(FieldProperty, IsPassedAsItsOptionAndRemembered) {
  const FieldCase& row = GetParam();
  const Field* field = FindFieldByOption(row.option);
  ASSERT_NE(field, nullptr) << row.option << " is not a field of the field table";
  const Workspace workspace = Prepare(std::string("Field") + row.option);
  const std::string value = Expanded(row.value, workspace);
  const MsiRun install = RunMsiexec(
      InstallArguments(kPackage, workspace, FieldProperties(row, value.c_str())), workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 0u);
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), 1u) << Joined(runs);
  EXPECT_EQ(runs[0].rfind(std::string(row.mode) + "|", 0), 0u) << runs[0];
  const std::string option = " /" + std::string(field->option) + "=" +
                             (field->kind == FieldKind::Directory ? Quoted(value) : value) + " ";
  EXPECT_TRUE(Contains(runs[0], option)) << option << " not in " << runs[0];
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  EXPECT_EQ(StoredValue(::PackageProperty(*field)), value);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldProperty, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                           return std::string(info.param.option);
                         });

// With only the required properties: the program under the 32-bit program
// files, the state directory the package proposes (one backslash, where the
// utility's own proposal would double it), the log and the answer file in
// the package's machine-wide folder, the argument's fields stored for
// repair and removal (the log's place is not), and the product registered
// with the version of the executable's version record.
TEST_F(Package, ADefaultInstallationIsRegisteredWithTheExecutablesVersion) {
  const Workspace workspace = Prepare("Defaults");
  const std::string installDir = DefaultInstallDir();
  const std::string log = DefaultLog();
  const MsiRun install = RunMsiexec("/i " + Quoted(kPackage) + " /qn VORNELDATA=" +
                                        Quoted(workspace.data) + " ADDRESSBOOK=" + kAddressBook,
                                    workspace);
  ASSERT_TRUE(install.exited);
  ASSERT_EQ(install.exitCode, 0u);

  EXPECT_EQ(StartedCommandLines(log),
            Lines{"1|1|1|" + installDir + "\\|" + workspace.data + "|book.vdb| /SILENT /STATEDIR=\"" +
                  installDir + "\\Mbxstate\" /TEMPDIR=\"" + SystemTempDir() + "\" /LOG=\"" + log +
                  "\""});
  EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")),
            installDir + "\\Mbxstate\\");
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_EQ(ProductVersionOf(installDir + "\\krnconfig.exe"), KRN_VERSION_TEXT);

  const std::pair<const char*, std::string> stored[] = {
      {"VORNELDATA", workspace.data},
      {"ADDRESSBOOK", kAddressBook},
      {"INSTALLDIR", installDir + "\\"},
  };
  for (const auto& value : stored) EXPECT_EQ(StoredValue(value.first), value.second) << value.first;
  // The values the package proposed are remembered; the log's place is not.
  EXPECT_EQ(RememberedValues(), (Lines{"STATEDIR=" + installDir + "\\Mbxstate",
                                       "TEMPDIR=" + SystemTempDir(), "Remembered=1"}));
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kStoredKey, "KRNLOG").present);

  EXPECT_EQ(PackageProperty(kPackage, "ProductVersion"), KRN_VERSION_TEXT);
  const std::pair<const char*, std::string> registered[] = {
      {INSTALLPROPERTY_PRODUCTNAME, "Kestrune"},
      {INSTALLPROPERTY_VERSIONSTRING, KRN_VERSION_TEXT},
      {INSTALLPROPERTY_PUBLISHER, "Ostrel"},
      {INSTALLPROPERTY_INSTALLLOCATION, installDir + "\\"},
  };
  for (const auto& info : registered)
    EXPECT_EQ(ProductInfo(kPackage, info.first), info.second) << info.first;
}

// ------------------------------------------------------ what is refused

// A first installation whose configuration fails fails and leaves the
// server as it was: the package's files are rolled back and nothing of it
// stays registered; the rollback's removals take off what the configuration
// had done before it failed (its registry values and keys, the add-in
// entry, views) and the status key; the damaged template is as it was. The
// templates the utility had renamed before it failed are no longer the
// package's, and stay.
struct DamagedRow {
  const char* name;
  const char* file;  // the platform's template made unreadable
};

void PrintTo(const DamagedRow& row, std::ostream* out) { *out << row.name; }

class FailedInstallation : public Package, public testing::WithParamInterface<DamagedRow> {};

TEST_P(FailedInstallation, LeavesTheServerAsItWas) {
  const DamagedRow& row = GetParam();
  const Workspace workspace = Prepare(row.name);
  const std::string damaged = workspace.data + "\\" + row.file;
  ASSERT_TRUE(WriteWholeFile(damaged, "not a database"));
  ASSERT_TRUE(SetDefaultTemp(REG_EXPAND_SZ, kProfileTemp));
  const RegValue temp = DefaultTemp();
  const auto before = Files(workspace.data);
  const MsiRun install =
      RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace);
  ASSERT_TRUE(install.exited);
  // Windows Installer ends with 1603; Wine's msiexec with 1627.
  EXPECT_NE(install.exitCode, 0u);

  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_FALSE(FileExists(workspace.data + "\\KRLOG.VPL"));
  EXPECT_EQ(ReadWholeFile(damaged), "not a database");
  for (const auto& file : before) {
    if (file.first == row.file) continue;
    EXPECT_EQ(ReadWholeFile(workspace.data + "\\" + file.first), file.second) << file.first;
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kStatusKey));
  EXPECT_FALSE(Contains(ReadWholeFile(workspace.settings), kAddin));
  // The default profile's Temp, which the configuration had replaced, is
  // back with its type.
  EXPECT_EQ(RegShown(DefaultTemp()), RegShown(temp));
  // msiexec's log shows the action's failure, the utility's log the cause:
  // the what-if run that keeps the before-image meets the damaged template
  // first, and the configuration does not start.
  const Lines results = ActionResults(workspace, "KrnKeep");
  ASSERT_FALSE(results.empty());
  EXPECT_NE(results.back(), "1.");
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)), Lines{});
  EXPECT_EQ(CommandLinesOf(KrnLog(workspace), RunKind::Restoring).size(), 1u);
  const std::string log = ReadWholeFile(KrnLog(workspace));
  EXPECT_TRUE(Contains(log, "message box, not shown (silent run)")) << log;
  EXPECT_TRUE(Contains(log, row.file)) << log;
  EXPECT_TRUE(Contains(log, "exit code 1")) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, FailedInstallation,
                         testing::Values(DamagedRow{"DamagedMailTemplate", "MAIL4.VPL"},
                                         DamagedRow{"DamagedMailbox", "MAILBOX.VPL"}),
                         [](const testing::TestParamInfo<DamagedRow>& info) {
                           return std::string(info.param.name);
                         });

struct MissingRow {
  const char* name;
  const char* property;  // the one left out
};

class MissingProperty : public Package, public testing::WithParamInterface<MissingRow> {};

// A required property left out ends the installation before anything
// changes, with the standard failure code; with a user interface, a message
// names the property.
TEST_P(MissingProperty, IsRefusedBeforeAnythingChanges) {
  const MissingRow& row = GetParam();
  const Workspace workspace = Prepare(row.name);
  const auto before = Files(workspace.data);
  for (const char* ui : {"/qn", "/qb"}) {
    SCOPED_TRACE(ui);
    std::string arguments = InstallArguments(kPackage, workspace, "", ui);
    const size_t at = arguments.find(std::string(" ") + row.property + "=");
    arguments.erase(at, arguments.find(' ', at + 1) - at);
    ASSERT_FALSE(Contains(arguments, row.property)) << arguments;
    const MsiRun install = RunMsiexec(arguments, workspace);
    ASSERT_TRUE(install.exited);
    EXPECT_EQ(install.exitCode, kInstallFailure);
    if (std::string(ui) == "/qb") {
      ASSERT_EQ(install.boxes.size(), 1u);
      EXPECT_TRUE(Contains(install.boxes[0], row.property)) << install.boxes[0];
    } else {
      EXPECT_EQ(install.boxes, Lines{});
    }
    EXPECT_FALSE(Installed(kPackage));
    EXPECT_FALSE(DirectoryExists(workspace.installDir));
    EXPECT_FALSE(FileExists(KrnLog(workspace)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
    EXPECT_FALSE(ReadStatusWord().present);
    EXPECT_EQ(Files(workspace.data), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingProperty,
                         testing::Values(MissingRow{"NoDataDirectory", "VORNELDATA"},
                                         MissingRow{"NoAddressBook", "ADDRESSBOOK"}),
                         [](const testing::TestParamInfo<MissingRow>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------- no value and no user steers a run

// Every public property the package passes is one value of its kind: a
// value that would add an option, end one early at a quotation mark, or
// name a relative directory is refused before anything changes, in
// msiexec's log, naming the property; the utility never configures. The
// same holds for the answers of the dialog at full UI, which come back as
// the properties. (Wine's msiexec takes no quotation mark inside a value
// of its command line; the dialog's answers can hold one.)
struct RefusedRow {
  const char* name;
  std::string property;  // as msiexec's command line writes it; %W the workspace's root
  const char* refused;   // the property named
  int control = 0;       // else typed into this control of the dialog at full UI
  std::string typed;     // what is typed there; %W as above
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.name; }

// A row of a property given on msiexec's command line, or typed into a
// control of the dialog at full UI.
RefusedRow Given(const char* name, std::string property, const char* refused) {
  return RefusedRow{name, std::move(property), refused, 0, ""};
}
RefusedRow Typed(const char* name, const char* refused, int control, std::string typed) {
  return RefusedRow{name, "", refused, control, std::move(typed)};
}

class RefusedValue : public Package, public testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedValue, IsRefusedBeforeAnythingChanges) {
  const RefusedRow& row = GetParam();
  const Workspace workspace = Prepare(row.name);
  const auto before = Files(workspace.data);
  Answers typing;
  typing.fill = [&](HWND dialog) { TypeText(dialog, row.control, Expanded(row.typed, workspace)); };
  const MsiRun install =
      row.control ? RunMsiexec(InstallArguments(kPackage, workspace, "", ""), workspace, typing)
                  : RunMsiexec(InstallArguments(kPackage, workspace,
                                                Expanded(row.property, workspace)),
                               workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, kInstallFailure);
  const std::string msiLog = ReadWholeFile(MsiLog(workspace));
  EXPECT_TRUE(Contains(msiLog, std::string("the property ") + row.refused + " is refused"))
      << row.refused;
  // At most the dialog's recording run.
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), row.control ? 1u : 0u) << Joined(runs);
  if (row.control) {
    EXPECT_TRUE(Contains(runs[0], " /RECORD ")) << runs[0];
  }
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(DirectoryExists(workspace.installDir));
  EXPECT_EQ(Files(workspace.data), before);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(ReadStatusWord().present);
  EXPECT_FALSE(DefaultTemp().present);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedValue,
    testing::Values(
        Given("AnOptionInTheConnectionLimit", "CONNECTIONS=\"120 /WHATIF\"", "CONNECTIONS"),
        Typed("AQuotationMarkInADirectoryOfTheDialog", "TEMPDIR", IDC_TEMP_DIR,
              "%W\\T\" /CONNECTIONS=9 /X=\""),
        Given("AnOptionInTheAdministrationChoice", "ADMINDESIGN=\"copy /WHATIF\"",
              "ADMINDESIGN"),
        Given("ARelativeStateDirectory", "STATEDIR=State", "STATEDIR"),
        Given("ALetterInTheConnectionLimit", "CONNECTIONS=12O", "CONNECTIONS")),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// Each field's refused value (the shared field cases), given to an
// installation of the features of a mode that has the field.
std::vector<RefusedRow> FieldRefusals() {
  std::vector<RefusedRow> rows;
  for (const FieldCase& row : kFieldCases) {
    const Field* field = FindFieldByOption(row.option);
    rows.push_back(Given(row.option, FieldProperties(row, row.refused),
                         field != nullptr ? ::PackageProperty(*field) : row.option));
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedValue, testing::ValuesIn(FieldRefusals()),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// A change of the installed product that the package refuses keeps the
// configuration that was there, whole: a feature change with a value the
// configuration would refuse (checked before its removal runs), a repair
// that names another data directory (the product is configured in one: to
// move it, uninstall, then install), and a newer package whose value is
// refused (checked before the older version is removed).
TEST_F(Package, AChangeWithARefusedValueKeepsTheInstalledConfiguration) {
  const Workspace workspace = Prepare("RefusedChange");
  const Workspace other = Prepare("RefusedChangeElsewhere");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace)
                .exitCode,
            0u);
  const Machine installed = ReadMachine(workspace);
  const auto otherFiles = Files(other.data);
  const size_t runs = StartedCommandLines(KrnLog(workspace)).size();
  const Lines remembered = RememberedValues();
  const std::string log = " KRNLOG=" + Quoted(KrnLog(workspace)) + " /l*v " +
                          Quoted(MsiLog(workspace));
  const struct {
    const char* name;
    std::string arguments;
    const char* refusal;
  } changes[] = {
      {"feature change", "/i " + Quoted(kPackage) + " /qn REMOVE=AdminTemplates CONNECTIONS=12O" +
                             log,
       "the property CONNECTIONS is refused"},
      {"another data directory",
       "/i " + Quoted(kPackage) + " /qn REINSTALL=ALL REINSTALLMODE=amus VORNELDATA=" +
           Quoted(other.data) + log,
       "To move Kestrune to another data directory, uninstall it, then install it"},
      {"newer package", "/i " + Quoted(kNewerPackage) + " /qn CONNECTIONS=12O" + log,
       "the property CONNECTIONS is refused"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    const MsiRun run = RunMsiexec(change.arguments, workspace);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, kInstallFailure);
    EXPECT_TRUE(Contains(ReadWholeFile(MsiLog(workspace)), change.refusal));
    EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).size(), runs);
    EXPECT_EQ(Compare(ReadMachine(workspace), installed), "");
    EXPECT_TRUE(Installed(kPackage));
    EXPECT_FALSE(Installed(kNewerPackage));
    EXPECT_EQ(RememberedValues(), remembered);
    EXPECT_EQ(Files(other.data), otherFiles);
    EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  }
}

// A first installation takes no value from a file a user could have put in
// the package's folder (common application data, which users may write):
// an answer file planted there before it changes nothing it configures.
TEST_F(Package, AFirstInstallationReadsNoFileAUserCouldHavePlanted) {
  const Workspace workspace = Prepare("Planted");
  const std::string planted = workspace.root + "\\Planted";
  ASSERT_EQ(SHCreateDirectoryExA(nullptr, MachineFolder().c_str(), nullptr), ERROR_SUCCESS);
  ASSERT_TRUE(WriteWholeFile(MachineFolder() + "\\krnconfig.ini",
                             "[Configuration]\r\nTempDir=" + planted +
                                 "\r\nMaxConnections=3\r\n"));
  const MsiRun install = RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)),
            Lines{CommandLine(workspace, "1|1|1",
                              Expanded(" /SILENT /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"",
                                       workspace),
                              KrnLog(workspace))});
  EXPECT_EQ(RegText(DefaultTemp()), SystemTempDir() + "\\");
  EXPECT_EQ(ConnectionLimit(), 50u);
  EXPECT_FALSE(DirectoryExists(planted));
}

void ExpectNothingLeft(const Workspace& workspace);

// A maintenance run that finds no remembered values (a product an earlier
// package installed, which kept none here) says so in msiexec's log and
// takes the values in force on the server, not the first installation's
// proposals: the state directory of WD (without the separator WD ends
// with, so that none is doubled), the default profile's Temp, the
// connection limit; and remembers them.
TEST_F(Package, AMaintenanceRunWithNothingRememberedTakesTheRecordElseTheValuesInForce) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "the utility's record there" : "no record");
    const Workspace workspace = Prepare("InForce");
    const std::string stateDir = workspace.root + "\\State";
    ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace,
                                          "CONNECTIONS=120 STATEDIR=" + Quoted(stateDir)),
                         workspace)
                  .exitCode,
              0u);
    {
      UniquePlainKey key;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStoredKey, 0, KEY_SET_VALUE, key.put()),
                ERROR_SUCCESS);
      for (const std::string& name : RememberedNames()) RegDeleteValueA(key.get(), name.c_str());
    }
    if (!recorded) RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProductKeyPath) + "\\Configured").c_str());
    DeleteFileA((MachineFolder() + "\\krnconfig.ini").c_str());
    ASSERT_TRUE(SetConnectionLimit(7));

    const MsiRun repair = RunMsiexec(RepairArguments(kPackage, workspace), workspace);
    ASSERT_TRUE(repair.exited);
    EXPECT_EQ(repair.exitCode, 0u);
    EXPECT_TRUE(Contains(ReadWholeFile(MsiLog(workspace)),
                         "no remembered values were found: the values of the utility's record of "
                         "the configuration are taken, else the values in force on the server"));
    // Nothing given on the command line: the utility expects its record,
    // else what is in force, as the package takes them.
    EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).back(),
              CommandLine(workspace, "1|1|1", " /SILENT /REPAIR", KrnLog(workspace)));
    EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")), stateDir + "\\");
    const DWORD connections = recorded ? 120 : 7;
    EXPECT_EQ(ConnectionLimit(), connections);
    // Each field's value as configured (given, else proposed); the record
    // holds every field, the server only those kept in a registry value.
    const std::map<std::string, std::string> given = {
        {"STATEDIR", stateDir}, {"CONNECTIONS", std::to_string(connections)}};
    Lines remembered;
    for (const Field& field : AllFields()) {
      bool inRegistry = false;
      for (const RegistryValueRow& row : kRegistryValues)
        inRegistry = inRegistry || FindFieldByOption(row.field + 1) == &field;
      if (!recorded && !inRegistry) continue;
      const auto value = given.find(field.option);
      remembered.push_back(std::string(PackageProperty(field)) + "=" +
                           (value != given.end() ? value->second : Proposed(workspace, field)));
    }
    remembered.push_back("Remembered=1");
    EXPECT_EQ(RememberedValues(), remembered);
    RemoveEveryVersion();
  }
}

// The default profile's Temp that the installation replaces (an expandable
// string, as Windows has it) is put back with its type at the uninstall,
// while Temp still holds the product's value; one changed since is kept.
TEST_F(Package, TheDefaultProfilesTempIsPutBackWithItsTypeAtTheUninstall) {
  const Workspace workspace = Prepare("TempPutBack");
  ASSERT_TRUE(SetDefaultTemp(REG_EXPAND_SZ, kProfileTemp));
  const RegValue before = DefaultTemp();
  const std::string logged = "KRNLOG=" + Quoted(KrnLog(workspace));
  for (const bool changedSince : {false, true}) {
    SCOPED_TRACE(changedSince ? "changed since" : "the product's");
    ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace).exitCode, 0u);
    EXPECT_EQ(RegText(DefaultTemp()), SystemTempDir() + "\\");
    if (changedSince) {
      ASSERT_TRUE(SetDefaultTemp(REG_SZ, workspace.root + "\\Later"));
    }
    const RegValue installed = DefaultTemp();
    const MsiRun uninstall = RunMsiexec(UninstallArguments(kPackage, workspace, logged), workspace);
    ASSERT_TRUE(uninstall.exited);
    EXPECT_EQ(uninstall.exitCode, 0u);
    EXPECT_EQ(RegShown(DefaultTemp()), RegShown(changedSince ? installed : before));
    ExpectNothingLeft(workspace);
    ASSERT_TRUE(SetDefaultTemp(REG_EXPAND_SZ, kProfileTemp));
  }
}

// An uninstall on a server whose platform is there but whose client library
// is an older one (an operation short) is not a decommissioning: the
// removal refuses, the uninstall fails and the configuration stays.
TEST_F(Package, AnUninstallWithAnOlderClientLibraryFailsAndKeepsTheConfiguration) {
  const Workspace workspace = Prepare("OlderLibrary");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace).exitCode, 0u);
  const std::string mailDesign = DumpDatabase(workspace.data + "\\MAIL4.VPL");
  const std::string settings = ReadWholeFile(workspace.settings);
  ASSERT_TRUE(Contains(settings, kAddin));
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  const std::string library = std::string(system) + "\\nvornel.dll";
  ASSERT_TRUE(CopyFileA(OlderClientLibrary().c_str(), library.c_str(), FALSE));

  const MsiRun uninstall = RunMsiexec(
      UninstallArguments(kPackage, workspace, "KRNLOG=" + Quoted(KrnLog(workspace))), workspace);
  CopyFileA((ProgramDir() + "\\nvornel.dll").c_str(), library.c_str(), FALSE);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_NE(uninstall.exitCode, 0u);
  // The removal's what-if, which keeps its before-image, refuses first:
  // the removal never starts.
  EXPECT_EQ(KeptCommandLines(KrnLog(workspace)).back(),
            KeptRemovalLine(workspace, "1|1|1", KrnLog(workspace)));
  EXPECT_EQ(LastEventOf(KrnLog(workspace), RunKind::Keeping),
            "exit code 1 (what-if run: nothing was changed)");
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).size(), 1u) << "the installation's alone";
  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_EQ(DumpDatabase(workspace.data + "\\MAIL4.VPL"), mailDesign);
  EXPECT_EQ(ReadWholeFile(workspace.settings), settings);
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD").present);
}

// ------------------------------------------------------------- full UI

// At full UI the utility shows its dialog in the UI sequence, run with
// /RECORD from the package's Binary table, which writes its answers and
// changes nothing; confirming it configures: the configuration runs
// silently with the answers, and no option of the command line beside them.
TEST_F(Package, AtFullUiTheUtilityAsksInItsDialog) {
  const Workspace workspace = Prepare("FullUi");
  const MsiRun install = RunMsiexec(InstallArguments(kPackage, workspace, "", ""), workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 0u);
  EXPECT_EQ(install.dialogs, Lines{"Kestrune Installation"});
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), 2u) << Joined(runs);
  // The dialog's answers go to a file in a new folder of the user's
  // temporary folder, deleted once read, and come back as the
  // configuration's options.
  const std::string recording =
      CommandLine(workspace, "1|1|1", " /RECORD" + ProposedOptions(workspace, true),
                  KrnLog(workspace)) +
      " /SAVEINF=\"" + SystemTempPath() + "krnask";
  ASSERT_EQ(runs[0].substr(0, recording.size()), recording) << runs[0];
  const std::string answers = runs[0].substr(recording.size() - 6 - SystemTempPath().size());
  const std::string answersFolder = answers.substr(0, answers.rfind('\\'));
  EXPECT_FALSE(DirectoryExists(answersFolder)) << answersFolder;
  // Confirmed with the proposals: the configuration's options are every
  // field's, as the dialog proposed them.
  EXPECT_EQ(runs[1], CommandLine(workspace, "1|1|1", " /SILENT" + ProposedOptions(workspace, false),
                                 KrnLog(workspace)));
  EXPECT_TRUE(Contains(ReadWholeFile(KrnLog(workspace)),
                       "exit code 0 (recording run: nothing was changed)"));
  // The dialog ran once, and before the execute sequence began.
  EXPECT_EQ(ActionResults(workspace, "KrnAsk"), Lines{"1."});
  const std::string msiLog = ReadWholeFile(MsiLog(workspace));
  const size_t validated = msiLog.find(": InstallValidate. Return value");
  ASSERT_NE(validated, std::string::npos);
  EXPECT_LT(msiLog.find(": KrnAsk. Return value"), validated);
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_EQ(StoredValue("STATEDIR"), workspace.installDir + "\\Mbxstate");
}

// ------------------------------------------------ repair and upgrades

// A repair puts the package's files back, the template copies among them,
// and runs the utility's repair (/REPAIR) with the values the installation
// used, remembered, on its command line: it mends what drifted (the
// connection limit) and nothing else. (msiexec /fa is not implemented by
// Wine's msiexec; REINSTALL=ALL is the same request.)
TEST_F(Package, ARepairPutsTheFilesBackAndMendsWithTheStoredValues) {
  const Workspace workspace = Prepare("Repair");
  const MsiRun install = RunMsiexec(
      InstallArguments(kPackage, workspace, "CONNECTIONS=120 STATEDIR=" +
                                                Quoted(workspace.root + "\\State")),
      workspace);
  ASSERT_EQ(install.exitCode, 0u);
  const Lines first = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(first.size(), 1u);

  for (const char* file : {KRN_TEMPLATE_MAIL_DESIGN_RENAMED, KRN_TEMPLATE_LOG_SHIPPED})
    ASSERT_TRUE(DeleteFileA((workspace.data + "\\" + file).c_str())) << file;
  ASSERT_TRUE(DeleteFileA((workspace.installDir + "\\krnconfig.exe").c_str()));
  ASSERT_TRUE(SetConnectionLimit(7));

  const MsiRun repair =
      RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  // No option the command line did not give: the utility's record of the
  // configuration gives the values expected.
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)),
            (Lines{first[0], CommandLine(workspace, "1|1|1", " /SILENT /REPAIR", KrnLog(workspace))}));
  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_TRUE(FileExists(workspace.data + "\\" KRN_TEMPLATE_LOG_SHIPPED));
  // The mail template's copy, put back under its shipped name: a repair
  // renames nothing.
  EXPECT_TRUE(FileExists(workspace.data + "\\" KRN_TEMPLATE_MAIL_DESIGN_SHIPPED));
  EXPECT_EQ(ConnectionLimit(), 120u);
  EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")),
            workspace.root + "\\State\\");
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_TRUE(Contains(ReadWholeFile(KrnLog(workspace)),
                       "different: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\"
                       "KRRA_IPXSPX_MAX_CLIENTS: expected 120, found 7"));
  EXPECT_TRUE(Installed(kPackage));
}

Lines ElementNames(const std::string& path);
bool HoldsAny(const Lines& names, const Lines& wanted);

// The backups of the data directory, by name: their bytes and last write
// times.
std::map<std::string, std::string> Backups(const Workspace& workspace) {
  std::map<std::string, std::string> backups;
  for (const std::string& name : ListDirectory(workspace.data)) {
    if (name.size() < 4 || Upper(name.substr(name.size() - 4)) != ".BAK") continue;
    const std::string path = workspace.data + "\\" + name;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    backups[Upper(name)] = ReadWholeFile(path) + " @" +
                           std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
                           std::to_string(data.ftLastWriteTime.dwLowDateTime);
  }
  return backups;
}

// A value a direct repair changed stands through the next repair of the
// package; a repair of the package given a value changes it, and the
// record follows, so that a check after finds the server whole.
TEST_F(Package, ARepairKeepsWhatTheRecordHoldsAndTakesAValueItIsGiven) {
  const Workspace workspace = Prepare("RepairRecord");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "CONNECTIONS=120"), workspace).exitCode,
            0u);
  const std::string program = workspace.installDir + "\\krnconfig.exe";
  const std::string argument =
      "1|1|1|" + workspace.installDir + "|" + workspace.data + "|" + kAddressBook + "|";
  // Through the installed console front end, as a script calls it.
  const ToolRun direct =
      RunTool(workspace.installDir + "\\krnconfig.com", argument + " /SILENT /REPAIR /CONNECTIONS=200");
  ASSERT_EQ(direct.exitCode, 0u) << direct.output;
  ASSERT_EQ(ConnectionLimit(), 200u);

  MsiRun repair = RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  EXPECT_EQ(ConnectionLimit(), 200u) << "the package's repair put its remembered value back";
  EXPECT_EQ(RunTool(program, argument + " /SILENT /VERIFY").exitCode, 0u);

  repair = RunMsiexec(RepairArguments(kPackage, workspace) + " CONNECTIONS=300", workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  EXPECT_EQ(ConnectionLimit(), 300u);
  EXPECT_EQ(RunTool(program, argument + " /SILENT /VERIFY").exitCode, 0u)
      << "the record did not follow the repair";
}

// What a configuration killed part-way leaves undone (here the separate
// administration database, the last thing it makes) a repair of the
// package makes from the templates the package puts back.
TEST_F(Package, ARepairMakesTheAdministrationDatabaseAHalfDoneConfigurationLacks) {
  const Workspace workspace = Prepare("RepairHalfDone");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=separate"), workspace)
                .exitCode,
            0u);
  const std::string database = workspace.data + "\\KRNAMES.VDB";
  ASSERT_TRUE(DeleteFileA(database.c_str()));
  for (const char* file : {KRN_TEMPLATE_ADMIN_DATABASE_RENAMED, KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED})
    DeleteFileA((workspace.data + "\\" + file).c_str());
  const MsiRun repair = RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u) << ReadWholeFile(KrnLog(workspace));
  EXPECT_TRUE(FileExists(database));
  EXPECT_TRUE(Contains(ReadWholeFile(KrnLog(workspace)),
                       "missing: administration database " + database))
      << ReadWholeFile(KrnLog(workspace));
}

// ------------------------------------------ a failed run leaves what it found

// A server as a run finds it: every file under the workspace but the logs,
// by bytes and time; the registry subtrees a run may change; the settings.
// Not the package's own files (its program and templates, and the names
// its RemoveFile rows take away): Windows Installer's own rollback of its
// files puts those back, and Wine's msiexec has none.
bool NotALogNorThePackages(const std::string& name) {
  if (name.find(".LOG") != std::string::npos) return true;
  for (const char* own : {KRN_TEMPLATE_MAIL_DESIGN_SHIPPED, KRN_TEMPLATE_MAIL_DESIGN_RENAMED,
                          KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED, KRN_TEMPLATE_ADMIN_DATABASE_RENAMED,
                          KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED, KRN_TEMPLATE_ADMIN_DESIGN_RENAMED,
                          KRN_TEMPLATE_LOG_SHIPPED, "KRNCONFIG.EXE", "TEMPLATES"})
    if (name == Upper(own)) return true;
  return false;
}

struct FailedRunRow {
  const char* name;
  // Before the failing installation: a direct configuration (the utility
  // alone, as the setup program or a script runs it) with these options.
  const char* direct;
  // The failing installation's properties, and the platform fault that
  // fails its configuration.
  const char* properties;
  const char* fault;
};

void PrintTo(const FailedRunRow& row, std::ostream* out) { *out << row.name; }

class FailedRun : public Package, public testing::WithParamInterface<FailedRunRow> {};

TEST_P(FailedRun, LeavesTheServerAsItFoundIt) {
  const FailedRunRow& row = GetParam();
  const Workspace workspace = Prepare(row.name, kCompleteDataDir);
  const ScriptResult direct =
      RunScript(WithOptions(MakeLaunch(workspace, "1|1|1", {}), row.direct), {});
  ASSERT_EQ(direct.end.exitCode, 0u);
  DeleteFileA(workspace.trace.c_str());
  const WorkspaceState before = ReadWorkspaceState(workspace, NotALogNorThePackages, true);

  const std::string arguments = InstallArguments(kPackage, workspace, row.properties);
  const MsiRun failed = RunMsiexec(arguments, workspace, {}, row.fault);
  ASSERT_TRUE(failed.exited);
  EXPECT_NE(failed.exitCode, 0u);
  // The configuration started and failed part-way; the rollback put its
  // before-image back.
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 1");
  EXPECT_EQ(LastEventOf(KrnLog(workspace), RunKind::Restoring), "exit code 0");
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NotALogNorThePackages, true), before), "");
  EXPECT_EQ(FileNames(MachineFolder() + "\\Before"), Lines{});
}

// Wine's msiexec runs no rollback after a failed reinstallation or repair
// (seen: REINSTALL=ALL whose configuration fails: no rollback action
// runs), and removes the older version of a major upgrade outside the
// script (the older's removal is not rolled back): the before-image of
// those runs, and its restore, are shown by the utility's own scenarios
// (/KEEP and /RESTORE of a repair with a new value), and their places in
// the script by the tables test.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailedRun,
    testing::Values(
        // A first installation on a server configured directly.
        FailedRunRow{"FirstOverADirectConfiguration", "/SILENT /ADMIN=copy /CONNECTIONS=120",
                     "ADMINDESIGN=copy CONNECTIONS=120", "CopyNote#2"}),
    [](const testing::TestParamInfo<FailedRunRow>& info) { return std::string(info.param.name); });

// A first installation reads nothing remembered: a Setup key an earlier
// product left (a removal that did not finish, a planted key) gives none of
// its values; on a server configured directly, each field the command line
// does not give takes the value the utility's record holds.
TEST_F(Package, AFirstInstallationTakesNoLeftoverValuesAndKeepsADirectConfigurations) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "configured directly before" : "a fresh server");
    const Workspace workspace = Prepare(direct ? "FirstOverDirect" : "FirstLeftover",
                                        direct ? kCompleteDataDir : kPlatformFiles);
    if (direct) {
      ASSERT_EQ(RunScript(WithOptions(MakeLaunch(workspace, "1|1|1", {}),
                                      "/SILENT /ADMIN=copy /CONNECTIONS=120"),
                          {})
                    .end.exitCode,
                0u);
    }
    {
      UniquePlainKey key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStoredKey, 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, key.put(), nullptr),
                ERROR_SUCCESS);
      for (const auto& [name, value] :
           {std::pair<const char*, const char*>{"CONNECTIONS", "7"}, {"STATEDIR", "C:\\Other\\State"},
            {"Remembered", "1"}, {"VORNELDATA", "C:\\Other\\Data"}})
        RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
    }
    const MsiRun install = RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace);
    ASSERT_TRUE(install.exited);
    EXPECT_EQ(install.exitCode, 0u);
    EXPECT_TRUE(Contains(ReadWholeFile(MsiLog(workspace)), "are not this installation's (it is a "
                                                          "first one): they are ignored"));
    EXPECT_EQ(ConnectionLimit(), direct ? 120u : 50u);
    EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")),
              workspace.installDir + "\\Mbxstate\\");
    const Lines runs = StartedCommandLines(KrnLog(workspace));
    ASSERT_FALSE(runs.empty());
    EXPECT_FALSE(Contains(runs.back(), "Other")) << runs.back();
    RemoveEveryVersion();
  }
}

// A temporary or state directory the system's run will write into must be
// the administrators': one every account may change (its rights or what it
// holds) is refused before anything changes.
TEST_F(Package, AFolderOtherAccountsMayChangeIsRefusedAsTheSystemsTemporaryFolder) {
  const Workspace workspace = Prepare("OpenTemp");
  const std::string open = workspace.root + "\\Open";
  ASSERT_TRUE(CreateDirectoryA(open.c_str(), nullptr));
  PSECURITY_DESCRIPTOR everyone = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                   &everyone, nullptr));
  ASSERT_TRUE(SetFileSecurityA(open.c_str(), DACL_SECURITY_INFORMATION, everyone));
  LocalFree(everyone);
  const MsiRun install =
      RunMsiexec(InstallArguments(kPackage, workspace, "TEMPDIR=" + Quoted(open)), workspace);
  ASSERT_TRUE(install.exited);
  EXPECT_NE(install.exitCode, 0u);
  EXPECT_TRUE(Contains(ReadWholeFile(MsiLog(workspace)),
                       "the property TEMPDIR (\"" + open + "\") is refused: S-1-1-0 may delete " + open))
      << MsiLog(workspace);
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)), Lines{});
  // The folder the package proposes, the Windows folder's Temp, is taken.
  EXPECT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace).exitCode, 0u);
}

// A repair of an intact installation rewrites no backup and no template;
// after a platform upgrade (a newer MAIL5.VPL) it puts the views into the
// new template, backed up to its own backup, and leaves MAIL4.VPL and its
// backup as they were.
TEST_F(Package, ARepairRewritesNoBackupAndMendsANewerMailTemplate) {
  const Workspace workspace = Prepare("RepairBackups");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace)
                .exitCode,
            0u);
  const auto backups = Backups(workspace);
  ASSERT_TRUE(backups.count("MAILVPL.BAK")) << workspace.data;
  const std::string mail4 = ReadWholeFile(workspace.data + "\\MAIL4.VPL");

  MsiRun repair = RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  EXPECT_EQ(Backups(workspace), backups) << "a repair of an intact server rewrote a backup";
  EXPECT_TRUE(Contains(ReadWholeFile(KrnLog(workspace)),
                       "End of the repair: every item is intact; nothing has been changed."));

  std::string error;
  ASSERT_TRUE(MakeDataFile(workspace, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
  repair = RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\MAIL5.VPL"), {"KRN CMC"}));
  EXPECT_EQ(ReadWholeFile(workspace.data + "\\MAIL4.VPL"), mail4);
  auto after = Backups(workspace);
  EXPECT_EQ(after.erase("MAIL5.VPL.BAK"), 1u);
  EXPECT_EQ(after, backups);
}

// A newer package replaces the installed one and configures again with the
// stored values and the answer file the installation wrote, copied before
// the old product's uninstall deletes it; the older package is then
// refused. Windows Installer keeps the configuration through the upgrade
// (the old product's uninstall runs with UPGRADINGPRODUCTCODE set, and so
// without the removal); Wine's RemoveExistingProducts does not set it, so
// there the old product's removal runs in between (logging where the
// package logs by default), and a failure of it is passed over.
TEST_F(Package, AMajorUpgradeConfiguresAgainAndADowngradeIsRefused) {
  const Workspace workspace = Prepare("Upgrade");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "CONNECTIONS=120"), workspace)
                .exitCode,
            0u);
  const Lines first = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(DeleteFileA((workspace.data + "\\KRLOG.VPL").c_str()));

  const MsiRun upgrade = RunMsiexec("/i " + Quoted(kNewerPackage) + " /qn KRNLOG=" +
                                        Quoted(KrnLog(workspace)) + " /l*v " +
                                        Quoted(MsiLog(workspace)),
                                    workspace);
  ASSERT_TRUE(upgrade.exited);
  EXPECT_EQ(upgrade.exitCode, 0u);
  EXPECT_TRUE(Installed(kNewerPackage));
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_EQ(ProductInfo(kNewerPackage, INSTALLPROPERTY_VERSIONSTRING), KRN_NEWER_VERSION);
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  EXPECT_EQ(runs, (Lines{first[0],
                         CommandLine(workspace, "1|1|1",
                                     " /SILENT /STATEDIR=" +
                                         Quoted(workspace.installDir + "\\Mbxstate") +
                                         " /TEMPDIR=" + Quoted(SystemTempDir()) + " /CONNECTIONS=120",
                                     KrnLog(workspace))}));
  EXPECT_EQ(StoredValue("CONNECTIONS"), "120");
  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_TRUE(FileExists(workspace.data + "\\KRLOG.VPL"));
  EXPECT_EQ(ConnectionLimit(), 120u);
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_EQ(StoredValue("VORNELDATA"), workspace.data);

  const auto files = Files(workspace.data);
  const MsiRun downgrade = RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace);
  ASSERT_TRUE(downgrade.exited);
  EXPECT_EQ(downgrade.exitCode, kInstallFailure);
  EXPECT_TRUE(Installed(kNewerPackage));
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)), runs);
  EXPECT_EQ(Files(workspace.data), files);
}

// -------------------------------------------------------------- removal

// The removal runs the utility with the stored values. Here it fails (the
// address book is not where it was, with the platform there, which
// /DECOMMISSION does not pass over): the uninstall fails and leaves the product's
// files, its stored values and its configuration as they were, so that it
// can run again once the cause is mended. Windows Installer also keeps the
// product registered; Wine's rollback of an uninstall unregisters it (and a
// second uninstall then runs on a product Wine no longer knows), so neither
// is checked here.
TEST_F(Package, AFailedRemovalFailsTheUninstallAndKeepsTheProduct) {
  const Workspace workspace = Prepare("FailedRemoval");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace).exitCode, 0u);
  const std::string book = workspace.data + "\\" + kAddressBook;
  ASSERT_TRUE(MoveFileA(book.c_str(), (workspace.root + "\\book.moved").c_str()));
  const std::string mailDesign = DumpDatabase(workspace.data + "\\MAIL4.VPL");
  const RegValue wd = ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD");

  const MsiRun uninstall = RunMsiexec(
      UninstallArguments(kPackage, workspace, "KRNLOG=" + Quoted(KrnLog(workspace))), workspace);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_NE(uninstall.exitCode, 0u);
  // The removal's what-if, which keeps its before-image, meets the fault
  // first: the removal never starts.
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).size(), 1u) << "the installation's alone";
  EXPECT_EQ(KeptCommandLines(KrnLog(workspace)).back(),
            KeptRemovalLine(workspace, "1|1|1", KrnLog(workspace)));
  EXPECT_EQ(LastEventOf(KrnLog(workspace), RunKind::Keeping),
            "exit code 1 (what-if run: nothing was changed)");
  const Lines results = ActionResults(workspace, "KrnKeepRemoval");
  ASSERT_FALSE(results.empty());
  EXPECT_NE(results.back(), "1.");

  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_TRUE(FileExists(workspace.data + "\\KRLOG.VPL"));
  // Under the names the package gave them or those the utility's renames
  // gave them: either way the removal's start-up finds them.
  for (const char* copy : {"krmail", "krnames", "krnamesi"}) {
    const std::string plain = workspace.data + "\\" + copy + ".vpl";
    const std::string versioned =
        workspace.data + "\\" + copy + (std::string(copy) == "krnames" ? "5" : "4") + ".vpl";
    EXPECT_TRUE(FileExists(plain) || FileExists(versioned)) << copy;
  }
  EXPECT_EQ(StoredValue("VORNELDATA"), workspace.data);
  EXPECT_EQ(StoredValue("INSTALLDIR"), workspace.installDir + "\\");
  EXPECT_EQ(StoredValue("Remembered"), "1");
  EXPECT_EQ(DumpDatabase(workspace.data + "\\MAIL4.VPL"), mailDesign);
  EXPECT_EQ(RegShown(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")), RegShown(wd));
}

// ------------------------------------------- uninstall, with /REMOVE

class UninstallWithRemove : public Package {};

// The uninstall removes the configuration with the stored values (the
// product's views, its settings and keys, then the status key: nothing of
// the product is left in the registry), then the package's files, the
// template copies and the answer file; the data databases stay.
// The DSC resource manifests in the folders of the system's PATH, as DSC
// looks for them (the installation's folder first named by the package).
Lines ResourceManifestsOnThePath() {
  const RegValue path = ReadRegValue(
      HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "PATH");
  std::string folders = path.present ? path.data.c_str() : "";
  Lines found;
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(';', start), folders.size());
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    if (folder.back() == '\\') folder.pop_back();
    for (const std::string& name : FileNames(folder))
      if (name.size() > 18 && name.substr(name.size() - 18) == ".dsc.resource.json")
        found.push_back(folder + "\\" + name);
  }
  return found;
}

TEST_F(UninstallWithRemove, RemovesTheConfigurationAndTheFilesAndKeepsTheDataDatabases) {
  const Workspace workspace = Prepare("Uninstall");
  const std::string mailElements = Joined(DesignElements(DumpDatabase(workspace.data + "\\MAIL4.VPL")));
  const std::string mailboxElements =
      Joined(DesignElements(DumpDatabase(workspace.data + "\\MAILBOX.VPL")));
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "CONNECTIONS=120"), workspace)
                .exitCode,
            0u);
  // DSC finds the resource: the installation's folder is on the system's
  // PATH (beside the folders of products other cases left installed).
  const std::string manifest = workspace.installDir + "\\Kestrune.Configuration.dsc.resource.json";
  const Lines found = ResourceManifestsOnThePath();
  EXPECT_EQ(std::count(found.begin(), found.end(), manifest), 1) << Joined(found);

  const MsiRun uninstall = RunMsiexec(
      UninstallArguments(kPackage, workspace, "KRNLOG=" + Quoted(KrnLog(workspace))), workspace);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_EQ(uninstall.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).back(),
            RemovalLine(workspace, "1|1|1", KrnLog(workspace)));
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  for (const char* copy : kEveryTemplateName)
    EXPECT_FALSE(FileExists(workspace.data + "\\" + copy)) << copy;
  for (const char* database : {"KRLOG.VDB", "KRNAMES.VDB"})
    EXPECT_TRUE(FileExists(workspace.data + "\\" + database)) << database;
  EXPECT_EQ(Joined(DesignElements(DumpDatabase(workspace.data + "\\MAIL4.VPL"))), mailElements);
  EXPECT_EQ(Joined(DesignElements(DumpDatabase(workspace.data + "\\MAILBOX.VPL"))),
            mailboxElements);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kStatusKey));
  EXPECT_FALSE(Contains(ReadWholeFile(workspace.settings), kAddin));
  // Its folder is off the PATH again, the rest of the PATH kept.
  const Lines left = ResourceManifestsOnThePath();
  EXPECT_EQ(std::count(left.begin(), left.end(), manifest), 0) << Joined(left);
  const RegValue path = ReadRegValue(
      HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "PATH");
  EXPECT_FALSE(Contains(path.data, workspace.installDir)) << path.data;
  EXPECT_TRUE(Contains(path.data, "system32")) << path.data;
}

// Every design element name of a database, without the class.
Lines ElementNames(const std::string& path) {
  Lines names;
  for (const std::string& element : DesignElements(DumpDatabase(path)))
    names.push_back(element.substr(element.find(' ') + 1));
  return names;
}

bool HoldsAny(const Lines& names, const Lines& wanted) {
  for (const std::string& name : wanted)
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  return false;
}

// What an uninstall leaves: nothing of the product in the registry (the
// status key included), no add-in entry, no product view in the mail
// templates, no program and no answer file.
void ExpectNothingLeft(const Workspace& workspace) {
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kStatusKey));
  EXPECT_FALSE(Contains(ReadWholeFile(workspace.settings), kAddin));
  for (const char* file : {"MAIL4.VPL", "MAILBOX.VPL"})
    EXPECT_FALSE(HoldsAny(ElementNames(workspace.data + "\\" + file),
                          {"KRN CMC", "KRN User Filter", "KRN CMC Gateway"}))
        << file;
}

// ------------------------------------------------------ feature changes

// A change of the installed features leaves what an installation of the
// resulting set holds: the what-if of the resulting set's configuration
// first, then the removal of the installed set's configuration, then the
// configuration of the resulting set with the values remembered (and those
// of the change's command line); the later uninstall, with the resulting
// set's flags, leaves nothing. Windows Installer does not copy an unchanged
// component's files again in a feature change, and the copy branch deletes
// KRNAMES.VPL and KRNAMESI.VPL: with the product's templates gone from the
// data directory the change still configures, from the package's copies.
struct ChangeRow {
  const char* name;
  const char* installed;     // properties of the installation
  const char* change;        // the change's properties
  const char* removalFlags;  // the installed set
  const char* configureFlags;
  const char* options;       // the configuration's, remembered and given; %I, %T as above
  bool adminDesign;          // the administration design in PUBNAMES.VPL after it
  bool coreSettings;         // the add-in entry and WD after it
  bool templatesGone = false;  // the product's templates deleted before the change
};

// The product's templates in the data directory, under the package's names
// and the names the utility's start-up gives them.
void DeleteProductTemplates(const Workspace& workspace) {
  for (const char* name : kEveryTemplateName)
    DeleteFileA((workspace.data + "\\" + name).c_str());
}

void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }

class FeatureChange : public Package, public testing::WithParamInterface<ChangeRow> {};

TEST_P(FeatureChange, LeavesWhatAnInstallationOfTheResultingSetHolds) {
  const ChangeRow& row = GetParam();
  const Workspace workspace = Prepare(row.name);
  const Lines mailViews = ElementNames(workspace.data + "\\MAIL4.VPL");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, row.installed), workspace).exitCode,
            0u);
  const size_t installRuns = StartedCommandLines(KrnLog(workspace)).size();
  if (row.templatesGone) DeleteProductTemplates(workspace);

  const MsiRun change = RunMsiexec("/i " + Quoted(kPackage) + " /qn " + row.change + " KRNLOG=" +
                                       Quoted(KrnLog(workspace)) + " /l*v " +
                                       Quoted(MsiLog(workspace)),
                                   workspace);
  ASSERT_TRUE(change.exited);
  EXPECT_EQ(change.exitCode, 0u);
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  EXPECT_EQ(Lines(runs.begin() + installRuns, runs.end()),
            (Lines{CommandLine(workspace, row.configureFlags,
                               " /SILENT /WHATIF" + Expanded(row.options, workspace),
                               KrnLog(workspace)),
                   RemovalLine(workspace, row.removalFlags, KrnLog(workspace)),
                   CommandLine(workspace, row.configureFlags,
                               " /SILENT" + Expanded(row.options, workspace), KrnLog(workspace))}));
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  EXPECT_TRUE(Installed(kPackage));
  EXPECT_EQ(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames),
            row.adminDesign);
  EXPECT_EQ(Contains(ReadWholeFile(workspace.settings), kAddin), row.coreSettings);
  EXPECT_EQ(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD").present, row.coreSettings);
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\MAIL4.VPL"), {"KRN CMC"}));

  const MsiRun uninstall = RunMsiexec(
      UninstallArguments(kPackage, workspace, "KRNLOG=" + Quoted(KrnLog(workspace))), workspace);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_EQ(uninstall.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).back(),
            RemovalLine(workspace, row.configureFlags, KrnLog(workspace)));
  ExpectNothingLeft(workspace);
  EXPECT_FALSE(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames));
  EXPECT_EQ(ElementNames(workspace.data + "\\MAIL4.VPL"), mailViews);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FeatureChange,
    testing::Values(
        ChangeRow{"RemoveAdminTemplates", "ADMINDESIGN=copy", "REMOVE=AdminTemplates", "1|1|1",
                  "1|1|0", " /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"", false, true},
        ChangeRow{"RemoveCoreServer", "ADMINDESIGN=copy", "REMOVE=CoreServer", "1|1|1", "0|1|1",
                  " /TEMPDIR=\"%T\" /ADMIN=copy", true, false},
        ChangeRow{"AddAdminTemplates", "ADDLOCAL=CoreServer,RequestAgent",
                  "ADDLOCAL=AdminTemplates ADMINDESIGN=copy", "1|1|0", "1|1|1",
                  " /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\" /ADMIN=copy", true, true},
        ChangeRow{"RemoveCoreServerWithTheTemplatesGone", "ADMINDESIGN=copy", "REMOVE=CoreServer",
                  "1|1|1", "0|1|1", " /TEMPDIR=\"%T\" /ADMIN=copy", true, false, true},
        ChangeRow{"RemoveAdminTemplatesWithTheTemplatesGone", "", "REMOVE=AdminTemplates", "1|1|1",
                  "1|1|0", " /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\"", false, true, true}),
    [](const testing::TestParamInfo<ChangeRow>& info) { return std::string(info.param.name); });

// Every feature removed by name, as some tools write an uninstall, is an
// uninstall: the removal runs and nothing is left.
TEST_F(Package, RemovingEveryFeatureByNameIsAnUninstall) {
  const Workspace workspace = Prepare("RemoveByName");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace)
                .exitCode,
            0u);
  const MsiRun remove = RunMsiexec(
      "/i " + Quoted(kPackage) + " /qn REMOVE=CoreServer,RequestAgent,AdminTemplates KRNLOG=" +
          Quoted(KrnLog(workspace)) + " /l*v " + Quoted(MsiLog(workspace)),
      workspace);
  ASSERT_TRUE(remove.exited);
  EXPECT_EQ(remove.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).back(),
            RemovalLine(workspace, "1|1|1", KrnLog(workspace)));
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  ExpectNothingLeft(workspace);
  EXPECT_FALSE(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames));
}

// ------------------------------------------------- the server changes

// The log's place is not remembered: an uninstall after the folder of the
// installation's log is gone (a session's temporary folder, say) logs at the
// default, in the package's folder, and succeeds; that log stays for the
// administrator.
TEST_F(Package, AnUninstallAfterTheInstallationsLogFolderIsGoneLogsAtTheDefault) {
  const Workspace workspace = Prepare("LogFolderGone");
  const std::string logs = workspace.root + "\\Logs";
  ASSERT_TRUE(CreateDirectoryA(logs.c_str(), nullptr));
  const std::string arguments =
      Replaced(InstallArguments(kPackage, workspace, ""), KrnLog(workspace), logs + "\\krn.log");
  ASSERT_EQ(RunMsiexec(arguments, workspace).exitCode, 0u);
  ASSERT_TRUE(RemoveTree(logs));

  const MsiRun uninstall = RunMsiexec(UninstallArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_EQ(uninstall.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(DefaultLog()),
            Lines{RemovalLine(workspace, "1|1|1", DefaultLog())});
  EXPECT_EQ(LastEvent(DefaultLog()), "exit code 0");
  ExpectNothingLeft(workspace);
}

// The stand-in library taken out of the system directory for a test, and
// put back at its end.
class LibraryGone {
 public:
  LibraryGone() {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    path_ = std::string(system) + "\\nvornel.dll";
    gone_ = DeleteFileA(path_.c_str()) != 0;
  }
  ~LibraryGone() { CopyFileA((ProgramDir() + "\\nvornel.dll").c_str(), path_.c_str(), FALSE); }
  bool gone() const { return gone_; }

 private:
  std::string path_;
  bool gone_ = false;
};

// A server being decommissioned: its platform's data directory is gone, and
// then its client library too. The uninstall still completes: the program
// and every key of the product go, the add-in entry too while the library
// finds the platform's settings file, and the removal's log says what it
// could not reach and why.
struct DecommissionRow {
  const char* name;
  bool libraryGone;
  Lines notReached;  // the start of each "not reached" line of the removal's log
};

void PrintTo(const DecommissionRow& row, std::ostream* out) { *out << row.name; }

class Decommissioned : public Package, public testing::WithParamInterface<DecommissionRow> {};

// The "not reached" lines of a log, without their time stamps.
Lines NotReached(const std::string& log) {
  Lines lines;
  for (const std::string& line : ChangingRunLines(log))
    if (line.size() > 24 && line.compare(24, 13, "not reached: ") == 0)
      lines.push_back(line.substr(24));
  return lines;
}

TEST_P(Decommissioned, TheUninstallCompletesWhenThePlatformIsGone) {
  const DecommissionRow& row = GetParam();
  const Workspace workspace = Prepare(row.name);
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, ""), workspace).exitCode, 0u);
  ASSERT_TRUE(Contains(ReadWholeFile(workspace.settings), kAddin));
  ASSERT_TRUE(RemoveTree(workspace.data));
  std::unique_ptr<LibraryGone> library;
  if (row.libraryGone) {
    library.reset(new LibraryGone);
    ASSERT_TRUE(library->gone());
  }
  const std::string installLog = ReadWholeFile(KrnLog(workspace));

  const MsiRun uninstall = RunMsiexec(
      UninstallArguments(kPackage, workspace, "KRNLOG=" + Quoted(KrnLog(workspace))), workspace);
  ASSERT_TRUE(uninstall.exited);
  EXPECT_EQ(uninstall.exitCode, 0u);
  EXPECT_EQ(StartedCommandLines(KrnLog(workspace)).back(),
            RemovalLine(workspace, "1|1|1", KrnLog(workspace)));
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 0");
  const std::string removalLog = ReadWholeFile(KrnLog(workspace)).substr(installLog.size());
  const Lines notReached = NotReached(KrnLog(workspace));
  ASSERT_EQ(notReached.size(), row.notReached.size()) << removalLog;
  for (size_t i = 0; i < notReached.size(); ++i)
    EXPECT_EQ(notReached[i].rfind(row.notReached[i], 0), 0u) << notReached[i];
  EXPECT_TRUE(Contains(removalLog, "Not reached on this server:")) << removalLog;
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kStatusKey));
  // The settings file is reached through the library only.
  EXPECT_EQ(Contains(ReadWholeFile(workspace.settings), kAddin), row.libraryGone);
}

const std::string kViewsNotReached =
    "not reached: the KRN views in the mail templates and the administration design in "
    "PUBNAMES.VPL: the Vornel data directory ";

INSTANTIATE_TEST_SUITE_P(
    Rows, Decommissioned,
    testing::Values(
        DecommissionRow{"DataDirectoryGone", false, {kViewsNotReached}},
        DecommissionRow{"LibraryGoneToo", true,
                        {kViewsNotReached,
                         "not reached: KRVORNCO.DLL in the platform setting EXTMGR_ADDINS: "}}),
    [](const testing::TestParamInfo<DecommissionRow>& info) {
      return std::string(info.param.name);
    });

// ------------------------------------------------------------- full UI

// The dialog cancelled at full UI ends the installation with a non-zero
// exit before anything changes: the dialog runs in the UI sequence, so that
// neither the package's files nor any removal or configuration ran.
TEST_F(Package, ADialogCancelledAtFullUiEndsTheInstallationWithNothingChanged) {
  const Workspace workspace = Prepare("FullUiCancelled");
  const auto files = Files(workspace.data);
  Answers cancel;
  cancel.dialogButton = IDCANCEL;
  cancel.boxButton = IDCANCEL;  // the question: Cancel leaves the setup
  const MsiRun install =
      RunMsiexec(InstallArguments(kPackage, workspace, "", ""), workspace, cancel);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, kCancelledExit);
  EXPECT_EQ(install.dialogs, Lines{"Kestrune Installation"});
  // The Cancel question does not say that files were copied: none were.
  ASSERT_EQ(install.boxes.size(), 1u) << Joined(install.boxes);
  EXPECT_TRUE(Contains(install.boxes[0], "Nothing has been copied to your computer"))
      << install.boxes[0];
  // The dialog's run alone, ended as a cancel.
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), 1u) << Joined(runs);
  EXPECT_TRUE(Contains(runs[0], " /RECORD ")) << runs[0];
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 2 (recording run: nothing was changed)");
  EXPECT_FALSE(Installed(kPackage));
  EXPECT_FALSE(DirectoryExists(workspace.installDir));
  EXPECT_EQ(Files(workspace.data), files);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kStatusKey));
  EXPECT_FALSE(Contains(ReadWholeFile(workspace.settings), kAddin));
}

// A feature change at full UI whose dialog is cancelled leaves the
// installed configuration as it was: the removal of the installed set does
// not run before the dialog.
TEST_F(Package, AFeatureChangeCancelledInItsDialogAtFullUiKeepsTheInstalledConfiguration) {
  const Workspace workspace = Prepare("FullUiChangeCancelled");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "ADMINDESIGN=copy"), workspace)
                .exitCode,
            0u);
  const size_t installRuns = StartedCommandLines(KrnLog(workspace)).size();
  const auto files = Files(workspace.data);
  const std::string settings = ReadWholeFile(workspace.settings);
  const Lines remembered = RememberedValues();
  const RegValue wd = ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD");
  ASSERT_TRUE(wd.present);

  Answers cancel;
  cancel.dialogButton = IDCANCEL;
  cancel.boxButton = IDCANCEL;
  const MsiRun change = RunMsiexec("/i " + Quoted(kPackage) + " REMOVE=AdminTemplates KRNLOG=" +
                                       Quoted(KrnLog(workspace)) + " /l*v " +
                                       Quoted(MsiLog(workspace)),
                                   workspace, cancel);
  ASSERT_TRUE(change.exited);
  EXPECT_EQ(change.exitCode, kCancelledExit);
  EXPECT_EQ(change.dialogs, Lines{"Kestrune Installation"});
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), installRuns + 1) << Joined(runs);
  EXPECT_TRUE(Contains(runs.back(), "1|1|0|")) << runs.back();
  EXPECT_TRUE(Contains(runs.back(), " /RECORD /STATEDIR=")) << runs.back();
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 2 (recording run: nothing was changed)");
  EXPECT_TRUE(Installed(kPackage));
  // Installed: local, or from source, as Wine's msiexec reports a feature
  // installed locally.
  const INSTALLSTATE admin =
      MsiQueryFeatureStateA(PackageProperty(kPackage, "ProductCode").c_str(), "AdminTemplates");
  EXPECT_TRUE(admin == INSTALLSTATE_LOCAL || admin == INSTALLSTATE_SOURCE) << admin;
  EXPECT_EQ(Files(workspace.data), files);
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames));
  EXPECT_EQ(ReadWholeFile(workspace.settings), settings);
  EXPECT_EQ(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD").data, wd.data);
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_EQ(RememberedValues(), remembered);
  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
}

// What the dialog chose at full UI (a state directory, the copy branch) is
// what a repair configures again.
TEST_F(Package, ARepairKeepsWhatTheDialogChoseAtFullUi) {
  const Workspace workspace = Prepare("FullUiChoices");
  const std::string stateDir = workspace.root + "\\Chosen State";
  Answers choose;
  choose.fill = [&](HWND dialog) {
    TypeText(dialog, IDC_STATE_DIR, stateDir);
    SelectRadio(dialog, IDC_COPY_TO_PEOPLEFILE);
  };
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace, "", ""), workspace, choose).exitCode,
            0u);
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames));
  ASSERT_TRUE(SetConnectionLimit(7));

  const MsiRun repair =
      RunMsiexec(RepairArguments(kPackage, workspace), workspace);
  ASSERT_TRUE(repair.exited);
  EXPECT_EQ(repair.exitCode, 0u);
  EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")), stateDir + "\\");
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\PUBNAMES.VPL"), kAdminDesignNames));
  EXPECT_FALSE(FileExists(workspace.data + "\\KRNAMES.VDB"));
  EXPECT_EQ(StoredValue("STATEDIR"), stateDir);
  EXPECT_EQ(StoredValue("ADMINDESIGN"), "copy");
}

// A relative directory typed into the dialog at full UI is refused by the
// dialog itself, in the words its answers would be refused in later, and
// the dialog stays open for the correction: what the configuration then
// runs with is the corrected directory, never the relative one.
TEST_F(Package, ARelativeDirectoryTypedIntoTheDialogIsRefusedThereAndCorrected) {
  const Workspace workspace = Prepare("FullUiRelative");
  const std::string stateDir = workspace.root + "\\Corrected State";
  Answers typing;
  typing.fill = [&](HWND dialog) { TypeText(dialog, IDC_STATE_DIR, "State"); };
  typing.refill = [&](HWND dialog) { TypeText(dialog, IDC_STATE_DIR, stateDir); };
  const MsiRun install =
      RunMsiexec(InstallArguments(kPackage, workspace, "", ""), workspace, typing);
  ASSERT_TRUE(install.exited);
  EXPECT_EQ(install.exitCode, 0u) << Joined(install.boxes);
  ASSERT_FALSE(install.boxes.empty());
  EXPECT_TRUE(Contains(install.boxes[0], "key StateDir")) << install.boxes[0];
  EXPECT_TRUE(Contains(install.boxes[0], "must be a full path")) << install.boxes[0];
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_EQ(runs.size(), 2u) << Joined(runs);
  EXPECT_TRUE(Contains(runs[0], " /RECORD ")) << runs[0];
  EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")), stateDir + "\\");
  EXPECT_EQ(StoredValue("STATEDIR"), stateDir);
}

}  // namespace

namespace {

// Last of the file, so that it is the last of whichever prefix runs it:
// Wine's rollback of this maintenance run unregisters the product but
// leaves its components registered, so that an installation after it in
// the same prefix would find features installed (seen: a RequestAgent
// installation configured as 1|1|0). Windows Installer leaves the product
// as it was.
//
// A feature change whose configuration fails after its removal, at a write
// the platform refuses (the address book's save, which neither the what-if
// nor the removal makes), puts the configuration that was there back, from
// the before-image the removal and the configuration kept: every file and
// value as the installation left them, with no platform call.
TEST_F(Package, AFeatureChangeThatFailsAfterItsRemovalPutsTheConfigurationBack) {
  const Workspace workspace = Prepare("ChangeRolledBack");
  ASSERT_EQ(RunMsiexec(InstallArguments(kPackage, workspace,
                                        "ADDLOCAL=CoreServer,RequestAgent CONNECTIONS=120"),
                       workspace)
                .exitCode,
            0u);
  const std::string addressBook = ReadWholeFile(workspace.data + "\\PUBNAMES.VPL");
  const std::string settings = ReadWholeFile(workspace.settings);
  const RegValue wd = ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD");
  ASSERT_TRUE(HoldsAny(ElementNames(workspace.data + "\\MAIL4.VPL"), {"KRN CMC"}));
  // A mark an earlier version's killed feature change left: nothing reads it.
  {
    UniquePlainKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStoredKey, 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    RegSetValueExA(key.get(), "ChangeRemoving", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
  }
  const Lines remembered = RememberedValues();

  const MsiRun change =
      RunMsiexec("/i " + Quoted(kPackage) + " /qn ADDLOCAL=AdminTemplates ADMINDESIGN=copy KRNLOG=" +
                     Quoted(KrnLog(workspace)) + " /l*v " + Quoted(MsiLog(workspace)),
                 workspace, {}, "ReplaceFile@" + workspace.data + "\\PUBNAMES.VPL");
  ASSERT_TRUE(change.exited);
  EXPECT_NE(change.exitCode, 0u);
  const Lines runs = StartedCommandLines(KrnLog(workspace));
  ASSERT_GE(runs.size(), 4u) << Joined(runs);
  const std::string had = Expanded(" /STATEDIR=\"%I\\Mbxstate\" /TEMPDIR=\"%T\" /CONNECTIONS=120",
                                   workspace);
  // The removal and the new configuration, which fails; then the rollback
  // puts the before-image back, which both kept first.
  EXPECT_EQ(Lines(runs.end() - 2, runs.end()),
            (Lines{RemovalLine(workspace, "1|1|0", KrnLog(workspace)),
                   CommandLine(workspace, "1|1|1", " /SILENT" + had + " /ADMIN=copy",
                               KrnLog(workspace))}));
  EXPECT_EQ(LastEvent(KrnLog(workspace)), "exit code 1");
  // The installation's, then the removal's and the new configuration's.
  EXPECT_EQ(KeptCommandLines(KrnLog(workspace)).size(), 3u);
  EXPECT_FALSE(CommandLinesOf(KrnLog(workspace), RunKind::Restoring).empty());
  EXPECT_EQ(LastEventOf(KrnLog(workspace), RunKind::Restoring), "exit code 0");
  EXPECT_TRUE(FileExists(workspace.installDir + "\\krnconfig.exe"));
  EXPECT_TRUE(HoldsAny(ElementNames(workspace.data + "\\MAIL4.VPL"), {"KRN CMC"}));
  EXPECT_EQ(ReadWholeFile(workspace.data + "\\PUBNAMES.VPL"), addressBook);
  EXPECT_EQ(ReadWholeFile(workspace.settings), settings);
  EXPECT_EQ(RegShown(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKeyPath, "WD")), RegShown(wd));
  EXPECT_EQ(ConnectionLimit(), 120u);
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
  EXPECT_EQ(RememberedValues(), remembered);
}

}  // namespace
