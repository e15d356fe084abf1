// The platform's client library, the runtime's start and the check that the
// data directory is a platform data directory of a supported build.
#ifndef KRN_APP_PLATFORM_CHECK_H
#define KRN_APP_PLATFORM_CHECK_H

#include <cstdint>
#include <string>

// The lowest platform build the product supports.
constexpr std::uint16_t kLowestSupportedBuild = 140;

// The start of the message of a run whose client library does not load;
// the reason follows.
extern const char kNoClientLibrary[];

// Loads the client library and binds its operations: "" when it is loaded,
// else why not, the Windows error (and the operation a library older than
// the utility lacks).
std::string ClientLibraryFault();
// Whether an nvornel.dll was found at all, whether or not it loads.
bool ClientLibraryFound();

// Whether the data directory exists.
bool DataDirectoryExists();

// Starts the runtime, or ends the run with "Error initializing Vornel.".
void StartPlatformRuntime();
// Returns when the address book opens and the build is supported; otherwise
// ends the run.
void CheckPlatformVersion();

#endif
