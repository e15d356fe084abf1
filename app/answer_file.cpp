// The answer files, read and written from their bytes: the profile API
// does not know a UTF-8 byte-order mark (it would append a second
// [Configuration] section after one), writes into whatever file it is
// given, and leaves a file half written when the run is killed.
#include "app/answer_file.h"

#include <windows.h>

#include <vector>

#include "app/answer_text.h"
#include "core/data_files.h"
#include "core/fatal.h"
#include "core/handles.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "platform/settings_file.h"

namespace {

const char kAnswerSection[] = "Configuration";
// What the answer file's reader takes of its section: 16 MB; and of the
// whole file.
constexpr std::size_t kLongestSection = 1u << 24;
constexpr std::size_t kLongestFile = 1u << 26;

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

// A value of the run, in the ANSI code page, in the file's encoding: its
// bytes one for one in an ANSI file, widened from the code page in the
// others. Every character of the code page has its place in UTF-8 and
// UTF-16, so no value is lost.
std::u16string InFileEncoding(const std::string& ansi, AnswerEncoding encoding) {
  if (encoding == AnswerEncoding::Ansi || ansi.empty()) return BytesAsUnits(ansi);
  const int size = static_cast<int>(ansi.size());
  std::u16string wide(ansi.size(), u'\0');
  const int units =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, reinterpret_cast<wchar_t*>(&wide[0]), size);
  wide.resize(units > 0 ? units : 0);
  return wide;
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
  AnswerEncoding encoding;
  std::u16string text;
  std::vector<std::u16string> lines;
  std::string fault;
  if (!AnswerTextOf(bytes, &encoding, &text, &fault) ||
      !SectionLines(text, kAnswerSection, &lines, &fault))
    return file + " " + fault + ".";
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

// The text of the answer file to write, as it stands, in `text` and its
// encoding; a missing file is a new one, empty and in the ANSI code page.
// "" or why the file cannot be written: "Windows error 5 (...)", or "the
// file exists and is no answer file (line 1 is no section, entry or
// comment)".
std::string TextToWrite(const std::string& path, AnswerEncoding* encoding, bool* mark,
                        std::u16string* text) {
  std::string bytes;
  DWORD error = 0;
  if (!ReadFileBytes(path, &bytes, &error) && error != ERROR_FILE_NOT_FOUND) {
    if (error != ERROR_FILE_TOO_LARGE) return WindowsErrorText(error);
    return "the file exists and is no answer file (it is larger than an answer file may be: "
           "64 MB)";
  }
  std::string fault;
  *mark = HasUtf8Mark(bytes);
  if (BeginsWithLogLine(bytes.data(), bytes.size())) fault = "it is a log: its first line is a log line";
  else if (!AnswerTextOf(bytes, encoding, text, &fault)) fault = "it " + fault;
  else fault = AnswerTextFault(*text);
  return fault.empty() ? "" : "the file exists and is no answer file (" + fault + ")";
}

// A new, empty file beside `path`, for the writing to go through; "" with
// the Windows error when its folder takes none.
std::string TemporaryFileBeside(const std::string& path, DWORD* error) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  char temporary[MAX_PATH + 1] = {};
  if (GetTempFileNameA(folder.c_str(), "krn", 0, temporary) != 0) return temporary;
  *error = GetLastError();
  return "";
}

// Writes `bytes` to the file at `path` whole: into a temporary file in the
// same folder, made durable, then put in its place, so that a run killed at
// any moment leaves the old file or the new, never a mix. A file that is
// there is replaced (ReplaceFile), so that it keeps its attributes and its
// access list; a new one is the temporary file renamed (MoveFileEx). "" or
// the Windows error; the temporary file is removed on a failure.
std::string ReplaceWhole(const std::string& path, const std::string& bytes) {
  DWORD error = 0;
  const std::string temporary = TemporaryFileBeside(path, &error);
  if (temporary.empty()) return WindowsErrorText(error);
  LogEvent("writing the answer file " + path + " through " + temporary);
  bool written;
  {
    UniqueFile file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    written = static_cast<bool>(file);
    for (std::size_t done = 0; written && done < bytes.size();) {
      DWORD put = 0;
      written = WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                          &put, nullptr) &&
                put > 0;
      done += put;
    }
    written = written && FlushFileBuffers(file.get());
    if (!written) error = GetLastError();
  }
  if (written) {
    if (ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
      return "";
    error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND &&
        MoveFileExA(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return "";
    if (error == ERROR_FILE_NOT_FOUND) error = GetLastError();
  }
  DeleteFileA(temporary.c_str());
  return WindowsErrorText(error);
}

}  // namespace

PresetValues AnswerFileValues(const std::string& path) {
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
  return answers.values;
}

void CheckAnswerFileToWrite(const InstallOptions& options) {
  const std::string path = FullPath(options.saveInfPath);
  const std::string refused = "Install cannot write the answer file " + path + ": ";
  if (SameFile(path, platform::SettingsFilePath()))
    FatalExit(refused + "it is the platform's settings file.");
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD error = GetLastError();
  if (!file) FatalExit(refused + WindowsErrorText(error) + ".");
  file.reset();
  // A file made for the test is removed again; one that was there must be
  // one an answer file can be.
  if (error != ERROR_ALREADY_EXISTS) {
    DeleteFileA(path.c_str());
  } else {
    AnswerEncoding encoding;
    bool mark;
    std::u16string text;
    const std::string fault = TextToWrite(path, &encoding, &mark, &text);
    if (!fault.empty()) FatalExit(refused + fault + ".");
  }
  // The folder must take the temporary file the writing goes through.
  const std::string temporary = TemporaryFileBeside(path, &error);
  if (temporary.empty()) FatalExit(refused + WindowsErrorText(error) + ".");
  DeleteFileA(temporary.c_str());
}

void SaveAnswerFile(const InstallOptions& options, const PresetValues* values) {
  const std::string path = FullPath(options.saveInfPath);
  if (values == nullptr) {
    LogEvent("no configuration was completed: the answer file " + path + " is not written");
    return;
  }
  AnswerEncoding encoding = AnswerEncoding::Ansi;
  bool mark = false;
  std::u16string text;
  std::string failure = TextToWrite(path, &encoding, &mark, &text);
  if (failure.empty()) {
    // The whole section is replaced, so that nothing of an earlier save stays.
    std::vector<std::u16string> entries;
    for (const std::string& entry : AnswerEntries(*values))
      entries.push_back(InFileEncoding(entry, encoding));
    failure = ReplaceWhole(
        path, EncodeAnswerText(WithSection(text, kAnswerSection, entries), encoding, mark));
  }
  if (failure.empty()) {
    LogEvent("answer file written: " + path);
    return;
  }
  // The configuration is done; only the record of it is missing.
  ShowInstallError("Install cannot write the answer file " + path + ": " + failure + ".");
}
