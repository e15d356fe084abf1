// The platform runtime's start and the check that the data directory is a
// platform data directory of a supported build.
#ifndef KRN_APP_PLATFORM_CHECK_H
#define KRN_APP_PLATFORM_CHECK_H

#include <cstdint>

// The lowest platform build the product supports.
constexpr std::uint16_t kLowestSupportedBuild = 140;

// Starts the runtime, or ends the run with "Error initializing Vornel.".
void StartPlatformRuntime();
// Returns when the address book opens and the build is supported; otherwise
// ends the run.
void CheckPlatformVersion();

#endif
