// Options at start-up, and the answer files through the profile API.
#include "app/run_options.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/arguments.h"
#include "core/fatal.h"
#include "core/handles.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "platform/settings_file.h"
#include "res/resource.h"

namespace {

const char kAnswerSection[] = "Configuration";
// What the answer file's reader takes of its section: 16 MB.
constexpr std::size_t kLongestSection = 1u << 24;

// The profile API looks for a bare file name in the Windows directory: an
// answer file is named from the current directory, as every other path.
std::string FullPath(const std::string& path) {
  DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<char> buffer(needed + 1);
  DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                                  nullptr);
  return length > 0 && length < buffer.size() ? std::string(buffer.data(), length) : path;
}

std::string ProgramPath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// The entries of the answer file's section, as the profile API gives them;
// false when the section is longer than the reader takes.
bool ReadSection(const std::string& path, std::vector<std::string>* entries) {
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD length = GetPrivateProfileSectionA(kAnswerSection, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    if (length + 2 < buffer.size()) {
      for (const char* p = buffer.data(); *p != '\0'; p += strlen(p) + 1) entries->push_back(p);
      return true;
    }
    if (buffer.size() >= kLongestSection) return false;
    buffer.resize(buffer.size() * 4);
  }
}

// Refuses the run, before anything changes, when the answer file to write
// cannot be written; a file made for the test is removed again.
void CheckAnswerFileWritable(const std::string& path) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = GetLastError();
  if (!file)
    FatalExit("Install cannot write the answer file " + path + ": " + WindowsErrorText(error) +
              ".");
  file.reset();
  if (error != ERROR_ALREADY_EXISTS) DeleteFileA(path.c_str());
}

// Whether `a` and `b` name one file: the same full path, or, when both
// exist, the same file by its volume and index (a short name, a share).
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0) return true;
  BY_HANDLE_FILE_INFORMATION infoA, infoB;
  for (auto which : {std::make_pair(&a, &infoA), std::make_pair(&b, &infoB)}) {
    UniqueFile file(CreateFileA(which.first->c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !GetFileInformationByHandle(file.get(), which.second)) return false;
  }
  return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
         infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
         infoA.nFileIndexLow == infoB.nFileIndexLow;
}

// Opens the /LOG file, refusing the run before anything changes when it is
// a file the run reads or writes otherwise, is no log, or cannot be opened.
void OpenLog(const InstallOptions& options) {
  const std::string& path = options.logPath;
  const std::string refused = "Install cannot use the log file " + path + ": ";
  if (SameFile(path, options.loadInfPath)) FatalExit(refused + "it is the answer file to read.");
  if (SameFile(path, options.saveInfPath)) FatalExit(refused + "it is the answer file to write.");
  if (SameFile(path, platform::SettingsFilePath()))
    FatalExit(refused + "it is the platform's settings file.");
  DWORD error = 0;
  switch (OpenRunLog(path, &error)) {
    case LogOpening::Opened:
      return;
    case LogOpening::NotALog:
      FatalExit(refused + "the file exists and is no log (its first line is no log line).");
    case LogOpening::Failed:
      FatalExit("Install cannot open the log file " + path + ": " + WindowsErrorText(error) + ".");
  }
}

}  // namespace

std::string BeginOptions(const std::string& commandLine, InstallOptions* options) {
  std::string argument, optionText;
  SplitCommandLine(commandLine, &argument, &optionText);
  if (optionText.empty()) return argument;

  std::string refusal;
  ParseOptions(optionText, options, &refusal);
  RouteMessageBoxes(options->silent);
  // Nor does the system show its own boxes (a drive without its disk).
  if (options->silent) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::string start =
      ProgramPath() + " " + KRN_VERSION_TEXT + " started; command line: " + commandLine;
  NoteRunStart(start);
  if (!options->logPath.empty()) OpenLog(*options);
  LogEvent(start);
  if (!refusal.empty()) FatalExit(refusal);
  return argument;
}

void ShowUsage() {
  ShowMessageBox(nullptr, UsageText(), kInstallCaption, MB_OK | MB_ICONINFORMATION);
  LogEvent("exit code 0");
}

PresetValues ModeValues(const InstallOptions& options) {
  LogEvent("mode: flags " + Quoted(installParams.coreServerFlag) + " " +
           Quoted(installParams.requestAgentFlag) + " " + Quoted(installParams.adminTemplatesFlag) +
           ", dialog " + std::to_string(ChooseModeDialog(installParams)) +
           (options.silent ? ", silent" : ""));
  const std::string unusable = UnusableOption(options.values, installParams);
  if (!unusable.empty())
    FatalExit("Install cannot use the option " + unusable + ".");
  if (!options.saveInfPath.empty()) CheckAnswerFileWritable(FullPath(options.saveInfPath));
  if (options.loadInfPath.empty()) return options.values;

  const std::string path = FullPath(options.loadInfPath);
  if (!UniqueFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      FatalExit("Install cannot find the answer file " + path + ".");
    FatalExit("Install cannot read the answer file " + path + ": " + WindowsErrorText(error) + ".");
  }
  std::vector<std::string> entries;
  if (!ReadSection(path, &entries))
    FatalExit("The answer file " + path + " holds a value too long for Install to read: its [" +
              kAnswerSection + "] section may hold 16 MB.");
  if (entries.empty())
    FatalExit("The answer file " + path + " has no values in its [" + kAnswerSection +
              "] section.");
  AnswerFile answers;
  std::string error;
  if (!ReadAnswerEntries(entries, path, installParams, &answers, &error)) FatalExit(error);
  for (const std::string& key : answers.unusedKeys)
    LogEvent("answer file " + path + ": key " + key + " is not used in this mode");
  LogEvent("answer file " + path + " read");
  return Merged(options.values, answers.values);
}

void SaveAnswerFile(const InstallOptions& options, const PresetValues* values) {
  const std::string path = FullPath(options.saveInfPath);
  if (values == nullptr) {
    LogEvent("no configuration was completed: the answer file " + path + " is not written");
    return;
  }
  // The whole section is replaced, so that nothing of an earlier save stays.
  std::string section;
  for (const std::string& entry : AnswerEntries(*values)) {
    section += entry;
    section += '\0';
  }
  section += '\0';
  if (WritePrivateProfileSectionA(kAnswerSection, section.c_str(), path.c_str())) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flushes
    LogEvent("answer file written: " + path);
    return;
  }
  // The configuration is done; only the record of it is missing.
  const DWORD error = GetLastError();
  ShowInstallError("Install cannot write the answer file " + path + ": " +
                   WindowsErrorText(error) + ".");
}
