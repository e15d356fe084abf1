// The removal's registry work, through the registry seam.
#include "settings/remove_registry.h"

#include <windows.h>

#include <iterator>
#include <utility>
#include <vector>

#include "core/handles.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"
#include "settings/configuration_record.h"
#include "settings/product_registry.h"
#include "settings/registry_keys.h"

const char kDefaultTempPath[] = "HKEY_USERS\\.DEFAULT\\Environment";

namespace {

// A REG_SZ value's text, or false when it is not there or cannot be read.
bool ReadValue(HKEY root, const char* subkey, const char* name, std::string* text) {
  UniqueKey key;
  if (sys.regOpenKeyEx(root, subkey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  if (sys.regQueryValueEx(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  std::string data(size, '\0');
  if (size > 0 && sys.regQueryValueEx(key.get(), name, nullptr, &type,
                                      reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return false;
  data.resize(size);
  if (type == REG_SZ || type == REG_EXPAND_SZ) data.resize(strnlen(data.c_str(), data.size()));
  if (text) *text = data;
  return true;
}

// The subkeys and values `subkey` holds; false when it is not there.
bool CountEntries(const char* subkey, DWORD* subkeys, DWORD* values) {
  UniqueKey key;
  if (sys.regOpenKeyEx(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    return false;
  return sys.regQueryInfoKey(key.get(), nullptr, nullptr, nullptr, subkeys, nullptr, nullptr,
                             values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

const FoundValue& ProductRegistry::Value(const char* name) const {
  return values[RegistryRowIndex(name)];
}

ProductRegistry ReadProductRegistry() {
  ProductRegistry found;
  const std::string version = VersionSubkey();
  for (std::size_t i = 0; i < kRegistryValueCount; ++i) {
    const RegistryValueRow& row = kRegistryValues[i];
    FoundValue& value = found.values[i];
    const bool inVersionKey = row.place == RegistryPlace::VersionKey;
    value.present =
        ReadValue(inVersionKey ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                  inVersionKey ? version.c_str() : ".DEFAULT\\Environment", row.name,
                  row.type == RegistryValueType::Directory ? &value.text : nullptr);
  }
  DWORD recordSubkeys = 0, recordValues = 0;
  found.recordPresent =
      CountEntries((version + "\\" + kRecordKey).c_str(), &recordSubkeys, &recordValues);
  DWORD subkeys = 0, values = 0;
  if (CountEntries(ProductSubkey().c_str(), &subkeys, &values) && values == 0 &&
      subkeys <= 1) {
    DWORD versionSubkeys = 0, versionValues = 0;
    if (!CountEntries(version.c_str(), &versionSubkeys, &versionValues)) {
      found.keysOnlyProducts = subkeys == 0;
    } else {
      // The record, which the removal deletes, is the product's.
      found.keysOnlyProducts = versionSubkeys == (found.recordPresent ? 1u : 0u);
      found.versionValues = versionValues;
    }
  }
  return found;
}

bool RemovalTakes(const RegistryValueRow& row, unsigned components) {
  return row.removal == OnRemoval::Removed && (row.components & components) != 0;
}

bool RegistryHasWork(const ProductRegistry& found, unsigned components) {
  for (std::size_t i = 0; i < kRegistryValueCount; ++i)
    if (RemovalTakes(kRegistryValues[i], components) && found.values[i].present) return true;
  return found.recordPresent || (found.keysOnlyProducts && found.versionValues == 0);
}

namespace {

// SOFTWARE, Ostrel, Kestrune, 1.2: opened where they are, never created.
// SOFTWARE is the system's: read only, and never removed. A key that is
// missing leaves nothing below it to remove; one that cannot be opened
// leaves everything above it as it is. A failing close is not shown.
std::string ChainPath(std::size_t depth) {
  const char* const names[] = {kSoftwareKey, kVendorKey, kProductKey, kVersionKey};
  std::string path = "HKEY_LOCAL_MACHINE";
  for (std::size_t i = 0; i <= depth; ++i) path += std::string("\\") + names[i];
  return path;
}
std::string OpenFailed(std::size_t depth) {
  return "Error opening " + ChainPath(depth) + " in the Registry.";
}
const std::string kOpenFailed[] = {OpenFailed(0), OpenFailed(1), OpenFailed(2), OpenFailed(3)};
const KeyStep kProductChain[] = {
    {kSoftwareKey, KeyAction::OpenWhenThere, KEY_READ, kOpenFailed[0].c_str(), nullptr},
    {kVendorKey, KeyAction::OpenWhenThere, KEY_ALL_ACCESS, kOpenFailed[1].c_str(), nullptr},
    {kProductKey, KeyAction::OpenWhenThere, KEY_ALL_ACCESS, kOpenFailed[2].c_str(), nullptr},
    {kVersionKey, KeyAction::OpenWhenThere, KEY_ALL_ACCESS, kOpenFailed[3].c_str(), nullptr},
};

// Deletes the values of the rows the removal of `components` takes off from
// the version key, each when it is there.
void DeleteProductValues(const OpenedKey& version, unsigned components) {
  for (const RegistryValueRow& row : kRegistryValues) {
    if (!RemovalTakes(row, components)) continue;
    const char* value = row.name;
    const LONG result = DeleteRegistryValue(version.key, value);
    if (result == ERROR_SUCCESS) {
      LogChange("registry value " + version.path + " " + value + " removed");
    } else if (result == ERROR_FILE_NOT_FOUND) {
      LogEvent("registry value " + version.path + " " + value + " is not there");
    } else {
      LogRegistryFailure("RegDeleteValueA", version.path + " " + value, result);
      ShowInstallError("Error deleting the " + std::string(value) + " value in the Registry.");
    }
  }
}

// The record of the configuration goes with whatever the removal takes.
void DeleteRecord(const OpenedKey& version) {
  const LONG result = DeleteRegistryKey(version.key, kRecordKey);
  if (result == ERROR_SUCCESS) {
    LogChange("registry key " + version.path + "\\" + kRecordKey + " removed");
  } else if (result != ERROR_FILE_NOT_FOUND) {
    LogRegistryFailure("RegDeleteKeyA", version.path + "\\" + kRecordKey, result);
    ShowInstallError("Error deleting the key " + version.path + "\\" + kRecordKey +
                     " in the Registry.");
  }
}

// Closes the chain innermost first: a key that holds nothing goes, and the
// key above is asked the same; a key that holds something stays, and so do
// those above. Each key is closed before its parent deletes it.
void RemoveEmptyKeys(std::vector<OpenedKey>& chain, bool removing) {
  while (!chain.empty()) {
    const OpenedKey last = chain.back();
    chain.pop_back();
    const bool empty = removing && !chain.empty() && KeyHoldsNothing(last.key);
    CloseKey(last);
    if (chain.empty()) break;
    if (!empty) {
      if (removing) LogEvent("registry key " + last.path + " holds other entries: kept");
      removing = false;
      continue;
    }
    const LONG result = DeleteRegistryKey(chain.back().key, last.name);
    if (result == ERROR_SUCCESS) {
      LogChange("registry key " + last.path + " removed");
    } else {
      LogRegistryFailure("RegDeleteKeyA", last.path, result);
      ShowInstallError("Error deleting the key " + last.path + " in the Registry.");
      removing = false;
    }
  }
}

}  // namespace

void RemoveProductRegistry(unsigned components) {
  std::vector<OpenedKey> chain;
  const bool removing =
      OpenKeyChain(HKEY_LOCAL_MACHINE, kProductChain, std::size(kProductChain), chain);
  if (chain.size() == std::size(kProductChain)) {
    DeleteProductValues(chain.back(), components);
    DeleteRecord(chain.back());
  }
  RemoveEmptyKeys(chain, removing);
}
