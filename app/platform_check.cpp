// The client library, the runtime's start and the build check.
#include "app/platform_check.h"

#include <windows.h>

#include <string>

#include "core/fatal.h"
#include "core/install_params.h"
#include "core/run_log.h"
#include "platform/client_library.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"

// Loads the platform's client library or words the reason it did not load, then starts the runtime
// and checks the platform's build through the address book. The library and directory checks hand
// their result to the caller, while the runtime start and the version check end the run through
// FatalExit. The directory and address book names come from installParams, which must be filled in
// first.
const char kNoClientLibrary[] = "Install cannot load the Vornel client library nvornel.dll: ";

std::string ClientLibraryFault() {
  const platform::ClientLibraryLoad& load = platform::LoadClientLibrary();
  // Logged before the load is judged, so a library that was found but failed to load is still
  // named.
  if (!load.path.empty()) LogEvent("the Vornel client library: " + load.path);
  if (load.loaded) return "";
  std::string fault = WindowsErrorText(load.error);
  if (!load.missingOperation.empty()) fault += ", for the operation " + load.missingOperation;
  // None found: where the administrator can look, and put the platform's.
  if (load.path.empty()) {
    std::string folders;
    for (const std::string& folder : platform::ClientLibraryFolders())
      folders += (folders.empty() ? "" : "; ") + folder;
    fault += ", looked for in " + folders;
  }
  return fault;
}

bool ClientLibraryFound() { return !platform::LoadClientLibrary().path.empty(); }

bool DataDirectoryExists() {
  const DWORD attributes = GetFileAttributesA(installParams.dataDir.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void StartPlatformRuntime() {
  if (platform::StartRuntime() != 0) FatalExit("Error initializing Vornel.");
  runtimeActive = true;
}

void CheckPlatformVersion() {
  const std::string path =
      CheckedPath(installParams.dataDir + "\\" + installParams.addressBookFile);
  DBHANDLE book = 0;
  if (platform::OpenDatabase(path, &book) != 0)
    FatalExit(
        "The Vornel data directory does not contain the standard Vornel files "
        "required by KRN. Close the Install program, check that the data "
        "directory contains Peoplefile and restart Install.");

  // A build that cannot be read cannot be shown to be supported.
  std::uint16_t build = 0;
  // Kept in a flag so that the database is closed before a refusal ends the run.
  const bool buildKnown = platform::GetBuildVersion(book, &build) == 0;
  platform::CloseDatabase(book);

  // Build 139 is refused, 140 passes.
  if (!buildKnown || build < kLowestSupportedBuild)
    FatalExit(
        "The Vornel Version is not supported by KRN. Close the Install, "
        "Upgrade Vornel to 4.5 and restart Install.");
}
