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

// The bytes of one file, read into memory.
struct FileBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

FileResult ReadWholeFile(const char *path, FileBuffer &out);

// Bytes that notes of open databases point into: a database file mapped into
// memory (read-only, the file held open against writers but not against
// deletion), or memory of the library's own.
class ImageBytes {
 public:
  ImageBytes() = default;
  ImageBytes(const ImageBytes &) = delete;
  ImageBytes &operator=(const ImageBytes &) = delete;
  ~ImageBytes();

  const uint8_t *data() const { return data_; }
  size_t size() const { return size_; }
  // The mapped file's PathKey; empty for memory of our own.
  const std::string &key() const { return key_; }

  static std::shared_ptr<ImageBytes> Owned(std::vector<uint8_t> bytes);
  friend FileResult MapImage(const std::wstring &longPath, const std::string &key,
                             std::shared_ptr<ImageBytes> &out);

 private:
  const uint8_t *data_ = nullptr;
  size_t size_ = 0;
  std::string key_;
  std::vector<uint8_t> owned_;
  HANDLE file_ = INVALID_HANDLE_VALUE, mapping_ = nullptr;
  const void *view_ = nullptr;
};

// Maps the file at `longPath` (LongPath form); `key` is its PathKey.
FileResult MapImage(const std::wstring &longPath, const std::string &key,
                    std::shared_ptr<ImageBytes> &out);

// The full path in the \\?\ form of the wide-character calls, which take
// paths beyond MAX_PATH: the temporary name of a 259-character path is
// longer than that, and the ANSI calls stop at MAX_PATH even with \\?\.
std::wstring LongPath(const char *path);
// The full path, lower-cased: the same for every spelling of one file.
std::string PathKey(const char *path);
DWORD FileAttributes(const char *path);  // INVALID_FILE_ATTRIBUTES when absent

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
  // Maps the finished temporary file, so that notes can point into what was
  // written; the mapping follows the file through Replace().
  FileResult MapWritten(const std::string &key, std::shared_ptr<ImageBytes> &out);
  bool Replace();      // renames the temporary file over the file
  void Leave();        // keeps the temporary file, as a process killed here would
  void Discard();      // deletes the temporary file unless it replaced the file

 private:
  bool Drain();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring target_, temp_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false, keep_ = false;
};

}  // namespace vornel

#endif
