// A call of the utility's DSC command resource (/DSC=GET|TEST|SET|WHATIF,
// its manifest from installer/make_dsc_manifest.cpp): the instance comes
// on standard input (app/dsc_instance.h) and becomes the run's argument and
// options; the run is then the check, the repair, the configuration or the
// removal it asks for, and ends by printing the state on standard output,
// the only thing it prints there. A failure is a non-zero exit code with
// its reason on standard error.
#ifndef KRN_APP_DSC_RUN_H
#define KRN_APP_DSC_RUN_H

#include <string>
#include <vector>

#include "app/options.h"
#include "configuration/check.h"

// Reads the instance and returns the setup program's argument it gives;
// the options become the run's: GET and TEST a verification with the
// instance's values; SET (and WHATIF, its what-if) the configuration where
// nothing of it is in force, else a repair, or the removal for `_exist`
// false. A SET that would change the six fields of the configuration in
// force is refused in words. Ends the run with exit code 1 and the reason
// for an instance that cannot be read or is refused. Parses the argument
// into installParams.
std::string TakeDscInstance(const std::string& argument, InstallOptions* options);

// Whether there is nothing for the run to do: a SET (or WHATIF) of `_exist`
// false where nothing of the configuration is in force.
bool DscNothingToDo();

// Ends the call: prints the state as the server now holds it (a what-if:
// as it would hold it, with the changes) and returns the exit code. `items`:
// the check's (after a repair, each marked mended or not), or empty where
// the run made no check; `runCode`: the run's own exit code (a check's 0 or
// 3). Called while the platform still runs.
int FinishDscRun(const InstallOptions& options, const std::vector<CheckedItem>& items,
                 int runCode, bool platformRunning);

#endif
