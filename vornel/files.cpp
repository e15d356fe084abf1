// Whole-file reads and atomic replacement through a flushed temporary file.
#include "vornel/files.h"

#include <string.h>
#include <wchar.h>

#include <new>

namespace vornel {
namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr DWORD kChunk = 1 << 24;  // largest single ReadFile / WriteFile

// Why the file did not open: missing (a file or a directory on the way), or
// anything else.
FileResult OpenFailure() {
  DWORD error = GetLastError();
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FileResult::kMissing
                                                                           : FileResult::kFailed;
}

}  // namespace

std::wstring LongPath(const char *path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
  wide.resize(wcslen(wide.c_str()));
  DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), need, &full[0], nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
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
  for (char &c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

DWORD FileAttributes(const char *path) { return GetFileAttributesW(LongPath(path).c_str()); }

FileResult ReadWholeFile(const char *path, FileBuffer &out) {
  out = FileBuffer();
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

ImageBytes::~ImageBytes() {
  if (view_) UnmapViewOfFile(view_);
  if (mapping_) CloseHandle(mapping_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

std::shared_ptr<ImageBytes> ImageBytes::Owned(std::vector<uint8_t> bytes) {
  auto image = std::make_shared<ImageBytes>();
  image->owned_ = std::move(bytes);
  image->data_ = image->owned_.data();
  image->size_ = image->owned_.size();
  return image;
}

FileResult MapImage(const std::wstring &longPath, const std::string &key,
                    std::shared_ptr<ImageBytes> &out) {
  out.reset();
  // Others may read, and may delete or rename the file once this library is
  // done with it; nobody may write it while its bytes are in use here.
  HANDLE file = CreateFileW(longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure();
  auto image = std::make_shared<ImageBytes>();
  image->file_ = file;
  image->key_ = key;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return FileResult::kFailed;
  if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) return FileResult::kNoMemory;
  image->size_ = static_cast<size_t>(size.QuadPart);
  if (image->size_ == 0) {  // nothing to map
    image->data_ = image->owned_.data();
    out = image;
    return FileResult::kOk;
  }
  image->mapping_ = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (image->mapping_) image->view_ = MapViewOfFile(image->mapping_, FILE_MAP_READ, 0, 0, 0);
  if (!image->view_) return FileResult::kNoMemory;
  image->data_ = static_cast<const uint8_t *>(image->view_);
  out = image;
  return FileResult::kOk;
}

bool AtomicFile::Begin(const char *path) {
  Discard();
  target_ = LongPath(path);
  temp_ = target_ + L".vtmp";
  failed_ = keep_ = false;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  file_ = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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

FileResult AtomicFile::MapWritten(const std::string &key, std::shared_ptr<ImageBytes> &out) {
  if (failed_ || temp_.empty() || file_ != INVALID_HANDLE_VALUE) return FileResult::kFailed;
  return MapImage(temp_, key, out);
}

bool AtomicFile::Replace() {
  if (failed_ || temp_.empty() || file_ != INVALID_HANDLE_VALUE) return false;
  if (!MoveFileExW(temp_.c_str(), target_.c_str(),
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
  if (!temp_.empty() && !keep_) DeleteFileW(temp_.c_str());
  temp_.clear();
}

}  // namespace vornel
