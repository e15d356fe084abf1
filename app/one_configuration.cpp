// The configuration's machine-wide mutex.
#include "app/one_configuration.h"

#include <windows.h>

#include "core/fatal.h"
#include "core/run_log.h"

// Global: the data directory and the registry values are the machine's, so
// runs in other sessions (a terminal server, a service's session 0) must
// wait as well.
const char kConfigurationMutex[] = "Global\\KestruneConfiguration";
const char kAnotherConfigurationRunning[] =
    "Another Kestrune configuration is running on this computer. Install configures one at a "
    "time: run it again when the other has finished.";

void TakeConfigurationLock() {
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
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    LogEvent(std::string("took the mutex ") + kConfigurationMutex);
    return;
  }
  FatalExit(kAnotherConfigurationRunning);
}
