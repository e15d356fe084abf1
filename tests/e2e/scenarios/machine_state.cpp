// Reading back what a run leaves on the machine, and comparing two runs.
#include "machine_state.h"

#include <cstring>
#include <set>

#include "scenario_checks.h"

namespace {

// Turns what a run leaves behind into plain text, so that two runs can be compared by equality.
// ReadMachine fills a Machine from the registry, the settings file, the directories, the databases
// and the traced platform calls; Compare returns the differences between two of them, or an empty
// string. ListDirectories adds each directory before its contents, with paths relative to the
// root, so that runs in different workspaces can match.
void ListDirectories(const std::string& root, const std::string& relative,
                     std::vector<std::string>* out) {
  for (const std::string& name : ListDirectory(root + relative)) {
    const std::string path = relative + "\\" + name;
    if (DirectoryExists(root + path)) {
      out->push_back(path);
      ListDirectories(root, path, out);
    }
  }
}

}  // namespace

// Byte by byte in decimal, so a difference in type or in a terminating null shows too. A REG_DWORD
// of 50 ends in "50.0.0.0.".
std::string RegShown(const RegValue& value) {
  if (!value.present) return "(absent)";
  std::string shown = RegTypeName(value.type) + " ";
  for (unsigned char c : value.data) shown += std::to_string(c) + ".";
  return shown;
}

std::string ShownText(const std::string& text) {
  RegValue value;
  value.present = true;
  value.type = REG_SZ;
  value.data = text + '\0';
  return RegShown(value);
}

std::string ShownNumber(DWORD number) {
  RegValue value;
  value.present = true;
  value.type = REG_DWORD;
  value.data = std::string(reinterpret_cast<const char*>(&number), sizeof number);
  return RegShown(value);
}

std::string Entry(const std::map<std::string, std::string>& registry, const std::string& name) {
  const auto it = registry.find(name);
  return it == registry.end() ? "(absent)" : it->second;
}

std::string ValueEntryName(HKEY root, const std::string& key, const std::string& name) {
  const std::string rootName = root == HKEY_USERS ? "HKEY_USERS" : "HKEY_LOCAL_MACHINE";
  return "value " + rootName + "\\" + key + " " + name;
}

std::string ValueEntry(const std::map<std::string, std::string>& registry, HKEY root,
                       const std::string& key, const std::string& name) {
  return Entry(registry, ValueEntryName(root, key, name));
}

std::string Readable(const std::string& entry) {
  const size_t blank = entry.find(' ');
  if (blank == std::string::npos) return entry;
  const std::string type = entry.substr(0, blank);
  std::string data;
  for (size_t at = blank + 1; at < entry.size();) {
    const size_t dot = entry.find('.', at);
    if (dot == std::string::npos || dot == at || dot - at > 3 ||
        entry.find_first_not_of("0123456789", at) < dot)
      return entry;
    data += static_cast<char>(std::stoi(entry.substr(at, dot - at)));
    at = dot + 1;
  }
  if (type == "REG_SZ" && !data.empty() && data.find('\0') + 1 == data.size())
    return "REG_SZ \"" + data.substr(0, data.size() - 1) + "\"";
  if (type == "REG_DWORD" && data.size() == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    return "REG_DWORD " + std::to_string(number);
  }
  return entry;
}

std::string CompareEntry(const std::string& what, const std::string& shown,
                         const std::string& expected) {
  if (shown == expected) return "";
  return what + " is " + Readable(shown) + ", expected " + Readable(expected) + "\n";
}

std::string CompareRegistry(const std::map<std::string, std::string>& shown,
                            const std::map<std::string, std::string>& expected) {
  std::string differences;
  for (const auto& entry : expected)
    differences += CompareEntry(entry.first, Entry(shown, entry.first), entry.second);
  for (const auto& entry : shown)
    if (!expected.count(entry.first))
      differences += CompareEntry(entry.first, entry.second, "(absent)");
  return differences;
}

Machine ReadMachine(const Workspace& workspace) {
  Machine machine;
  machine.values = ReadConfiguredRegistry();
  machine.settings = ReadWholeFile(workspace.settings);
  ListDirectories(workspace.root, "", &machine.directories);
  for (const std::string& name : ListDirectory(workspace.data)) {
    const std::string dump = DumpDatabase(workspace.data + "\\" + name);
    std::string design = "info " + DumpInfoText(dump) + "\n";
    for (const std::string& element : DesignElements(dump)) design += element + "\n";
    for (const std::string& entry : DumpAcl(dump)) design += entry + "\n";
    machine.databases[Upper(name)] = design;
  }
  machine.calls = TraceCalls(workspace);
  return machine;
}

std::string Compare(const Machine& shown, const Machine& expected) {
  std::string differences = CompareRegistry(shown.values, expected.values);
  if (shown.settings != expected.settings)
    differences += "platform settings\n" + shown.settings + "expected\n" + expected.settings;
  if (shown.directories != expected.directories)
    differences += "directories\n" + Joined(shown.directories) + "expected\n" +
                   Joined(expected.directories);
  std::set<std::string> names;
  for (const auto& db : shown.databases) names.insert(db.first);
  for (const auto& db : expected.databases) names.insert(db.first);
  for (const std::string& name : names) {
    const auto came = shown.databases.find(name);
    const auto wanted = expected.databases.find(name);
    if (came == shown.databases.end()) differences += name + " missing\n";
    else if (wanted == expected.databases.end()) differences += name + " not expected\n";
    else if (came->second != wanted->second)
      differences += name + " holds\n" + came->second + "expected\n" + wanted->second;
  }
  if (shown.calls != expected.calls)
    differences += "platform calls\n" + Joined(shown.calls) + "expected\n" + Joined(expected.calls);
  return differences;
}

WorkspaceState ReadWorkspaceState(const Workspace& workspace,
                                  bool (*skipped)(const std::string& upperName), bool withTimes) {
  WorkspaceState state;
  const std::string trace = Upper(workspace.trace);
  std::vector<std::string> folders = {workspace.root};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    for (const std::string& name : ListDirectory(folder)) {
      const std::string path = folder + "\\" + name;
      if (Upper(path) == trace || skipped(Upper(name))) continue;
      if (DirectoryExists(path)) {
        state["dir " + path] = "";
        folders.push_back(path);
        continue;
      }
      std::string& entry = state["file " + path] = ReadWholeFile(path);
      if (!withTimes) continue;
      WIN32_FILE_ATTRIBUTE_DATA data = {};
      GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
      entry += " @" + std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
               std::to_string(data.ftLastWriteTime.dwLowDateTime);
    }
  }
  state.merge(ReadRunRegistry());
  state["settings"] =
      FileExists(workspace.settings) ? ReadWholeFile(workspace.settings) : "(no settings file)";
  return state;
}

std::string StateDifferences(const WorkspaceState& after, const WorkspaceState& before) {
  std::string differences;
  for (const auto& [name, value] : before) {
    const auto it = after.find(name);
    if (it == after.end()) differences += name + " is gone\n";
    else if (it->second != value) differences += name + " changed\n";
  }
  for (const auto& [name, value] : after)
    if (before.count(name) == 0) differences += name + " is new\n";
  return differences;
}
