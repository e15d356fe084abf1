// The options at start-up, in the order the run takes them: the option line
// read and refused, the log opened, the usage box, and the values given for
// the mode (command line over answer file). The answer files themselves are
// app/answer_file's.
#ifndef KRN_APP_RUN_OPTIONS_H
#define KRN_APP_RUN_OPTIONS_H

#include <string>

#include "app/options.h"

// Reads the options of `commandLine` and returns the setup program's
// argument without them. Routes the message boxes, opens the /LOG file and
// logs the run's start; a refused option or a log that cannot be opened
// ends the run with exit code 1.
std::string ReadOptionsAndOpenLog(const std::string& commandLine, InstallOptions* options);

// Shows the usage (logged only, in a silent run).
void ShowUsage();

// Logs the mode of `installParams`, checks the options against it and the
// answer file to write, and reads the answer file: the values for the mode,
// the command line's over the answer file's. An option the mode cannot use,
// an answer file to write that cannot be written, or one to read that
// cannot be read, ends the run.
PresetValues LogModeAndReadValues(const InstallOptions& options);

#endif
