// Options at start-up, and the answer files: read from their bytes, written
// through the profile API.
#include "app/run_options.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "app/answer_text.h"
#include "app/arguments.h"
#include "core/fatal.h"
#include "core/handles.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/text.h"
#include "platform/settings_file.h"
#include "res/resource.h"

namespace {

const char kAnswerSection[] = "Configuration";
// What the answer file's reader takes of its section: 16 MB; and of the
// whole file.
constexpr std::size_t kLongestSection = 1u << 24;
constexpr std::size_t kLongestFile = 1u << 26;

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

// The bytes of a file; false, with the Windows error, when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string* bytes, DWORD* error) {
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) {
    *error = GetLastError();
    return false;
  }
  if (size.QuadPart > static_cast<LONGLONG>(kLongestFile)) {
    *error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes->size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), &(*bytes)[done], static_cast<DWORD>(bytes->size() - done), &read,
                  nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (read == 0) break;
    done += read;
  }
  bytes->resize(done);
  return true;
}

// A line in the ANSI code page, as every other value of the run is; false
// when a character has no place in it. No best-fit mapping: "Ωmega" would
// become "Omega", another directory.
bool ToAnsiCodePage(const std::u16string& line, std::string* ansi) {
  ansi->clear();
  if (line.empty()) return true;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(line.data());
  const int units = static_cast<int>(line.size());
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL defaulted = FALSE;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = WideCharToMultiByte(CP_ACP, flags, wide, units, nullptr, 0, nullptr,
                                       utf8 ? nullptr : &defaulted);
  if (size <= 0 || defaulted) return false;
  ansi->resize(size);
  WideCharToMultiByte(CP_ACP, flags, wide, units, &(*ansi)[0], size, nullptr,
                      utf8 ? nullptr : &defaulted);
  // What does not come back the same had no place of its own.
  std::wstring back(units, L'\0');
  return !defaulted &&
         MultiByteToWideChar(CP_ACP, 0, ansi->data(), size, &back[0], units) == units &&
         back.compare(0, units, wide, units) == 0;
}

// The entries of the answer file's section in the ANSI code page, read from
// its bytes in whichever encoding an editor saved them; "" or the refusal.
std::string ReadSection(const std::string& path, std::vector<std::string>* entries) {
  const std::string file = "The answer file " + path;
  const std::string tooLong = file + " holds a value too long for Install to read: its [" +
                              kAnswerSection + "] section may hold 16 MB.";
  std::string bytes;
  DWORD error = 0;
  if (!ReadFileBytes(path, &bytes, &error))
    return error == ERROR_FILE_TOO_LARGE
               ? tooLong
               : "Install cannot read the answer file " + path + ": " + WindowsErrorText(error) +
                     ".";
  const AnswerEncoding encoding = DetectAnswerEncoding(bytes);
  std::u16string text;
  if (encoding == AnswerEncoding::Ansi) text = BytesAsUnits(bytes);
  else if (!DecodeAnswerText(bytes, encoding, &text))
    return file + " is not valid " + (encoding == AnswerEncoding::Utf8 ? "UTF-8" : "UTF-16") +
           " text.";
  std::vector<std::u16string> lines;
  std::string fault;
  if (!SectionLines(text, kAnswerSection, &lines, &fault)) return file + " " + fault + ".";
  std::size_t total = 0;
  for (const std::u16string& line : lines) {
    total += line.size();
    if (total > kLongestSection) return tooLong;
    std::string ansi;
    if (encoding == AnswerEncoding::Ansi) ansi = UnitsAsBytes(line);
    else if (!ToAnsiCodePage(line, &ansi))
      return file + ", key " + EntryKey(line) + ": it holds a character that the ANSI code page (" +
             std::to_string(GetACP()) + ") cannot hold.";
    entries->push_back(ansi);
  }
  return "";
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
  if (refusal.empty()) refusal = UnheldCharacterRefusal();
  RouteMessageBoxes(options->silent);
  // Nor does the system show its own boxes (a drive without its disk).
  if (options->silent) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const std::string start =
      ProgramPath() + " " + KRN_VERSION_TEXT + " started; command line: " + commandLine;
  NoteRunStart(start);
  if (!options->logPath.empty()) OpenLog(*options);
  LogEvent(start);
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
  const std::string unread = ReadSection(path, &entries);
  if (!unread.empty()) FatalExit(unread);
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
