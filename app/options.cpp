// The option parse, the answer file's entries and the checks both share.
#include "app/options.h"

#include "framework/whole_number.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return i == a.size() && b[i] == '\0';
}

std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Where a value goes and how it is read; shared by the options and the
// answer file's keys.
enum class Value { None, Directory, Connections, Admin, File };

struct OptionKind {
  const char* name;     // on the command line, after the '/'
  const char* key;      // in the answer file; nullptr: not there
  Value value;
  const char* purpose;  // what the value is, for the messages
  bool InstallOptions::*flag;                           // Value::None
  std::string InstallOptions::*file;                    // Value::File
  std::optional<std::string> PresetValues::*directory;  // Value::Directory
};

const OptionKind kOptions[] = {
    {"SILENT", nullptr, Value::None, nullptr, &InstallOptions::silent, nullptr, nullptr},
    {"LOG", nullptr, Value::File, "the log file", nullptr, &InstallOptions::logPath, nullptr},
    {"LOADINF", nullptr, Value::File, "the answer file to read", nullptr,
     &InstallOptions::loadInfPath, nullptr},
    {"SAVEINF", nullptr, Value::File, "the answer file to write", nullptr,
     &InstallOptions::saveInfPath, nullptr},
    {"STATEDIR", "StateDir", Value::Directory, "the state-database directory", nullptr, nullptr,
     &PresetValues::stateDir},
    {"TEMPDIR", "TempDir", Value::Directory, "the temporary-files directory", nullptr, nullptr,
     &PresetValues::tempDir},
    {"CONNECTIONS", "MaxConnections", Value::Connections, "the maximum number of connections",
     nullptr, nullptr, nullptr},
    {"ADMIN", "AdminChoice", Value::Admin, "where the administration design goes", nullptr,
     nullptr, nullptr},
    {"?", nullptr, Value::None, nullptr, &InstallOptions::help, nullptr, nullptr},
    {"HELP", nullptr, Value::None, nullptr, &InstallOptions::help, nullptr, nullptr},
};

// Checks `text` as the value of `kind` and stores it. Returns "" or what is
// wrong with it.
std::string StoreValue(const OptionKind& kind, const std::string& text, InstallOptions* options,
                       PresetValues* values) {
  switch (kind.value) {
    case Value::None: return "it takes no value";
    case Value::File: {
      if (text.empty()) return "it needs " + std::string(kind.purpose);
      options->*kind.file = text;
      return "";
    }
    case Value::Directory: {
      if (!DirectoryEntryFits(text))
        return "the path is longer than Windows allows for " + std::string(kind.purpose);
      values->*kind.directory = text;
      return "";
    }
    case Value::Connections: {
      int number = 0;
      if (!ParseWholeNumber(text.c_str(), &number))
        return "the connection limit must be a whole number";
      values->maxConnections = number;
      return "";
    }
    case Value::Admin: {
      if (SameIgnoringCase(text, "copy")) values->adminChoice = 0;
      else if (SameIgnoringCase(text, "separate")) values->adminChoice = 1;
      else return "it must be copy or separate";
      return "";
    }
  }
  return "";
}

const OptionKind* FindOption(const std::string& name) {
  for (const OptionKind& kind : kOptions)
    if (SameIgnoringCase(name, kind.name)) return &kind;
  return nullptr;
}

const OptionKind* FindKey(const std::string& key) {
  for (const OptionKind& kind : kOptions)
    if (kind.key != nullptr && SameIgnoringCase(key, kind.key)) return &kind;
  return nullptr;
}

// One option of the text: from a '/' to the next blank outside quotes.
struct Token {
  std::string name;   // without the '/'
  bool hasValue = false;  // an '=' and something after it, if only ""
  std::string value;  // unquoted
  std::string text;   // as written, for the messages
  std::string fault;  // what is wrong with its form; "" when nothing
};

