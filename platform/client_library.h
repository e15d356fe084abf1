// The Vornel client library, nvornel.dll, loaded by the utility itself
// rather than by Windows' loader when the process starts: a server without
// the library (the platform not yet, or no longer, installed) then gets the
// utility's own message and exit code. Every operation is bound at once,
// when the library is loaded, before the first one is called.
#ifndef KRN_PLATFORM_CLIENT_LIBRARY_H
#define KRN_PLATFORM_CLIENT_LIBRARY_H

#include <string>
#include <vector>

#include "platform/operations.h"
#include "platform/vornel.h"

namespace platform {

extern const char kClientLibraryName[];  // "nvornel.dll"

// The library the utility loads: the first nvornel.dll of these folders,
// in order, each a folder only an administrator can write on a server:
// - the program's own folder, unless it is a temporary folder (the
//   account's, or the Windows folder's Temp): a package runs the program
//   from there, where any user may have put a file of that name;
// - the system folder, then the Windows folder;
// - each folder of PATH that is a full path, in PATH's order (where the
//   platform's installation puts its program folder).
// Never the current folder, nor a PATH entry relative to it. The full path
// of the file found; "" when none of them holds one.
std::string FindClientLibrary();
// Those folders, in that order.
std::vector<std::string> ClientLibraryFolders();

// How the loading went: loaded, or the Windows error and, for a library
// that lacks an operation (one older than the utility), that operation.
// `path` is the library found; "" when no nvornel.dll was found at all.
struct ClientLibraryLoad {
  bool loaded = false;
  unsigned long error = 0;
  std::string missingOperation;
  std::string path;
};

// Loads the library FindClientLibrary finds, by its full path, and binds
// every operation the utility calls; only the first call loads, later ones
// return its outcome.
const ClientLibraryLoad& LoadClientLibrary();

// The operations as the library exports them, one member each.
struct ClientOperations {
#define KRN_OPERATION_MEMBER(name, kind) decltype(&::name) name;
  KRN_CLIENT_OPERATIONS(KRN_OPERATION_MEMBER)
#undef KRN_OPERATION_MEMBER
};

// The bound operations, the library loaded first when it is not yet. The
// start-up refuses a run whose library does not load before any operation
// is called; a program that gets here without one cannot go on and aborts.
const ClientOperations& Operations();

}  // namespace platform

#endif
