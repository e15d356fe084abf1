// The settings of the installed components: the core server's add-in, then
// the registry values' rows. Each runs by its own flags, and a failure in
// one never stops a later one.
#include "settings/system_settings.h"

#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"
#include "settings/addin_list.h"
#include "settings/product_registry.h"
#include "settings/registry_keys.h"

namespace {

const std::string kCreateVendorKeyFailed =
    std::string("Error creating ") + kVendorKey + " key in the Registry.";
const std::string kCloseVendorKeyFailed =
    std::string("Error closing ") + kVendorKey + " key in the Registry.";
const std::string kCloseProductKeyFailed =
    std::string("Error closing ") + kProductKey + " key in the Registry.";

// SOFTWARE\Ostrel\Kestrune\1.2: opened afresh by each block that needs it.
const KeyStep kVersionKeyChain[] = {
    {kSoftwareKey, KeyAction::Open, KEY_CREATE_SUB_KEY,
     "Error opening HKEY_LOCAL_MACHINE\\SOFTWARE.",
     "Error closing SOFTWARE key in the Registry."},
    {kVendorKey, KeyAction::Create, KEY_ALL_ACCESS, kCreateVendorKeyFailed.c_str(),
     kCloseVendorKeyFailed.c_str()},
    {kProductKey, KeyAction::Create, KEY_ALL_ACCESS,
     "Error creating the product key.", kCloseProductKeyFailed.c_str()},
    {kVersionKey, KeyAction::Create, KEY_ALL_ACCESS,
     "Error creating the version key.",
     "Error closing Version key in the Registry."},
};

// .DEFAULT\Environment exists on every installation and is never created.
const KeyStep kDefaultEnvironmentChain[] = {
    {".DEFAULT", KeyAction::Open, KEY_READ,
     "Error opening HKEY_USERS\\DEFAULT key.",
     "Error closing HKEY_USERS\\DEFAULT key in the Registry."},
    {"Environment", KeyAction::Open, KEY_SET_VALUE,
     "Error opening HKEY_USERS\\DEFAULT\\Environment key.",
     "Error closing HKEY_USERS\\DEFAULT\\Environment key in the Registry."},
};

// Sets a directory value with a final backslash ensured. A directory that
// would not fit a path buffer that way is reported and not written.
void SetDirectoryValue(HKEY key, const char* name, const std::string& dir,
                       const char* failMessage) {
  std::string value = dir;
  if (value.empty() || value.back() != '\\') value += '\\';
  if (value.size() > kMaxPath) {
    ShowInstallError(kPathTooLongPrefix + dir);
    return;
  }
  SetStringValue(key, name, value, failMessage);
}

}  // namespace

void RegisterProductAddin() {
  std::string list;
  const VSTATUS status = platform::GetEnvironmentValue(kAddinSetting, &list);
  if (status != 0 && status != VERR_NOT_FOUND) {
    ShowInstallError(std::string("Install cannot read the platform setting ") + kAddinSetting +
                     " (" + platform::StatusText(status) + "): the add-in " + kProductAddin +
                     " was not registered.");
    return;
  }
  const std::string registered = WithAddin(list, kProductAddin);
  LogChange(std::string(kAddinSetting) + " was " +
           (status == VERR_NOT_FOUND ? std::string("not set") : Quoted(list)) + "; it becomes " +
           Quoted(registered));
  // The registry values follow regardless; the failure, which the
  // platform's wrapper logs, is counted for the log's last line.
  if (platform::SetEnvironmentValue(kAddinSetting, registered.c_str()) != 0) CountProblem();
}

void SetRegistryRow(const RegistryValueRow& row, const SettingsValues& values) {
  const auto write = [&](HKEY key) {
    if (row.type == RegistryValueType::Number) {
      DWORD number = static_cast<DWORD>(values.*row.number);
      SetRegistryValue(key, row.name, REG_DWORD, &number, sizeof number, row.setFailed);
    } else if ((values.*row.text).size() >= row.shortestWritten) {
      SetDirectoryValue(key, row.name, values.*row.text, row.setFailed);
    }
  };
  if (row.place == RegistryPlace::VersionKey)
    WithKeyChain(HKEY_LOCAL_MACHINE, kVersionKeyChain, write);
  else
    WithKeyChain(HKEY_USERS, kDefaultEnvironmentChain, write);
}

void ApplySystemSettings(const SettingsValues& values) {
  const bool coreServer = IsSet(installParams.coreServerFlag);
  const unsigned installed = InstalledComponents(installParams);
  if (coreServer) RegisterProductAddin();
  for (const RegistryValueRow& row : kRegistryValues)
    if ((row.components & installed) != 0) SetRegistryRow(row, values);
}
