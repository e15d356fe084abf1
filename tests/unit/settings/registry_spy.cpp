// The recording registry seam and the registry helpers of the tests.
#include "registry_spy.h"

#include <cstdio>
#include <map>

#include "core/seams.h"

namespace {

// The seam functions here stand between the tested code and the Windows registry: each logs its
// call, asks ShouldFail whether a rule applies, and otherwise passes the call on. Rules, counts,
// key names and log are shared by the whole file, because plain function pointers carry no object.
// RegistrySpy resets that state and installs the functions, so one spy at a time is the rule; a
// second would wipe the first one's log.
std::vector<FailRule> failRules;
std::map<std::string, int> callCounts;  // "<kind> <name>" -> calls so far
std::map<HKEY, std::string> keyNames;   // opened keys -> their subkey
std::vector<std::string> calls;

// An invalid handle handed out by a failing open, so that code closing a key
// it never got is seen in the log.
HKEY const kNeverOpened = reinterpret_cast<HKEY>(0xBAD0);

// The words serve both as part of the count keys and in the row names made by Describe.
const char* KindName(RegCall call) {
  switch (call) {
    case RegCall::Open:
      return "open";
    case RegCall::Create:
      return "create";
    case RegCall::Set:
      return "set";
    case RegCall::Close:
      return "close";
  }
  return "?";
}

// Counts the call and answers whether a rule makes it fail.
bool ShouldFail(RegCall call, const std::string& name) {
  // Each call is counted, with or without a rule, and a new name starts at 1. With the rule
  // {Create, "Ostrel", 2}, the first create of Ostrel passes and the second is refused.
  int count = ++callCounts[std::string(KindName(call)) + " " + name];
  for (const FailRule& rule : failRules)
    if (rule.call == call && rule.name == name &&
        (rule.occurrence == 0 || rule.occurrence == count))
      return true;
  return false;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
  return text;
}

LONG WINAPI SpyOpen(HKEY parent, LPCSTR subkey, DWORD options, REGSAM access,
                    PHKEY result) {
  // Logged before the rules are asked, so a refused open shows in the log too.
  calls.push_back(std::string("open ") + subkey + " " + Hex(access) +
                  (options != 0 ? " (unexpected options)" : ""));
  if (ShouldFail(RegCall::Open, subkey)) {
    *result = kNeverOpened;
    return ERROR_ACCESS_DENIED;
  }
  LONG status =
      realSystemCalls.regOpenKeyEx(parent, subkey, options, access, result);
  // Windows may reuse the value of a closed handle, so the assignment replaces any older name.
  if (status == ERROR_SUCCESS) keyNames[*result] = subkey;
  return status;
}

LONG WINAPI SpyCreate(HKEY parent, LPCSTR subkey, DWORD reserved,
                      LPSTR keyClass, DWORD options, REGSAM access,
                      LPSECURITY_ATTRIBUTES security, PHKEY result,
                      LPDWORD disposition) {
  // Arguments outside the expected set mark the log line, which makes a comparison with the plain
  // line fail.
  bool usual = reserved == 0 && keyClass == nullptr &&
               options == REG_OPTION_NON_VOLATILE && security == nullptr;
  calls.push_back(std::string("create ") + subkey + " " + Hex(access) +
                  (usual ? "" : " (unexpected arguments)"));
  if (ShouldFail(RegCall::Create, subkey)) {
    *result = kNeverOpened;
    return ERROR_ACCESS_DENIED;
  }
  LONG status = realSystemCalls.regCreateKeyEx(parent, subkey, reserved,
                                               keyClass, options, access,
                                               security, result, disposition);
  if (status == ERROR_SUCCESS) keyNames[*result] = subkey;
  return status;
}

LONG WINAPI SpySet(HKEY key, LPCSTR name, DWORD reserved, DWORD type,
                   const BYTE* data, DWORD size) {
  // The data itself is not logged; tests check it by reading the value back.
  calls.push_back(std::string("set ") + name + " type=" + std::to_string(type) +
                  " size=" + std::to_string(size) +
                  (reserved != 0 ? " (unexpected reserved)" : ""));
  // Returning before the real call leaves the earlier stored value in place.
  if (ShouldFail(RegCall::Set, name)) return ERROR_ACCESS_DENIED;
  return realSystemCalls.regSetValueEx(key, name, reserved, type, data, size);
}

LONG WINAPI SpyClose(HKEY key) {
  auto known = keyNames.find(key);
  // A handle not opened under this spy, or already closed, has no entry and is logged as "close
  // ?".
  std::string name = known == keyNames.end() ? "?" : known->second;
  if (known != keyNames.end()) keyNames.erase(known);
  calls.push_back("close " + name);
  // The real close runs before the rule is asked, so a simulated failure leaks no handle.
  LONG status = realSystemCalls.regCloseKey(key);
  if (ShouldFail(RegCall::Close, name)) return ERROR_ACCESS_DENIED;
  return status;
}

// Answers at once as if OK had been pressed, so no dialog holds up the test run.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  calls.push_back(std::string("box ") + text);
  return IDOK;
}

