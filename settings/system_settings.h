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

// Adds the product's entry to the add-in list, keeping every other product's.
// When the list cannot be read nothing is written: writing the entry alone
// would take the others' away.
void RegisterProductAddin();

// Writes one row's value from `values`, as the install writes it (a
// directory too short for the row is not written).
void SetRegistryRow(const RegistryValueRow& row, const SettingsValues& values);

#endif
