// Running the utility from a custom action: with the system's folder as
// the current one, its new log lines copied into the installer's log, its
// exit code as the installer takes it; and the Binary table's copy of it,
// for the full UI's dialog.
#ifndef KRN_INSTALLER_ACTION_RUNNING_H
#define KRN_INSTALLER_ACTION_RUNNING_H

#include <string>

#include "installer/action/frame.h"

// Runs `program` with `arguments` and waits; the lines the run added to
// `log` go into the installer's log. Its exit code, or -1 when it could
// not be started.
long RunUtility(MSIHANDLE install, const std::string& program, const std::string& arguments,
                const std::string& log);

// The utility's exit code as the installer takes it: 0 success, 2 the
// user's cancel, anything else a failure.
UINT Outcome(long exitCode);

// The Binary table's utility, written into `folder` as krnconfig.exe.
bool ExtractUtility(MSIHANDLE install, const std::string& folder, std::string* program);

// A new folder of the running user's own under the temporary folder.
bool MakeOwnFolder(std::string* folder);

#endif
