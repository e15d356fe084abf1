// krnaction.dll's actions on what the package remembers and the system's
// Temp:
//
//   Remember     deferred: writes (or, where empty, deletes) the remembered
//                values its CustomActionData lists ("NAME=value|...") under
//                the product's key in HKEY_LOCAL_MACHINE; a value that
//                cannot be written fails the installation.
//   SaveTemp     deferred, before the first configuration: the default
//                profile's Temp as it was, kept with its type under the
//                product's key.
//   Forget       deferred, at the uninstall and in the rollback of a first
//                installation: Temp put back, the remembered values and
//                the product's empty keys deleted.
#include <string>

#include "configuration/fields.h"
#include "installer/action/frame.h"

namespace {

// The value the default profile's Temp had before the first configuration,
// with its type; "TempBeforeAbsent" when it had none.
const char kTempBefore[] = "TempBefore";
const char kTempBeforeAbsent[] = "TempBeforeAbsent";
// Set while a feature change's removal and configuration run.
const char kChangeRemoving[] = "ChangeRemoving";
// Every value the package remembers besides the Registry table's: each
// field's property (the utility's field table), and these.
const char* const kRememberedNames[] = {"Remembered", kTempBefore, kTempBeforeAbsent,
                                        kChangeRemoving};

}  // namespace

KRN_ACTION Remember(MSIHANDLE install) {
  const UniquePlainKey key = OpenMachineKey(SetupKeyPath(), KEY_SET_VALUE | KEY_QUERY_VALUE, true);
  if (!key)
    return Refuse(install, "the values used cannot be remembered: HKEY_LOCAL_MACHINE\\" +
                               SetupKeyPath() + " cannot be opened");
  UINT result = ERROR_SUCCESS;
  for (const std::string& entry : Split(Property(install, "CustomActionData"), '|')) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
    LONG status;
    if (value.empty()) {
      status = RegDeleteValueA(key.get(), name.c_str());
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else {
      status = RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
    }
    if (status != ERROR_SUCCESS) {
      result = Refuse(install, "the value " + name + " cannot be remembered: " +
                                   WindowsError(static_cast<DWORD>(status)));
      break;
    }
    if (name != kChangeRemoving)
      Log(install, value.empty() ? "no remembered " + name : "remembered " + name + "=" + value);
  }
  return result;
}

KRN_ACTION SaveTemp(MSIHANDLE install) {
  const RawValue temp = ReadRaw(OpenDefaultEnvironment(KEY_QUERY_VALUE).get(), "Temp");
  const UniquePlainKey key = OpenMachineKey(SetupKeyPath(), KEY_SET_VALUE | KEY_QUERY_VALUE, true);
  if (!key) return Refuse(install, "the default profile's Temp cannot be remembered");
  // Kept once: a second configuration must not take the product's value
  // for the one it replaced.
  if (ReadRaw(key.get(), kTempBefore).present || ReadRaw(key.get(), kTempBeforeAbsent).present)
    return ERROR_SUCCESS;
  const DWORD one = 1;
  const LONG status =
      temp.present ? RegSetValueExA(key.get(), kTempBefore, 0, temp.type, temp.data.data(),
                                    static_cast<DWORD>(temp.data.size()))
                   : RegSetValueExA(key.get(), kTempBeforeAbsent, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&one), sizeof one);
  if (status != ERROR_SUCCESS)
    return Refuse(install, "the default profile's Temp cannot be remembered: " +
                               WindowsError(static_cast<DWORD>(status)));
  Log(install, temp.present ? "the default profile's Temp is remembered: " + TextOf(temp)
                            : "the default profile has no Temp value");
  return ERROR_SUCCESS;
}

// The uninstall, after the removal (CustomActionData: the product's
// temporary directory), and the rollback of a first installation
// ("always"): the default profile's Temp put back with its type where it
// still holds the product's value (always, for the rollback), every
// remembered value deleted, then the product's keys that are left empty.
KRN_ACTION Forget(MSIHANDLE install) {
  const std::string data = Property(install, "CustomActionData");
  UniquePlainKey key = OpenMachineKey(SetupKeyPath(), KEY_SET_VALUE | KEY_QUERY_VALUE);
  if (!key) return ERROR_SUCCESS;
  const RawValue before = ReadRaw(key.get(), kTempBefore);
  const bool absent = ReadRaw(key.get(), kTempBeforeAbsent).present;
  if (before.present || absent) {
    const UniquePlainKey environment = OpenDefaultEnvironment(KEY_QUERY_VALUE | KEY_SET_VALUE);
    const RawValue now = ReadRaw(environment.get(), "Temp");
    const bool ours = data == "always" || (now.present && !data.empty() &&
                                           SamePath(TextOf(now), data));
    if (environment && ours) {
      const LONG status =
          before.present ? RegSetValueExA(environment.get(), "Temp", 0, before.type,
                                          before.data.data(),
                                          static_cast<DWORD>(before.data.size()))
                         : RegDeleteValueA(environment.get(), "Temp");
      Log(install, status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND
                       ? "the default profile's Temp is put back: " +
                             (before.present ? TextOf(before) : std::string("(no value)"))
                       : "the default profile's Temp cannot be put back: " +
                             WindowsError(static_cast<DWORD>(status)));
    } else {
      Log(install, "the default profile's Temp (" + TextOf(now) +
                       ") is no longer the product's: it is kept");
    }
  }
  for (const Field& field : AllFields()) RegDeleteValueA(key.get(), PackageProperty(field));
  for (const char* name : kRememberedNames) RegDeleteValueA(key.get(), name);
  key.reset();  // closed before the key itself goes
  // Setup, then the product's key and the vendor's, each only when empty.
  std::string path = SetupKeyPath();
  for (int level = 0; level < 3; ++level) {
    DWORD subkeys = 1, values = 1;
    {
      const UniquePlainKey open = OpenMachineKey(path, KEY_READ);
      if (!open) break;
      RegQueryInfoKeyA(open.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr);
    }
    if (subkeys != 0 || values != 0 ||
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_32KEY, 0) != ERROR_SUCCESS)
      break;
    path = path.substr(0, path.rfind('\\'));
  }
  return ERROR_SUCCESS;
}
