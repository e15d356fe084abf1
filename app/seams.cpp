// The real outside calls behind the seam table.
#include "app/seams.h"

#include <cstdlib>

namespace {
void ExitProcessNow(int code) { std::exit(code); }
}  // namespace

const SystemCalls realSystemCalls = {
    MessageBoxA,      ExitProcessNow,  RegOpenKeyExA,
    RegCreateKeyExA,  RegSetValueExA,  RegCloseKey,
};

SystemCalls sys = realSystemCalls;
