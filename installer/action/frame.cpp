// The custom actions' shared frame.
#include "installer/action/frame.h"

#include "settings/configuration_record.h"
#include "settings/product_registry.h"

namespace {

void Message(MSIHANDLE install, INSTALLMESSAGE kind, const std::string& text) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringA(record, 0, "[1]");
  MsiRecordSetStringA(record, 1, text.c_str());
  MsiProcessMessage(install, kind, record);
}

}  // namespace

std::string Property(MSIHANDLE install, const char* name) {
  DWORD size = 0;
  char empty[1] = "";
  if (MsiGetPropertyA(install, name, empty, &size) != ERROR_MORE_DATA) return "";
  std::vector<char> value(++size);
  if (MsiGetPropertyA(install, name, value.data(), &size) != ERROR_SUCCESS) return "";
  return std::string(value.data(), size);
}

void LogAsIs(MSIHANDLE install, const std::string& text) {
  Message(install, INSTALLMESSAGE_INFO, text);
}

void Log(MSIHANDLE install, const std::string& text) { LogAsIs(install, "Kestrune: " + text); }

UINT Refuse(MSIHANDLE install, const std::string& text) {
  Log(install, text);
  Message(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR),
          "Kestrune: " + text);
  return ERROR_INSTALL_FAILURE;
}

std::string WindowsError(DWORD error) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return "Windows error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return L"";
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithoutFinalSeparator(std::string path) {
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

bool SamePath(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, WithoutFinalSeparator(a).c_str(), -1,
                        WithoutFinalSeparator(b).c_str(), -1) == CSTR_EQUAL;
}

std::string TidyDirectory(const std::string& path) {
  std::string tidy;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) && i > 1 && !tidy.empty() && IsSeparator(tidy.back())) continue;
    tidy += path[i];
  }
  return WithoutFinalSeparator(tidy);
}

bool Maintenance(MSIHANDLE install) {
  return !Property(install, "Installed").empty() ||
         !Property(install, "WIX_UPGRADE_DETECTED").empty();
}

std::string SetupKeyPath() { return SetupSubkey(); }
std::string VersionKeyPath32() { return VersionSubkey(); }
std::string RecordKeyPath32() { return VersionSubkey() + "\\" + kRecordKey; }

UniquePlainKey OpenMachineKey(const std::string& subkey, REGSAM access, bool create) {
  UniquePlainKey key;
  const REGSAM view = access | KEY_WOW64_32KEY;
  const LONG result = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0,
                                               view, nullptr, key.put(), nullptr)
                             : RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, view, key.put());
  if (result != ERROR_SUCCESS) key.release();  // nothing was opened
  return key;
}

UniquePlainKey OpenDefaultEnvironment(REGSAM access) {
  UniquePlainKey key;
  if (RegOpenKeyExA(HKEY_USERS, kDefaultEnvironmentSubkey, 0, access, key.put()) != ERROR_SUCCESS)
    key.release();
  return key;
}

RawValue ReadRaw(HKEY key, const char* name) {
  RawValue value;
  DWORD size = 0;
  if (!key || RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return value;
  value.data.resize(size);
  if (RegQueryValueExA(key, name, nullptr, &value.type, value.data.data(), &size) ==
      ERROR_SUCCESS) {
    value.present = true;
    value.data.resize(size);
  }
  return value;
}

std::string TextOf(const RawValue& value) {
  std::string text(value.data.begin(), value.data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
