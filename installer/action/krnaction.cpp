// krnaction.dll, the package's custom actions (from its Binary table):
//
//   CheckValues  immediate, in both sequences before anything changes: every
//                public property the package passes is one value of its
//                kind; a refusal names the property and ends the
//                installation.
//   TakeValues   immediate, in both sequences before the options are formed:
//                the run's own name (KrnRun), which its before-image's
//                folder takes;
//                the directories without a doubled or final separator (the
//                utility adds its own to WD); in maintenance where no
//                remembered values are found (a product an earlier package
//                installed), the values of the utility's record of the
//                configuration, else the values in force on the server
//                (each registry value a field's configuration writes, by
//                its row in settings/product_registry.h), said so in the
//                installer's log.
//   Ask          immediate, in the UI sequence at full UI: the utility's
//                dialog as a recording run (the utility from the Binary
//                table, in a folder of its own); its answers come back as
//                the fields' properties, checked again by CheckValues, and
//                its files are deleted.
//   Run          deferred: runs the utility as its CustomActionData says
//                ("program|log|arguments"), copies the lines the run added
//                to its log into the installer's log, and maps its exit
//                code: 0 success, 2 the user's cancel, anything else a
//                failure.
//   PlaceTemplates
//                deferred: the product's templates the package keeps copied
//                into the data directory (CustomActionData
//                "from|to|name|name..."), as the setup program puts them
//                there before a configuration; a template that cannot be
//                put in place fails the installation.
//   ForgetImage  commit: deletes the before-image (CustomActionData, its
//                folder) that the configuration's /KEEP run kept, once the
//                installation is committed; the rollback's /RESTORE run
//                deletes it after putting it back.
//   Remember     deferred: writes (or, where empty, deletes) the remembered
//                values its CustomActionData lists ("NAME=value|...") under
//                the product's key in HKEY_LOCAL_MACHINE; a value that
//                cannot be written fails the installation.
//   SaveTemp     deferred, before the first configuration: the default
//                profile's Temp as it was, kept with its type under the
//                product's key.
//   Forget       deferred, at the uninstall and in the rollback of a first
//                installation: Temp put back, the remembered values and
//                the product's empty keys deleted.
#include <windows.h>
#include <aclapi.h>
#include <msi.h>
#include <sddl.h>
#include <msiquery.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration/fields.h"
#include "core/folder_rights.h"
#include "core/text.h"
#include "settings/product_registry.h"

#define KRN_ACTION extern "C" __declspec(dllexport) UINT __stdcall

