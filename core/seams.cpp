// The real outside calls behind the seam table.
#include "core/seams.h"

#include <cstdlib>

namespace {
// Fills the table of outside calls with the real functions, then gives the program a writable copy
// to call through.
void ExitProcessNow(int code) { std::exit(code); }
}  // namespace

const SystemCalls realSystemCalls = {
    .messageBox = MessageBoxA,
    .exitProcess = ExitProcessNow,
    .regOpenKeyEx = RegOpenKeyExA,
    .regCreateKeyEx = RegCreateKeyExA,
    .regSetValueEx = RegSetValueExA,
    .regQueryValueEx = RegQueryValueExA,
    .regCloseKey = RegCloseKey,
    .regDeleteValue = RegDeleteValueA,
    .regDeleteKey = RegDeleteKeyA,
    .regQueryInfoKey = RegQueryInfoKeyA,
    .writeFile = WriteFile,
    .lockFileEx = LockFileEx,
};

// Copied from the constant above, so an entry swapped here can be restored from it.
SystemCalls sys = realSystemCalls;
