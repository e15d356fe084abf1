// The options of unattended and logged runs, which may follow the setup
// program's six fields, and the answer file's values. No Win32 here: this
// also builds for the host, under the sanitizers.
#ifndef KRN_APP_OPTIONS_H
#define KRN_APP_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/install_params.h"

// The four values a dialog asks for, each only where given.
struct PresetValues {
  std::optional<std::string> stateDir;
  std::optional<std::string> tempDir;
  std::optional<int> maxConnections;
  std::optional<int> adminChoice;  // 0 copy into the address book, 1 separate
};

struct InstallOptions {
  bool given = false;  // any option at all
  bool silent = false;
  bool help = false;
  std::string logPath;      // empty: no log
  std::string loadInfPath;  // empty: no answer file
  std::string saveInfPath;
  PresetValues values;  // from the command line
};

// Splits the command line into the setup program's argument and the option
// text. Options begin when the first character after the sixth '|' that is
// no blank is a '/'; the argument then ends at that '|'. Otherwise the whole
// text is the argument, as it always was, and there are no options. A line
// that begins with '/' (after blanks) is options alone: krnconfig /?.
void SplitCommandLine(const std::string& commandLine, std::string* argument,
                      std::string* optionText);

// Parses the option text into `options`. On the first error returns false
// with a message naming the option; `options` still holds every option read
// before and after it that was sound, so that /SILENT and /LOG are known for
// the report.
bool ParseOptions(const std::string& optionText, InstallOptions* options, std::string* error);

// The options that the mode of `params` cannot use; "" when it can use all.
// A state directory needs the core server, a temporary directory the core
// server or the request agent, a connection limit the request agent, the
// administration choice the administration templates.
std::string UnusableOption(const PresetValues& values, const InstallParameters& params);

// What the answer file gave: its values, and the keys the mode cannot use.
struct AnswerFile {
  PresetValues values;
  std::vector<std::string> unusedKeys;
};

// Reads the entries of the answer file's [Configuration] section ("key=value"
// lines, as the profile API hands them out). An unknown key or a bad value
// is refused with a message naming `fileName` and the key.
bool ReadAnswerEntries(const std::vector<std::string>& entries, const std::string& fileName,
                       const InstallParameters& params, AnswerFile* answers, std::string* error);

// The section's entries that hold `values`.
std::vector<std::string> AnswerEntries(const PresetValues& values);

// Command-line values win over the answer file's.
PresetValues Merged(const PresetValues& commandLine, const PresetValues& answerFile);

// The longest directory Windows creates: MAX_PATH less 12, so that a file
// name of 8.3 form still fits in it. With the final backslash that its
// registry value adds, such an entry always fits a path buffer too.
constexpr std::size_t kMaxDirectoryEntry = 248;
// True when `entry`, as typed (a final backslash counts), can be created as
// a directory and stored. An empty entry fits: it names no directory.
bool DirectoryEntryFits(const std::string& entry);

// "copy" or "separate" for an administration choice.
const char* AdminChoiceName(int adminChoice);

// The usage text of /? and /HELP.
extern const char kUsageText[];

#endif
