// The changes to the machine, and the what-if run's overlay of them.
#include "core/writes.h"

#include <direct.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/before_image.h"
#include "core/handles.h"
#include "core/seams.h"
#include "core/what_if.h"
#include "platform/path_key.h"

namespace {

// Makes file, directory and registry changes, or in a what-if run checks whether they would
// succeed and notes them in the tables below. The what-if branches test against the disk or
// registry together with those tables, so a later step sees the effect of an earlier one. Registry
// keys should be opened, created and closed through these functions: that keeps each handle's path
// known and keeps made-up handles away from the real close call.
std::string WithoutFinalSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  // The size test keeps a lone "\" whole, but "C:\" becomes "C:", which MakeDirectoryOnMachine
  // allows for when it looks for the parent.
  return path;
}

// The overlay: files renamed (from, to) and deleted, directories made.
std::vector<std::pair<std::string, std::string>> renamed;
std::vector<std::string> deletedFiles;
std::vector<std::string> madeDirectories;

// Compares with SamePath, so another spelling of a listed path, in case or slashes, still matches.
bool Listed(const std::vector<std::string>& paths, const std::string& path) {
  for (const std::string& listed : paths)
    if (SamePath(listed, path)) return true;
  return false;
}

// Keys to create that are not there: no handle of the registry, only a
// place. Per key, the values and subkeys deleted; per value, what was set.
std::set<HKEY> absentKeys;
// Counts up and is not wound back when a key is closed, so two absent keys do not share a handle
// value.
std::uintptr_t nextAbsentKey = 0x7FFF0000;
struct Deleted {
  DWORD values = 0, subkeys = 0;
};
// Filled by what-if deletes alone. The real key still holds what was "deleted", and
// KeyHoldsNothing sets these counts against the registry's own.
std::map<HKEY, Deleted> deletedFrom;
std::map<std::string, std::pair<DWORD, std::string>> valuesSet;

// Each open key's path, for the before-image.
std::map<HKEY, std::string> keyPaths = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                                        {HKEY_USERS, "HKEY_USERS"},
                                        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}};

// Gives "" for a handle that was not recorded by Opened and is not one of the three roots.
std::string KeyPathOf(HKEY key) {
  const auto it = keyPaths.find(key);
  return it != keyPaths.end() ? it->second : std::string();
}

void Opened(HKEY parent, const char* subkey, HKEY key) {
  const std::string above = KeyPathOf(parent);
  // A null or empty subkey opens the parent itself, so the path stays the same. Otherwise
  // HKEY_USERS with "A\B" is kept as "HKEY_USERS\A\B". Below a parent of unknown path nothing is
  // recorded.
  if (!above.empty()) keyPaths[key] = subkey && *subkey ? above + "\\" + subkey : above;
}

}  // namespace

bool SamePath(const std::string& a, const std::string& b) {
  return PathKey(a) == PathKey(b);
}

bool RenameFileOnMachine(const std::string& from, const std::string& to, unsigned long* error) {
  if (WhatIf()) {
    *error = !WhatIfFileThere(from) ? ERROR_FILE_NOT_FOUND
             : WhatIfFileThere(to)  ? ERROR_ALREADY_EXISTS
                                    : ERROR_SUCCESS;
    if (*error == ERROR_SUCCESS) {
      KeepFile(WhatIfFile(from));
      KeepFile(to);
      // Stores the file as it lies on disk, not the name it was asked for by. After a to b,
      // renaming b to c adds (a, c), so that reading c leads straight to a.
      renamed.emplace_back(WhatIfFile(from), to);
    }
    return *error == ERROR_SUCCESS;
  }
  // The C runtime leaves the Windows code in _doserrno. On success the error is not touched here,
  // though the what-if branch sets it, so callers should read it only after false.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *error = _doserrno;
  return false;
}

bool DeleteFileOnMachine(const std::string& path, unsigned long* error) {
  if (WhatIf()) {
    // A file that is there would go.
    if (!WhatIfFileThere(path)) {
      *error = ERROR_FILE_NOT_FOUND;
      return false;
    }
    // The two paths differ when an earlier what-if rename put the file here: its content still
    // lies under the old name.
    KeepFile(WhatIfFile(path));
    KeepFile(path);
    deletedFiles.push_back(path);
    return true;
  }
  if (DeleteFileA(path.c_str())) return true;
  *error = GetLastError();
  return false;
}

std::string WhatIfFile(const std::string& path) {
  // Newest first, so when two renames have ended at the same path the later one decides.
  for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
    if (SamePath(it->second, path)) return it->first;
  return path;
}

bool WhatIfFileThere(const std::string& path) {
  if (Listed(deletedFiles, path)) return false;
  for (const auto& rename : renamed) {
    if (SamePath(rename.second, path)) return true;
    if (SamePath(rename.first, path)) return false;
  }
  // Reached when the overlay says nothing of the path, so the disk answers, for a directory as
  // well as a file.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryThere(const std::string& path, bool directoryOnly) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (!directoryOnly || (attributes & FILE_ATTRIBUTE_DIRECTORY)))
    return true;
  // The list is filled by what-if runs alone, so in a real run the disk's answer stands.
  return Listed(madeDirectories, path);
}

