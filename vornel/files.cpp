// Database files read and written at offsets, their identity, whole-file
// reads and atomic replacement through a flushed temporary file.
#include "vornel/files.h"

#include <winternl.h>

#include <string.h>
#include <wchar.h>

#include <new>

namespace vornel {
namespace {

// The most BufferedWriter gathers before it writes to the file: 1 MiB.
constexpr size_t kBufferSize = 1 << 20;
constexpr DWORD kChunk = 1 << 24;  // largest single ReadFile / WriteFile

// Why the file did not open: missing (a file or a directory on the way), or
// anything else.
FileResult OpenFailure() {
  // The error code belongs to the thread's last failing call, so this must run straight after the
  // failed open, before another system call can change it.
  DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileResult::kMissing
                                                                           : FileResult::kFailed;
}

}  // namespace

// When a conversion step fails, the path comes back as far as it got, without the prefix, and the
// error shows when the file is opened.
std::wstring LongPath(const char *path) {
  // With length -1 the count includes the terminator, which the resize below cuts off again. A
  // failed conversion leaves the empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
  wide.resize(wcslen(wide.c_str()));
  DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), need, &full[0], nullptr);
  // The first call returned the size with the terminator, this one the length without it. A result
  // of `need` or more means that the full path grew in between, as when the current directory
  // changes.
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  // This test must come before the next one, since "\\?\" starts with two backslashes as well.
  // C:\d\a becomes \\?\C:\d\a, and \\host\share\a becomes \\?\UNC\host\share\a, where substr(2)
  // drops the leading pair.
  if (full.compare(0, 4, L"\\\\?\\") == 0) return full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string PathKey(const char *path) {
  std::wstring full = LongPath(path);
  int n = WideCharToMultiByte(CP_UTF8, 0, full.c_str(), static_cast<int>(full.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string key(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, full.c_str(), static_cast<int>(full.size()), &key[0], n,
                        nullptr, nullptr);
  // Only ASCII letters are folded. In UTF-8 the bytes of other characters lie outside A to Z, so
  // they are not damaged.
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

DWORD FileAttributes(const char *path) { return GetFileAttributesW(LongPath(path).c_str()); }

FileResult ReadWholeFile(const char *path, FileBuffer &out) {
  out = FileBuffer();
  // Writers are not admitted while the file is read, so the size taken below stays true for the
  // whole loop.
  HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure();
  FileResult result = FileResult::kOk;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    result = FileResult::kFailed;
  } else if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
    result = FileResult::kNoMemory;
  } else {
    // The bound above makes this cast exact even where size_t has 32 bits.
    out.size = static_cast<size_t>(size.QuadPart);
    // An empty file still gets one byte, so that `data` is not null after a successful read.
    out.data.reset(new (std::nothrow) uint8_t[out.size ? out.size : 1]);
    if (!out.data) result = FileResult::kNoMemory;
    for (size_t at = 0; result == FileResult::kOk && at < out.size;) {
      DWORD want = static_cast<DWORD>(out.size - at < kChunk ? out.size - at : kChunk), got = 0;
      // A short read is fine, as the loop goes on from `at`. Zero bytes before the expected end is
      // a failure; without that test the loop would not end.
      if (!ReadFile(file, out.data.get() + at, want, &got, nullptr) || got == 0)
        result = FileResult::kFailed;
      at += got;
    }
  }
  CloseHandle(file);
  if (result != FileResult::kOk) out = FileBuffer();
  return result;
}

bool FileIdentity::operator==(const FileIdentity &other) const {
  return fileId == other.fileId && size == other.size && written == other.written &&
         changed == other.changed;
}

bool FileSize(const std::wstring &longPath, uint64_t &size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(longPath.c_str(), GetFileExInfoStandard, &data)) return false;
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

DataFile::~DataFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

namespace {

// Others may read, and may delete or rename the file once this library is
// done with it; nobody else may write it while its bytes are in use here.
// With `forWriting` the file is opened for writing too when it can be.
HANDLE OpenShared(const std::wstring &longPath, bool forWriting, bool &writable) {
  // FILE_SHARE_WRITE is left out, so this open also fails while somebody else holds the file open
  // for writing.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (forWriting)
    file = CreateFileW(longPath.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Set before the second attempt, so that it tells whether the open for writing succeeded, not
  // whether there is a handle.
  writable = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE)
    file = CreateFileW(longPath.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return file;
}

// The file ID alone, from the file system: the calls that also name the
// volume cost many times more, and the path already tells the volume.
bool QueryFileId(HANDLE file, uint64_t &fileId) {
  LARGE_INTEGER id;
  IO_STATUS_BLOCK io;
  if (NtQueryInformationFile(file, &io, &id, sizeof id, FileInternalInformation) != 0) return false;
  fileId = static_cast<uint64_t>(id.QuadPart);
  return true;
}

}  // namespace

bool FileIdAt(const std::wstring &longPath, uint64_t &fileId) {
  // Asks for the attributes alone and shares everything, so the look at the ID does not keep
  // others from using the file.
  HANDLE file = CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = QueryFileId(file, fileId);
  CloseHandle(file);
  return known;
}

FileResult DataFile::Open(const std::wstring &longPath, const std::string &key, bool forWriting,
                          std::unique_ptr<DataFile> &out) {
  // Closes a file that `out` still holds before the new open. If that were the same file, open for
  // writing, the new open would be refused, because it does not share writing. On failure `out`
  // stays null.
  out.reset();
  // The memory first: a handle is never left open for want of it.
  auto opened = std::make_unique<DataFile>();
  opened->key_ = key;
  opened->file_ = OpenShared(longPath, forWriting, opened->writable_);
  if (opened->file_ == INVALID_HANDLE_VALUE) return OpenFailure();
  if (!opened->Identify()) return FileResult::kFailed;
  out = std::move(opened);
  return FileResult::kOk;
}

// The key, the identity and the writable flag stay, as Reopen() needs them.
void DataFile::Release() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

bool DataFile::Reopen(const std::wstring &longPath) {
  if (file_ != INVALID_HANDLE_VALUE) return false;
  // Copied first, because Identify() overwrites identity_.
  const FileIdentity was = identity_;
  bool writable = false;
  // Asks for writing only if the file was writable before. When just reading is possible now, the
  // reopen can still succeed, and writable_ becomes false.
  file_ = OpenShared(longPath, writable_, writable);
  if (file_ != INVALID_HANDLE_VALUE && Identify() && identity_ == was) {
    writable_ = writable;
    return true;
  }
  Release();
  writable_ = false;
  return false;
}

bool DataFile::Identify() {
  uint64_t fileId = 0;
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  // All three queries must succeed before a field is changed, so a failure leaves the former
  // identity whole.
  if (!QueryFileId(file_, fileId) ||
      !GetFileInformationByHandleEx(file_, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(file_, FileBasicInfo, &basic, sizeof basic))
    return false;
  identity_.fileId = fileId;
  identity_.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  identity_.written = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
  identity_.changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  identifiedAt_ = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return true;
}

namespace {

// Splits the offset into its two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Positioned writes, so that no file pointer is shared between uses.
bool WriteAtOffset(HANDLE file, uint64_t offset, const void *data, size_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  while (size > 0) {
    DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk), put = 0;
    OVERLAPPED at = At(offset);
    // A partial write counts as a failure. A run of 40 MiB goes out in pieces of 16, 16 and 8 MiB,
    // so a failure can leave the earlier pieces in the file.
    if (!WriteFile(file, p, want, &put, &at) || put != want) return false;
    p += want;
    offset += want;
    size -= want;
  }
  return true;
}

}  // namespace

bool DataFile::ReadAt(uint64_t offset, void *out, size_t size) const {
  uint8_t *p = static_cast<uint8_t *>(out);
  while (size > 0) {
    DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk), got = 0;
    OVERLAPPED at = At(offset);
    // All or nothing for the caller: a range that reaches past the end of the file fails, though
    // the first part of `out` may be filled by then. Size 0 succeeds without a read.
    if (!ReadFile(file_, p, want, &got, &at) || got != want) return false;
    p += want;
    offset += want;
    size -= want;
  }
  return true;
}

// Neither this nor Truncate() updates the identity. Until Identify() is called, size() gives the
// old size, and a Reopen() would find a changed file.
bool DataFile::WriteAt(uint64_t offset, const void *data, size_t size) {
  return writable_ && WriteAtOffset(file_, offset, data, size);
}

bool DataFile::Flush() { return FlushFileBuffers(file_) != 0; }

bool DataFile::Truncate(uint64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return writable_ && SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end);
}

