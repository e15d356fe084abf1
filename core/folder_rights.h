// Whether a folder the system's runs write into, or read back from, is the
// administrators': its owner and its access list. The package checks the
// temporary and state directories by it; a restore checks its before-image.
#ifndef KRN_CORE_FOLDER_RIGHTS_H
#define KRN_CORE_FOLDER_RIGHTS_H

#include <windows.h>

#include <string>

// The system, the administrators, TrustedInstaller, or the account this
// runs as when it is an administrator's.
bool TrustedAccount(PSID sid);

// What is wrong with `dir` as a folder only trusted accounts may change
// (or, when it is not there yet, with the folder above it that is); ""
// when nothing. With `creating` other accounts may create files and
// folders in it (as in the Windows folder's Temp), else they may write
// nothing there.
std::string FolderFault(std::string dir, bool creating = true);

#endif
