// The field table and what the options, the answer files and the OK action
// read from it.
#include "configuration/fields.h"

#include "core/text.h"
#include "framework/whole_number.h"
#include "res/resource.h"

// A constant table describes the configuration values, and the pointers to members in its rows let
// the functions here read and write PresetValues and ConfigValues without naming a field. Text
// comes in through StoreFieldValue, which ReadAnswerEntries calls for an answer file's lines, and
// goes out through ValueText, on which AnswerEntries and DescribeFields build. ValueText
// dereferences an optional, so IsGiven must have been true for the field first. The component bits
// of a row, set against those a mode installs, decide which fields that mode can use. Nothing but
// the constant table is shared; results go to the caller's objects.
std::string ValueText(const Field& field, const PresetValues& values) {
  if (field.kind == FieldKind::Directory) return *(values.*field.presetText);
  const int number = *(values.*field.presetNumber);
  if (field.kind == FieldKind::Number) return std::to_string(number);
  // Any number but 0 picks the second word, so the index stays inside the two choices.
  return field.choices[number == 0 ? 0 : 1];
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// What the whole-number parse takes but for its range: spaces or tabs, a
// sign, digits, spaces or tabs.
bool IsWrittenAsWholeNumber(const std::string& text) {
  std::size_t at = 0, end = text.size();
  while (at < end && (text[at] == ' ' || text[at] == '\t')) ++at;
  while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  // One sign at most is skipped: in "+-5" the minus reaches the digit loop and fails there.
  if (at < end && (text[at] == '+' || text[at] == '-')) ++at;
  // Empty text, blanks alone and a lone sign end here.
  if (at >= end) return false;
  for (; at < end; ++at)
    if (text[at] < '0' || text[at] > '9') return false;
  return true;
}

}  // namespace

// Judges the spelling alone; whether the directory exists is not looked up.
bool IsFullDirectoryPath(const std::string& path) {
  const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                        (path[0] >= 'a' && path[0] <= 'z'));
  // The third character must be a separator, so "C:\" passes while "C:" and "C:Dir", which depend
  // on the drive's current directory, do not.
  if (letter && path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
  // Five characters make the shortest share, "\\a\b".
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  std::size_t end = 2;
  while (end < path.size() && !IsSeparator(path[end])) ++end;
  // The server name must not be empty and a share name must begin right behind the next separator.
  // For "\\srv\x" end is 5 and the x at 6 passes; "\\srv\" has nothing at 6 and fails.
  return end > 2 && end + 1 < path.size() && !IsSeparator(path[end + 1]);
}

// Each row: option, key, the package's property and how its own names spell
// it; purpose, log name, usage; kind, components and why a mode lacks them;
// refusal, choices; control, proposal; where it is kept.
namespace {
// The order of the rows is the order in which options are checked and entries and log texts are
// written. A directory row sets presetText and text, the others presetNumber and number; code that
// tests presetText for null relies on this. The words in choices stand at the index that is stored
// for them, so they must agree with kAdminCopy and kAdminSeparate.
const Field kFields[] = {
    {.option = "STATEDIR",
     .key = "StateDir",
     .packageName = "StateDir",
     .instanceName = "stateDirectory",
     .purpose = "the state-database directory",
     .logName = "state directory",
     .usage = "\"dir\"\tthe state-database directory",
     .kind = FieldKind::Directory,
     .components = kCoreServer,
     .notInstalled = "the core server software is not installed",
     .control = IDC_STATE_DIR,
     .proposal = Proposal::UnderInstallDir,
     .proposedText = "\\Mbxstate",
     .presetText = &PresetValues::stateDir,
     .text = &ConfigValues::stateDir},
    {.option = "TEMPDIR",
     .key = "TempDir",
     .packageName = "TempDir",
     .instanceName = "tempDirectory",
     .purpose = "the temporary-files directory",
     .logName = "temporary directory",
     .usage = "\"dir\"\tthe temporary-files directory",
     .kind = FieldKind::Directory,
     .components = kCoreServer | kRequestAgent,
     .notInstalled = "neither the core server software nor the request agent is installed",
     .control = IDC_TEMP_DIR,
     .proposal = Proposal::SystemTemp,
     .presetText = &PresetValues::tempDir,
     .text = &ConfigValues::tempDir},
    {.option = "CONNECTIONS",
     .key = "MaxConnections",
     .packageName = "Connections",
     .instanceName = "connections",
     .purpose = "the maximum number of connections",
     .logName = "maximum connections",
     .usage = "n\tthe request agent's maximum number of connections",
     .kind = FieldKind::Number,
     .components = kRequestAgent,
     .notInstalled = "the request agent is not installed",
     .refusal = "the connection limit must be a whole number",
     .control = IDC_MAX_CONNECTIONS,
     .proposal = Proposal::Default,
     .proposedNumber = kDefaultMaxConnections,
     .presetNumber = &PresetValues::maxConnections,
     .number = &ConfigValues::maxConnections},
    {.option = "ADMIN",
     .key = "AdminChoice",
     .property = "ADMINDESIGN",
     .packageName = "AdminDesign",
     .instanceName = "adminDesign",
     .purpose = "where the administration design goes",
     .logName = "administration design",
     .usage = "copy|separate\tthe administration design into the address book, or a separate "
              "database",
     .kind = FieldKind::Choice,
     .components = kAdminTemplates,
     .notInstalled = "the system administration templates are not installed",
     .refusal = "it must be copy or separate",
     .choices = {"copy", "separate"},
     .control = IDC_COPY_TO_PEOPLEFILE,
     .proposal = Proposal::Default,
     .proposedNumber = kDefaultAdminChoice,
     .presetNumber = &PresetValues::adminChoice,
     .number = &ConfigValues::adminChoice},
};
}  // namespace