namespace {

const char kSetupKey[] = "SOFTWARE\\Ostrel\\Kestrune\\Setup";
// The utility's own key, where the values in force are.
const char kVersionKeyPath[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kDefaultEnvironment[] = ".DEFAULT\\Environment";
// The value the default profile's Temp had before the first configuration,
// with its type; "TempBeforeAbsent" when it had none.
const char kTempBefore[] = "TempBefore";
const char kTempBeforeAbsent[] = "TempBeforeAbsent";
// Set while a feature change's removal and configuration run.
const char kChangeRemoving[] = "ChangeRemoving";
// Every value the package remembers besides the Registry table's: each
// field's property (the utility's field table), and these.
const char* const kRememberedNames[] = {"Remembered", kTempBefore, kTempBeforeAbsent,
                                        kChangeRemoving};

std::string Property(MSIHANDLE install, const char* name) {
  DWORD size = 0;
  char empty[1] = "";
  if (MsiGetPropertyA(install, name, empty, &size) != ERROR_MORE_DATA) return "";
  std::vector<char> value(++size);
  if (MsiGetPropertyA(install, name, value.data(), &size) != ERROR_SUCCESS) return "";
  return std::string(value.data(), size);
}

void Message(MSIHANDLE install, INSTALLMESSAGE kind, const std::string& text) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringA(record, 0, "[1]");
  MsiRecordSetStringA(record, 1, text.c_str());
  MsiProcessMessage(install, kind, record);
}

void Log(MSIHANDLE install, const std::string& text) {
  Message(install, INSTALLMESSAGE_INFO, "Kestrune: " + text);
}

// A refusal: in the installer's log, and in a box where the installation
// shows one.
UINT Refuse(MSIHANDLE install, const std::string& text) {
  Log(install, text);
  Message(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
          "Kestrune: " + text);
  return ERROR_INSTALL_FAILURE;
}

std::string WindowsError(DWORD error) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return "Windows error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

// ------------------------------------------------------------ the checks

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters no Windows path holds, and that would end or split a value of
// the utility's command line: the quotation mark, the argument's field
// separator, and control characters.
std::string ForbiddenCharacter(const std::string& value) {
  for (char c : value) {
    if (c == '"') return "a quotation mark";
    if (c == '|') return "the character |";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
  }
  return "";
}

enum class Kind { Directory, File, FileName, Number, Choice };

struct Rule {
  const char* property;
  Kind kind;
  std::size_t longest;           // in characters
  const char* choices[2] = {};  // a choice's words
};

// What the utility takes: a directory entry of at most 248 characters, a
// path of at most 259, a whole number, one of a choice's words. The
// argument's fields and the log here; the configuration's fields come from
// the utility's own field table, as its option line and answer files take
// them.
std::vector<Rule> Rules() {
  std::vector<Rule> rules = {{"VORNELDATA", Kind::Directory, 248},
                             {"ADDRESSBOOK", Kind::FileName, 259},
                             {"INSTALLDIR", Kind::Directory, 248}};
  for (const Field& field : AllFields()) {
    Rule rule = {PackageProperty(field), Kind::Directory, 248};
    if (field.kind == FieldKind::Number) rule = {PackageProperty(field), Kind::Number, 10};
    if (field.kind == FieldKind::Choice) {
      rule = {PackageProperty(field), Kind::Choice, 0, {field.choices[0], field.choices[1]}};
      for (const char* word : field.choices) rule.longest = std::max(rule.longest, strlen(word));
    }
    rules.push_back(rule);
  }
  rules.push_back({"KRNLOG", Kind::File, 259});
  return rules;
}

bool SameWord(const std::string& value, const char* word) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, value.c_str(), -1, word, -1) ==
         CSTR_EQUAL;
}

// Why `value` is not a value of `rule`'s kind; empty when it is.
std::string Fault(const Rule& rule, const std::string& value) {
  if (value.size() > rule.longest)
    return "it is longer than the " + std::to_string(rule.longest) + " characters it may have";
  const std::string forbidden = ForbiddenCharacter(value);
  if (!forbidden.empty()) return "it holds " + forbidden;
  switch (rule.kind) {
    case Kind::Directory:
    case Kind::File:
      if (!IsFullDirectoryPath(value))
        return "it must be a full path: a drive and its root (C:\\...) or a network share "
               "(\\\\server\\share\\...)";
      return "";
    case Kind::FileName:
      for (char c : value)
        if (IsSeparator(c) || c == ':') return "it must be a file name in the data directory";
      return "";
    case Kind::Number: {
      unsigned long long number = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return "it must be a whole number (digits only)";
        number = number * 10 + static_cast<unsigned>(c - '0');
      }
      if (number > 2147483647ull) return "it must be a whole number up to 2147483647";
      return "";
    }
    case Kind::Choice:
      if (SameWord(value, rule.choices[0]) || SameWord(value, rule.choices[1])) return "";
      return std::string("it must be ") + rule.choices[0] + " or " + rule.choices[1];
  }
  return "";
}

std::string WithoutFinalSeparator(std::string path) {
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

bool SamePath(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, WithoutFinalSeparator(a).c_str(), -1,
                        WithoutFinalSeparator(b).c_str(), -1) == CSTR_EQUAL;
}

// A directory without a doubled separator (but a share's leading two) and
// without a final one (but a drive's root).
std::string TidyDirectory(const std::string& path) {
  std::string tidy;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) && i > 1 && !tidy.empty() && IsSeparator(tidy.back())) continue;
    tidy += path[i];
  }
  return WithoutFinalSeparator(tidy);
}