// Drops bytes still buffered from an earlier use and clears its failure.
void BufferedWriter::Start(HANDLE file, uint64_t at) {
  file_ = file;
  at_ = at;
  buffer_.clear();
  failed_ = false;
}

bool BufferedWriter::Put(const void *data, size_t size) {
  if (!failed_ && !WriteAtOffset(file_, at_, data, size)) failed_ = true;
  // Moves on even after a failure, so that At() keeps its value when Drain() then empties the
  // buffer.
  at_ += size;
  return !failed_;
}

// The buffer is emptied whether or not the write worked. A failure is remembered in failed_ and
// makes later writes fail until Start().
bool BufferedWriter::Drain() {
  bool ok = buffer_.empty() || Put(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok && !failed_;
}

bool BufferedWriter::Write(const void *data, size_t size) {
  if (failed_ || file_ == INVALID_HANDLE_VALUE) return false;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  // True here means accepted, not written; a write error can surface in a later Write() or
  // Drain().
  if (buffer_.size() + size <= kBufferSize) {
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
  }
  if (!Drain()) return false;
  // With 1,000,000 bytes buffered, a run of 100,000 passes the limit of 1,048,576: the buffer is
  // drained and the run starts a new one. A run of 300,000 is above the quarter, 262,144, and is
  // written directly. Draining first keeps the bytes in order.
  if (size < kBufferSize / 4) {
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
  }
  return Put(p, size);  // a long run goes straight to the file
}

bool AtomicFile::Begin(const char *path) {
  // Must precede the new names and the reset of keep_, since it deletes the earlier temporary file
  // by its old name unless that was to be kept.
  Discard();
  target_ = LongPath(path);
  temp_ = target_ + L".vtmp";
  failed_ = keep_ = false;
  file_ = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the open failed, the writer gets the invalid handle and refuses each Write().
  writer_.Start(file_, 0);
  return file_ != INVALID_HANDLE_VALUE;
}

bool AtomicFile::Finish() {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  // The bytes are flushed before Replace() can rename the file, so that the new name does not come
  // to stand for data not yet on disk.
  bool ok = writer_.Drain() && FlushFileBuffers(file_);
  // CloseHandle comes first in the condition, so the handle is closed even when the flush failed.
  ok = CloseHandle(file_) && ok;
  file_ = INVALID_HANDLE_VALUE;
  failed_ = !ok;
  return ok;
}

FileResult AtomicFile::OpenWritten(const std::string &key, bool forWriting,
                                   std::unique_ptr<DataFile> &out) {
  if (failed_ || temp_.empty() || file_ != INVALID_HANDLE_VALUE) return FileResult::kFailed;
  return DataFile::Open(temp_, key, forWriting, out);
}

bool AtomicFile::Replace() {
  // Works only after a successful Finish(), which closes the file and leaves failed_ false.
  if (failed_ || temp_.empty() || file_ != INVALID_HANDLE_VALUE) return false;
  if (!MoveFileExW(temp_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  // With the name gone, Discard() has nothing to delete. After a failed move it stays, and
  // Discard() removes the temporary file.
  temp_.clear();
  return true;
}

// Bytes still in the writer's buffer are not written. keep_ holds until the next Begin().
void AtomicFile::Leave() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  keep_ = true;
}

void AtomicFile::Discard() {
  // Closed before the delete, because the file was opened without sharing and could not be deleted
  // while open.
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!temp_.empty() && !keep_) DeleteFileW(temp_.c_str());
  temp_.clear();
}

}  // namespace vornel
