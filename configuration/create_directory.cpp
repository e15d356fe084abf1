// Directory creation: the whole path first, then each prefix of the walk.
#include "configuration/create_directory.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/run_log.h"
#include "core/what_if.h"
#include "core/writes.h"

#include "configuration/directory_walk.h"

namespace {
// The Windows error of the last directory that could not be made, for the
// log.
unsigned long lastMkdirError = 0;

// One directory made, and logged.
bool MakeDirectory(const char* path) {
  if (!MakeDirectoryOnMachine(path, &lastMkdirError)) return false;
  LogChange(std::string("created directory ") + path);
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
      const bool exists = DirectoryThere(path, true);
      if (!exists) CountProblem();
      LogEvent(exists ? std::string("directory exists already: ") + path
                      : std::string("directory not created: ") + path + ": " +
                            WindowsErrorText(lastMkdirError));
    }
  }
}
