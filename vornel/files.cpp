// Whole-file reads and atomic replacement through a flushed temporary file.
#include "vornel/files.h"

#include <string.h>

#include <new>

namespace vornel {
namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr DWORD kChunk = 1 << 24;  // largest single ReadFile / WriteFile

}  // namespace

std::string LongPath(const char *path) {
  DWORD need = GetFullPathNameA(path, 0, nullptr, nullptr);
  if (need == 0) return path;
  std::string full(need, '\0');
  DWORD got = GetFullPathNameA(path, need, &full[0], nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  if (full.compare(0, 4, "\\\\?\\") == 0) return full;
  if (full.compare(0, 2, "\\\\") == 0) return "\\\\?\\UNC\\" + full.substr(2);
  return "\\\\?\\" + full;
}

FileResult ReadWholeFile(const char *path, FileBuffer &out) {
  out = FileBuffer();
  HANDLE file = CreateFileA(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileResult::kMissing
                                                                             : FileResult::kFailed;
  }
  FileResult result = FileResult::kOk;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    result = FileResult::kFailed;
  } else if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
    result = FileResult::kNoMemory;
  } else {
    out.size = static_cast<size_t>(size.QuadPart);
    out.data.reset(new (std::nothrow) uint8_t[out.size ? out.size : 1]);
    if (!out.data) result = FileResult::kNoMemory;
    for (size_t at = 0; result == FileResult::kOk && at < out.size;) {
      DWORD want = static_cast<DWORD>(out.size - at < kChunk ? out.size - at : kChunk), got = 0;
      if (!ReadFile(file, out.data.get() + at, want, &got, nullptr) || got == 0)
        result = FileResult::kFailed;
      at += got;
    }
  }
  CloseHandle(file);
  if (result != FileResult::kOk) out = FileBuffer();
  return result;
}

bool AtomicFile::Begin(const char *path) {
  Discard();
  target_ = LongPath(path);
  temp_ = target_ + ".vtmp";
  failed_ = keep_ = false;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  file_ = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  return file_ != INVALID_HANDLE_VALUE;
}

bool AtomicFile::Drain() {
  const uint8_t *p = buffer_.data();
  size_t left = buffer_.size();
  while (!failed_ && left > 0) {
    DWORD want = static_cast<DWORD>(left < kChunk ? left : kChunk), put = 0;
    if (!WriteFile(file_, p, want, &put, nullptr) || put != want) failed_ = true;
    p += want;
    left -= want;
  }
  buffer_.clear();
  return !failed_;
}

bool AtomicFile::Write(const void *data, size_t size) {
  if (file_ == INVALID_HANDLE_VALUE || failed_) return false;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  if (buffer_.size() + size <= kBufferSize) {
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
  }
  if (!Drain()) return false;
  if (size < kBufferSize / 4) {
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
  }
  // A long run goes straight to the file, without a copy.
  while (!failed_ && size > 0) {
    DWORD want = static_cast<DWORD>(size < kChunk ? size : kChunk), put = 0;
    if (!WriteFile(file_, p, want, &put, nullptr) || put != want) failed_ = true;
    p += want;
    size -= want;
  }
  return !failed_;
}

bool AtomicFile::Finish() {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  bool ok = Drain() && FlushFileBuffers(file_);
  ok = CloseHandle(file_) && ok;
  file_ = INVALID_HANDLE_VALUE;
  failed_ = !ok;
  return ok;
}

bool AtomicFile::Replace() {
  if (failed_ || temp_.empty() || file_ != INVALID_HANDLE_VALUE) return false;
  if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  temp_.clear();
  return true;
}

void AtomicFile::Leave() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  keep_ = true;
}

void AtomicFile::Discard() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!temp_.empty() && !keep_) DeleteFileA(temp_.c_str());
  temp_.clear();
}

}  // namespace vornel
