// The configuration's fields, each defined once: its option, its answer-file
// key, its dialog control, its proposal or default and the components that
// need it. The option check, the answer files, the dialogs' initialisation
// and the OK action all read this table. No Win32 here: this also builds for
// the host, under the sanitizers.
#ifndef KRN_CONFIGURATION_FIELDS_H
#define KRN_CONFIGURATION_FIELDS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/install_params.h"

// The values of the fields, each only where given (an option, an answer file).
struct PresetValues {
  std::optional<std::string> stateDir;
  std::optional<std::string> tempDir;
  std::optional<int> maxConnections;
  std::optional<int> adminChoice;  // kAdminCopy or kAdminSeparate
};

// The administration choice: the design copied into the address book, or
// into a database of its own.
constexpr int kAdminCopy = 0;
constexpr int kAdminSeparate = 1;

// The defaults of the two fields that are no directory.
constexpr int kDefaultMaxConnections = 50;
constexpr int kDefaultAdminChoice = kAdminSeparate;

// The values the configuration runs with: each field's value, or its
// default where the mode has no such field.
struct ConfigValues {
  std::string stateDir;
  std::string tempDir;
  int maxConnections = kDefaultMaxConnections;
  int adminChoice = kDefaultAdminChoice;
};

// How a field's value is written and read.
enum class FieldKind { Directory, Number, Choice };

// What a field proposes when nothing was given for it.
enum class Proposal {
  UnderInstallDir,  // the installation directory with `proposedText` appended
  SystemTemp,       // the system's temporary-files directory
  Default,          // `proposedNumber`
};

struct Field {
  const char* option;   // on the command line, after the '/'
  const char* key;      // in the answer file's [Configuration] section
  // The package's public property that carries it (PackageProperty).
  const char* property = nullptr;  // nullptr: the option's name
  // The property as the package's own names spell it, in mixed case
  // (KrnStored<packageName>, KrnRecall<packageName>); its option actions,
  // Krn<...>Option, take as many of its first letters as the option has
  // where they spell the option.
  const char* packageName = nullptr;
  // Its property in the DSC resource's instance (camel case).
  const char* instanceName = nullptr;
  const char* purpose;  // what the value is, for the messages
  const char* logName;  // what the log calls it
  const char* usage;    // its value and meaning, for the usage text
  FieldKind kind;
  unsigned components;  // the mode has the field when it installs any of them
  const char* notInstalled;  // why a mode without them cannot use it
  const char* refusal = nullptr;  // a number or choice it cannot take
  const char* choices[2] = {};  // a choice's words, for the values 0 and 1
  int control;  // the dialog's box, or the first of its radio buttons, one per choice
  Proposal proposal;
  const char* proposedText = nullptr;
  int proposedNumber = 0;
  // Where its value is kept: a text for a directory, a number otherwise.
  std::optional<std::string> PresetValues::*presetText = nullptr;
  std::optional<int> PresetValues::*presetNumber = nullptr;
  std::string ConfigValues::*text = nullptr;
  int ConfigValues::*number = nullptr;
};

// A drive and its root ("C:\\", "C:\\Dir"), or a share ("\\\\server\\share"):
// what a directory of the configuration must be, here and in the package.
bool IsFullDirectoryPath(const std::string& path);
// What follows a directory's purpose when it is not one.
inline constexpr char kNotFullPath[] =
    " must be a full path: a drive and its root (C:\\...) or a network share "
    "(\\\\server\\share\\...)";

// The name of the package's public property for the field.
inline const char* PackageProperty(const Field& field) {
  return field.property != nullptr ? field.property : field.option;
}

// Every field, in the table's order.
struct FieldRange {
  const Field* first;
  const Field* last;
  const Field* begin() const { return first; }
  const Field* end() const { return last; }
};
FieldRange AllFields();

// The fields of the mode that installs `components`, in the table's order.
std::vector<const Field*> FieldsOf(unsigned components);
const Field* FindFieldByOption(const std::string& name);
const Field* FindFieldByKey(const std::string& key);

// Checks `text` as the value of `field` and stores it in `values`. Returns ""
// or what is wrong with it. A directory must be empty or a full path (a
// drive and its root, or a network share).
std::string StoreFieldValue(const Field& field, const std::string& text, PresetValues* values);

// A given value as the answer file, the record and the log write it.
std::string ValueText(const Field& field, const PresetValues& values);

// Whether `values` holds a value for `field`.
bool IsGiven(const Field& field, const PresetValues& values);

// The options that the mode of `params` cannot use; "" when it can use all.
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

// Only the given fields of `values`: those of `fields`.
PresetValues Selected(const std::vector<const Field*>& fields, const ConfigValues& values);

// "state directory "D:\S", maximum connections 50", or "no fields".
std::string DescribeFields(const PresetValues& values);

// The longest directory Windows creates: MAX_PATH less 12, so that a file
// name of 8.3 form still fits in it. With the final backslash that its
// registry value adds, such an entry always fits a path buffer too.
constexpr std::size_t kMaxDirectoryEntry = 248;
// The message for a directory entry over that length; the entry is appended.
extern const char kDirectoryTooLongPrefix[];
// True when `entry`, as typed (a final backslash counts), can be created as
// a directory and stored. An empty entry fits: it names no directory.
bool DirectoryEntryFits(const std::string& entry);

#endif
