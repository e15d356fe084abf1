// Registry, files and the tools beside the driver.
#include "driver/machine.h"

#include "core/unique_handle.h"

#include <algorithm>

const char kStatusKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\\KRN";
const char kStatusValue[] = "KRN_Install";
const char kVendorKeyPath[] = "SOFTWARE\\Ostrel";
const char kProductKeyPath[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kDefaultEnvironmentKey[] = ".DEFAULT\\Environment";

RegValue ReadRegValue(HKEY root, const std::string& key, const std::string& name) {
  RegValue value;
  UniquePlainKey handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, handle.put()) != ERROR_SUCCESS)
    return value;
  DWORD size = 0;
  if (RegQueryValueExA(handle.get(), name.c_str(), nullptr, &value.type, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExA(handle.get(), name.c_str(), nullptr, &value.type,
                         reinterpret_cast<BYTE*>(&value.data[0]), &size) == ERROR_SUCCESS) {
      value.present = true;
      value.data.resize(size);
    }
  }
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
  // compare equal when every other entry does, and the time's type.
  const std::string when = "\\Configured When";
  for (auto& [name, value] : all)
    if (name.size() > when.size() && name.compare(name.size() - when.size(), when.size(), when) == 0)
      value = value.substr(0, value.find(' ')) + " (the time of the configuration)";
  return all;
}
}  // namespace

std::map<std::string, std::string> ReadRunRegistry() { return ReadTrees(kVendorKeyPath); }

std::map<std::string, std::string> ReadConfiguredRegistry() { return ReadTrees(kProductKeyPath); }

std::string RegText(const RegValue& value) {
  if (!value.present || value.type != REG_SZ) return "";
  std::string text = value.data;
  // Removes one terminator at most: the three bytes "ok\0" give "ok", and data stored without a
  // terminator stays whole.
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
  UniquePlainKey handle;
  RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, handle.put(), nullptr);
}

void DeleteValue(HKEY root, const char* key, const char* name) {
  UniquePlainKey handle;
  if (RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, handle.put()) == ERROR_SUCCESS)
    RegDeleteValueA(handle.get(), name);
}

}  // namespace

void ResetRegistry() {
  EnsureKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
  // RegDeleteKeyA refuses a key that still has subkeys, so the tree is cleared first. Results are
  // ignored because a key that is already absent is the wanted state.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kStatusKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStatusKey);
  // This 32-bit driver sees the same SOFTWARE branch as the utility.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel");
  EnsureKey(HKEY_USERS, kDefaultEnvironmentKey);
  // Just this value goes; the other values of the default profile's environment stay.
  DeleteValue(HKEY_USERS, kDefaultEnvironmentKey, "Temp");
}

bool DeleteDefaultEnvironmentKey() {
  RegDeleteTreeA(HKEY_USERS, kDefaultEnvironmentKey);
  RegDeleteKeyA(HKEY_USERS, kDefaultEnvironmentKey);
  UniquePlainKey handle;
  return RegOpenKeyExA(HKEY_USERS, kDefaultEnvironmentKey, 0, KEY_READ, handle.put()) !=
         ERROR_SUCCESS;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too; without the first test a
  // missing path would pass as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  return content;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                            &written, nullptr);
  return ok && written == content.size();
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  const UniqueFind search(FindFirstFileA((path + "\\*").c_str(), &entry));
  if (!search) return names;
  do {
    std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search.get(), &entry));
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemTempPath() {
  char path[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof path, path);
  // When the buffer is too small, GetTempPathA returns the size it needs and not a length, so such
  // a result becomes "".
  return std::string(path, length < sizeof path ? length : 0);
}

ToolRun RunTool(const std::string& program, const std::string& arguments) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueObject readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) return run;
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  std::string commandLine = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process;
  run.started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process) != FALSE;
  // The child holds the pipe's write end now: ours goes, so that the read
  // ends when the child does.
  writeEnd.reset();
  if (run.started) {
    const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
      run.output.append(buffer, got);
    WaitForSingleObject(processHandle.get(), INFINITE);
    GetExitCodeProcess(processHandle.get(), &run.exitCode);
  }
  return run;
}

namespace {

// One argument as the C runtime's parse reads it back.
std::string QuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

DWORD WINAPI DrainPipe(void* context) {
  auto* pipe = static_cast<std::pair<HANDLE, std::string*>*>(context);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe->first, buffer, sizeof buffer, &got, nullptr) && got > 0)
    pipe->second->append(buffer, got);
  return 0;
}

}  // namespace

CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& workDir) {
  CommandRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  UniqueObject inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(inRead.put(), inWrite.put(), &inherit, 0) ||
      !CreatePipe(outRead.put(), outWrite.put(), &inherit, 0) ||
      !CreatePipe(errRead.put(), errWrite.put(), &inherit, 0))
    return run;
  for (HANDLE ours : {inWrite.get(), outRead.get(), errRead.get()})
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead.get();
  startup.hStdOutput = outWrite.get();
  startup.hStdError = errWrite.get();
  std::string commandLine = QuotedArgument(program);
  for (const std::string& argument : arguments) commandLine += " " + QuotedArgument(argument);
  PROCESS_INFORMATION process;
  run.started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, workDir.empty() ? nullptr : workDir.c_str(),
                               &startup, &process) != FALSE;
  inRead.reset();
  outWrite.reset();
  errWrite.reset();
  if (!run.started) return run;
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  std::pair<HANDLE, std::string*> errorPipe(errRead.get(), &run.error);
  const UniqueObject drainer(CreateThread(nullptr, 0, DrainPipe, &errorPipe, 0, nullptr));
  DWORD written = 0;
  if (!input.empty()) WriteFile(inWrite.get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  inWrite.reset();
  std::pair<HANDLE, std::string*> outputPipe(outRead.get(), &run.output);
  DrainPipe(&outputPipe);
  if (drainer) WaitForSingleObject(drainer.get(), INFINITE);
  WaitForSingleObject(processHandle.get(), INFINITE);
  GetExitCodeProcess(processHandle.get(), &run.exitCode);
  return run;
}
