// The platform's add-in list, EXTMGR_ADDINS: add-ins separated by commas,
// blanks around an entry not part of it, entries equal ignoring case. The
// product adds its own entry to what other products put there, and takes
// only its own out again. No Win32 here: this also builds for the host,
// under the sanitizers.
#ifndef KRN_SETTINGS_ADDIN_LIST_H
#define KRN_SETTINGS_ADDIN_LIST_H

#include <string>

extern const char kAddinSetting[];  // "EXTMGR_ADDINS"
extern const char kProductAddin[];  // "KRVORNCO.DLL"

// Whether `list` has an entry `addin`.
bool ListsAddin(const std::string& list, const char* addin);

// The list with `addin` in it: `list` as it stands when it has the entry,
// `addin` alone when the list holds no entry at all, else `list` followed by
// a comma and `addin`.
std::string WithAddin(const std::string& list, const char* addin);

// The list without any entry `addin`: the other entries as written, in their
// order, one comma between each two; empty when it held no other.
std::string WithoutAddin(const std::string& list, const char* addin);

#endif