FieldRange AllFields() { return {kFields, kFields + sizeof kFields / sizeof kFields[0]}; }

// One shared bit is enough: the temporary directory is listed, once, for the core server, the
// request agent or both.
std::vector<const Field*> FieldsOf(unsigned components) {
  std::vector<const Field*> fields;
  for (const Field& field : AllFields())
    if (field.components & components) fields.push_back(&field);
  return fields;
}

const Field* FindFieldByOption(const std::string& name) {
  for (const Field& field : AllFields())
    if (SameIgnoringCase(name, field.option)) return &field;
  return nullptr;
}

// Keys are not always the options' names: MaxConnections is the key of the option CONNECTIONS.
const Field* FindFieldByKey(const std::string& key) {
  for (const Field& field : AllFields())
    if (SameIgnoringCase(key, field.key)) return &field;
  return nullptr;
}

// The value is written only after its checks pass, so a refused text leaves the earlier value in
// place. The messages carry no final period; ReadAnswerEntries adds it.
std::string StoreFieldValue(const Field& field, const std::string& text, PresetValues* values) {
  switch (field.kind) {
    case FieldKind::Directory:
      if (!DirectoryEntryFits(text))
        return "the path is longer than Windows allows for " + std::string(field.purpose);
      // A relative directory would be taken from wherever the deployment
      // tool runs. Empty names no directory, as in the dialog.
      if (!text.empty() && !IsFullDirectoryPath(text))
        return std::string(field.purpose) + kNotFullPath;
      // An empty text is stored too, and then counts as given, unlike a field that was never set.
      values->*field.presetText = text;
      return "";
    case FieldKind::Number: {
      int number = 0;
      // A failed parse has two messages: "3000000000" is written as a whole number and is reported
      // as out of range, while "12x" gets the field's own refusal.
      if (!ParseWholeNumber(text.c_str(), &number))
        return IsWrittenAsWholeNumber(text)
                   ? std::string(field.purpose) +
                         " is out of range (a whole number from -2147483648 to 2147483647)"
                   : field.refusal;
      values->*field.presetNumber = number;
      return "";
    }
    case FieldKind::Choice:
      for (int choice = 0; choice < 2; ++choice)
        if (SameIgnoringCase(text, field.choices[choice])) {
          // The word's index is what is kept: "Separate" is stored as 1.
          values->*field.presetNumber = choice;
          return "";
        }
      return field.refusal;
  }
  return "";
}

bool IsGiven(const Field& field, const PresetValues& values) {
  return field.presetText ? (values.*field.presetText).has_value()
                          : (values.*field.presetNumber).has_value();
}

// Stops at the first unusable field in table order. With only the request agent installed, a given
// state directory yields "/STATEDIR: the core server software is not installed".
std::string UnusableOption(const PresetValues& values, const InstallParameters& params) {
  const unsigned installed = InstalledComponents(params);
  for (const Field& field : AllFields())
    if (IsGiven(field, values) && !(field.components & installed))
      return "/" + std::string(field.option) + ": " + field.notInstalled;
  return "";
}

