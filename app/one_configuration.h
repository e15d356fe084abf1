// One configuration at a time on a machine: a second run, such as a
// deployment tool's retry while the first still runs, is refused before it
// changes anything.
#ifndef KRN_APP_ONE_CONFIGURATION_H
#define KRN_APP_ONE_CONFIGURATION_H

// The name of the machine-wide mutex a configuration holds.
extern const char kConfigurationMutex[];
extern const char kAnotherConfigurationRunning[];

// Takes the mutex, held until the process ends; when another run holds it,
// the run ends with exit code 1 and a message that says so.
void TakeConfigurationLock();

#endif