// Matches by prefix, in log order. With stripKind, "box Error" becomes "Error"; the kinds carry
// their trailing space so that nothing but the text remains.
std::vector<std::string> Filter(const std::vector<const char*>& kinds,
                                bool stripKind) {
  std::vector<std::string> kept;
  for (const std::string& call : calls)
    for (const char* kind : kinds)
      if (call.rfind(kind, 0) == 0)
        kept.push_back(stripKind ? call.substr(std::string(kind).size())
                                 : call);
  return kept;
}

}  // namespace

RegistrySpy::RegistrySpy(std::vector<FailRule> failures) {
  failRules = std::move(failures);
  callCounts.clear();
  keyNames.clear();
  calls.clear();
  sys.regOpenKeyEx = SpyOpen;
  sys.regCreateKeyEx = SpyCreate;
  sys.regSetValueEx = SpySet;
  sys.regCloseKey = SpyClose;
  sys.messageBox = RecordBox;
}

// Restores the whole table, including entries a test replaced by itself after creating the spy.
RegistrySpy::~RegistrySpy() { sys = realSystemCalls; }

std::vector<std::string> RegistrySpy::Calls() const { return calls; }

std::vector<std::string> RegistrySpy::ClosesAndBoxes() const {
  return Filter({"close ", "box "}, false);
}

std::vector<std::string> RegistrySpy::Boxes() const {
  return Filter({"box "}, true);
}

std::string Describe(const std::vector<FailRule>& failures) {
  std::string text = "failing";
  for (const FailRule& rule : failures)
    text += std::string(" [") + KindName(rule.call) + " " + rule.name +
            (rule.occurrence == 0 ? " every time"
                                  : " #" + std::to_string(rule.occurrence)) +
            "]";
  return text;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n    " + line;
  return lines.empty() ? "\n    (nothing)" : text;
}

StoredValue Absent() { return {false, 0, ""}; }

StoredValue Sz(const std::string& text) {
  // The terminator is added as a byte of its own because it counts in the stored size: "ERROR"
  // gives 6 bytes.
  return {true, REG_SZ, text + std::string(1, '\0')};
}

StoredValue Dword(DWORD value) {
  return {true, REG_DWORD,
          std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

std::string Describe(const StoredValue& value) {
  if (!value.present) return "absent";
  std::string text = "type " + std::to_string(value.type) + ", " +
                     std::to_string(value.bytes.size()) + " bytes:";
  // The unsigned type matters: a signed 0xff would be widened to a negative number and printed as
  // more than two digits.
  for (unsigned char byte : value.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", byte);
    text += hex;
  }
  return text;
}

// A missing key and a missing value both come back as Absent. The first query asks for the size,
// the second fetches that many bytes.
StoredValue ReadValue(HKEY root, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return Absent();
  DWORD type = 0, size = 0;
  StoredValue value = Absent();
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) ==
      ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type,
                         reinterpret_cast<BYTE*>(&bytes[0]),
                         &size) == ERROR_SUCCESS)
      value = {true, type, bytes.substr(0, size)};
  }
  RegCloseKey(key);
  return value;
}

bool KeyExists(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The result is ignored, so a key that is already gone is fine.
void DeleteKeyTree(HKEY root, const char* path) { RegDeleteTreeA(root, path); }

void DeleteValue(HKEY root, const char* path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}
