// The product's registry key and the names of the values it holds, spelled
// here alone: the install, the removal and their texts build on these.
#ifndef KRN_SETTINGS_PRODUCT_REGISTRY_H
#define KRN_SETTINGS_PRODUCT_REGISTRY_H

#include <string>

// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Kestrune\1.2, a key at a time.
inline constexpr char kSoftwareKey[] = "SOFTWARE";
inline constexpr char kVendorKey[] = "Ostrel";
inline constexpr char kProductKey[] = "Kestrune";
inline constexpr char kVersionKey[] = "1.2";

// The version key's values: the core server's state directory and the
// request agent's maximum number of connections.
inline constexpr char kWorkingDirValue[] = "WD";
inline constexpr char kMaxClientsValue[] = "KRRA_IPXSPX_MAX_CLIENTS";

// SOFTWARE\Ostrel\Kestrune and SOFTWARE\Ostrel\Kestrune\1.2, below
// HKEY_LOCAL_MACHINE.
std::string ProductSubkey();
std::string VersionSubkey();

// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Kestrune\1.2, as the texts name it.
std::string VersionKeyPath();

#endif
