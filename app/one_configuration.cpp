// The configuration's mutex and lock file.
#include "app/one_configuration.h"

#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

#include "core/fatal.h"
#include "core/folder_rights.h"
#include "core/run_log.h"

// Global: the data directory and the registry values are the machine's, so
// runs in other sessions (a terminal server, a service's session 0) must
// wait as well.
const char kConfigurationMutex[] = "Global\\KestruneConfiguration";
const char kAnotherConfigurationRunning[] =
    "Another Kestrune configuration is running on this computer. Install configures one at a "
    "time: run it again when the other has finished.";

namespace {

constexpr DWORD kPollMilliseconds = 200;

// The package's folder's rights (its MsiLockPermissionsEx row): the system
// and the administrators write, users read; nothing inherited.
constexpr char kFolderRights[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The lock file's own: no other account may open it, and so lock it.
constexpr char kLockRights[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";

std::string MachineFolder() {
  char common[MAX_PATH] = "";
  if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) != S_OK)
    FatalExit("Install cannot find the folder of the computer's application data.");
  return std::string(common) + "\\Ostrel\\Kestrune";
}

// Makes `dir` with `rights` when it is not there.
void MakeFolder(const std::string& dir, const char* rights) {
  if (GetFileAttributesA(dir.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  if (rights != nullptr &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorA(rights, SDDL_REVISION_1,
                                                            &security.lpSecurityDescriptor, nullptr))
    FatalExit("Install cannot make the rights of " + dir + ": " +
              WindowsErrorText(GetLastError()) + ".");
  const BOOL made = CreateDirectoryA(dir.c_str(), &security);
  const DWORD error = GetLastError();
  if (security.lpSecurityDescriptor != nullptr) LocalFree(security.lpSecurityDescriptor);
  if (!made && error != ERROR_ALREADY_EXISTS)
    FatalExit("Install cannot create its folder " + dir + ": " + WindowsErrorText(error) + ".");
}

// The lock file, opened (made when it is not there); INVALID_HANDLE_VALUE
// with `error` when this account may not open it.
HANDLE OpenLockFile(DWORD* error) {
  const std::string folder = MachineFolder();
  MakeFolder(folder.substr(0, folder.find_last_of('\\')), nullptr);
  MakeFolder(folder, kFolderRights);
  // A folder another account may change could hold a lock file that
  // account made and locks, and every configuration would wait for it.
  const std::string fault = FolderFault(folder, false);
  if (!fault.empty())
    FatalExit("Install cannot use its lock file's folder " + folder + ": " + fault +
              ". Only the system and the administrators may write there.");
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
  ConvertStringSecurityDescriptorToSecurityDescriptorA(kLockRights, SDDL_REVISION_1,
                                                       &security.lpSecurityDescriptor, nullptr);
  const std::string path = ConfigurationLockPath();
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  *error = GetLastError();
  if (security.lpSecurityDescriptor != nullptr) LocalFree(security.lpSecurityDescriptor);
  if (file == INVALID_HANDLE_VALUE && *error != ERROR_ACCESS_DENIED)
    FatalExit("Install cannot open its lock file " + path + ": " + WindowsErrorText(*error) + ".");
  return file;
}

// Locks the file's first byte, exclusively or shared, without waiting.
bool LockNow(HANDLE file, bool exclusive) {
  OVERLAPPED at = {};
  return LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0,
                    1, 0, &at) != FALSE;
}

DWORD Bound(int waitSeconds, int byDefault) {
  return static_cast<DWORD>(waitSeconds < 0 ? byDefault : waitSeconds) * 1000;
}

std::string Seconds(DWORD milliseconds) { return std::to_string((milliseconds + 500) / 1000); }

// Whether a configuration holds the mutex now (one of this version or an
// older); a moment's hold by another check's look counts as one.
bool ConfigurationRunning() {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kConfigurationMutex);
  if (mutex == nullptr) return GetLastError() != ERROR_FILE_NOT_FOUND;  // denied: held by another account
  const DWORD waited = WaitForSingleObject(mutex, 0);
  const bool held = waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED;
  if (!held) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return held;
}

}  // namespace

std::string ConfigurationLockPath() { return MachineFolder() + "\\krnconfig.lock"; }

void TakeConfigurationLock(int waitSeconds) {
  // Never closed: the process's end releases it, whether it ends normally,
  // fatally or is killed (the next run then finds it abandoned, and takes it).
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kConfigurationMutex);
  if (mutex == nullptr) {
    const DWORD error = GetLastError();
    // Held by another run under an account that may not open it.
    if (error == ERROR_ACCESS_DENIED) FatalExit(kAnotherConfigurationRunning);
    FatalExit("Install cannot create its mutex " + std::string(kConfigurationMutex) + ": " +
              WindowsErrorText(error) + ".");
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) FatalExit(kAnotherConfigurationRunning);
  LogEvent(std::string("took the mutex ") + kConfigurationMutex);
  // The checks running finish first; no new one starts while the mutex is held.
  DWORD error = 0;
  const HANDLE file = OpenLockFile(&error);
  if (file == INVALID_HANDLE_VALUE)
    FatalExit("Install cannot open its lock file " + ConfigurationLockPath() + ": " +
              WindowsErrorText(error) + ". A configuration runs as an administrator.");
  const DWORD bound = Bound(waitSeconds, kConfigurationWaitSeconds);
  const DWORD start = GetTickCount();
  bool logged = false;
  while (!LockNow(file, true)) {
    if (GetTickCount() - start >= bound)
      FatalExit("Checks of the Kestrune configuration (/VERIFY, /REPAIR /WHATIF, /WHATIF) are "
                "running on this computer, and have not finished in " + Seconds(bound) +
                " seconds. Install configures when none runs: run it again when they have "
                "finished.");
    if (!logged) LogEvent("checks are running: waiting for them (up to " + Seconds(bound) + " s)");
    logged = true;
    Sleep(kPollMilliseconds);
  }
  LogEvent("took the lock file " + ConfigurationLockPath() + " alone" +
           (logged ? " after " + Seconds(GetTickCount() - start) + " s" : ""));
}

void TakeCheckLock(int waitSeconds) {
  DWORD error = 0;
  const HANDLE file = OpenLockFile(&error);
  const DWORD bound = Bound(waitSeconds, kCheckWaitSeconds);
  const DWORD start = GetTickCount();
  bool logged = false;
  for (;;) {
    // Only while no configuration holds the mutex (it may be waiting for
    // the checks already running): a stream of checks never keeps it out.
    if (!ConfigurationRunning()) {
      if (file == INVALID_HANDLE_VALUE) {
        LogEvent("this account may not open the lock file " + ConfigurationLockPath() + " (" +
                 WindowsErrorText(error) + "): the check runs without it, and a configuration "
                 "that starts while it runs may be seen half done");
        return;
      }
      if (LockNow(file, false)) break;
    }
    if (GetTickCount() - start >= bound)
      FatalExit("A Kestrune configuration is running on this computer, and has not finished in " +
                Seconds(bound) + " seconds. A check reads the server as a configuration leaves "
                "it: run the check again when the configuration has finished.");
    if (!logged)
      LogEvent("a configuration is running: waiting for it (up to " + Seconds(bound) + " s)");
    logged = true;
    Sleep(kPollMilliseconds);
  }
  LogEvent("shares the lock file " + ConfigurationLockPath() + " with the other checks" +
           (logged ? " after " + Seconds(GetTickCount() - start) + " s" : ""));
}
