// A what-if run (/WHATIF): the run reads what it would read and decides as
// it would, and every writer (the renames, the directories, the registry,
// the platform's operations that write, the files deleted) changes nothing
// but adds the line it would log to the list of changes instead. Names the
// run would have given (a rename) or taken away (a delete) are kept here,
// so that what follows reads the files as the real run would find them.
#ifndef KRN_CORE_WHAT_IF_H
#define KRN_CORE_WHAT_IF_H

#include <string>
#include <vector>

// From here on nothing is written: the platform's writing operations too.
void StartWhatIf();
bool WhatIf();

// A recording run (/RECORD): a what-if run whose dialog's values go to the
// answer file and whose configuration steps do not run at all.
void StartRecording();
bool Recording();

// The line of a change: logged as it happens; in a what-if run added to the
// list instead.
void LogChange(const std::string& line);
// The changes listed so far, in order.
const std::vector<std::string>& WhatIfChanges();

// A rename or a delete the what-if run did not make.
void NoteWhatIfRename(const std::string& from, const std::string& to);
void NoteWhatIfDelete(const std::string& path);
// The file that stands for `path` now: the file a rename would have moved
// there, else `path` itself.
std::string WhatIfFile(const std::string& path);
// Whether a file or directory `path` would be there, given the renames and
// deletes above.
bool WhatIfFileThere(const std::string& path);

// How a what-if run that meets a failure part-way ends: the start-up sets
// it, since it knows where the list goes. The fatal exit calls it with the
// failure's message, before that message's box, when the run has listed a
// change before the failure; a refusal before any change is shown alone,
// as in a real run.
using WhatIfFailureReport = void (*)(const std::string& failure);
void SetWhatIfFailureReport(WhatIfFailureReport report);
// The report to call for a failure now; null when the failure is to be
// shown alone (no what-if run, a recording run, or no change listed yet).
WhatIfFailureReport WhatIfFailureReportNow();

// The configuration was cancelled (the status word would read "CANCEL"): a
// what-if run that writes no status word ends with exit code 2 instead.
void NoteWhatIfCancel();
bool WhatIfCancelled();

#endif
