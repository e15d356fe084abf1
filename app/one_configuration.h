// One configuration at a time on a machine, and checks beside each other:
// a run that changes the server holds the machine-wide mutex (a second
// one, such as a deployment tool's retry while the first still runs, is
// refused before it changes anything) and the lock file alone; runs that
// change nothing (/VERIFY, /REPAIR /WHATIF, /WHATIF, /RECORD) share the
// lock file with each other and never run while a configuration holds it.
// Each side waits a bounded time for the other (/WAIT).
#ifndef KRN_APP_ONE_CONFIGURATION_H
#define KRN_APP_ONE_CONFIGURATION_H

#include <string>

// The name of the machine-wide mutex a configuration holds. Older versions
// of the utility know only the mutex.
extern const char kConfigurationMutex[];
extern const char kAnotherConfigurationRunning[];

// How long a run waits for the other side by default, in seconds: a
// configuration for the checks running (short, but a monitoring agent's
// come often), a check for a configuration (which may take minutes).
constexpr int kConfigurationWaitSeconds = 120;
constexpr int kCheckWaitSeconds = 60;

// The lock file: <common application data>\Ostrel\Kestrune\krnconfig.lock,
// in a folder only the system and the administrators may write.
std::string ConfigurationLockPath();

// A run that changes the server: takes the mutex (another run holding it
// ends this one at once, exit code 1, with a message that says so), then
// the lock file alone, waiting up to `waitSeconds` (< 0: the default) for
// the checks that hold it. Both held until the process ends.
void TakeConfigurationLock(int waitSeconds = -1);

// A run that changes nothing: waits up to `waitSeconds` (< 0: the default)
// until no configuration holds the mutex, then shares the lock file with
// the other checks, held until the process ends. An account that may not
// open the lock file (one that is not an administrator's) checks without
// it, and the log says so.
void TakeCheckLock(int waitSeconds = -1);

#endif
