// The before-image and its restore.
#include "core/before_image.h"

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/folder_rights.h"
#include "core/handles.h"
#include "core/run_log.h"
#include "platform/path_key.h"

namespace {

// Keeps the state of files, directories and registry entries before a run changes them, and later
// puts it back. StartBeforeImage opens the manifest and sets `keeping`; until then the Keep
// functions do nothing, so it has to come first. Each Keep call passes through `kept`, so only the
// first state met is recorded, and Line appends it to the manifest; file contents go into numbered
// copies beside it. RestoreBeforeImage uses none of that shared state: it reads the manifest from
// the folder it is given, replays it in two passes and deletes the folder.
const char kManifest[] = "before.txt";
// The system and the administrators alone, and nothing inherited.
const char kFolderRights[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Set once by StartBeforeImage without trailing separators, so that names can be appended after a
// single backslash.
std::string folder;
UniqueFile manifest;
bool keeping = false;
// Starts true and is only ever cleared, by Line or KeepFile; a later success does not set it
// again.
bool whole = true;
// The number in the last copy's name: at 3, the next file kept becomes f4.
int copies = 0;
std::set<std::string> kept;  // what has its line: paths by PathKey, keys and values by name

// Two digits a byte, high half first: the byte 0x4B gives "4B". The loop variable is unsigned
// because a negative char would index before the table.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// The reverse of Hex, two digits at a time: "4B00" gives the bytes 0x4B and 0. A last digit
// without its pair is left out.
std::string FromHex(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// Joins the fields with tabs and writes the line in a single call. The first field must not be
// empty, since a tab is put in only once the line has text; later fields may be, as for a key's
// default value. A failed or short write clears `whole` but does not stop the run.
void Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
  line += "\r\n";
  DWORD written = 0;
  if (!WriteFile(manifest.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    whole = false;
    LogEvent("the before-image " + folder + " cannot be written: " + WindowsErrorText(GetLastError()));
  }
}

// "HKEY_LOCAL_MACHINE\SOFTWARE\..." into its root and its subkey.
bool SplitKey(const std::string& path, HKEY* root, std::string* rootName, std::string* subkey) {
  const struct {
    const char* name;
    HKEY key;
  } roots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
               {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}};
  for (const auto& candidate : roots) {
    const std::string name = candidate.name;
    if (path.compare(0, name.size(), name) != 0) continue;
    // The name must end at a backslash or at the path's end, so that "HKEY_USERS2\x" is not taken
    // for HKEY_USERS. For "HKEY_USERS\A\B" the root's name has 10 characters and the subkey "A\B"
    // starts at 11.
    if (path.size() > name.size() && path[name.size()] != '\\') continue;
    *root = candidate.key;
    *rootName = name;
    *subkey = path.size() > name.size() ? path.substr(name.size() + 1) : "";
    return true;
  }
  return false;
}

// Turns the root name of a manifest line back into its handle. It must know every root SplitKey
// accepts, or a kept entry could not be put back.
HKEY RootOf(const std::string& name) {
  if (name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (name == "HKEY_USERS") return HKEY_USERS;
  if (name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  return nullptr;
}

// A copy of `from`, which the platform may hold open for writing (a large
// database it appends to): read sharing every access, its time kept, so
// that the file put back is the file that was there.
bool CopyKept(const std::string& from, const std::string& to) {
  UniqueFile source(CreateFileA(from.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source) return false;
  // CREATE_NEW refuses a name already in the folder, so a copy kept earlier is not overwritten.
  UniqueFile target(CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target) return false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
      return false;
    if (got == 0) break;
    if (!WriteFile(target.get(), buffer.data(), got, &put, nullptr) || put != got) return false;
  }
  // The times are set after the last write, which would otherwise change the written time, and the
  // flush brings the copy to the disk before KeepFile names it in the manifest.
  FILETIME created, accessed, written;
  return GetFileTime(source.get(), &created, &accessed, &written) &&
         SetFileTime(target.get(), &created, &accessed, &written) && FlushFileBuffers(target.get());
}

// With `own` the folder gets the restricted rights and must be new: one that already exists counts
// as a failure, since its rights and contents would be someone else's. Without it, an existing
// folder is as good as a made one.
bool MakeFolder(const std::string& path, bool own) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (own && ConvertStringSecurityDescriptorToSecurityDescriptorA(kFolderRights, SDDL_REVISION_1,
                                                                  &descriptor, nullptr))
    attributes.lpSecurityDescriptor = descriptor;
  const BOOL made = CreateDirectoryA(path.c_str(), own ? &attributes : nullptr);
  // Read before LocalFree, which may change the last error.
  const DWORD error = GetLastError();
  if (descriptor) LocalFree(descriptor);
  return made || (!own && error == ERROR_ALREADY_EXISTS);
}

}  // namespace

bool StartBeforeImage(const std::string& path, std::string* error) {
  folder = path;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // The folders above as they are; the image's own, new.
  for (std::size_t at = folder.find_first_of("\\/", 3); at != std::string::npos;
       at = folder.find_first_of("\\/", at + 1))
    MakeFolder(folder.substr(0, at), false);
  // An image this run began (a feature change's removal kept its part
  // first) is added to: what it holds is what was there before either.
  const std::string manifestPath = folder + "\\" + kManifest;
  // An existing manifest decides between adding and starting anew, and with it how the folder is
  // checked and the file is opened.
  const bool adding = GetFileAttributesA(manifestPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  const std::string fault = adding ? FolderFault(folder, false) : "";
  if (!fault.empty()) {
    *error = "Install cannot add to the before-image " + folder + ": " + fault + ".";
    return false;
  }
  if (adding) {
    std::ifstream in(manifestPath, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      // Lines end in CR LF and the stream is binary, so getline leaves the CR on the last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> f;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) f.push_back(field);
      // These strings must be built exactly as the Keep functions build theirs; otherwise an entry
      // would be recorded a second time, with the state the first part of the run left.
      if (f.size() >= 2 && (f[0] == "file" || f[0] == "dir")) kept.insert(f[0] + " " + PathKey(f[1]));
      // Only lines with a copy count, so that new copies are numbered after the listed ones.
      if (f.size() >= 3 && f[0] == "file" && f[2] != "-") ++copies;
      if (f.size() >= 3 && f[0] == "key") kept.insert("key " + f[1] + "\\" + f[2]);
      if (f.size() >= 4 && f[0] == "value") kept.insert("value " + f[1] + "\\" + f[2] + "\\" + f[3]);
    }
  } else if (!MakeFolder(folder, true)) {
    *error = "Install cannot make the folder of the before-image " + folder + ": " +
             WindowsErrorText(GetLastError()) + ".";
    return false;
  }
  // Append access puts new lines after those already there. Write-through sends each line to the
  // disk as it is written, so the image can be used even if the run ends abruptly.
  manifest = UniqueFile(CreateFileA(manifestPath.c_str(), adding ? FILE_APPEND_DATA : GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, adding ? OPEN_EXISTING : CREATE_NEW,
                                    FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!manifest) {
    *error = "Install cannot write the before-image " + folder + "\\" + kManifest + ": " +
             WindowsErrorText(GetLastError()) + ".";
    return false;
  }
  keeping = true;
  LogEvent("keeping a before-image of what the run would change in " + folder);
  return true;
}

bool KeepingBeforeImage() { return keeping; }

bool BeforeImageWhole() { return whole; }

void KeepFile(const std::string& path) {
  // The path is marked before the copy is tried, so a file that could not be kept is not tried
  // again later, when it may have changed.
  if (!keeping || !kept.insert("file " + PathKey(path)).second) return;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // "-" tells the restore to delete the file, as it was not there before the run.
    Line({"file", path, "-"});
    return;
  }
  const std::string copy = "f" + std::to_string(++copies);
  if (!CopyKept(path, folder + "\\" + copy)) {
    whole = false;
    LogEvent("the before-image cannot keep " + path + ": " + WindowsErrorText(GetLastError()));
    return;
  }
  // Written only once the copy is complete, so the manifest does not name a partial one.
  Line({"file", path, copy});
}

void KeepDirectory(const std::string& path) {
  if (!keeping || !kept.insert("dir " + PathKey(path)).second) return;
  // A directory that is already there needs no line: the restore only takes away directories the
  // run would make.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) Line({"dir", path});
}

void KeepKey(const std::string& keyPath, bool there) {
  HKEY root = nullptr;
  std::string rootName, subkey;
  if (!keeping || !SplitKey(keyPath, &root, &rootName, &subkey) ||
      !kept.insert("key " + keyPath).second)
    return;
  Line({"key", rootName, subkey, there ? "there" : "-"});
}

void KeepValue(const std::string& keyPath, const std::string& name) {
  HKEY root = nullptr;
  std::string rootName, subkey;
  if (!keeping || !SplitKey(keyPath, &root, &rootName, &subkey) ||
      !kept.insert("value " + keyPath + "\\" + name).second)
    return;
  // The first query gives the type and size, the second the data. A REG_SZ "on" is kept as type 1
  // and data 6F6E00, its closing null included.
  UniquePlainKey key;
  DWORD type = 0, size = 0;
  std::string data;
  bool there = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS &&
               RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (there) {
    data.assign(size, '\0');
    there = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&data[0]), &size) == ERROR_SUCCESS;
    data.resize(size);
  }
  Line({"value", rootName, subkey, name, there ? std::to_string(type) : "-", Hex(data)});
}

bool RestoreBeforeImage(const std::string& path) {
  std::string dir = path;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::ifstream in(dir + "\\" + kManifest, std::ios::binary);
  if (!in) {
    LogEvent("no before-image in " + dir + ": nothing to put back");
    // Nothing was recorded, so nothing was promised: this counts as success.
    return true;
  }
  // What the image holds decides what a run with the system's rights
  // writes: only an image no other account may have changed is put back.
  const std::string fault = FolderFault(dir, false);
  if (!fault.empty()) {
    LogEvent("the before-image " + dir + " is refused: " + fault + "; nothing is put back");
    return false;
  }
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (!fields.empty()) lines.push_back(fields);
  }
  // Closed here because the clean-up at the end deletes this file.
  in.close();
  bool restored = true;
  // Notes a failure and lets the loop go on, so that one entry that cannot be put back does not
  // hold up the others.
  const auto failed = [&](const std::string& what, DWORD error) {
    restored = false;
    LogEvent("not put back: " + what + ": " + WindowsErrorText(error));
  };
  // The files and the values first, then the keys and directories made,
  // the last made first.
  for (const auto& f : lines) {
    if (f[0] == "file" && f.size() == 3) {
      const std::string& target = f[1];
      if (f[2] == "-") {
        if (DeleteFileA(target.c_str())) LogEvent("put back: " + target + " taken away");
        else if (GetLastError() != ERROR_FILE_NOT_FOUND) failed(target, GetLastError());
        continue;
      }
      // Copied beside it, then put in its place in one step.
      const std::string beside = target + ".krnrestore";
      if (!CopyFileA((dir + "\\" + f[2]).c_str(), beside.c_str(), FALSE) ||
          !MoveFileExA(beside.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The error is reported before the leftover is deleted, as DeleteFileA may replace it.
        failed(target, GetLastError());
        DeleteFileA(beside.c_str());
        continue;
      }
      LogEvent("put back: " + target);
    } else if (f[0] == "value" && f.size() >= 5) {
      const HKEY root = RootOf(f[1]);
      const std::string where = f[1] + "\\" + f[2] + " value " + f[3];
      UniquePlainKey key;
      if (f[4] == "-") {
        if (RegOpenKeyExA(root, f[2].c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) continue;
        const LONG result = RegDeleteValueA(key.get(), f[3].c_str());
        if (result == ERROR_SUCCESS) LogEvent("put back: " + where + " taken away");
        else if (result != ERROR_FILE_NOT_FOUND) failed(where, result);
        continue;
      }
      // Splitting on tabs yields no field after a final tab, so a value kept with empty data has
      // five fields, not six.
      const std::string data = FromHex(f.size() > 5 ? f[5] : "");
      // Opens the key or creates it with the parents it lacks, so a value returns even when its
      // whole key was deleted.
      LONG result = RegCreateKeyExA(root, f[2].c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, key.put(), nullptr);
      if (result == ERROR_SUCCESS)
        result = RegSetValueExA(key.get(), f[3].c_str(), 0, static_cast<DWORD>(std::stoul(f[4])),
                                reinterpret_cast<const BYTE*>(data.data()),
                                static_cast<DWORD>(data.size()));
      if (result != ERROR_SUCCESS) failed(where, result);
      else LogEvent("put back: " + where);
    } else if (f[0] == "key" && f.size() == 4 && f[3] == "there") {
      UniquePlainKey key;
      const LONG result = RegCreateKeyExA(RootOf(f[1]), f[2].c_str(), 0, nullptr,
                                          REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, key.put(), nullptr);
      if (result != ERROR_SUCCESS) failed(f[1] + "\\" + f[2], result);
    }
  }
  // Backwards, because a parent is recorded before what is made inside it, and neither a key with
  // subkeys nor a directory with entries can be removed.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const auto& f = *it;
    if (f[0] == "key" && f.size() == 4 && f[3] == "-") {
      // A key the run would have made goes when it holds nothing (it
      // holds what someone else put there since, otherwise).
      if (RegDeleteKeyA(RootOf(f[1]), f[2].c_str()) == ERROR_SUCCESS)
        LogEvent("put back: " + f[1] + "\\" + f[2] + " taken away");
    } else if (f[0] == "dir" && f.size() == 2) {
      if (RemoveDirectoryA(f[1].c_str())) LogEvent("put back: directory " + f[1] + " taken away");
    }
  }
  // The image has served.
  WIN32_FIND_DATAA found;
  UniqueFind search(FindFirstFileA((dir + "\\*").c_str(), &found));
  if (search) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DeleteFileA((dir + "\\" + name).c_str());
    } while (FindNextFileA(search.get(), &found));
  }
  // The open search would keep the directory from being removed.
  search.reset();
  RemoveDirectoryA(dir.c_str());
  LogEvent(restored ? "the before-image " + dir + " is put back"
                    : "the before-image " + dir + " is put back but for what is named above");
  return restored;
}
