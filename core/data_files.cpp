// Deleting and measuring files of the data directory.
#include "core/data_files.h"

#include <windows.h>

#include "core/run_log.h"

bool DeleteDataFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) {
    LogEvent("deleted file " + path);
    return true;
  }
  const DWORD error = GetLastError();
  LogEvent("did not delete " + path + ": " + WindowsErrorText(error));
  return false;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
