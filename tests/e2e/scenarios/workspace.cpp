// Scenario workspaces: data directories from vdb descriptions, launches,
// and the readers of traces and database dumps.
#include "workspace.h"

#include <stdexcept>

#include "driver/machine.h"

// Builds the directories that the tests run the setup utility in, and turns what a run leaves
// behind into strings they can compare. Descriptions pass through vdb.exe into cached databases,
// and PrepareWorkspace copies those into a fresh data directory. It also fills in the Workspace
// paths, so it has to come before MakeDataFile, MakeLaunch and TraceCalls, which only read them. A
// Launch from MakeLaunch can then be redirected to a copied program by PlaceProgram. After the
// run, TraceCalls parses the trace file, while the other readers take the text that DumpDatabase
// returns.
const char kAddressBook[] = "book.vdb";

// Filled during dynamic initialization, so static initializers in other source files cannot count
// on it being ready.
const std::vector<DataFile> kCompleteDataDir = {
    {"book.txt", "book.vdb"},         {"MAIL4.txt", "MAIL4.VPL"},
    {"MAILBOX.txt", "MAILBOX.VPL"},   {"krmail4.txt", "krmail4.vpl"},
    {"krnames5.txt", "krnames5.vpl"}, {"krnamesi4.txt", "krnamesi4.vpl"},
    {"KRLOG.txt", "KRLOG.VPL"},       {"PUBNAMES.txt", "PUBNAMES.VPL"},
};

std::vector<DataFile> DataDirWithout(const char* fileName) {
  std::vector<DataFile> files;
  for (const DataFile& file : kCompleteDataDir) {
    // Making one side a std::string compares the characters rather than the two pointers. The
    // match is case-sensitive, and a name that is not in the table leaves the list complete.
    if (std::string(file.fileName) != fileName) files.push_back(file);
  }
  return files;
}

