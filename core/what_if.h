// A what-if run (/WHATIF): the run reads what it would read and decides as
// it would, and nothing is changed: the door every change goes through
// (core/writes.h, and the platform's writing operations) makes none, and
// each writer's line goes to the list of changes instead of the log.
#ifndef KRN_CORE_WHAT_IF_H
#define KRN_CORE_WHAT_IF_H

#include <string>
#include <vector>

#include "core/run_log.h"

// From here on nothing is written: the platform's writing operations too.
void StartWhatIf();
bool WhatIf();

// A recording run (/RECORD): a what-if run whose dialog's values go to the
// answer file and whose configuration steps do not run at all.
void StartRecording();
bool Recording();

// A check run (/VERIFY, /REPAIR): the configuration's steps do not run and
// no status word is written; its cancel is its exit code, as a what-if's.
void StartCheckRun(bool verification);
bool CheckRun();
// A verification (/VERIFY): a check run that changes nothing and is no
// what-if run, whatever shuts its door.
bool VerificationRun();

// The line of a change: logged as it happens; in a what-if run added to the
// list instead.
void LogChange(const std::string& line);
// The changes listed so far, in order (in a real run, those logged).
const std::vector<std::string>& WhatIfChanges();

// What `describe` returns when a change's line goes somewhere (the list of
// a what-if run, or the log), "" otherwise: for a part of the line that
// costs something to find out (the registry value a write replaces).
template <typename Describe>
std::string WhenChangeShown(Describe describe) {
  return WhatIf() ? describe() : WhenLogged(describe);
}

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

// What a run that ends fatally tells its caller besides its box and its
// log: the start-up sets it once it knows where the report goes (standard
// error, a JSON document). Called with the failure's message, before its box.
using FatalReport = void (*)(const std::string& failure);
void SetFatalReport(FatalReport report);
FatalReport FatalReportNow();

// The configuration was cancelled (the status word would read "CANCEL"): a
// what-if run that writes no status word ends with exit code 2 instead.
void NoteWhatIfCancel();
bool WhatIfCancelled();

#endif
