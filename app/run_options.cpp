// Options at start-up: the option line's refusals, the log, the usage, and
// the values for the mode.
#include "app/run_options.h"

#include <windows.h>

#include "app/answer_file.h"
#include "app/arguments.h"
#include "core/data_files.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/text.h"
#include "platform/settings_file.h"
#include "res/resource.h"

namespace {

std::string ProgramPath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// The refusal of an option that holds a character the ANSI code page cannot
// hold, as a program started with a wide command line may give it: the
// program's ANSI command line has it best-fit mapped ("\u03A9mega" becomes
// "Omega", another directory). "" when every option's characters have their
// place.
std::string UnheldCharacterRefusal() {
  if (GetACP() == CP_UTF8) return "";
  const wchar_t* tail = GetCommandLineW();
  if (*tail == L'"') {
    ++tail;
    while (*tail && *tail != L'"') ++tail;
    if (*tail == L'"') ++tail;
  } else {
    while (*tail && *tail != L' ' && *tail != L'\t') ++tail;
  }
  const int units = lstrlenW(tail);
  if (units == 0) return "";
  const char kUnheld[] = "\x01";  // no character of an option line
  BOOL defaulted = FALSE;
  std::string strict(static_cast<std::size_t>(units) * 2 + 1, '\0');
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, tail, units, &strict[0],
                                       static_cast<int>(strict.size()), kUnheld, &defaulted);
  if (size <= 0 || !defaulted) return "";
  strict.resize(size);
  std::string argument, optionText;
  SplitCommandLine(strict, &argument, &optionText);
  const std::size_t at = optionText.find(kUnheld[0]);
  if (at == std::string::npos) return "";  // in the six fields: as they always were
  std::size_t start = std::string::npos;
  for (std::size_t i = at; i-- > 0;)
    if (optionText[i] == '/' && (i == 0 || IsBlank(optionText[i - 1]) || optionText[i - 1] == '"')) {
      start = i;
      break;
    }
  const std::string code = std::to_string(GetACP());
  if (start == std::string::npos)
    return "Install cannot use the options: they hold a character that the ANSI code page (" +
           code + ") cannot hold.";
  const std::size_t end = optionText.find_first_of("= \t\r\n\"", start + 1);
  return "Install cannot use the option " + optionText.substr(start, end - start) +
         ": its value holds a character that the ANSI code page (" + code + ") cannot hold.";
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

// A removal takes no option that configures.
std::string RemovalRefusal(const InstallOptions& options) {
  if (!options.remove || ConfiguringOption(options).empty()) return "";
  return "Install cannot use the option " + ConfiguringOption(options) +
         " with /REMOVE: a removal takes the configuration off and configures nothing.";
}

void LogMode(const InstallOptions& options) {
  LogEvent("mode: flags " + Quoted(installParams.coreServerFlag) + " " +
           Quoted(installParams.requestAgentFlag) + " " + Quoted(installParams.adminTemplatesFlag) +
           ", dialog " + std::to_string(ChooseModeDialog(installParams)) +
           (options.silent ? ", silent" : ""));
}

}  // namespace

std::string ReadOptionsAndOpenLog(const std::string& commandLine, InstallOptions* options) {
  std::string argument, optionText;
  SplitCommandLine(commandLine, &argument, &optionText);
  if (optionText.empty()) return argument;

  std::string refusal;
  ParseOptions(optionText, options, &refusal);
  if (refusal.empty()) refusal = UnheldCharacterRefusal();
  RouteMessageBoxes(options->silent);
  // Nor does the system show its own boxes (a drive without its disk).
  if (options->silent) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::string start =
      ProgramPath() + " " + KRN_VERSION_TEXT + " started; command line: " + commandLine;
  NoteRunStart(start);
  if (!options->logPath.empty()) OpenLog(*options);
  LogEvent(start);
  if (refusal.empty()) refusal = RemovalRefusal(*options);
  if (!refusal.empty()) FatalExit(refusal);
  return argument;
}

void ShowUsage() {
  ShowMessageBox(nullptr, UsageText(), kInstallCaption, MB_OK | MB_ICONINFORMATION);
  LogEvent("exit code 0");
}

PresetValues LogModeAndReadValues(const InstallOptions& options) {
  LogMode(options);
  const std::string unusable = UnusableOption(options.values, installParams);
  if (!unusable.empty())
    FatalExit("Install cannot use the option " + unusable + ".");
  if (!options.saveInfPath.empty()) CheckAnswerFileToWrite(options);
  if (options.loadInfPath.empty()) return options.values;
  return Merged(options.values, AnswerFileValues(FullPath(options.loadInfPath)));
}