namespace {

// The fixtures' Unix directory as Wine's Z: drive shows it.
std::string FixtureDir() {
  std::string dir = std::string("Z:") + KRN_E2E_FIXTURES;
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  return dir;
}

std::string Vdb() { return ProgramDir() + "\\vdb.exe"; }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Last write time as one 64-bit number, so that times compare with a plain >. 0 means that the
// file's attributes could not be read, which MadeFixture takes as "not made yet".
ULONGLONG WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, because a DWORD has only 32 bits to shift in.
  return (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Each description is made into a database in <temp>\krn-e2e\made, again
// only when the description or vdb is newer; workspaces get copies. Empty,
// with the reason in `error`, when vdb refused it.
std::string MadeFixture(const std::string& description, std::string* error) {
  const std::string dir = SystemTempPath() + "krn-e2e\\made";
  const std::string source = FixtureDir() + "\\" + description;
  const std::string path = dir + "\\" + description + ".db";
  const ULONGLONG made = WriteTime(path);
  // Equal times count as out of date, so a description saved in the same tick as its database is
  // made again.
  if (made != 0 && made > WriteTime(source) && made > WriteTime(Vdb())) return path;
  // Creates only the last level: the krn-e2e folder above it must exist, which PrepareWorkspace
  // sees to before it asks for a fixture.
  CreateDirectoryA(dir.c_str(), nullptr);
  ToolRun run = RunTool(Vdb(), "make " + Quoted(source) + " " + Quoted(path));
  if (!run.started || run.exitCode != 0 || !FileExists(path)) {
    *error = "vdb make " + description + " failed: " + run.output;
    return "";
  }
  return path;
}

}  // namespace

Workspace Prepared(const std::string& name, const std::vector<DataFile>& files) {
  Workspace workspace;
  std::string error;
  if (!PrepareWorkspace(name, files, &workspace, &error))
    throw std::runtime_error("the workspace " + name + " could not be prepared: " + error);
  return workspace;
}

bool PrepareWorkspace(const std::string& name, const std::vector<DataFile>& files,
                      Workspace* workspace, std::string* error) {
  // Comes before every step that can fail, so the registry has been reset even when this returns
  // false.
  ResetRegistry();
  const std::string base = SystemTempPath() + "krn-e2e";
  CreateDirectoryA(base.c_str(), nullptr);
  workspace->root = base + "\\" + name;
  workspace->data = workspace->root + "\\Data";
  workspace->installDir = workspace->root + "\\Kestrune";
  workspace->trace = workspace->root + "\\trace.txt";
  workspace->settings = workspace->root + "\\vornel.ini";
  // Files left by an earlier run under the same name have to go first, since the copies below
  // refuse to overwrite.
  if (!RemoveTree(workspace->root)) {
    *error = "cannot remove " + workspace->root;
    return false;
  }
  CreateDirectoryA(workspace->root.c_str(), nullptr);
  CreateDirectoryA(workspace->data.c_str(), nullptr);
  for (const DataFile& file : files) {
    std::string made = MadeFixture(file.description, error);
    std::string target = workspace->data + "\\" + file.fileName;
    // MadeFixture has already put the reason in `error`.
    if (made.empty()) return false;
    // TRUE makes the copy fail if the target exists, so a file name listed twice is reported
    // instead of the later one silently winning.
    if (!CopyFileA(made.c_str(), target.c_str(), TRUE)) {
      *error = "cannot copy " + made + " to " + target;
      return false;
    }
  }
  return true;
}

std::string FixtureText(const char* description) {
  return ReadWholeFile(FixtureDir() + "\\" + description);
}

bool MakeDataFile(const Workspace& workspace, const std::string& fileName,
                  const std::string& description, std::string* error) {
  const std::string source = workspace.root + "\\" + fileName + ".txt";
  const std::string path = workspace.data + "\\" + fileName;
  if (!WriteWholeFile(source, description)) {
    *error = "cannot write " + source;
    return false;
  }
  // Runs vdb on every call, without the cache of MadeFixture, because the description is the
  // caller's own text.
  ToolRun run = RunTool(Vdb(), "make " + Quoted(source) + " " + Quoted(path));
  if (!run.started || run.exitCode != 0) {
    *error = "vdb make " + source + " failed: " + run.output;
    return false;
  }
  return true;
}

Launch MakeLaunch(const Workspace& workspace, const std::string& flags,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
  Launch launch;
  launch.program = ProgramDir() + "\\krnconfig.exe";
  launch.argument = flags + "|" + workspace.installDir + "|" + workspace.data + "|" +
                    kAddressBook + "|";
  launch.environment = {{"VORNEL_TRACE", workspace.trace},
                        {"VORNEL_SETTINGS", workspace.settings}};
  // Appended after the workspace's two variables; a name given again here is in the list twice,
  // not replaced.
  launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
  launch.workDir = workspace.root;
  return launch;
}

std::string ProgramFolder(const Workspace& workspace, const std::string& folder) {
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  // The last part of the root is the workspace's name, which keeps the program folders of
  // different workspaces apart.
  const std::string name = workspace.root.substr(workspace.root.find_last_of('\\') + 1);
  // The first three characters are the drive's root: "C:\" from "C:\Windows".
  return std::string(windows, 3) + "krn-e2e-programs\\" + name + "\\" + folder;
}

bool PlaceProgram(const Workspace& workspace, const std::string& folder,
                  const std::string& library, Launch* launch, std::string* error) {
  return PlaceProgramIn(ProgramFolder(workspace, folder), library, launch, error);
}

bool PlaceProgramIn(const std::string& dir, const std::string& library, Launch* launch,
                    std::string* error) {
  const std::string program = dir + "\\krnconfig.exe";
  RemoveTree(dir);
  // CreateDirectoryA makes one level at a time, so each parent is made in turn, starting past the
  // "C:\". For "C:\a\b\c" the loop makes "C:\a" and "C:\a\b", and the call after it makes the last
  // level.
  for (std::size_t slash = dir.find('\\', 3); slash != std::string::npos;
       slash = dir.find('\\', slash + 1))
    CreateDirectoryA(dir.substr(0, slash).c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  if (!CopyFileA(launch->program.c_str(), program.c_str(), FALSE)) {
    *error = "cannot copy " + launch->program + " to " + program;
    return false;
  }
  const std::string beside = dir + "\\nvornel.dll";
  if (!library.empty() && !CopyFileA(library.c_str(), beside.c_str(), FALSE)) {
    *error = "cannot copy " + library + " to " + beside;
    return false;
  }
  // The result of RemoveTree is not checked above, so a library that survived it is caught here;
  // the run would otherwise not be one without a library.
  if (library.empty() && FileExists(beside)) {
    *error = beside + " is there";
    return false;
  }
  // Changed only once the copies are in place: after a failure the launch still names its original
  // program.
  launch->program = program;
  return true;
}

std::string OlderClientLibrary() { return ProgramDir() + "\\older-platform\\nvornel.dll"; }

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A line end closes a line and does not open another: "a\r\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

namespace {

// The text of a quoted string that starts at `at`; vdb's escapes undone.
std::string Unquote(const std::string& line, size_t at) {
  std::string text;
  // `at` is the index of the opening quotation mark. The text ends at the next unescaped one, or
  // at the end of the line.
  for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      // An escaped n is a line feed; any other escaped character, such as a quotation mark or a
      // backslash, stands for itself.
      text += line[i] == 'n' ? '\n' : line[i];
    } else {
      text += line[i];
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> TraceCalls(const Workspace& workspace) {
  std::vector<std::string> calls;
  for (const std::string& line : TextLines(ReadWholeFile(workspace.trace))) {
    size_t open = line.find('(');
    // Searched from the end, so that a ") = " inside the arguments is not taken for the status.
    // The 4 below skips those four characters.
    size_t equals = line.rfind(") = ");
    if (open == std::string::npos || equals == std::string::npos) continue;
    calls.push_back(line.substr(0, open) + " = " + line.substr(equals + 4));
  }
  return calls;
}

std::string DumpDatabase(const std::string& path) {
  ToolRun run = RunTool(Vdb(), "dump " + Quoted(path));
  return run.started && run.exitCode == 0 ? run.output : "";
}

std::vector<std::string> DesignElements(const std::string& dump) {
  std::vector<std::string> elements;
  std::string noteClass;
  for (const std::string& line : TextLines(dump)) {
    // rfind with position 0 tests only the start of the line. The class found here is kept for the
    // item lines that follow, up to the next note.
    if (line.rfind("note ", 0) == 0) {
      size_t at = line.find(" class ");
      noteClass = at == std::string::npos ? "" : line.substr(at + 7);
    } else if (line.rfind("  item \"$TITLE\" ", 0) == 0) {
      // 16 is the length of the prefix just matched, and so the index of the value's opening
      // quotation mark.
      elements.push_back(noteClass + " " + Unquote(line, 16));
    }
  }
  return elements;
}

std::string DumpInfoField(const std::string& dump, int field) {
  // The space at the end keeps field 1 from matching "info 10 ".
  const std::string prefix = "info " + std::to_string(field) + " ";
  for (const std::string& line : TextLines(dump)) {
    if (line.rfind(prefix, 0) == 0) return Unquote(line, prefix.size());
  }
  return "";
}

std::string DumpInfoText(const std::string& dump) {
  std::vector<std::string> fields;
  for (const std::string& line : TextLines(dump)) {
    if (line.rfind("info ", 0) != 0) continue;
    const size_t number = std::stoul(line.substr(5));
    // Numbers that are skipped become empty fields: 0 and 2 alone give three fields, the middle
    // one empty. The lines must come in rising order, as a smaller number would cut off the fields
    // already read.
    fields.resize(number + 1);
    fields[number] = Unquote(line, line.find('"'));
  }
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\n" : "") + fields[i];
  return text;
}

std::vector<std::string> DumpAcl(const std::string& dump) {
  std::vector<std::string> acl;
  for (const std::string& line : TextLines(dump)) {
    if (line.rfind("acl ", 0) == 0) acl.push_back(line.substr(4));
  }
  return acl;
}
