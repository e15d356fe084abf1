// Whole-file reads and atomic file replacement (a temporary file in the same
// directory, flushed, then renamed over the old file), for the library and vdb.
#ifndef KRN_VORNEL_FILES_H
#define KRN_VORNEL_FILES_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace vornel {

enum class FileResult { kOk, kMissing, kNoMemory, kFailed };

// The bytes of one file; notes of an open database point into it.
struct FileBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

FileResult ReadWholeFile(const char *path, FileBuffer &out);

// The full path in the \\?\ form, which takes paths beyond MAX_PATH: the
// temporary name of a 259-character path is longer than that.
std::string LongPath(const char *path);

// Writes a new version of a file beside it, then replaces the file in one
// step. Until Replace() the old file is untouched.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;
  ~AtomicFile() { Discard(); }

  bool Begin(const char *path);
  bool Write(const void *data, size_t size);
  bool Finish();       // writes what is buffered, flushes, closes the temporary file
  bool Replace();      // renames the temporary file over the file
  void Leave();        // keeps the temporary file, as a process killed here would
  void Discard();      // deletes the temporary file unless it replaced the file

 private:
  bool Drain();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string target_, temp_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false, keep_ = false;
};

}  // namespace vornel

#endif
