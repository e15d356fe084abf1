// The options at start-up: the refusals, the log, the usage box, and the
// values given for the mode (command line and answer file); the answer files
// themselves are app/answer_file's.
#ifndef KRN_APP_RUN_OPTIONS_H
#define KRN_APP_RUN_OPTIONS_H

#include <string>

#include "app/options.h"

// Reads the options of `commandLine` and returns the setup program's
// argument without them. Opens the log and routes the message boxes when
// the options ask for it; a refused option or a log that cannot be opened
// ends the run with exit code 1.
std::string BeginOptions(const std::string& commandLine, InstallOptions* options);

// Shows the usage (logged only, in a silent run).
void ShowUsage();

// The values for the mode of `installParams`: the command line's over the
// answer file's. An option the mode cannot use, an answer file to write
// that cannot be written, or one to read that cannot be read, ends the run.
PresetValues ModeValues(const InstallOptions& options);

#endif
