// krnaction.dll's actions that run the utility and change the features:
//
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
#include "installer/action/running.h"

namespace {

LONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The lines `path` holds from `from` on, each into the installer's log.
void CopyLogLines(MSIHANDLE install, const std::string& path, LONGLONG from) {
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  LARGE_INTEGER at;
  at.QuadPart = from;
  std::string text;
  if (SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
    char buffer[65536];
    DWORD read = 0;
    while (text.size() < (1u << 22) &&
           ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
      text.append(buffer, read);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) LogAsIs(install, "krnconfig: " + line);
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

}  // namespace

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
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  WaitForSingleObject(processHandle.get(), INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(processHandle.get(), &exitCode);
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
  const UniqueFile file(CreateFileA(program->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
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
    if (!WriteFile(file.get(), buffer, size, &done, nullptr) || done != size) {
      written = false;
      break;
    }
  }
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
  const UniqueFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (search) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(search.get(), &found));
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

