// The record of the last successful configuration.
#include "settings/configuration_record.h"

#include <vector>

#include "core/handles.h"
#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"
#include "settings/product_registry.h"
#include "settings/registry_keys.h"

namespace {

const KeyStep kRecordChain[] = {
    {kSoftwareKey, KeyAction::Open, KEY_CREATE_SUB_KEY,
     "Error opening HKEY_LOCAL_MACHINE\\SOFTWARE.", "Error closing SOFTWARE key in the Registry."},
    {kVendorKey, KeyAction::Create, KEY_ALL_ACCESS, "Error creating the vendor key.", nullptr},
    {kProductKey, KeyAction::Create, KEY_ALL_ACCESS, "Error creating the product key.", nullptr},
    {kVersionKey, KeyAction::Create, KEY_ALL_ACCESS, "Error creating the version key.", nullptr},
    {kRecordKey, KeyAction::Create, KEY_ALL_ACCESS,
     "Error creating the key of the configuration's record.", nullptr},
};

std::string RecordSubkey() { return VersionSubkey() + "\\" + kRecordKey; }

}  // namespace

std::string RecordKeyPath() { return "HKEY_LOCAL_MACHINE\\" + RecordSubkey(); }

bool ReadMachineValue(HKEY root, const std::string& subkey, const char* name, DWORD* type,
                      std::string* data) {
  UniqueKey key;
  if (sys.regOpenKeyEx(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  if (sys.regQueryValueEx(key.get(), name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  std::string bytes(size, '\0');
  if (size > 0 && sys.regQueryValueEx(key.get(), name, nullptr, type,
                                      reinterpret_cast<BYTE*>(&bytes[0]), &size) != ERROR_SUCCESS)
    return false;
  bytes.resize(size);
  if (*type == REG_SZ || *type == REG_EXPAND_SZ) bytes.resize(strnlen(bytes.c_str(), bytes.size()));
  *data = bytes;
  return true;
}

void WriteConfigurationRecord(const RecordEntries& entries,
                              const std::vector<std::string>& names) {
  WithKeyChain(HKEY_LOCAL_MACHINE, kRecordChain, [&](HKEY key) {
    for (const auto& [name, text] : entries)
      SetStringValue(key, name.c_str(), text,
                     "Error writing the record of the configuration in the Registry.");
    // An earlier run's entry that this run has not is taken away: the
    // record is always one run's.
    for (const std::string& name : names) {
      if (entries.count(name) != 0) continue;
      if (DeleteRegistryValue(key, name.c_str()) == ERROR_SUCCESS)
        LogChange("registry value " + RecordKeyPath() + " " + name + " removed");
    }
  });
}

bool ReadConfigurationRecord(const std::vector<std::string>& names, RecordEntries* entries) {
  UniqueKey key;
  if (sys.regOpenKeyEx(HKEY_LOCAL_MACHINE, RecordSubkey().c_str(), 0, KEY_QUERY_VALUE,
                       key.put()) != ERROR_SUCCESS)
    return false;
  entries->clear();
  for (const std::string& name : names) {
    DWORD type = 0;
    std::string text;
    if (ReadMachineValue(HKEY_LOCAL_MACHINE, RecordSubkey(), name.c_str(), &type, &text) &&
        type == REG_SZ)
      (*entries)[name] = text;
  }
  return true;
}
