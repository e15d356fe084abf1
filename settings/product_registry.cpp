// The product's registry paths, built from the names in product_registry.h.
#include "settings/product_registry.h"

std::string ProductSubkey() {
  return std::string(kSoftwareKey) + "\\" + kVendorKey + "\\" + kProductKey;
}

std::string VersionSubkey() { return ProductSubkey() + "\\" + kVersionKey; }

std::string SetupSubkey() { return ProductSubkey() + "\\" + kSetupKey; }

std::string VersionKeyPath() { return "HKEY_LOCAL_MACHINE\\" + VersionSubkey(); }
