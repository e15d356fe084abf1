// The owning handle: a handle closed by its owner's end, moved to a new
// owner, or released to a caller that closes it itself; and the owners of
// plain Windows handles. No seam and no other file of the utility: the
// driver and the tests use it too. (core/handles.h adds the utility's
// registry keys, closed through the registry seam.)
#ifndef KRN_CORE_UNIQUE_HANDLE_H
#define KRN_CORE_UNIQUE_HANDLE_H

#include <windows.h>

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
// A process or thread, an event: null when there is none.
struct ObjectTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
// A registry key opened by a caller outside the utility's registry seam.
struct PlainKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY key) { RegCloseKey(key); }
};

using UniqueFile = UniqueHandle<HANDLE, FileTraits>;
using UniqueFind = UniqueHandle<HANDLE, FindTraits>;
using UniqueObject = UniqueHandle<HANDLE, ObjectTraits>;
using UniquePlainKey = UniqueHandle<HKEY, PlainKeyTraits>;

#endif
