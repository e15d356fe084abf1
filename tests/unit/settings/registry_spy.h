// Test helpers: a registry seam that records every call and fails chosen
// ones, a message-box recorder, and reading and clearing registry values.
#ifndef KRN_TESTS_SETTINGS_REGISTRY_SPY_H
#define KRN_TESTS_SETTINGS_REGISTRY_SPY_H

#include <windows.h>

#include <string>
#include <vector>

enum class RegCall { Open, Create, Set, Close };

// Makes the `occurrence`th call (1 first, 0 every one) of `call` on `name`
// fail: the subkey of an open or create, the value of a set, the key (by the
// subkey it was opened with) of a close. A failing close still closes.
struct FailRule {
  RegCall call;
  std::string name;
  int occurrence;
};

// "failing [close Control #1]" and the like, for naming a table row.
std::string Describe(const std::vector<FailRule>& failures);

// Puts the recorders into the seam table while it lives, and the real
// functions back afterwards.
class RegistrySpy {
 public:
  explicit RegistrySpy(std::vector<FailRule> failures = {});
  ~RegistrySpy();
  RegistrySpy(const RegistrySpy&) = delete;
  RegistrySpy& operator=(const RegistrySpy&) = delete;

  // Every call in order: "open SYSTEM 0x20019", "create KRN 0xf003f",
  // "set KRN_Install type=1 size=6", "close KRN", "box <text>".
  std::vector<std::string> Calls() const;
  // Only the closes and the message boxes.
  std::vector<std::string> ClosesAndBoxes() const;
  // Only the message-box texts.
  std::vector<std::string> Boxes() const;
};

std::string JoinLines(const std::vector<std::string>& lines);

// A value as stored: type and bytes (the size is the bytes' length).
struct StoredValue {
  bool present;
  DWORD type;
  std::string bytes;
  bool operator==(const StoredValue& other) const {
    return present == other.present && type == other.type &&
           bytes == other.bytes;
  }
};
StoredValue Absent();
StoredValue Sz(const std::string& text);  // with its terminator
StoredValue Dword(DWORD value);
std::string Describe(const StoredValue& value);

StoredValue ReadValue(HKEY root, const char* path, const char* name);
bool KeyExists(HKEY root, const char* path);
void DeleteKeyTree(HKEY root, const char* path);
void DeleteValue(HKEY root, const char* path, const char* name);

#endif
