// The settings written for the installed components: the platform add-in,
// the product's registry values and the default profile's temporary directory.
#ifndef KRN_SETTINGS_SYSTEM_SETTINGS_H
#define KRN_SETTINGS_SYSTEM_SETTINGS_H

#include "settings/product_registry.h"

// Writes the settings that coreServerFlag and requestAgentFlag call for: the
// core server's add-in, then each row of kRegistryValues whose components
// they install, each in a key chain opened for it. Each failure is shown
// and passed over; it always returns.
void ApplySystemSettings(const SettingsValues& values);

#endif
