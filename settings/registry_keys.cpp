// Opening and closing registry key chains through the registry seam.
#include "settings/registry_keys.h"

#include "app/messages.h"
#include "app/seams.h"

bool OpenKeyChain(HKEY root, const KeyStep* steps, std::size_t count,
                  std::vector<OpenedKey>& opened) {
  HKEY parent = root;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyStep& step = steps[i];
    HKEY key = nullptr;
    LONG result =
        step.action == KeyAction::Create
            ? sys.regCreateKeyEx(parent, step.subkey, 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, step.access, nullptr,
                                 &key, nullptr)
            : sys.regOpenKeyEx(parent, step.subkey, 0, step.access, &key);
    if (result != ERROR_SUCCESS) {
      ShowInstallError(step.failMessage);
      return false;
    }
    opened.push_back({key, step.closeMessage});
    parent = key;
  }
  return true;
}

void CloseKeys(std::vector<OpenedKey>& opened) {
  while (!opened.empty()) {
    OpenedKey last = opened.back();
    opened.pop_back();
    if (sys.regCloseKey(last.key) != ERROR_SUCCESS)
      ShowInstallError(last.closeMessage);
  }
}

void SetRegistryValue(HKEY key, const char* name, DWORD type, const void* data,
                      DWORD size, const char* failMessage) {
  if (sys.regSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data),
                        size) != ERROR_SUCCESS)
    ShowInstallError(failMessage);
}

void SetStringValue(HKEY key, const char* name, const std::string& text,
                    const char* failMessage) {
  SetRegistryValue(key, name, REG_SZ, text.c_str(),
                   static_cast<DWORD>(text.size() + 1), failMessage);
}
