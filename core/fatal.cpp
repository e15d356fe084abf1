// The fatal exit and the path-length guard that leads to it.
#include "core/fatal.h"
#include "platform/platform_calls.h"

#include "core/messages.h"
#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"

#include <cstdlib>
#include <vector>

namespace {
// The mark of each step's start, innermost last.
std::vector<platform::DatabaseMark> steps;
}  // namespace

DatabaseStep::DatabaseStep() { steps.push_back(platform::NextDatabaseMark()); }

DatabaseStep::~DatabaseStep() { steps.pop_back(); }

bool runtimeActive = false;

const char kPathTooLongPrefix[] =
    "The path is longer than Windows allows (259 characters): ";

void StopPlatformRuntime() {
  if (!runtimeActive) return;
  platform::StopRuntime();
  runtimeActive = false;
}

void FatalExit(const std::string& message) {
  // A silent run shows nothing: without a log its end must leave a trace.
  if (BoxesSilent()) OpenRefusalTrace();
  // A what-if run that gets here part-way lists what the real run would
  // have changed before it failed, and the failure; then the failure's box
  // follows, as in the real run.
  if (const WhatIfFailureReport report = WhatIfFailureReportNow()) report(message);
  if (const FatalReport report = FatalReportNow()) report(message);
  ShowInstallError(message);
  for (DBHANDLE db : platform::DatabasesOpenSince(steps.empty() ? 0 : steps.back()))
    platform::CloseDatabase(db);
  StopPlatformRuntime();
  LogExitCode(1);
  sys.exitProcess(1);
  // A test's exit seam may return; the process must not go on regardless.
  std::abort();
}

std::string CheckedPath(const std::string& path) {
  if (path.size() > kMaxPath) FatalExit(kPathTooLongPrefix + path);
  return path;
}
