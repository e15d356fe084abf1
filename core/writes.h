// The door every change to the machine goes through, beside the platform's
// own writes (platform/platform_calls.cpp): file renames and deletes,
// directories, registry keys and values. Each call makes the change, or in
// a what-if run (WhatIf()) makes none and answers as the change would have
// (success, or the error it would meet), remembering it in one overlay of
// files, directories, keys and values, so that what the run reads later
// through here finds the machine as the real run would have left it. The
// callers keep only their lines for the log. scripts/check-writes fails on
// a changing Windows call anywhere else (but the log, the answer file and
// the what-if report, which a what-if run writes).
#ifndef KRN_CORE_WRITES_H
#define KRN_CORE_WRITES_H

#include <windows.h>

#include <string>

// Whether two paths name the same file or directory, by the one rule the
// overlay and the platform's wrapper compare paths by (platform/path_key.h):
// case aside, either slash a separator, a run of them one, final ones left
// out.
bool SamePath(const std::string& a, const std::string& b);

// Files. A rename fails on a missing source or an existing target; each
// gives the Windows error when it fails.
bool RenameFileOnMachine(const std::string& from, const std::string& to, unsigned long* error);
bool DeleteFileOnMachine(const std::string& path, unsigned long* error);
// The file that stands for `path` now: the file a rename would have moved
// there, else `path` itself.
std::string WhatIfFile(const std::string& path);
// Whether a file or directory `path` would be there, given the renames and
// deletes above.
bool WhatIfFileThere(const std::string& path);

// Directories: one made (_mkdir: the directory above must be there, the name
// free); whether a directory (or with `directoryOnly` false, a file too) is
// there or would have been made.
bool MakeDirectoryOnMachine(const char* path, unsigned long* error);
bool DirectoryThere(const std::string& path, bool directoryOnly);

// Registry keys, through the registry seam. A what-if run's key to create
// that is not there stands as a handle of the overlay's own, with no key
// below it and no value.
LONG OpenRegistryKey(HKEY parent, const char* subkey, REGSAM access, HKEY* key);
LONG CreateRegistryKey(HKEY parent, const char* subkey, REGSAM access, HKEY* key);
LONG CloseRegistryKey(HKEY key);
bool RegistryKeyAbsent(HKEY key);

// Sets a value; `where` names it (its key's path and its name) for the
// overlay, which a what-if run's later read of the same value finds.
LONG SetRegistryValueOnMachine(HKEY key, const std::string& where, const char* name, DWORD type,
                               const BYTE* data, DWORD size);
// The value a what-if run set at `where` before: its type and bytes; false
// when it set none there.
bool WhatIfValue(const std::string& where, DWORD* type, std::string* data);

// RegDeleteValueA and RegDeleteKeyA; in a what-if run ERROR_SUCCESS when
// the value or key is there (and nothing deleted), the error reading it
// gives otherwise.
LONG DeleteRegistryValue(HKEY key, const char* name);
LONG DeleteRegistryKey(HKEY parent, const char* subkey);
// Whether `key` holds no value and no subkey (in a what-if run, none but
// those it would have deleted); false when that cannot be told.
bool KeyHoldsNothing(HKEY key);

#endif
