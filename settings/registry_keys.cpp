// Opening and closing registry key chains through the registry seam.
#include "settings/registry_keys.h"

#include <cstdint>
#include <cstring>

#include <map>
#include <set>

#include "core/handles.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"

namespace {

// Where each open key lies, for the log.
std::map<HKEY, std::string> keyPaths;

// A what-if run's keys to create that are not there: no handle of the
// registry, only a path. And per key, the values and subkeys it would have
// deleted.
std::set<HKEY> absentKeys;
std::uintptr_t nextAbsentKey = 0x7FFF0000;
struct Deleted {
  DWORD values = 0, subkeys = 0;
};
std::map<HKEY, Deleted> deletedFrom;
// The values a what-if run would have set, by key path and name, as the log
// shows them: what a later write of the run would replace.
std::map<std::string, std::string> setInWhatIf;

bool Absent(HKEY key) { return absentKeys.count(key) != 0; }

std::string KeyPath(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  auto it = keyPaths.find(key);
  return it != keyPaths.end() ? it->second : "key " + Hex(static_cast<std::uint32_t>(
                                                        reinterpret_cast<std::uintptr_t>(key)));
}

// A value as the log shows it: a text in quotes, a number in decimal and hex.
std::string ValueText(DWORD type, const BYTE* data, DWORD size) {
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && data) {
    const char* text = reinterpret_cast<const char*>(data);
    return Quoted(std::string(text, strnlen(text, size)));
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    memcpy(&number, data, sizeof number);
    return std::to_string(number) + " (" + Hex(number) + ")";
  }
  return std::to_string(size) + " bytes of type " + std::to_string(type);
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_DWORD: return "REG_DWORD";
    default: return "REG_BINARY";
  }
}

// The value `name` holds now, read through a handle of its own that may
// query (the chain may have opened the key for setting only).
std::string CurrentValue(HKEY key, const char* name) {
  if (Absent(key)) return "a new value";
  UniqueKey query;
  if (sys.regOpenKeyEx(key, nullptr, 0, KEY_QUERY_VALUE, query.put()) != ERROR_SUCCESS)
    return "the value it replaces could not be read";
  DWORD type = 0, size = 0;
  LONG result = sys.regQueryValueEx(query.get(), name, nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND) return "a new value";
  std::string data(size, '\0');
  if (result == ERROR_SUCCESS)
    result = sys.regQueryValueEx(query.get(), name, nullptr, &type,
                                 reinterpret_cast<BYTE*>(&data[0]), &size);
  if (result != ERROR_SUCCESS)
    return "the value it replaces could not be read: " + WindowsErrorText(result);
  return std::string("replacing ") + TypeName(type) + " " +
         ValueText(type, reinterpret_cast<const BYTE*>(data.data()), size);
}

}  // namespace

void LogRegistryFailure(const char* call, const std::string& path, LONG error) {
  LogEvent(std::string(call) + " " + path + " failed: " + WindowsErrorText(error));
}

bool OpenKeyChain(HKEY root, const KeyStep* steps, std::size_t count,
                  std::vector<OpenedKey>& opened) {
  HKEY parent = root;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyStep& step = steps[i];
    HKEY key = nullptr;
    const bool create = step.action == KeyAction::Create;
    LONG result = ERROR_FILE_NOT_FOUND;
    if (create && WhatIf()) {
      // Opened as the create would open it; one that is not there would be
      // made, and so would those below it.
      if (!Absent(parent)) result = sys.regOpenKeyEx(parent, step.subkey, 0, step.access, &key);
      if (result == ERROR_FILE_NOT_FOUND) {
        key = reinterpret_cast<HKEY>(nextAbsentKey++);
        absentKeys.insert(key);
        result = ERROR_SUCCESS;
      }
    } else if (!Absent(parent)) {
      result = create ? sys.regCreateKeyEx(parent, step.subkey, 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, step.access, nullptr, &key,
                                           nullptr)
                      : sys.regOpenKeyEx(parent, step.subkey, 0, step.access, &key);
    }
    const std::string path = KeyPath(parent) + "\\" + step.subkey;
    if (result != ERROR_SUCCESS) {
      LogRegistryFailure(step.action == KeyAction::Create ? "RegCreateKeyExA" : "RegOpenKeyExA",
                         path, result);
      ShowInstallError(step.failMessage);
      return false;
    }
    keyPaths[key] = path;
    opened.push_back({key, step.closeMessage});
    parent = key;
  }
  return true;
}

void CloseKeys(std::vector<OpenedKey>& opened) {
  while (!opened.empty()) {
    OpenedKey last = opened.back();
    opened.pop_back();
    const LONG result = Absent(last.key) ? ERROR_SUCCESS : sys.regCloseKey(last.key);
    absentKeys.erase(last.key);
    if (result != ERROR_SUCCESS) {
      LogRegistryFailure("RegCloseKey", KeyPath(last.key), result);
      ShowInstallError(last.closeMessage);
    }
    keyPaths.erase(last.key);
  }
}

void SetRegistryValue(HKEY key, const char* name, DWORD type, const void* data,
                      DWORD size, const char* failMessage) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  const std::string value = std::string(TypeName(type)) + " " + ValueText(type, bytes, size);
  const std::string what = KeyPath(key) + " value " + name + " " + value;
  if (WhatIf()) {
    std::string& set = setInWhatIf[KeyPath(key) + "\\" + name];
    LogChange("set " + what + ", " + (set.empty() ? CurrentValue(key, name) : "replacing " + set));
    set = value;
    return;
  }
  const std::string before = WhenLogged([&] { return CurrentValue(key, name); });
  const LONG result = sys.regSetValueEx(key, name, 0, type, bytes, size);
  if (result == ERROR_SUCCESS) {
    LogChange("set " + what + ", " + before);
    return;
  }
  LogRegistryFailure("RegSetValueExA", what, result);
  ShowInstallError(failMessage);
}

void SetStringValue(HKEY key, const char* name, const std::string& text,
                    const char* failMessage) {
  SetRegistryValue(key, name, REG_SZ, text.c_str(),
                   static_cast<DWORD>(text.size() + 1), failMessage);
}

LONG DeleteRegistryValue(HKEY key, const char* name) {
  if (!WhatIf()) return sys.regDeleteValue(key, name);
  DWORD size = 0;
  const LONG result = sys.regQueryValueEx(key, name, nullptr, nullptr, nullptr, &size);
  if (result == ERROR_SUCCESS) ++deletedFrom[key].values;
  return result;
}

LONG DeleteRegistryKey(HKEY parent, const char* subkey) {
  if (!WhatIf()) return sys.regDeleteKey(parent, subkey);
  UniqueKey key;
  const LONG result = sys.regOpenKeyEx(parent, subkey, 0, KEY_READ, key.put());
  if (result == ERROR_SUCCESS) ++deletedFrom[parent].subkeys;
  return result;
}

bool KeyHoldsNothing(HKEY key) {
  DWORD subkeys = 0, values = 0;
  if (sys.regQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                          nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  const Deleted gone = WhatIf() ? deletedFrom[key] : Deleted{};
  return subkeys == gone.subkeys && values == gone.values;
}