// Stops at the first bad entry; what earlier entries put into answers stays there when false is
// returned.
bool ReadAnswerEntries(const std::vector<std::string>& entries, const std::string& fileName,
                       const InstallParameters& params, AnswerFile* answers,
                       std::string* error) {
  std::vector<const Field*> seen;
  for (const std::string& entry : entries) {
    const std::string line = Trimmed(entry);
    if (line.empty() || line[0] == ';') continue;
    const std::size_t equals = line.find('=');
    // Without an equals sign the position is npos and the whole line becomes the key, so the
    // messages below can still name it.
    const std::string key = Trimmed(line.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    // One outer pair of quotes comes off after the trimming, so blanks inside it survive. The
    // length test keeps a single quote character from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const std::string where = "The answer file " + fileName + ", key " + key + ": ";
    const Field* field = FindFieldByKey(key);
    if (field == nullptr) {
      *error = where + "Install does not know this key.";
      return false;
    }
    // A field has one table row, so comparing addresses also catches a key repeated in other
    // letter case.
    for (const Field* earlier : seen)
      if (earlier == field) {
        *error = where + "it is given more than once.";
        return false;
      }
    seen.push_back(field);
    // "TempDir" alone is refused here, but "TempDir=" goes on with an empty value.
    if (equals == std::string::npos) {
      *error = where + "it has no value.";
      return false;
    }
    // Holds this entry alone, so that UnusableOption below judges it and no earlier one.
    PresetValues one;
    const std::string fault = StoreFieldValue(*field, value, &one);
    if (!fault.empty()) {
      *error = where + fault + ".";
      return false;
    }
    // The value has been checked by now: a bad one is refused even under a key the mode cannot
    // use. A good one is dropped and its key reported, without failing the file.
    if (!UnusableOption(one, params).empty()) {
      answers->unusedKeys.push_back(field->key);
      continue;
    }
    answers->values = Merged(one, answers->values);
  }
  return true;
}

std::vector<std::string> AnswerEntries(const PresetValues& values) {
  std::vector<std::string> entries;
  for (const Field& field : AllFields()) {
    if (!IsGiven(field, values)) continue;
    // A value with a leading quote is wrapped as well, because ReadAnswerEntries takes one outer
    // pair off and would otherwise strip the value's own.
    std::string value = ValueText(field, values);
    // The profile API trims blanks around a value; quotes keep them.
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"'))
      value = '"' + value + '"';
    entries.push_back(std::string(field.key) + "=" + value);
  }
  return entries;
}

PresetValues Merged(const PresetValues& commandLine, const PresetValues& answerFile) {
  PresetValues merged = answerFile;
  for (const Field& field : AllFields()) {
    // A directory given as empty on the command line still counts as given and replaces the answer
    // file's.
    if (!IsGiven(field, commandLine)) continue;
    if (field.presetText) merged.*field.presetText = commandLine.*field.presetText;
    else merged.*field.presetNumber = commandLine.*field.presetNumber;
  }
  return merged;
}

// Fields not listed stay unset, so AnswerEntries and DescribeFields pass over them. Listed ones
// count as given even when they hold a default or an empty text.
PresetValues Selected(const std::vector<const Field*>& fields, const ConfigValues& values) {
  PresetValues selected;
  for (const Field* field : fields) {
    if (field->presetText) selected.*field->presetText = values.*field->text;
    else selected.*field->presetNumber = values.*field->number;
  }
  return selected;
}

std::string DescribeFields(const PresetValues& values) {
  std::string text;
  for (const Field& field : AllFields()) {
    if (!IsGiven(field, values)) continue;
    // The text is empty only before the first given field, which therefore gets no comma.
    text += std::string(text.empty() ? "" : ", ") + field.logName + " ";
    const std::string value = ValueText(field, values);
    text += field.kind == FieldKind::Directory ? "\"" + value + "\"" : value;
  }
  return text.empty() ? "no fields" : text;
}

// The length is spelled out here and must change together with kMaxDirectoryEntry.
const char kDirectoryTooLongPrefix[] =
    "The path is longer than Windows allows for a directory (248 characters): ";

// The limit itself is allowed: 248 characters fit, 249 do not.
bool DirectoryEntryFits(const std::string& entry) { return entry.size() <= kMaxDirectoryEntry; }

