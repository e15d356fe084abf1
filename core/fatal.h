// The one way a failure ends the run: the message, the databases the failing
// step holds closed (results ignored), the runtime stop when the runtime is
// active, and exit code 1.
#ifndef KRN_CORE_FATAL_H
#define KRN_CORE_FATAL_H

#include <cstdint>
#include <string>

// True from a successful StartRuntime until StopRuntime.
extern bool runtimeActive;

// A step of the run that holds databases (a design installed, a database
// made from a template, a template surveyed), for the scope of the object.
// The databases a fatal failure closes are those the innermost step opened
// and has not closed, in the order it opened them (the order in which
// every failure of the design installation has always closed them);
// outside any step, every database still open. A step
// inside another (a backup made while the mail design is copied) leaves
// the outer step's databases to it.
class DatabaseStep {
 public:
  DatabaseStep();
  ~DatabaseStep();
  DatabaseStep(const DatabaseStep&) = delete;
  DatabaseStep& operator=(const DatabaseStep&) = delete;
};

[[noreturn]] void FatalExit(const std::string& message);

// Stops the runtime when it is active; the normal end and the fatal exit.
void StopPlatformRuntime();

// The longest path a 260-byte path buffer holds.
constexpr std::size_t kMaxPath = 259;

// Returns `path` when it fits a path buffer; otherwise the run ends with a
// message naming it, like any other fatal failure.
std::string CheckedPath(const std::string& path);

// The message for a path Windows cannot take; the path is appended.
extern const char kPathTooLongPrefix[];

#endif
