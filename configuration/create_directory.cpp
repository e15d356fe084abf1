// Directory creation: the whole path first, then each prefix of the walk.
#include "configuration/create_directory.h"

#include <windows.h>
#include <direct.h>
#include <stdlib.h>

#include <string>

#include "core/run_log.h"

#include "configuration/directory_walk.h"

namespace {
// The Windows error of the last _mkdir that failed, for the log.
unsigned long lastMkdirError = 0;

// _mkdir, with the directory it made logged.
bool MakeDirectory(const char* path) {
  if (_mkdir(path) != 0) {
    lastMkdirError = _doserrno;
    return false;
  }
  LogEvent(std::string("created directory ") + path);
  return true;
}
}  // namespace

void CreateDirectoryPath(const char* path) {
  if (!MakeDirectory(path)) {
    // The path may exist already or miss a parent; either way every prefix
    // is tried, and a prefix that exists or cannot be made is passed over.
    bool made = false;
    for (const std::string& prefix : DirectoryPrefixes(path))
      made = MakeDirectory(prefix.c_str()) || made;
    if (!made && *path != '\0') {
      const DWORD attributes = GetFileAttributesA(path);
      const bool exists =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
      if (!exists) CountProblem();
      LogEvent(exists ? std::string("directory exists already: ") + path
                      : std::string("directory not created: ") + path + ": " +
                            WindowsErrorText(lastMkdirError));
    }
  }
}
