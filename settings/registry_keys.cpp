// Opening and closing registry key chains, and setting values, through the
// door (core/writes.h).
#include "settings/registry_keys.h"

#include <cstdint>
#include <cstring>

#include <map>

#include "core/handles.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"

namespace {

// Where each open key lies, for the log.
std::map<HKEY, std::string> keyPaths;

// The two root keys are answered by name because OpenKeyChain records only the keys it opens
// itself; a handle with no record is shown by its number.
std::string KeyPath(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  auto it = keyPaths.find(key);
  return it != keyPaths.end() ? it->second : "key " + Hex(static_cast<std::uint32_t>(
                                                        reinterpret_cast<std::uintptr_t>(key)));
}

// A value as the log shows it: a text in quotes, a number in decimal and hex.
std::string ValueText(DWORD type, const BYTE* data, DWORD size) {
  // The text ends at the first null or after `size` bytes, whichever comes first, because registry
  // string data may be stored without a terminator.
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
  DWORD setType = 0;
  std::string set;
  // This lookup uses the same path text that SetRegistryValue hands to the door, and a value found
  // here is reported without querying the registry.
  if (WhatIfValue(KeyPath(key) + "\\" + name, &setType, &set))
    return std::string("replacing ") + TypeName(setType) + " " +
           ValueText(setType, reinterpret_cast<const BYTE*>(set.data()),
                     static_cast<DWORD>(set.size()));
  if (RegistryKeyAbsent(key)) return "a new value";
  UniqueKey query;
  // A null subkey opens the same key again with query access. The default environment's key, for
  // one, is opened with KEY_SET_VALUE alone, which does not permit a query.
  if (sys.regOpenKeyEx(key, nullptr, 0, KEY_QUERY_VALUE, query.put()) != ERROR_SUCCESS)
    return "the value it replaces could not be read";
  DWORD type = 0, size = 0;
  // The first query passes no buffer and learns only the type and size; the second fills a buffer
  // of that size. A value that grows in between makes the second fail, and is reported as
  // unreadable.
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
    const LONG result = step.action == KeyAction::Create
                            ? CreateRegistryKey(parent, step.subkey, step.access, &key)
                            : OpenRegistryKey(parent, step.subkey, step.access, &key);
    const std::string path = KeyPath(parent) + "\\" + step.subkey;
    // The walk ends here with true but fewer than `count` keys in `opened`: if the second of four
    // keys is missing, only the first is there. A caller that needs the innermost key must compare
    // the sizes, as RemoveProductRegistry does.
    if (result == ERROR_FILE_NOT_FOUND && step.action == KeyAction::OpenWhenThere) {
      LogEvent("registry key " + path + " is not there");
      return true;
    }
    if (result != ERROR_SUCCESS) {
      LogRegistryFailure(step.action == KeyAction::Create ? "RegCreateKeyExA" : "RegOpenKeyExA",
                         path, result);
      // The keys opened so far stay in `opened`, so the caller has to close them after a failure
      // too.
      ShowInstallError(step.failMessage);
      return false;
    }
    // Recorded before the next step, whose path is built from this one: HKEY_LOCAL_MACHINE, then
    // HKEY_LOCAL_MACHINE\SOFTWARE, and so on down.
    keyPaths[key] = path;
    opened.push_back({key, step.closeMessage, step.subkey, path});
    parent = key;
  }
  return true;
}

void CloseKey(const OpenedKey& key) {
  const LONG result = CloseRegistryKey(key.key);
  if (result != ERROR_SUCCESS && key.closeMessage != nullptr) {
    LogRegistryFailure("RegCloseKey", KeyPath(key.key), result);
    ShowInstallError(key.closeMessage);
  }
  // Erased only after the failure is logged, which still needs the path, and even when the close
  // failed. Windows can reuse a handle's number, so a stale entry could give another key the wrong
  // path.
  keyPaths.erase(key.key);
}

void CloseKeys(std::vector<OpenedKey>& opened) {
  while (!opened.empty()) {
    // Copied, since pop_back destroys the element that CloseKey still has to read.
    const OpenedKey last = opened.back();
    opened.pop_back();
    CloseKey(last);
  }
}

void SetRegistryValue(HKEY key, const char* name, DWORD type, const void* data,
                      DWORD size, const char* failMessage) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  const std::string value = std::string(TypeName(type)) + " " + ValueText(type, bytes, size);
  const std::string what = KeyPath(key) + " value " + name + " " + value;
  // Taken before the write, after which the old value could no longer be read.
  const std::string before = WhenChangeShown([&] { return CurrentValue(key, name); });
  const LONG result =
      SetRegistryValueOnMachine(key, KeyPath(key) + "\\" + name, name, type, bytes, size);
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