// ------------------------------------------------------------- the runs

std::wstring Wide(const std::string& text) {
  if (text.empty()) return L"";
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

LONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The lines `path` holds from `from` on, each into the installer's log.
void CopyLogLines(MSIHANDLE install, const std::string& path, LONGLONG from) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER at;
  at.QuadPart = from;
  std::string text;
  if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    char buffer[65536];
    DWORD read = 0;
    while (text.size() < (1u << 22) && ReadFile(file, buffer, sizeof buffer, &read, nullptr) &&
           read > 0)
      text.append(buffer, read);
  }
  CloseHandle(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) Message(install, INSTALLMESSAGE_INFO, "krnconfig: " + line);
    start = end + 1;
  }
}

// The system folder, as the runs' current folder: no library is taken from
// a folder a user can write to.
std::string SystemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, sizeof folder);
  return length > 0 && length < sizeof folder ? folder : "C:\\";
}

// Runs `program` with `arguments` and waits; its exit code, or -1 when it
// could not be started.
long RunUtility(MSIHANDLE install, const std::string& program, const std::string& arguments,
                const std::string& log) {
  const LONGLONG logSize = FileSize(log);
  std::wstring commandLine = Wide("\"" + program + "\" " + arguments);
  Log(install, "running " + program + " " + arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, Wide(SystemFolder()).c_str(), &startup, &process)) {
    Log(install, program + " cannot be started: " + WindowsError(GetLastError()));
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!log.empty()) CopyLogLines(install, log, logSize);
  Log(install, "krnconfig.exe ended with exit code " + std::to_string(exitCode));
  return static_cast<long>(exitCode);
}

// The utility's exit code as the installer takes it.
UINT Outcome(long exitCode) {
  if (exitCode == 0) return ERROR_SUCCESS;
  if (exitCode == 2) return ERROR_INSTALL_USEREXIT;
  return ERROR_INSTALL_FAILURE;
}

