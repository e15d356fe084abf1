// The place of the platform's settings file.
#include "platform/settings_file.h"

#include "platform/client_library.h"

#include <windows.h>

#include <vector>

namespace platform {

std::string SettingsFilePath() {
  const DWORD needed = GetEnvironmentVariableA("VORNEL_SETTINGS", nullptr, 0);
  if (needed > 0) {
    std::vector<char> value(needed + 1);
    const DWORD length =
        GetEnvironmentVariableA("VORNEL_SETTINGS", value.data(), static_cast<DWORD>(value.size()));
    if (length > 0 && length < value.size()) return std::string(value.data(), length);
  }
  // The library is found as it is loaded: loading it here, if the start-up
  // has not yet, makes no platform call.
  LoadClientLibrary();
  HMODULE library = GetModuleHandleA(kClientLibraryName);
  char path[MAX_PATH + 1] = {};
  if (library == nullptr || GetModuleFileNameA(library, path, MAX_PATH) == 0) return "";
  std::string dir = path;
  const std::size_t slash = dir.find_last_of("\\/");
  return (slash == std::string::npos ? std::string(".") : dir.substr(0, slash)) + "\\vornel.ini";
}

}  // namespace platform
