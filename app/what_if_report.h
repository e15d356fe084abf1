// The end of a what-if run (/WHATIF): the list of the changes the run would
// have made, where the options send it.
#ifndef KRN_APP_WHAT_IF_REPORT_H
#define KRN_APP_WHAT_IF_REPORT_H

#include <string>

#include "app/options.h"

// Sends the list: its heading, a line per change in the order the real run
// would make them, and a last line that says nothing was changed; to the
// log (with /LOG), to standard output (with /SILENT and no /LOG), and in one
// box without /SILENT.
void ReportWhatIf(const InstallOptions& options);

#endif
