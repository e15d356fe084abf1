// Directory creation: the whole path first, then each prefix of the walk.
#include "configuration/create_directory.h"

#include <windows.h>
#include <direct.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/run_log.h"
#include "core/what_if.h"

#include "configuration/directory_walk.h"

namespace {
// The Windows error of the last _mkdir that failed, for the log.
unsigned long lastMkdirError = 0;

// The directories a what-if run would have made, as Key gives them.
std::vector<std::string> madeInWhatIf;

std::string WithoutFinalBackslashes(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// A path as Windows reads it: either slash a separator, a run of them one.
std::string Key(const std::string& path) {
  std::string key;
  for (char c : WithoutFinalBackslashes(path)) {
    if (c == '/') c = '\\';
    if (c != '\\' || key.size() < 2 || key.back() != '\\') key += c;
  }
  return key;
}

// Whether a directory, or a file, `path` is there, or would be in a what-if
// run.
bool Present(const std::string& path, bool directoryOnly) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (!directoryOnly || (attributes & FILE_ATTRIBUTE_DIRECTORY)))
    return true;
  for (const std::string& made : madeInWhatIf)
    if (lstrcmpiA(made.c_str(), Key(path).c_str()) == 0) return true;
  return false;
}

// What _mkdir would do in a what-if run: fail when the name is taken or the
// directory above is missing, else make it (here: note it as made).
bool WouldMake(const char* path) {
  const std::string bare = WithoutFinalBackslashes(path);
  const std::size_t slash = bare.find_last_of("\\/");
  const std::string parent =
      slash == std::string::npos ? "" : WithoutFinalBackslashes(bare.substr(0, slash + 1));
  if (bare.empty() || Present(bare, false)) {
    lastMkdirError = ERROR_ALREADY_EXISTS;
    return false;
  }
  if (!parent.empty() && !Present(parent, true) && !Present(parent + "\\", true)) {
    lastMkdirError = ERROR_PATH_NOT_FOUND;
    return false;
  }
  madeInWhatIf.push_back(Key(bare));
  return true;
}

// _mkdir, with the directory it made logged.
bool MakeDirectory(const char* path) {
  if (WhatIf()) {
    if (!WouldMake(path)) return false;
  } else if (_mkdir(path) != 0) {
    lastMkdirError = _doserrno;
    return false;
  }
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
      const bool exists = Present(path, true);
      if (!exists) CountProblem();
      LogEvent(exists ? std::string("directory exists already: ") + path
                      : std::string("directory not created: ") + path + ": " +
                            WindowsErrorText(lastMkdirError));
    }
  }
}
