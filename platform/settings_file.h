// Where the platform keeps its environment settings (what
// SetEnvironmentValue writes), as its documentation gives the place: the
// file VORNEL_SETTINGS names, else vornel.ini beside nvornel.dll.
#ifndef KRN_PLATFORM_SETTINGS_FILE_H
#define KRN_PLATFORM_SETTINGS_FILE_H

#include <string>

namespace platform {

// The settings file's path; "" when no library is found. The library is
// not loaded for it.
std::string SettingsFilePath();

}  // namespace platform

#endif
