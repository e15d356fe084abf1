// The product's registry values as a removal finds them, and their removal:
// the rows of kRegistryValues it removes (OnRemoval::Removed), then the
// product's keys once they hold nothing. A row it keeps (the default
// profile's Temp, a system setting) is only read.
#ifndef KRN_SETTINGS_REMOVE_REGISTRY_H
#define KRN_SETTINGS_REMOVE_REGISTRY_H

#include <string>

#include "settings/product_registry.h"

extern const char kDefaultTempPath[];  // HKEY_USERS\.DEFAULT\Environment

// A value of a row as the removal found it: there or not, and its text (a
// directory's; a number's bytes are not read as text).
struct FoundValue {
  bool present = false;
  std::string text;
};

struct ProductRegistry {
  FoundValue values[kRegistryValueCount];  // one for each row, in its order
  // The value of the row of that name.
  const FoundValue& Value(const char* name) const;
  // The product's key, Ostrel\Kestrune, is there and holds nothing but 1.2,
  // and 1.2 holds no subkey: with the values below gone it would go too.
  bool keysOnlyProducts = false;
  unsigned versionValues = 0;  // the values 1.2 holds, the product's among them
  bool recordPresent = false;  // the configuration's record, 1.2\Configured
};

// Reads what is there; a key or value that cannot be read counts as absent.
ProductRegistry ReadProductRegistry();

// Whether the row is one the removal of `components` (Components)
// takes off.
bool RemovalTakes(const RegistryValueRow& row, unsigned components);

// Whether RemoveProductRegistry(components) would change anything in
// `found`: a value to delete, or a product key left empty.
bool RegistryHasWork(const ProductRegistry& found, unsigned components);

// Deletes the values of the rows RemovalTakes when they are there, in the
// rows' order, then 1.2, Kestrune and Ostrel, each only when it holds no
// value and no subkey. Each failure is shown and passed over, as the
// install's registry failures are.
void RemoveProductRegistry(unsigned components);

#endif
