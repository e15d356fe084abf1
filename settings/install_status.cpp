// Writing the status word; each failure is shown and the call returns.
#include "settings/install_status.h"

#include "core/what_if.h"
#include "settings/configuration_record.h"
#include "settings/registry_keys.h"

namespace {

// The five keys down to Environment exist on every installation and are only
// opened; KRN is created on the first write.
const KeyStep kStatusKeyChain[] = {
    {"SYSTEM", KeyAction::Open, KEY_READ,
     "Error opening HKEY_LOCAL_MACHINE\\SYSTEM key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM key in the Registry."},
    {"CurrentControlSet", KeyAction::Open, KEY_READ,
     "Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet key in the "
     "Registry."},
    {"Control", KeyAction::Open, KEY_READ,
     "Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control "
     "key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control "
     "key in the Registry."},
    {"Session Manager", KeyAction::Open, KEY_READ,
     "Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
     "Session Manager key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
     "Session Manager key in the Registry."},
    {"Environment", KeyAction::Open, KEY_READ,
     "Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
     "Session Manager\\Environment key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
     "Session Manager\\Environment key in the Registry."},
    {"KRN", KeyAction::Create, KEY_ALL_ACCESS,
     "Error creating the HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
     "Control\\Session Manager\\Environment\\KRN key.",
     "Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\"
     "Session Manager\\Environment\\KRN key in the Registry."},
};

// The message names the Environment key, not KRN.
const char kSetStatusFailed[] =
    "Error setting the KRN_Install value for HKEY_LOCAL_MACHINE\\SYSTEM\\"
    "CurrentControlSet\\Control\\Session Manager\\Environment key.";

}  // namespace

void WriteInstallStatus(std::string status) {
  // A what-if run writes no status word: its cancel is its exit code.
  // Nor does a check run (/VERIFY, /REPAIR): a repair of an intact server
  // changes nothing at all.
  if ((WhatIf() || CheckRun()) && status == kStatusCancel) {
    NoteWhatIfCancel();
    return;
  }
  if (CheckRun()) return;
  WithKeyChain(HKEY_LOCAL_MACHINE, kStatusKeyChain, [&](HKEY krn) {
    SetStringValue(krn, "KRN_Install", status, kSetStatusFailed);
  });
}

void FinishInstallStatus() {
  DWORD type = 0;
  std::string word;
  if (ReadMachineValue(HKEY_LOCAL_MACHINE,
                        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\\KRN",
                       "KRN_Install", &type, &word) &&
      word == kStatusSuccess)
    return;
  WithKeyChain(HKEY_LOCAL_MACHINE, kStatusKeyChain, [&](HKEY krn) {
    SetStringValue(krn, "KRN_Install", kStatusSuccess, kSetStatusFailed);
  });
}