// Reads the token at `*pos` (not a blank) and moves past it.
Token ReadToken(const std::string& line, std::size_t* pos) {
  Token token;
  const std::size_t start = *pos;
  std::size_t p = start;
  if (line[p] != '/') {
    while (p < line.size() && !IsBlank(line[p])) ++p;
    token.text = line.substr(start, p - start);
    token.fault = "it is no option (options begin with '/')";
    *pos = p;
    return token;
  }
  ++p;
  while (p < line.size() && !IsBlank(line[p]) && line[p] != '=') token.name += line[p++];
  if (p < line.size() && line[p] == '=') {
    ++p;
    // "/TEMPDIR=" gives no value (an empty variable in a script, say); an
    // empty directory is asked for as /TEMPDIR="".
    token.hasValue = p < line.size() && !IsBlank(line[p]);
    if (p < line.size() && line[p] == '"') {
      const std::size_t close = line.find('"', p + 1);
      if (close == std::string::npos) {
        token.fault = "its quotation mark is not closed";
        p = line.size();
      } else {
        token.value = line.substr(p + 1, close - p - 1);
        p = close + 1;
        if (p < line.size() && !IsBlank(line[p])) {
          token.fault = "text follows its closing quotation mark";
          while (p < line.size() && !IsBlank(line[p])) ++p;
        }
      }
    } else {
      while (p < line.size() && !IsBlank(line[p])) {
        if (line[p] == '"') token.fault = "a quotation mark stands inside its value";
        token.value += line[p++];
      }
    }
  }
  token.text = line.substr(start, p - start);
  if (token.fault.empty() && token.name.empty()) token.fault = "it has no name";
  *pos = p;
  return token;
}

}  // namespace

const char kUsageText[] =
    "krnconfig.exe <core>|<agent>|<admin>|<install dir>|<data dir>|<address book>| [options]\n"
    "\n"
    "The setup program passes the six fields. Options may follow them:\n"
    "\n"
    "/SILENT\tno dialog and no message box; the proposals or the values below\n"
    "/LOG=\"file\"\tappend a log of the run to the file\n"
    "/STATEDIR=\"dir\"\tthe state-database directory\n"
    "/TEMPDIR=\"dir\"\tthe temporary-files directory\n"
    "/CONNECTIONS=n\tthe request agent's maximum number of connections\n"
    "/ADMIN=copy|separate\tthe administration design into the address book, or a separate "
    "database\n"
    "/LOADINF=\"file\"\tthe values from an answer file ([Configuration]: StateDir, TempDir, "
    "MaxConnections, AdminChoice)\n"
    "/SAVEINF=\"file\"\tafter a successful configuration, write the values used to an answer "
    "file\n"
    "/? or /HELP\tthis text";

void SplitCommandLine(const std::string& commandLine, std::string* argument,
                      std::string* optionText) {
  *argument = commandLine;
  optionText->clear();
  std::size_t first = 0;
  while (first < commandLine.size() && IsBlank(commandLine[first])) ++first;
  if (first < commandLine.size() && commandLine[first] == '/') {
    argument->clear();
    *optionText = commandLine.substr(first);
    return;
  }
  std::size_t bar = std::string::npos, cursor = 0;
  for (int field = 0; field < 6; ++field) {
    bar = commandLine.find('|', cursor);
    if (bar == std::string::npos) return;
    cursor = bar + 1;
  }
  std::size_t next = cursor;
  while (next < commandLine.size() && IsBlank(commandLine[next])) ++next;
  if (next >= commandLine.size() || commandLine[next] != '/') return;
  *argument = commandLine.substr(0, cursor);
  *optionText = commandLine.substr(next);
}

bool ParseOptions(const std::string& optionText, InstallOptions* options, std::string* error) {
  error->clear();
  std::vector<const OptionKind*> seen;
  std::size_t pos = 0;
  while (true) {
    while (pos < optionText.size() && IsBlank(optionText[pos])) ++pos;
    if (pos >= optionText.size()) break;
    options->given = true;
    const Token token = ReadToken(optionText, &pos);
    std::string fault = token.fault;
    const OptionKind* kind = fault.empty() ? FindOption(token.name) : nullptr;
    if (fault.empty() && kind == nullptr) fault = "Install does not know it";
    if (fault.empty()) {
      for (const OptionKind* earlier : seen)
        if (earlier == kind) fault = "it is given more than once";
    }
    if (fault.empty()) {
      seen.push_back(kind);
      if (kind->value == Value::None) {
        if (token.hasValue) fault = "it takes no value";
        else options->*kind->flag = true;
      } else if (!token.hasValue) {
        fault = "it needs " + std::string(kind->purpose) + " after '='";
      } else {
        fault = StoreValue(*kind, token.value, options, &options->values);
      }
    }
    if (!fault.empty() && error->empty())
      *error = "Install cannot use the option " + token.text + ": " + fault + ".";
  }
  return error->empty();
}

