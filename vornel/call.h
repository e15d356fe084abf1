// One call of an operation: holds the library's lock, gathers the arguments
// for the trace line, refuses the call when no runtime runs or a VORNEL_FAIL
// rule names it, and writes the trace line with the status. Every exported
// operation runs its body through Call::Run.
#ifndef KRN_VORNEL_CALL_H
#define KRN_VORNEL_CALL_H

#include <stddef.h>
#include <stdint.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/vornel.h"

namespace vornel {

class Call {
 public:
  explicit Call(const char *operation);  // takes the lock; needs no memory
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;

  Call &Text(const char *text);                // "text", or NULL
  Call &Text(const char *text, size_t length); // exactly `length` bytes
  Call &Info(const char *info);                // an info buffer: up to its NUL
  Call &Path(const char *path);                // a string that fault rules match
  Call &Database(DBHANDLE db);                 // [path]
  Call &Note(NOTEHANDLE note);                 // {note N}
  Call &Hex16(uint16_t value);                 // 0x7FFF
  Call &Hex32(uint32_t value);                 // 0xFFFF0010
  Call &Number(long long value);
  Call &Since(VTIMEDATE since);                // 0xFFFFFFFF:0xFFFFFFFF
  Call &Bytes(const void *bytes, size_t size); // upper-case hex, or NULL
  Call &Pointer(const void *pointer);          // NULL, or (pointer)
  Call &Raw(const std::string &text);

  // Asked once the arguments are gathered: true when the call must not run
  // (the runtime is not running, or a fault rule makes it fail); the body
  // then returns Refusal().
  bool Refused();
  VSTATUS Refusal() const { return refusal_; }

  // Runs the operation's body, which gathers the arguments, asks Refused()
  // and returns the status (GetInfoField: the length), and writes the trace
  // line. The one place where running out of memory is caught: a failed
  // allocation, or a size no container takes, gives `outOfMemory`. An
  // exception must not leave the library, since it would end the caller.
  template <typename Body>
  uint16_t Run(Body &&body, uint16_t outOfMemory = VERR_NO_MEMORY) {
    uint16_t result = outOfMemory;
    try {
      result = body();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    Trace(result);
    return result;
  }

 private:
  void Separator();
  void KeepRoom();
  void Trace(uint16_t result) noexcept;
  std::lock_guard<std::mutex> lock_;
  const char *operation_;
  std::string line_;  // "Operation(arguments", with room for the status
  bool haveArgument_ = false, havePath_ = false, gathered_ = false;
  std::string path_;
  VSTATUS refusal_ = 0;
};

// Writes one line (ending in a line feed) to the trace: the open trace file,
// or while no runtime runs the file VORNEL_TRACE names now. Needs no memory.
void WriteTraceLine(const char *line, size_t size) noexcept;

}  // namespace vornel

#endif
