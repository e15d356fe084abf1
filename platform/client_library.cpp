// Loading nvornel.dll and binding its operations by name.
#include "platform/client_library.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace platform {

const char kClientLibraryName[] = "nvornel.dll";

namespace {

ClientOperations operations = {};

// Binds one operation by its exported name; false, with the Windows error
// and the name, when the library lacks it.
template <typename Operation>
bool Bind(HMODULE library, const char* name, Operation* operation, ClientLibraryLoad* load) {
  FARPROC address = GetProcAddress(library, name);
  if (address == nullptr) {
    load->error = GetLastError();
    load->missingOperation = name;
    return false;
  }
  *operation = reinterpret_cast<Operation>(reinterpret_cast<void*>(address));
  return true;
}

// A folder as a full, long path with its final backslash; "" when it
// cannot be had.
std::string LongFolder(const std::string& folder) {
  if (folder.empty()) return "";
  char full[MAX_PATH + 1] = {};
  DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length > MAX_PATH) return "";
  char longer[MAX_PATH + 1] = {};
  const DWORD longLength = GetLongPathNameA(full, longer, MAX_PATH);
  std::string path = longLength > 0 && longLength <= MAX_PATH ? longer : full;
  if (path.back() != '\\') path += '\\';
  return path;
}

// Whether `folder` is, or lies in, `parent` (both from LongFolder).
bool Within(const std::string& folder, const std::string& parent) {
  return !parent.empty() && folder.size() >= parent.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder.c_str(),
                        static_cast<int>(parent.size()), parent.c_str(),
                        static_cast<int>(parent.size())) == CSTR_EQUAL;
}

// A drive and its root (C:\...) or a share (\\server\...): no folder that
// depends on the current one.
bool IsFullPath(const std::string& path) {
  return (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
          path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
         (path.size() >= 3 && path[0] == '\\' && path[1] == '\\');
}

std::string WindowsFolder() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? folder : "";
}

// The program's folder, "" when it is a temporary folder.
std::string ProgramFolder() {
  char program[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  std::string folder(program, length);
  folder = LongFolder(folder.substr(0, folder.find_last_of('\\') + 1));
  char temp[MAX_PATH + 1] = {};
  const DWORD tempLength = GetTempPathA(MAX_PATH, temp);
  const std::string accountTemp = tempLength > 0 && tempLength <= MAX_PATH ? LongFolder(temp) : "";
  const std::string windows = WindowsFolder();
  const std::string windowsTemp = windows.empty() ? "" : LongFolder(windows + "\\Temp");
  if (Within(folder, accountTemp) || Within(folder, windowsTemp)) return "";
  return folder;
}

std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders = {ProgramFolder()};
  char system[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryA(system, MAX_PATH);
  if (length > 0 && length <= MAX_PATH) folders.push_back(system);
  folders.push_back(WindowsFolder());
  const DWORD needed = GetEnvironmentVariableA("PATH", nullptr, 0);
  std::string path(needed, '\0');
  if (needed > 0)
    path.resize(GetEnvironmentVariableA("PATH", &path[0], needed));
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
      entry = entry.substr(1, entry.size() - 2);
    if (IsFullPath(entry)) folders.push_back(entry);
    start = end + 1;
  }
  return folders;
}

ClientLibraryLoad Load() {
  ClientLibraryLoad load;
  // Nor does the library's own loading, or any later one, look in the
  // current folder.
  SetDllDirectoryA("");
  load.path = FindClientLibrary();
  if (load.path.empty()) {
    load.error = ERROR_MOD_NOT_FOUND;
    return load;
  }
  HMODULE library = LoadLibraryExA(load.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    load.error = GetLastError();
    return load;
  }
  ClientOperations bound = {};
// Every operation in the list's order; the first one missing stops it.
#define KRN_BIND(name, kind) &&Bind(library, #name, &bound.name, &load)
  const bool all = true KRN_CLIENT_OPERATIONS(KRN_BIND);
#undef KRN_BIND
  // A library that lacks an operation is not used at all: none is called.
  if (!all) {
    FreeLibrary(library);
    return load;
  }
  operations = bound;
  load.loaded = true;
  return load;
}

}  // namespace

std::vector<std::string> ClientLibraryFolders() {
  // Each once: PATH names the system's folders again.
  const auto key = [](std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    for (char& c : folder) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder;
  };
  std::vector<std::string> folders, keys;
  for (const std::string& folder : SearchFolders()) {
    if (folder.empty() || std::find(keys.begin(), keys.end(), key(folder)) != keys.end()) continue;
    keys.push_back(key(folder));
    folders.push_back(folder);
  }
  return folders;
}

std::string FindClientLibrary() {
  for (const std::string& folder : ClientLibraryFolders()) {
    std::string file = folder;
    if (file.back() != '\\' && file.back() != '/') file += '\\';
    file += kClientLibraryName;
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return file;
  }
  return "";
}

const ClientLibraryLoad& LoadClientLibrary() {
  static const ClientLibraryLoad load = Load();
  return load;
}

const ClientOperations& Operations() {
  if (!LoadClientLibrary().loaded) std::abort();
  return operations;
}

}  // namespace platform