// The Binary table's utility, written into `folder` as krnconfig.exe.
bool ExtractUtility(MSIHANDLE install, const std::string& folder, std::string* program) {
  PMSIHANDLE database = MsiGetActiveDatabase(install);
  PMSIHANDLE view;
  PMSIHANDLE record;
  if (!database ||
      MsiDatabaseOpenViewA(database, "SELECT `Data` FROM `Binary` WHERE `Name`='KrnUtility'",
                           &view) != ERROR_SUCCESS ||
      MsiViewExecute(view, 0) != ERROR_SUCCESS || MsiViewFetch(view, &record) != ERROR_SUCCESS)
    return false;
  *program = folder + "\\krnconfig.exe";
  HANDLE file = CreateFileA(program->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  char buffer[65536];
  for (;;) {
    DWORD size = sizeof buffer;
    if (MsiRecordReadStream(record, 1, buffer, &size) != ERROR_SUCCESS) {
      written = false;
      break;
    }
    if (size == 0) break;
    DWORD done = 0;
    if (!WriteFile(file, buffer, size, &done, nullptr) || done != size) {
      written = false;
      break;
    }
  }
  CloseHandle(file);
  return written;
}

// A new folder of the running user's own under the temporary folder.
bool MakeOwnFolder(std::string* folder) {
  char temp[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return false;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *folder = std::string(temp) + "krnask" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(folder->c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// ------------------------------------------------- the remembered values

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

HKEY OpenSetupKey(REGSAM access, bool create) {
  HKEY key = nullptr;
  const REGSAM view = access | KEY_WOW64_32KEY;
  const LONG result =
      create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSetupKey, 0, nullptr, 0, view, nullptr, &key,
                               nullptr)
             : RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupKey, 0, view, &key);
  return result == ERROR_SUCCESS ? key : nullptr;
}

struct RawValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RawValue ReadRaw(HKEY key, const char* name) {
  RawValue value;
  DWORD size = 0;
  if (!key || RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return value;
  value.data.resize(size);
  if (RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size) ==
      ERROR_SUCCESS) {
    value.present = true;
    value.data.resize(size);
  }
  return value;
}

// The text of a string value, without its terminating NULs.
std::string TextOf(const RawValue& value) {
  std::string text(value.data.begin(), value.data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// A run on an installed product, or an upgrade of an older version.
// The field's value the server's configuration has: the utility's record's
// (`*from` "recorded"), else the registry value the field's configuration
// writes ("in force"); "" when neither has one. Only administrators and
// the system write either.
std::string ValueInForce(const Field& field, std::string* from) {
  HKEY record = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kVersionKeyPath) + "\\Configured").c_str(), 0,
                KEY_QUERY_VALUE | KEY_WOW64_32KEY, &record);
  const RawValue recorded = record ? ReadRaw(record, field.key) : RawValue{};
  if (record) RegCloseKey(record);
  if (recorded.present && recorded.type == REG_SZ && !TextOf(recorded).empty()) {
    *from = "recorded";
    return TextOf(recorded);
  }
  *from = "in force";
  for (const RegistryValueRow& row : kRegistryValues) {
    if (FindFieldByOption(row.field + 1) != &field) continue;
    const bool inVersionKey = row.place == RegistryPlace::VersionKey;
    HKEY key = nullptr;
    RegOpenKeyExA(inVersionKey ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                  inVersionKey ? kVersionKeyPath : kDefaultEnvironment, 0,
                  KEY_QUERY_VALUE | (inVersionKey ? KEY_WOW64_32KEY : 0), &key);
    const RawValue raw = ReadRaw(key, row.name);
    if (key) RegCloseKey(key);
    // A directory's text (its final backslash is tidied as a given one's),
    // a number's digits.
    if (row.type == RegistryValueType::Directory && raw.present && raw.type == REG_SZ)
      return TextOf(raw);
    if (row.type == RegistryValueType::Number && raw.present && raw.type == REG_DWORD &&
        raw.data.size() == 4) {
      DWORD number = 0;
      memcpy(&number, raw.data.data(), 4);
      return std::to_string(number);
    }
  }
  return "";
}

bool Maintenance(MSIHANDLE install) {
  return !Property(install, "Installed").empty() ||
         !Property(install, "WIX_UPGRADE_DETECTED").empty();
}

}  // namespace

// ------------------------------------------------------------- actions

KRN_ACTION CheckValues(MSIHANDLE install) {
  for (const Rule& rule : Rules()) {
    const std::string value = Property(install, rule.property);
    if (value.empty()) continue;
    const std::string fault = Fault(rule, value);
    if (!fault.empty())
      return Refuse(install, "the property " + std::string(rule.property) + " is refused (\"" +
                                 value + "\"): " + fault + ". Nothing was changed.");
  }
  // The data directory of an installed product (or of the older version an
  // upgrade replaces) stays where it was configured: a configuration there
  // and another one elsewhere would leave the first behind at the
  // uninstall.
  const std::string stored = Property(install, "KrnStoredVornelData");
  const std::string given = Property(install, "VORNELDATA");
  if (Maintenance(install) && !stored.empty() && !SamePath(stored, given))
    return Refuse(install, "the property VORNELDATA (\"" + given +
                               "\") is not the data directory Kestrune is configured in (\"" +
                               stored +
                               "\"). Nothing was changed. To move Kestrune to another data "
                               "directory, uninstall it, then install it with the new VORNELDATA.");
  // The folders the system's run writes into are the administrators'.
  for (const Field& field : AllFields()) {
    if (field.kind != FieldKind::Directory) continue;
    const std::string value = Property(install, PackageProperty(field));
    if (value.empty()) continue;
    const std::string fault = FolderFault(value);
    if (!fault.empty())
      return Refuse(install, "the property " + std::string(PackageProperty(field)) + " (\"" + value +
                                 "\") is refused: " + fault + ". The system's run writes there; "
                                 "choose a folder only administrators may change. Nothing was changed.");
  }
  // A run elevated for a user who is not an administrator (a repair, a
  // feature change, an assigned or elevated first installation, which
  // such a user may start): no value of the system's run is that user's
  // to change. Privileged is set in exactly such a run; AdminUser, with
  // MSIUSEREALADMINDETECTION, says whether the user is an administrator.
  if (!Property(install, "Privileged").empty() && Property(install, "AdminUser").empty()) {
    const bool remembered = Maintenance(install) && !Property(install, "KrnRemembered").empty();
    for (const Field& field : AllFields()) {
      const char* property = PackageProperty(field);
      const std::string value = Property(install, property);
      if (value.empty()) continue;
      std::string from;
      const std::string configured =
          remembered ? Property(install, ("KrnStored" + std::string(field.packageName)).c_str())
                     : ValueInForce(field, &from);
      const bool same = field.kind == FieldKind::Directory
                            ? SamePath(TidyDirectory(value), TidyDirectory(configured))
                            : SameIgnoringCase(value, configured.c_str());
      if (!same)
        return Refuse(install, "the property " + std::string(property) + " (\"" + value +
                                   "\") is not the value configured (\"" + configured +
                                   "\"), and the user who started the installation is not an "
                                   "administrator: only an administrator may change what the "
                                   "system's run writes. Nothing was changed.");
    }
  }
  Log(install, "the properties passed to the utility are accepted");
  return ERROR_SUCCESS;
}

