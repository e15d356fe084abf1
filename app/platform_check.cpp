// Runtime start and build check.
#include "app/platform_check.h"

#include <string>

#include "core/fatal.h"
#include "core/install_params.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"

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
  const bool buildKnown = platform::GetBuildVersion(book, &build) == 0;
  platform::CloseDatabase(book);

  if (!buildKnown || build < kLowestSupportedBuild)
    FatalExit(
        "The Vornel Version is not supported by KRN. Close the Install, "
        "Upgrade Vornel to 4.5 and restart Install.");
}
