// The end of a what-if run (/WHATIF): the list of the changes the run would
// have made, where the options send it.
#ifndef KRN_APP_WHAT_IF_REPORT_H
#define KRN_APP_WHAT_IF_REPORT_H

#include <string>
#include <vector>

#include "app/options.h"

// Sends the list: its heading, a line per change in the order the real run
// would make them, and a last line that says nothing was changed; to the
// log (with /LOG), to standard output (with /SILENT and no /LOG), and in one
// box without /SILENT.
void ReportWhatIf(const InstallOptions& options);

// From here on a failure that ends the what-if run after it has listed a
// change is reported as the list up to the failure and the failure with
// the real run's message, where the options send the list; the real run's
// box (or its line in the log) follows, and exit code 1.
void StartWhatIfReport(const InstallOptions& options);

// Sends a report's lines where the options say: the log always, one box
// without /SILENT, standard output with /SILENT and no /LOG.
void SendReport(const InstallOptions& options, const std::vector<std::string>& lines);

// Sends a JSON document: with /LOG to the file of the log's name and
// ".json" (replaced whole), with /SILENT and no /LOG to standard output,
// and without /SILENT in one box too.
void SendDocument(const InstallOptions& options, const std::string& document);

// From here on a run that ends fatally writes its reason on standard error
// (when it has one) and, with /FORMAT=JSON, still sends one document: its
// exit code 1 and the reason.
void StartFailureReport(const InstallOptions& options);

// Writes `text` on standard output, the caller's console when the run was
// given none.
void PrintOutput(const std::string& text);

// Writes `text` on standard error, when the run has one.
void PrintError(const std::string& text);

#endif
