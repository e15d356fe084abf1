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
  // The library is found where it will be loaded from, without loading it:
  // the log's and the answer file's checks come before the one-configuration
  // lock, and the library loads only after it.
  const std::string library = FindClientLibrary();
  if (library.empty()) return "";
  return library.substr(0, library.find_last_of("\\/")) + "\\vornel.ini";
}

}  // namespace platform
