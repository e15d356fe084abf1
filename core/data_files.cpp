// Deleting and measuring files of the data directory.
#include "core/data_files.h"

#include <windows.h>

#include "core/run_log.h"
#include "core/what_if.h"

bool DeleteDataFile(const std::string& path) {
  // A what-if run deletes nothing: a file that is there would go.
  const bool deleted = WhatIf() ? WhatIfFileThere(path) : DeleteFileA(path.c_str()) != 0;
  if (deleted) {
    if (WhatIf()) NoteWhatIfDelete(path);
    LogChange("deleted file " + path);
    return true;
  }
  const DWORD error = WhatIf() ? ERROR_FILE_NOT_FOUND : GetLastError();
  LogEvent("did not delete " + path + ": " + WindowsErrorText(error));
  return false;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