KRN_ACTION TakeValues(MSIHANDLE install) {
  // This run's own name, for what only it may read back (its before-image):
  // what a killed run left under another name is nothing to this one.
  if (Property(install, "KrnRun").empty()) {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    char run[48];
    std::snprintf(run, sizeof run, "%08lX-%016llX", GetCurrentProcessId(),
                  static_cast<unsigned long long>(counter.QuadPart));
    MsiSetPropertyA(install, "KrnRun", run);
  }
  const bool maintenance = Maintenance(install);
  const bool remembered = !Property(install, "KrnRemembered").empty();
  // A first installation reads nothing remembered: a Setup key there is
  // an earlier product's that a removal did not finish (or was planted).
  if (!maintenance && (remembered || !Property(install, "KrnStoredVornelData").empty()))
    Log(install, "the values remembered under HKEY_LOCAL_MACHINE\\" + std::string(kSetupKey) +
                     " are not this installation's (it is a first one): they are ignored");
  HKEY product = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKeyPath, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                &product);
  // Maintenance with nothing remembered (a product an earlier package
  // installed), or a first installation on a server configured directly
  // (the product's key there, which only administrators write).
  if ((maintenance && !remembered) || (!maintenance && product != nullptr)) {
    // The utility's record of the configuration owns the configured
    // values; where it has none of a field's, the value in force.
    Log(install, std::string(maintenance ? "no remembered values were found" : "the server is configured already") +
                     ": the values of the utility's record of the configuration are taken, else "
                     "the values in force on the server");
    for (const Field& field : AllFields()) {
      const char* property = PackageProperty(field);
      if (!Property(install, property).empty()) continue;  // given: it wins
      std::string from;
      const std::string value = ValueInForce(field, &from);
      if (value.empty()) continue;
      MsiSetPropertyA(install, property, value.c_str());
      Log(install, from + ": " + property + "=" + value);
    }
  }
  if (product) RegCloseKey(product);
  for (const Field& field : AllFields()) {
    if (field.kind != FieldKind::Directory) continue;
    const char* property = PackageProperty(field);
    const std::string value = Property(install, property);
    if (!value.empty() && TidyDirectory(value) != value)
      MsiSetPropertyA(install, property, TidyDirectory(value).c_str());
  }
  return ERROR_SUCCESS;
}

