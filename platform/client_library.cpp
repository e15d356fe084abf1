// Loading nvornel.dll and binding its operations by name.
#include "platform/client_library.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

const char kClientLibraryName[] = "nvornel.dll";

namespace {

ClientOperations operations = {};

// Binds one operation by its exported name; false, with the Windows error
// and the name, when the library lacks it.
template <typename Operation>
bool Bind(HMODULE library, const char* name, Operation* operation, ClientLibraryLoad* load) {
  FARPROC address = GetProcAddress(library, name);
  if (address == nullptr) {
    load->error = GetLastError();
    load->missingOperation = name;
    return false;
  }
  *operation = reinterpret_cast<Operation>(reinterpret_cast<void*>(address));
  return true;
}

ClientLibraryLoad Load() {
  ClientLibraryLoad load;
  HMODULE library = LoadLibraryA(kClientLibraryName);
  if (library == nullptr) {
    load.error = GetLastError();
    return load;
  }
  ClientOperations bound = {};
#define KRN_BIND(name) Bind(library, #name, &bound.name, &load)
  const bool all =
      KRN_BIND(StartRuntime) && KRN_BIND(StopRuntime) && KRN_BIND(OpenDatabase) &&
      KRN_BIND(CloseDatabase) && KRN_BIND(CreateDatabase) && KRN_BIND(GetBuildVersion) &&
      KRN_BIND(CopyDatabaseAcl) && KRN_BIND(CopyNoteClasses) && KRN_BIND(ReadDatabaseInfo) &&
      KRN_BIND(WriteDatabaseInfo) && KRN_BIND(GetInfoField) && KRN_BIND(SetInfoField) &&
      KRN_BIND(GetDatabaseId) && KRN_BIND(GetReplicaInfo) && KRN_BIND(FindDesignNote) &&
      KRN_BIND(DeleteNote) && KRN_BIND(CopyNote) && KRN_BIND(OpenNote) &&
      KRN_BIND(SetTextItem) && KRN_BIND(UpdateNote) && KRN_BIND(CloseNote) &&
      KRN_BIND(GetEnvironmentValue) && KRN_BIND(SetEnvironmentValue);
#undef KRN_BIND
  // A library that lacks an operation is not used at all: none is called.
  if (!all) {
    FreeLibrary(library);
    return load;
  }
  operations = bound;
  load.loaded = true;
  return load;
}

}  // namespace

const ClientLibraryLoad& LoadClientLibrary() {
  static const ClientLibraryLoad load = Load();
  return load;
}

const ClientOperations& Operations() {
  if (!LoadClientLibrary().loaded) std::abort();
  return operations;
}

}  // namespace platform