bool MakeDirectoryOnMachine(const char* path, unsigned long* error) {
  if (!WhatIf()) {
    if (_mkdir(path) == 0) return true;
    *error = _doserrno;
    return false;
  }
  // What _mkdir would do: fail when the name is taken or the directory
  // above is missing, else make it (here: note it as made).
  const std::string bare = WithoutFinalSeparators(path);
  // For "C:\data\new\" the bare path is "C:\data\new", the last slash is at 7, and the parent
  // becomes "C:\data". A name without a slash gets an empty parent.
  const std::size_t slash = bare.find_last_of("\\/");
  const std::string parent =
      slash == std::string::npos ? "" : WithoutFinalSeparators(bare.substr(0, slash + 1));
  // Asks with directoryOnly false because a plain file of that name blocks the directory too.
  if (bare.empty() || DirectoryThere(bare, false)) {
    *error = ERROR_ALREADY_EXISTS;
    return false;
  }
  // An empty parent means the current directory and needs no check. The second try adds the
  // backslash back for a drive root: "C:" alone means the current directory on that drive, "C:\"
  // its root.
  if (!parent.empty() && !DirectoryThere(parent, true) && !DirectoryThere(parent + "\\", true)) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  KeepDirectory(bare);
  // Noted so that a directory made below this one later finds its parent.
  madeDirectories.push_back(bare);
  return true;
}

bool RegistryKeyAbsent(HKEY key) { return absentKeys.count(key) != 0; }

LONG OpenRegistryKey(HKEY parent, const char* subkey, REGSAM access, HKEY* key) {
  // A made-up handle must not reach the registry, and a key not yet there has nothing below it.
  if (RegistryKeyAbsent(parent)) return ERROR_FILE_NOT_FOUND;
  const LONG result = sys.regOpenKeyEx(parent, subkey, 0, access, key);
  if (result == ERROR_SUCCESS) Opened(parent, subkey, *key);
  return result;
}

LONG CreateRegistryKey(HKEY parent, const char* subkey, REGSAM access, HKEY* key) {
  if (!WhatIf()) {
    if (RegistryKeyAbsent(parent)) return ERROR_FILE_NOT_FOUND;
    const LONG result = sys.regCreateKeyEx(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           access, nullptr, key, nullptr);
    if (result == ERROR_SUCCESS) Opened(parent, subkey, *key);
    return result;
  }
  // Opened as the create would open it; one that is not there would be
  // made, and so would those below it.
  const LONG result = OpenRegistryKey(parent, subkey, access, key);
  // Success and errors such as a refused access are passed on as they are; a missing key alone is
  // replaced by a made-up handle.
  if (result != ERROR_FILE_NOT_FOUND) return result;
  *key = reinterpret_cast<HKEY>(nextAbsentKey++);
  absentKeys.insert(*key);
  Opened(parent, subkey, *key);
  KeepKey(KeyPathOf(*key), false);
  return ERROR_SUCCESS;
}

LONG CloseRegistryKey(HKEY key) {
  // Windows can give a closed handle's value to another key, so the old path must not stay behind.
  keyPaths.erase(key);
  // The erase count tells a made-up handle from a real one, and a made-up one has nothing to
  // close.
  if (absentKeys.erase(key) != 0) return ERROR_SUCCESS;
  return sys.regCloseKey(key);
}

LONG SetRegistryValueOnMachine(HKEY key, const std::string& where, const char* name, DWORD type,
                               const BYTE* data, DWORD size) {
  if (!WhatIf()) return sys.regSetValueEx(key, name, 0, type, data, size);
  KeepValue(KeyPathOf(key), name);
  // Built with an explicit size, so zero bytes inside binary data are kept. Setting the same place
  // again replaces the earlier value.
  valuesSet[where] = {type, std::string(reinterpret_cast<const char*>(data), size)};
  return ERROR_SUCCESS;
}

bool WhatIfValue(const std::string& where, DWORD* type, std::string* data) {
  auto it = valuesSet.find(where);
  if (it == valuesSet.end()) return false;
  *type = it->second.first;
  *data = it->second.second;
  return true;
}

LONG DeleteRegistryValue(HKEY key, const char* name) {
  if (!WhatIf()) return sys.regDeleteValue(key, name);
  DWORD size = 0;
  // With no data buffer this asks for the size alone, which is enough to learn whether the value
  // exists.
  const LONG result = sys.regQueryValueEx(key, name, nullptr, nullptr, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    KeepValue(KeyPathOf(key), name);
    ++deletedFrom[key].values;
  }
  return result;
}

LONG DeleteRegistryKey(HKEY parent, const char* subkey) {
  if (!WhatIf()) return sys.regDeleteKey(parent, subkey);
  // Closes the key opened below on return; the open serves to find out whether it exists.
  UniqueKey key;
  const LONG result = sys.regOpenKeyEx(parent, subkey, 0, KEY_READ, key.put());
  if (result == ERROR_SUCCESS) {
    KeepKey(KeyPathOf(parent) + "\\" + subkey, true);
    ++deletedFrom[parent].subkeys;
  }
  return result;
}

bool KeyHoldsNothing(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (sys.regQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                          nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  const Deleted gone = WhatIf() ? deletedFrom[key] : Deleted{};
  // A key with 3 values and no subkeys counts as empty once 3 value deletes are noted for this
  // handle.
  return subkeys == gone.subkeys && values == gone.values;
}
