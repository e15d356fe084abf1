// One call of an operation: holds the library's lock, gathers the arguments
// for the trace line, refuses the call when no runtime runs or a VORNEL_FAIL
// rule names it, and writes the trace line with the status.
#ifndef KRN_VORNEL_CALL_H
#define KRN_VORNEL_CALL_H

#include <stddef.h>
#include <stdint.h>

#include <mutex>
#include <string>

#include "platform/vornel.h"

namespace vornel {

class Call {
 public:
  explicit Call(const char *operation);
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

  // True when the call must not run: the runtime is not running, or a fault
  // rule makes it fail. Done() then reports that status.
  bool Refused();
  VSTATUS Done(VSTATUS status);
  VSTATUS Done() { return Done(refusal_); }
  uint16_t DoneWithLength(uint16_t length);  // GetInfoField's result

 private:
  void Separator();
  std::lock_guard<std::mutex> lock_;
  const char *operation_;
  std::string line_;
  bool haveArgument_ = false, havePath_ = false;
  std::string path_;
  VSTATUS refusal_ = 0;
};

// Writes one line to the trace: the open trace file, or while no runtime
// runs the file VORNEL_TRACE names now.
void WriteTraceLine(const std::string &line);

}  // namespace vornel

#endif