KRN_ACTION Ask(MSIHANDLE install) {
  std::string folder, program;
  if (!MakeOwnFolder(&folder)) return Refuse(install, "no folder for the utility's dialog: " +
                                                          WindowsError(GetLastError()));
  UINT result = ERROR_INSTALL_FAILURE;
  if (!ExtractUtility(install, folder, &program)) {
    Refuse(install, "the utility cannot be written into " + folder);
  } else {
    const std::string answers = folder + "\\answers.ini";
    const std::string log = Property(install, "KrnDialogLog");
    const long exitCode = RunUtility(install, program,
                                     Property(install, "KrnAskArguments") + " /SAVEINF=\"" +
                                         answers + "\"",
                                     log);
    result = Outcome(exitCode);
    if (result == ERROR_SUCCESS) {
      // The dialog's answers, each field's key as the properties the
      // configuration takes.
      for (const Field& field : AllFields()) {
        char value[1024];
        const DWORD length = GetPrivateProfileStringA("Configuration", field.key, "\x01", value,
                                                      sizeof value, answers.c_str());
        if (length == 1 && value[0] == '\x01') continue;  // not a field of the mode
        MsiSetPropertyA(install, PackageProperty(field), value);
        Log(install, std::string("the dialog's answer: ") + PackageProperty(field) + "=" + value);
      }
    } else if (result == ERROR_INSTALL_USEREXIT) {
      Log(install, "the dialog was cancelled: nothing was changed");
    }
    DeleteFileA(answers.c_str());
    DeleteFileA(program.c_str());
    // Wine's msiexec runs both sequences in one process: the execute
    // sequence forms the options again, with the answers.
    MsiSetPropertyA(install, "KrnOptions", "");
  }
  RemoveDirectoryA(folder.c_str());
  return result;
}

namespace {

// Runs the utility as CustomActionData says: "program|log|arguments".
UINT RunAsData(MSIHANDLE install) {
  const std::string data = Property(install, "CustomActionData");
  const std::size_t first = data.find('|');
  const std::size_t second = first == std::string::npos ? first : data.find('|', first + 1);
  if (second == std::string::npos) return Refuse(install, "no command line for the utility");
  return Outcome(RunUtility(install, data.substr(0, first), data.substr(second + 1),
                            data.substr(first + 1, second - first - 1)));
}

}  // namespace

KRN_ACTION Run(MSIHANDLE install) { return RunAsData(install); }

KRN_ACTION ForgetImage(MSIHANDLE install) {
  // The installation is committed: its before-image has served.
  std::string folder = Property(install, "CustomActionData");
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  if (folder.empty()) return ERROR_SUCCESS;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (RemoveDirectoryA(folder.c_str())) Log(install, "the before-image " + folder + " is deleted");
  return ERROR_SUCCESS;
}

KRN_ACTION PlaceTemplates(MSIHANDLE install) {
  const std::vector<std::string> parts = Split(Property(install, "CustomActionData"), '|');
  if (parts.size() < 2) return Refuse(install, "no templates to put in place");
  std::string to = parts[1];
  while (!to.empty() && IsSeparator(to.back())) to.pop_back();
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    const std::string source = parts[0] + parts[i], target = to + "\\" + parts[i];
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE))
      return Refuse(install, "the product's template " + source + " cannot be put in place as " +
                                 target + ": " + WindowsError(GetLastError()));
    Log(install, "the product's template " + parts[i] + " is in place in " + to);
  }
  return ERROR_SUCCESS;
}

KRN_ACTION Remember(MSIHANDLE install) {
  HKEY key = OpenSetupKey(KEY_SET_VALUE | KEY_QUERY_VALUE, true);
  if (!key)
    return Refuse(install, "the values used cannot be remembered: HKEY_LOCAL_MACHINE\\" +
                               std::string(kSetupKey) + " cannot be opened");
  UINT result = ERROR_SUCCESS;
  for (const std::string& entry : Split(Property(install, "CustomActionData"), '|')) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
    LONG status;
    if (value.empty()) {
      status = RegDeleteValueA(key, name.c_str());
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
      status = RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
    }
    if (status != ERROR_SUCCESS) {
      result = Refuse(install, "the value " + name + " cannot be remembered: " +
                                   WindowsError(static_cast<DWORD>(status)));
      break;
    }
    if (name != kChangeRemoving)
      Log(install, value.empty() ? "no remembered " + name : "remembered " + name + "=" + value);
  }
  RegCloseKey(key);
  return result;
}

