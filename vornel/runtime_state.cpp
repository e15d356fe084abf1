// The library's process-wide state: handles and the paths they share.
#include <string.h>

#include "vornel/state.h"

namespace vornel {

Runtime &TheRuntime() {
  static Runtime runtime;
  return runtime;
}

uint32_t NewHandle() {
  // Counts on across runs of the runtime, so that a handle of an earlier
  // run never names something of a later one.
  static uint32_t next = 0x00A10000;
  Runtime &rt = TheRuntime();
  do {
    ++next;
  } while (next == 0 || rt.databases.count(next) || rt.notes.count(next));
  return next;
}

DatabaseHandle *FindDatabase(DBHANDLE handle) {
  auto it = TheRuntime().databases.find(handle);
  return it == TheRuntime().databases.end() ? nullptr : &it->second;
}

NoteHandle *FindNoteHandle(NOTEHANDLE handle) {
  auto it = TheRuntime().notes.find(handle);
  return it == TheRuntime().notes.end() ? nullptr : &it->second;
}

VSTATUS CheckPath(const char *path) {
  if (!path || !*path) return VERR_BAD_ARGUMENT;
  if (!memchr(path, 0, MAX_PATH)) return VERR_PATH_TOO_LONG;  // 259 characters and the NUL
  return 0;
}


}  // namespace vornel
