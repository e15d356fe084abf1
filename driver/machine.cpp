// Registry, files and the tools beside the driver.
#include "driver/machine.h"

#include "core/unique_handle.h"

#include <algorithm>

const char kStatusKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\\KRN";
const char kStatusValue[] = "KRN_Install";
const char kVendorKey[] = "SOFTWARE\\Ostrel";
const char kProductKey[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kDefaultEnvironmentKey[] = ".DEFAULT\\Environment";

RegValue ReadRegValue(HKEY root, const std::string& key, const std::string& name) {
  RegValue value;
  HKEY handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return value;
  DWORD size = 0;
  if (RegQueryValueExA(handle, name.c_str(), nullptr, &value.type, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExA(handle, name.c_str(), nullptr, &value.type,
                         reinterpret_cast<BYTE*>(&value.data[0]), &size) == ERROR_SUCCESS) {
      value.present = true;
      value.data.resize(size);
    }
  }
  RegCloseKey(handle);
  return value;
}

namespace {

void ReadTreeInto(HKEY root, const std::string& rootName, const std::string& key,
                  std::map<std::string, std::string>* tree) {
  UniquePlainKey handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS) return;
  const std::string path = rootName + "\\" + key;
  (*tree)["key " + path] = "";
  DWORD subkeys = 0, values = 0, longestSubkey = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyA(handle.get(), nullptr, nullptr, nullptr, &subkeys, &longestSubkey,
                       nullptr, &values, &longestName, &longestData, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return;
  for (DWORD i = 0; i < values; ++i) {
    std::string name(longestName + 1, '\0');
    std::string data(longestData + 1, '\0');
    DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueA(handle.get(), i, &name[0], &nameSize, nullptr, &type,
                      reinterpret_cast<BYTE*>(&data[0]), &dataSize) != ERROR_SUCCESS)
      continue;
    name.resize(nameSize);
    data.resize(dataSize);
    std::string shown = RegTypeName(type) + " ";
    for (unsigned char c : data) shown += std::to_string(c) + ".";
    (*tree)["value " + path + " " + name] = shown;
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    std::string name(longestSubkey + 1, '\0');
    DWORD nameSize = static_cast<DWORD>(name.size());
    if (RegEnumKeyExA(handle.get(), i, &name[0], &nameSize, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
      continue;
    name.resize(nameSize);
    ReadTreeInto(root, rootName, key + "\\" + name, tree);
  }
}

}  // namespace

std::map<std::string, std::string> ReadRegistryTree(HKEY root, const std::string& key) {
  std::map<std::string, std::string> tree;
  ReadTreeInto(root, root == HKEY_USERS ? "HKEY_USERS" : "HKEY_LOCAL_MACHINE", key, &tree);
  return tree;
}

namespace {
std::map<std::string, std::string> ReadTrees(const char* productTree) {
  std::map<std::string, std::string> all;
  const struct {
    HKEY root;
    const char* key;
  } trees[] = {{HKEY_LOCAL_MACHINE, productTree},
               {HKEY_LOCAL_MACHINE, kStatusKey},
               {HKEY_USERS, kDefaultEnvironmentKey}};
  for (const auto& tree : trees) all.merge(ReadRegistryTree(tree.root, tree.key));
  // The record of a configuration holds the time it was made: two runs
  // compare equal when every other entry does.
  const std::string when = "\\Configured When";
  for (auto& [name, value] : all)
    if (name.size() > when.size() && name.compare(name.size() - when.size(), when.size(), when) == 0)
      value = "REG_SZ (the time of the configuration)";
  return all;
}
}  // namespace

std::map<std::string, std::string> ReadRunRegistry() { return ReadTrees(kVendorKey); }

std::map<std::string, std::string> ReadConfiguredRegistry() { return ReadTrees(kProductKey); }

std::string RegText(const RegValue& value) {
  if (!value.present || value.type != REG_SZ) return "";
  std::string text = value.data;
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::string RegTypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_DWORD: return "REG_DWORD";
    case REG_BINARY: return "REG_BINARY";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "type " + std::to_string(type);
  }
}

RegValue ReadStatusWord() { return ReadRegValue(HKEY_LOCAL_MACHINE, kStatusKey, kStatusValue); }

namespace {

void EnsureKey(HKEY root, const char* key) {
  HKEY handle;
  if (RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
      ERROR_SUCCESS)
    RegCloseKey(handle);
}

void DeleteValue(HKEY root, const char* key, const char* name) {
  HKEY handle;
  if (RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, &handle) == ERROR_SUCCESS) {
    RegDeleteValueA(handle, name);
    RegCloseKey(handle);
  }
}

}  // namespace

void ResetRegistry() {
  EnsureKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kStatusKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStatusKey);
  // This 32-bit driver sees the same SOFTWARE branch as the utility.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel");
  EnsureKey(HKEY_USERS, kDefaultEnvironmentKey);
  DeleteValue(HKEY_USERS, kDefaultEnvironmentKey, "Temp");
}

bool DeleteDefaultEnvironmentKey() {
  RegDeleteTreeA(HKEY_USERS, kDefaultEnvironmentKey);
  RegDeleteKeyA(HKEY_USERS, kDefaultEnvironmentKey);
  HKEY handle;
  if (RegOpenKeyExA(HKEY_USERS, kDefaultEnvironmentKey, 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    RegCloseKey(handle);
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == content.size();
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemTempPath() {
  char path[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof path, path);
  return std::string(path, length < sizeof path ? length : 0);
}

ToolRun RunTool(const std::string& program, const std::string& arguments) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  std::string commandLine = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process;
  run.started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process) != FALSE;
  CloseHandle(writeEnd);
  if (run.started) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
      run.output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return run;
}