KRN_ACTION SaveTemp(MSIHANDLE install) {
  HKEY environment = nullptr;
  RegOpenKeyExA(HKEY_USERS, kDefaultEnvironment, 0, KEY_QUERY_VALUE, &environment);
  const RawValue temp = ReadRaw(environment, "Temp");
  if (environment) RegCloseKey(environment);
  HKEY key = OpenSetupKey(KEY_SET_VALUE | KEY_QUERY_VALUE, true);
  if (!key) return Refuse(install, "the default profile's Temp cannot be remembered");
  // Kept once: a second configuration must not take the product's value
  // for the one it replaced.
  if (ReadRaw(key, kTempBefore).present || ReadRaw(key, kTempBeforeAbsent).present) {
    RegCloseKey(key);
    return ERROR_SUCCESS;
  }
  const DWORD one = 1;
  const LONG status =
      temp.present ? RegSetValueExA(key, kTempBefore, 0, temp.type, temp.data.data(),
                                    static_cast<DWORD>(temp.data.size()))
                   : RegSetValueExA(key, kTempBeforeAbsent, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS)
    return Refuse(install, "the default profile's Temp cannot be remembered: " +
                               WindowsError(static_cast<DWORD>(status)));
  Log(install, temp.present ? "the default profile's Temp is remembered: " + TextOf(temp)
                            : "the default profile has no Temp value");
  return ERROR_SUCCESS;
}

// The uninstall, after the removal (CustomActionData: the product's
// temporary directory), and the rollback of a first installation
// ("always"): the default profile's Temp put back with its type where it
// still holds the product's value (always, for the rollback), every
// remembered value deleted, then the product's keys that are left empty.
KRN_ACTION Forget(MSIHANDLE install) {
  const std::string data = Property(install, "CustomActionData");
  HKEY key = OpenSetupKey(KEY_SET_VALUE | KEY_QUERY_VALUE, false);
  if (!key) return ERROR_SUCCESS;
  const RawValue before = ReadRaw(key, kTempBefore);
  const bool absent = ReadRaw(key, kTempBeforeAbsent).present;
  if (before.present || absent) {
    HKEY environment = nullptr;
    RegOpenKeyExA(HKEY_USERS, kDefaultEnvironment, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                  &environment);
    const RawValue now = ReadRaw(environment, "Temp");
    const bool ours = data == "always" || (now.present && !data.empty() &&
                                           SamePath(TextOf(now), data));
    if (environment && ours) {
      const LONG status =
          before.present ? RegSetValueExA(environment, "Temp", 0, before.type,
                                          before.data.data(),
                                          static_cast<DWORD>(before.data.size()))
                         : RegDeleteValueA(environment, "Temp");
      Log(install, status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND
                       ? "the default profile's Temp is put back: " +
                             (before.present ? TextOf(before) : std::string("(no value)"))
                       : "the default profile's Temp cannot be put back: " +
                             WindowsError(static_cast<DWORD>(status)));
    } else {
      Log(install, "the default profile's Temp (" + TextOf(now) +
                       ") is no longer the product's: it is kept");
    }
    if (environment) RegCloseKey(environment);
  }
  for (const Field& field : AllFields()) RegDeleteValueA(key, PackageProperty(field));
  for (const char* name : kRememberedNames) RegDeleteValueA(key, name);
  RegCloseKey(key);
  // Setup, then the product's key and the vendor's, each only when empty.
  std::string path = kSetupKey;
  for (int level = 0; level < 3; ++level) {
    HKEY open = nullptr;
    DWORD subkeys = 1, values = 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &open) !=
        ERROR_SUCCESS)
      break;
    RegQueryInfoKeyA(open, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(open);
    if (subkeys != 0 || values != 0 ||
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_32KEY, 0) != ERROR_SUCCESS)
      break;
    path = path.substr(0, path.rfind('\\'));
  }
  return ERROR_SUCCESS;
}
