// Owning handles for handles whose close nothing reports: a file opened to
// be checked, a directory search, a key opened to read one value, the run's
// log. One can be moved to a new owner, or released to a caller that closes
// it itself. Where the order of closes matters, the closes stay explicit
// calls.
#ifndef KRN_CORE_HANDLES_H
#define KRN_CORE_HANDLES_H

#include <windows.h>

#include "core/seams.h"

template <typename Handle, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // Moved: the handle changes owner, and the one moved from holds none.
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }

  Handle get() const { return handle_; }
  // For a call that stores a new handle; the one held is closed first.
  Handle* put() {
    reset();
    return &handle_;
  }
  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  void reset() {
    if (*this) Traits::Close(handle_);
    handle_ = Traits::Invalid();
  }
  // Gives the handle up unclosed: its caller closes it now.
  Handle release() {
    const Handle handle = handle_;
    handle_ = Traits::Invalid();
    return handle;
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct FileTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
struct FindTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { FindClose(handle); }
};
// A key opened through the registry seam is closed through it.
struct KeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY key) { sys.regCloseKey(key); }
};

using UniqueFile = UniqueHandle<HANDLE, FileTraits>;
using UniqueFind = UniqueHandle<HANDLE, FindTraits>;
using UniqueKey = UniqueHandle<HKEY, KeyTraits>;

#endif
