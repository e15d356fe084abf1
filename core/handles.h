// Owning handles for handles whose close nothing reports: a file opened to
// be checked, a directory search, a key opened to read one value, the run's
// log (core/unique_handle.h). Where the order of closes matters, the closes
// stay explicit calls.
#ifndef KRN_CORE_HANDLES_H
#define KRN_CORE_HANDLES_H

#include <windows.h>

#include "core/seams.h"
#include "core/unique_handle.h"

// A key opened through the registry seam is closed through it.
struct KeyTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY key) { sys.regCloseKey(key); }
};

using UniqueKey = UniqueHandle<HKEY, KeyTraits>;

#endif
