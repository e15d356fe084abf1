// The what-if switch, its list of changes, and the names it did not change.
#include "core/what_if.h"

#include <windows.h>

#include <utility>

#include "core/run_log.h"
#include "platform/platform_calls.h"

namespace {

bool whatIf = false;
bool recording = false;
bool cancelled = false;
std::vector<std::string> changes;
std::vector<std::pair<std::string, std::string>> renames;  // from, to
std::vector<std::string> deleted;
WhatIfFailureReport failureReport = nullptr;

bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

bool Listed(const std::vector<std::string>& paths, const std::string& path) {
  for (const std::string& listed : paths)
    if (SamePath(listed, path)) return true;
  return false;
}

}  // namespace

void StartWhatIf() {
  whatIf = true;
  platform::SimulateWrites(LogChange, WhatIfFile);
}

bool WhatIf() { return whatIf; }

void StartRecording() {
  StartWhatIf();
  recording = true;
}

bool Recording() { return recording; }

void LogChange(const std::string& line) {
  if (whatIf) changes.push_back(line);
  else LogEvent(line);
}

const std::vector<std::string>& WhatIfChanges() { return changes; }

void NoteWhatIfRename(const std::string& from, const std::string& to) {
  renames.emplace_back(WhatIfFile(from), to);
}

void NoteWhatIfDelete(const std::string& path) { deleted.push_back(path); }

std::string WhatIfFile(const std::string& path) {
  for (auto it = renames.rbegin(); it != renames.rend(); ++it)
    if (SamePath(it->second, path)) return it->first;
  return path;
}

bool WhatIfFileThere(const std::string& path) {
  if (Listed(deleted, path)) return false;
  for (const auto& rename : renames) {
    if (SamePath(rename.second, path)) return true;
    if (SamePath(rename.first, path)) return false;
  }
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetWhatIfFailureReport(WhatIfFailureReport report) { failureReport = report; }

WhatIfFailureReport WhatIfFailureReportNow() {
  return whatIf && !recording && !changes.empty() ? failureReport : nullptr;
}

void NoteWhatIfCancel() { cancelled = true; }

bool WhatIfCancelled() { return cancelled; }
