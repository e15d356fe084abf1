// The product's registry values as a removal finds them, and their removal:
// WD and KRRA_IPXSPX_MAX_CLIENTS, then the product's keys once they hold
// nothing. The default profile's Temp is a system setting: only read.
#ifndef KRN_SETTINGS_REMOVE_REGISTRY_H
#define KRN_SETTINGS_REMOVE_REGISTRY_H

#include <string>

extern const char kDefaultTempPath[];  // HKEY_USERS\.DEFAULT\Environment

struct ProductRegistry {
  bool hasWorkingDir = false;  // WD is there; its text:
  std::string workingDirText;
  bool hasMaxClients = false;  // KRRA_IPXSPX_MAX_CLIENTS is there
  bool temp = false;        // Temp of the default profile is there; its text:
  std::string tempText;
  // The product's key, Ostrel\Kestrune, is there and holds nothing but 1.2,
  // and 1.2 holds no subkey: with the values below gone it would go too.
  bool keysOnlyProducts = false;
  unsigned versionValues = 0;  // the values 1.2 holds, the product's among them
};

// Reads what is there; a key or value that cannot be read counts as absent.
ProductRegistry ReadProductRegistry();

// Whether RemoveProductRegistry(removeWorkingDir, removeMaxClients) would change
// anything in `found`: a value to delete, or a product key left empty.
bool RegistryHasWork(const ProductRegistry& found, bool removeWorkingDir, bool removeMaxClients);

// Deletes WD (with `removeWorkingDir`) and KRRA_IPXSPX_MAX_CLIENTS (with
// `removeMaxClients`) when they are there, then 1.2, Kestrune and Ostrel, each
// only when it holds no value and no subkey. Each failure is shown and
// passed over, as the install's registry failures are.
void RemoveProductRegistry(bool removeWorkingDir, bool removeMaxClients);

#endif
