// The what-if switch and its list of changes.
#include "core/what_if.h"

#include <windows.h>

#include <utility>

#include "core/run_log.h"
#include "core/writes.h"
#include "platform/platform_calls.h"

namespace {

// Holds the run's modes, its failure hooks and its list of changes as state shared through plain
// functions. LogChange adds each line to the list, and WhatIfFailureReportNow reads that list and
// the modes to choose whether a failure gets the report.
bool whatIf = false;
bool recording = false;
bool checkRun = false;
bool verificationRun = false;
FatalReport fatalReport = nullptr;
bool cancelled = false;
std::vector<std::string> changes;
WhatIfFailureReport failureReport = nullptr;

}  // namespace

void StartWhatIf() {
  whatIf = true;
  // The platform layer gets this overlay's own functions, so both sides share one list of changes
  // and one view of renamed files.
  platform::SimulateWrites(LogChange, WhatIfFile);
}

bool WhatIf() { return whatIf; }

void StartRecording() {
  StartWhatIf();
  recording = true;
}

bool Recording() { return recording; }

void StartCheckRun(bool verification) {
  checkRun = true;
  verificationRun = verification;
}

bool VerificationRun() { return verificationRun; }

void SetFatalReport(FatalReport report) { fatalReport = report; }

FatalReport FatalReportNow() { return fatalReport; }

bool CheckRun() { return checkRun; }

void LogChange(const std::string& line) {
  // A real run keeps the list too, for the report of a repair.
  changes.push_back(line);
  if (!whatIf) LogEvent(line);
}

const std::vector<std::string>& WhatIfChanges() { return changes; }

void SetWhatIfFailureReport(WhatIfFailureReport report) { failureReport = report; }

WhatIfFailureReport WhatIfFailureReportNow() {
  // A recording run has whatIf set as well, so it must be ruled out by itself.
  return whatIf && !recording && !changes.empty() ? failureReport : nullptr;
}

void NoteWhatIfCancel() { cancelled = true; }

bool WhatIfCancelled() { return cancelled; }
