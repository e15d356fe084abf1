// Database files held open and read at any offset, their identity, buffered
// writing, whole-file reads and atomic file replacement (a temporary file in
// the same directory, flushed, then renamed over the old file), for the
// library and vdb.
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

// What tells one version of a file at a path from another: the same file
// (its ID on the volume), the same size, the same last write and change times.
struct FileIdentity {
  uint64_t fileId = 0, size = 0, written = 0, changed = 0;
  bool operator==(const FileIdentity &other) const;
};

// A database file whose bytes notes point into. While it is open, others may
// read it, delete it or rename it, but not write it.
class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile &) = delete;
  DataFile &operator=(const DataFile &) = delete;
  ~DataFile();

  // Opens the file at `longPath` (LongPath form); `key` is its PathKey.
  // With `forWriting` it is opened for writing too when it can be (not
  // read-only, nobody else holding it), so that saves can append to it.
  static FileResult Open(const std::wstring &longPath, const std::string &key, bool forWriting,
                         std::unique_ptr<DataFile> &out);

  bool ReadAt(uint64_t offset, void *out, size_t size) const;
  bool WriteAt(uint64_t offset, const void *data, size_t size);
  bool Flush();
  bool Truncate(uint64_t size);
  bool Identify();  // reads the identity again, after the file changed

  // Closes the handle for a while, so that the file can be replaced (a file
  // that is open anywhere cannot be); reads fail until Reopen().
  void Release();
  // Opens `longPath` again as before; true only when it is still the same
  // file, unchanged (the same FileIdentity). Else the handle stays closed.
  bool Reopen(const std::wstring &longPath);

  HANDLE handle() const { return file_; }
  const FileIdentity &identity() const { return identity_; }
  // When the identity was read (system time, 100 ns units).
  uint64_t identifiedAt() const { return identifiedAt_; }
  uint64_t size() const { return identity_.size; }
  const std::string &key() const { return key_; }
  bool writable() const { return writable_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string key_;
  FileIdentity identity_;
  uint64_t identifiedAt_ = 0;
  bool writable_ = false;
};

// Writes in order to a file from a given offset, through a buffer; long runs
// go to the file without a copy.
class BufferedWriter {
 public:
  void Start(HANDLE file, uint64_t at);
  bool Write(const void *data, size_t size);
  bool Drain();  // writes what is buffered
  uint64_t At() const { return at_ + buffer_.size(); }
  bool failed() const { return failed_; }

 private:
  bool Put(const void *data, size_t size);
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t at_ = 0;  // where the buffer's first byte goes
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

// The full path in the \\?\ form of the wide-character calls, which take
// paths beyond MAX_PATH: the temporary name of a 259-character path is
// longer than that, and the ANSI calls stop at MAX_PATH even with \\?\.
std::wstring LongPath(const char *path);
// The full path, lower-cased: the same for every spelling of one file.
std::string PathKey(const char *path);
DWORD FileAttributes(const char *path);  // INVALID_FILE_ATTRIBUTES when absent
// The size of the file at `longPath`; false when it cannot be told.
bool FileSize(const std::wstring &longPath, uint64_t &size);
// The ID on its volume of the file now at `longPath`; false when there is
// none or it cannot be told.
bool FileIdAt(const std::wstring &longPath, uint64_t &fileId);

// Writes a new version of a file beside it, then replaces the file in one
// step. Until Replace() the old file is untouched.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;
  ~AtomicFile() { Discard(); }

  bool Begin(const char *path);
  BufferedWriter &writer() { return writer_; }
  bool Write(const void *data, size_t size) { return writer_.Write(data, size); }
  bool Finish();       // writes what is buffered, flushes, closes the temporary file
  // Opens the finished temporary file, so that notes can point into what was
  // written; the handle follows the file through Replace().
  FileResult OpenWritten(const std::string &key, bool forWriting, std::unique_ptr<DataFile> &out);
  bool Replace();      // renames the temporary file over the file
  void Leave();        // keeps the temporary file, as a process killed here would
  void Discard();      // deletes the temporary file unless it replaced the file

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring target_, temp_;
  BufferedWriter writer_;
  bool failed_ = false, keep_ = false;
};

}  // namespace vornel

#endif