std::string UnusableOption(const PresetValues& values, const InstallParameters& params) {
  const bool core = IsSet(params.coreServerFlag);
  const bool agent = IsSet(params.requestAgentFlag);
  const bool admin = IsSet(params.adminTemplatesFlag);
  if (values.stateDir && !core) return "/STATEDIR: the core server software is not installed";
  if (values.tempDir && !core && !agent)
    return "/TEMPDIR: neither the core server software nor the request agent is installed";
  if (values.maxConnections && !agent) return "/CONNECTIONS: the request agent is not installed";
  if (values.adminChoice && !admin)
    return "/ADMIN: the system administration templates are not installed";
  return "";
}

bool ReadAnswerEntries(const std::vector<std::string>& entries, const std::string& fileName,
                       const InstallParameters& params, AnswerFile* answers,
                       std::string* error) {
  InstallOptions unused;
  std::vector<const OptionKind*> seen;
  for (const std::string& entry : entries) {
    const std::string line = Trimmed(entry);
    if (line.empty() || line[0] == ';') continue;
    const std::size_t equals = line.find('=');
    const std::string key = Trimmed(line.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const std::string where = "The answer file " + fileName + ", key " + key + ": ";
    const OptionKind* kind = FindKey(key);
    if (kind == nullptr) {
      *error = where + "Install does not know this key.";
      return false;
    }
    for (const OptionKind* earlier : seen)
      if (earlier == kind) {
        *error = where + "it is given more than once.";
        return false;
      }
    seen.push_back(kind);
    if (equals == std::string::npos) {
      *error = where + "it has no value.";
      return false;
    }
    PresetValues one;
    const std::string fault = StoreValue(*kind, value, &unused, &one);
    if (!fault.empty()) {
      *error = where + fault + ".";
      return false;
    }
    if (!UnusableOption(one, params).empty()) {
      answers->unusedKeys.push_back(kind->key);
      continue;
    }
    answers->values = Merged(one, answers->values);
  }
  return true;
}

std::vector<std::string> AnswerEntries(const PresetValues& values) {
  std::vector<std::string> entries;
  if (values.stateDir) entries.push_back("StateDir=" + *values.stateDir);
  if (values.tempDir) entries.push_back("TempDir=" + *values.tempDir);
  if (values.maxConnections)
    entries.push_back("MaxConnections=" + std::to_string(*values.maxConnections));
  if (values.adminChoice)
    entries.push_back(std::string("AdminChoice=") + AdminChoiceName(*values.adminChoice));
  // The profile API trims blanks around a value; quotes keep them.
  for (std::string& entry : entries) {
    const std::size_t equals = entry.find('=');
    const std::string value = entry.substr(equals + 1);
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           value.front() == '"'))
      entry = entry.substr(0, equals + 1) + '"' + value + '"';
  }
  return entries;
}

PresetValues Merged(const PresetValues& commandLine, const PresetValues& answerFile) {
  PresetValues merged = answerFile;
  if (commandLine.stateDir) merged.stateDir = commandLine.stateDir;
  if (commandLine.tempDir) merged.tempDir = commandLine.tempDir;
  if (commandLine.maxConnections) merged.maxConnections = commandLine.maxConnections;
  if (commandLine.adminChoice) merged.adminChoice = commandLine.adminChoice;
  return merged;
}

bool DirectoryEntryFits(const std::string& entry) { return entry.size() <= kMaxDirectoryEntry; }

const char* AdminChoiceName(int adminChoice) { return adminChoice == 0 ? "copy" : "separate"; }
