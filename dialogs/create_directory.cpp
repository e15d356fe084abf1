// Directory creation: the whole path first, then each prefix of the walk.
#include "dialogs/create_directory.h"

#include <direct.h>

#include "dialogs/directory_walk.h"

void CreateDirectoryPath(const char* path) {
  if (_mkdir(path) == 0) return;
  // The path may exist already or miss a parent; either way every prefix is
  // tried, and a prefix that exists or cannot be made is passed over.
  for (const std::string& prefix : DirectoryPrefixes(path))
    _mkdir(prefix.c_str());
}
