// The answer files: the one /LOADINF names, read from its bytes in whichever
// encoding an editor saved it, and the one /SAVEINF names, checked before
// anything changes and written whole at the end, its [Configuration]
// section replaced and every other line kept in the file's encoding.
#ifndef KRN_APP_ANSWER_FILE_H
#define KRN_APP_ANSWER_FILE_H

#include <string>

#include "app/options.h"

// The values of the answer file at `path` (a full path) for the mode of
// `installParams`. A file that cannot be read, or holds what the reader
// refuses, ends the run.
PresetValues AnswerFileValues(const std::string& path);

// Refuses the run, before anything changes, when the /SAVEINF file cannot
// be written or is no file an answer file can be: the platform's settings
// file, or an existing file that is not answer-file text (a database, a
// template, a log).
void CheckAnswerFileToWrite(const InstallOptions& options);

// Writes `values` to the /SAVEINF file, as the answer file's section; null
// when no configuration was completed, and nothing is written. A failure is
// reported and the run goes on: the configuration is done.
void SaveAnswerFile(const InstallOptions& options, const PresetValues* values);

#endif
