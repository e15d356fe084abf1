// The real outside calls behind the seam table.
#include "core/seams.h"

#include <cstdlib>

namespace {
void ExitProcessNow(int code) { std::exit(code); }
}  // namespace

const SystemCalls realSystemCalls = {
    MessageBoxA,     ExitProcessNow,   RegOpenKeyExA,
    RegCreateKeyExA, RegSetValueExA,   RegQueryValueExA,
    RegCloseKey,     RegDeleteValueA,  RegDeleteKeyA,
    RegQueryInfoKeyA, WriteFile,
};

SystemCalls sys = realSystemCalls;
