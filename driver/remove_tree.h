// Removes a directory with everything below it; what cannot be removed is
// left, since a clean-up must not fail the test or run it follows. True
// when the directory is gone.
#ifndef KRN_DRIVER_REMOVE_TREE_H
#define KRN_DRIVER_REMOVE_TREE_H

#include <windows.h>

#include <string>

inline bool RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = dir + "\\" + name;
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryA(dir.c_str());
  return GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES;
}

#endif
