// The one way a failure ends the run: the message, the database handles the
// failing step holds (closed in the order given, results ignored), the
// runtime stop when the runtime is active, and exit code 1.
#ifndef KRN_CORE_FATAL_H
#define KRN_CORE_FATAL_H

#include <initializer_list>
#include <string>

#include "platform/vornel.h"

// True from a successful StartRuntime until StopRuntime.
extern bool runtimeActive;

[[noreturn]] void FatalExit(const std::string& message,
                            std::initializer_list<DBHANDLE> openHandles = {});

// Stops the runtime when it is active; the normal end and the fatal exit.
void StopPlatformRuntime();

// The longest path a 260-byte path buffer holds.
constexpr std::size_t kMaxPath = 259;

// Returns `path` when it fits a path buffer; otherwise the run ends with a
// message naming it, closing `openHandles` like any other fatal failure.
std::string CheckedPath(const std::string& path,
                        std::initializer_list<DBHANDLE> openHandles = {});

// The message for a path Windows cannot take; the path is appended.
extern const char kPathTooLongPrefix[];

#endif
