// Deleting and measuring files of the data directory; the names of files.
#include "core/data_files.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "core/handles.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "core/writes.h"

// Deletes, measures and names files for the rest of the utility. The delete goes through
// DeleteFileOnMachine and logs its outcome either way, while the other functions only read;
// SameFile builds on FullPath.
bool DeleteDataFile(const std::string& path) {
  unsigned long error = 0;
  if (DeleteFileOnMachine(path, &error)) {
    LogChange("deleted file " + path);
    return true;
  }
  LogEvent("did not delete " + path + ": " + WindowsErrorText(error));
  return false;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The size comes in two 32-bit halves: a high part of 1 and a low part of 0 make 4294967296. The
  // cast comes before the shift, which would overflow 32 bits.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string FullPath(const std::string& path) {
  // Asked without a buffer, Windows returns the size needed.
  DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<char> buffer(needed + 1);
  DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                                  nullptr);
  // A length that does not fit means the path grew between the two calls.
  return length > 0 && length < buffer.size() ? std::string(buffer.data(), length) : path;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0) return true;
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  for (auto which : {std::make_pair(&a, &infoA), std::make_pair(&b, &infoB)}) {
    // Access 0 asks for the file's information only, so a database held open elsewhere can still
    // be compared.
    UniqueFile file(CreateFileA(which.first->c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !GetFileInformationByHandle(file.get(), which.second)) return false;
  }
  return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
         infoA.nFileIndexLow == infoB.nFileIndexLow;
}
