// Options at start-up, and the answer files through the profile API.
#include "app/run_options.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "app/arguments.h"
#include "core/fatal.h"
#include "core/handles.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "res/resource.h"

namespace {

const char kAnswerSection[] = "Configuration";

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

// The entries of the answer file's section, as the profile API gives them.
bool ReadSection(const std::string& path, std::vector<std::string>* entries) {
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD length = GetPrivateProfileSectionA(kAnswerSection, buffer.data(),
                                             static_cast<DWORD>(buffer.size()), path.c_str());
    if (length + 2 < buffer.size()) {
      for (const char* p = buffer.data(); *p != '\0'; p += strlen(p) + 1) entries->push_back(p);
      return true;
    }
    if (buffer.size() >= (1u << 24)) return false;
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
  if (!options->logPath.empty()) {
    DWORD error = 0;
    if (!OpenRunLog(options->logPath, &error))
      FatalExit("Install cannot open the log file " + options->logPath + ": " +
                WindowsErrorText(error) + ".");
  }
  LogEvent(ProgramPath() + " " + KRN_VERSION_TEXT + " started; command line: " + commandLine);
  if (refusal.empty() && options->remove && !ConfiguringOption(*options).empty())
    refusal = "Install cannot use the option " + ConfiguringOption(*options) +
              " with /REMOVE: a removal takes the configuration off and configures nothing.";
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
  if (!ReadSection(path, &entries) || entries.empty())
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
