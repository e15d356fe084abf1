// Registry key chains: each key opened or created below the one before it,
// what was opened closed again innermost first, every failure shown; and
// the writes of values, through the door (core/writes.h), with their log
// lines: in a what-if run the door writes nothing and each line is listed.
#ifndef KRN_SETTINGS_REGISTRY_KEYS_H
#define KRN_SETTINGS_REGISTRY_KEYS_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/writes.h"

// Whether a key must exist already, is created when missing, or ends the
// walk when it is not there (the removal's: nothing below it to take away).
enum class KeyAction { Open, Create, OpenWhenThere };

// One key of a chain, below the previous key (or the root for the first).
struct KeyStep {
  const char* subkey;
  KeyAction action;
  REGSAM access;
  const char* failMessage;
  const char* closeMessage;
};

struct OpenedKey {
  HKEY key;
  const char* closeMessage;  // nullptr: a failing close is not shown
  const char* name;          // the step's subkey
  std::string path;          // as the log names it
};

// Logs a registry call that failed: the call, the key (and value) it was
// made on, and Windows' text for the error, as "RegOpenKeyExA <path>
// failed: Windows error 5 (Access is denied.)".
void LogRegistryFailure(const char* call, const std::string& path, LONG error);

// Opens the steps in order, adding each key opened to `opened` (outermost
// first). A failing step shows its message and ends the walk; an
// OpenWhenThere step whose key is not there logs so and ends it too.
// Returns false when a step failed. The one walker of every key chain: the
// install's, the status word's and the removal's.
bool OpenKeyChain(HKEY root, const KeyStep* steps, std::size_t count,
                  std::vector<OpenedKey>& opened);

// Closes one key of a chain; a failing close shows its message.
void CloseKey(const OpenedKey& key);

// Closes the keys innermost first; a failing close shows its message and the
// remaining closes still run.
void CloseKeys(std::vector<OpenedKey>& opened);

// Opens the chain, hands its innermost key to `write` when every key could
// be opened, and closes exactly the keys that were opened.
template <std::size_t N, typename Write>
void WithKeyChain(HKEY root, const KeyStep (&steps)[N], Write write) {
  std::vector<OpenedKey> opened;
  if (OpenKeyChain(root, steps, N, opened)) write(opened.back().key);
  CloseKeys(opened);
}

// Sets a value; shows `failMessage` when the registry refuses it.
void SetRegistryValue(HKEY key, const char* name, DWORD type, const void* data,
                      DWORD size, const char* failMessage);

// Sets a REG_SZ value; the size counts the terminator.
void SetStringValue(HKEY key, const char* name, const std::string& text,
                    const char* failMessage);

// The deletes of values and keys, and whether a key holds nothing, are the
// door's (core/writes.h).

#endif
