// The settings written for the installed components: the platform add-in,
// the product's registry values and the default profile's temporary directory.
#ifndef KRN_SETTINGS_SYSTEM_SETTINGS_H
#define KRN_SETTINGS_SYSTEM_SETTINGS_H

#include <string>

// Writes the settings that coreServerFlag and requestAgentFlag call for.
// Each failure is shown and passed over; it always returns.
void ApplySystemSettings(std::string stateDir, std::string tempDir,
                         int maxConnections);

#endif
