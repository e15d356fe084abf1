// The option line's parse.
#include "app/options.h"

#include "core/exit_codes.h"
#include "core/text.h"

namespace {

// The run's own options; the configuration's fields are options too.
struct RunOption {
  const char* name;     // on the command line, after the '/'
  const char* purpose;  // what its value is; nullptr: a flag
  bool InstallOptions::*flag;
  std::string InstallOptions::*file;
};

const RunOption kRunOptions[] = {
    {"SILENT", nullptr, &InstallOptions::silent, nullptr},
    {"REMOVE", nullptr, &InstallOptions::remove, nullptr},
    {"DECOMMISSION", nullptr, &InstallOptions::decommission, nullptr},
    {"WHATIF", nullptr, &InstallOptions::whatIf, nullptr},
    {"RECORD", nullptr, &InstallOptions::record, nullptr},
    {"VERIFY", nullptr, &InstallOptions::verify, nullptr},
    {"REPAIR", nullptr, &InstallOptions::repair, nullptr},
    {"DSC", "the DSC operation (GET, TEST, SET or WHATIF)", nullptr, &InstallOptions::dsc},
    {"FORMAT", "the report's format (JSON or TEXT)", nullptr, &InstallOptions::format},
    {"LOG", "the log file", nullptr, &InstallOptions::logPath},
    {"WAIT", "the seconds to wait for another run", nullptr, &InstallOptions::wait},
    {"LOADINF", "the answer file to read", nullptr, &InstallOptions::loadInfPath},
    {"SAVEINF", "the answer file to write", nullptr, &InstallOptions::saveInfPath},
    {"KEEP", "the folder of the before-image", nullptr, &InstallOptions::keepPath},
    {"RESTORE", "the folder of the before-image", nullptr, &InstallOptions::restorePath},
    {"?", nullptr, &InstallOptions::help, nullptr},
    {"HELP", nullptr, &InstallOptions::help, nullptr},
};

const RunOption* FindRunOption(const std::string& name) {
  for (const RunOption& option : kRunOptions)
    if (SameIgnoringCase(name, option.name)) return &option;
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

// The name, and the value after an '=', of an option that stood wholly in
// quotation marks ("/LOG=C:\Install Logs\krn.log", as argument-list APIs
// quote a token with blanks): its blanks belong to it.
void ReadQuotedToken(const std::string& inner, Token* token) {
  const std::size_t equals = inner.find('=');
  token->name = inner.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
  if (equals == std::string::npos) return;
  token->value = inner.substr(equals + 1);
  token->hasValue = !token->value.empty();
  if (token->value.find('"') != std::string::npos)
    token->fault = "a quotation mark stands inside its value";
}

// Reads the token at `*pos` (not a blank) and moves past it.
Token ReadToken(const std::string& line, std::size_t* pos) {
  Token token;
  const std::size_t start = *pos;
  std::size_t p = start;
  if (line[p] == '"') {
    const std::size_t close = line.find('"', p + 1);
    if (close == std::string::npos) {
      token.fault = "its quotation mark is not closed";
      p = line.size();
    } else {
      p = close + 1;
      if (p < line.size() && !IsBlank(line[p])) {
        token.fault = "text follows its closing quotation mark";
        while (p < line.size() && !IsBlank(line[p])) ++p;
      } else if (line[start + 1] != '/') {
        token.fault = "it is no option (options begin with '/')";
      } else {
        ReadQuotedToken(line.substr(start + 1, close - start - 1), &token);
      }
    }
  } else if (line[p] != '/') {
    while (p < line.size() && !IsBlank(line[p])) ++p;
    token.fault = "it is no option (options begin with '/')";
  } else {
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
  }
  token.text = line.substr(start, p - start);
  if (token.fault.empty() && token.name.empty()) token.fault = "it has no name";
  *pos = p;
  return token;
}

// Whether a refused token asks for silence all the same: /SILENT in any
// case, with a value, in quotation marks, or swallowed by one that is not
// closed. A run that asked for silence must never wait at a box.
bool AsksForSilence(const std::string& text) {
  const std::string word = "/SILENT";
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (at > 0 && !IsBlank(text[at - 1]) && text[at - 1] != '"') continue;
    const std::size_t end = at + word.size();
    if (end < text.size() && !IsBlank(text[end]) && text[end] != '=' && text[end] != '"')
      continue;
    if (SameIgnoringCase(text.substr(at, word.size()), word.c_str())) return true;
  }
  return false;
}

// An option as a message shows it: a line break inside quotation marks
// would break the message's line.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text)
    if (c != '\r' && c != '\n') shown += c;
  return shown;
}

// Why /RECORD does not fit the other options; "" when it fits. A recording
// run writes the values chosen in the dialog to the answer file and nothing
// else.
std::string RecordMisfit(const InstallOptions& options) {
  if (!options.record) return "";
  const std::string refused = "Install cannot use the option /RECORD ";
  if (options.saveInfPath.empty())
    return refused + "without /SAVEINF: it writes the dialog's values to that answer file.";
  if (options.remove) return refused + "with /REMOVE: a removal has no values to record.";
  if (options.silent) return refused + "with /SILENT: it records the values chosen in the dialog.";
  if (options.whatIf)
    return refused + "with /WHATIF: a recording run lists nothing and reads only what the "
                     "start-up reads.";
  return "";
}

// Why /VERIFY, /REPAIR or /FORMAT does not fit the other options; "" when
// they fit.
std::string CheckMisfit(const InstallOptions& options) {
  const char* check = options.verify ? "/VERIFY" : options.repair ? "/REPAIR" : nullptr;
  const std::string refused = "Install cannot use the option ";
  if (check != nullptr) {
    if (options.verify && options.repair)
      return refused + "/VERIFY with /REPAIR: /REPAIR checks first and mends what it finds.";
    if (options.remove) return refused + check + " with /REMOVE.";
    if (options.record) return refused + check + " with /RECORD.";
    if (!options.saveInfPath.empty())
      return refused + check + " with /SAVEINF: it configures nothing new to save.";
    if (options.verify && options.whatIf)
      return refused + "/VERIFY with /WHATIF: /VERIFY changes nothing; /REPAIR /WHATIF lists "
                       "what a repair would mend.";
  }
  if (!options.format.empty()) {
    if (!SameIgnoringCase(options.format, "JSON") && !SameIgnoringCase(options.format, "TEXT"))
      return refused + "/FORMAT=" + options.format + ": the format is JSON or TEXT.";
    if (check == nullptr && !options.whatIf)
      return refused + "/FORMAT without /VERIFY, /REPAIR or /WHATIF: only their reports have "
                       "a format.";
  }
  return "";
}

// Why /KEEP or /RESTORE does not fit the other options; "" when they fit.
std::string ImageMisfit(const InstallOptions& options) {
  const std::string refused = "Install cannot use the option ";
  if (!options.keepPath.empty()) {
    if (!options.restorePath.empty()) return refused + "/KEEP with /RESTORE.";
    if (options.whatIf) return refused + "/KEEP with /WHATIF: a run that keeps a before-image is a what-if run.";
    if (options.verify) return refused + "/KEEP with /VERIFY: a verification changes nothing.";
    if (options.record) return refused + "/KEEP with /RECORD.";
    if (!options.saveInfPath.empty()) return refused + "/KEEP with /SAVEINF.";
  }
  if (!options.restorePath.empty()) {
    const bool only = !options.remove && !options.whatIf && !options.record && !options.verify &&
                      !options.repair && options.format.empty() && options.loadInfPath.empty() &&
                      options.saveInfPath.empty() && ConfiguringOption(options).empty();
    if (!only)
      return refused + "/RESTORE with another option than /SILENT and /LOG: it puts a "
                       "before-image back, and does nothing else.";
  }
  return "";
}

constexpr int kLongestWait = 3600;

// Why /WAIT's value cannot be taken; "" when it can.
std::string WaitMisfit(const InstallOptions& options) {
  if (options.wait.empty()) return "";
  if (WaitSeconds(options) < 0)
    return "Install cannot use the option /WAIT=" + options.wait +
           ": the wait is a whole number of seconds from 0 to " + std::to_string(kLongestWait) + ".";
  return "";
}

// Why /DSC does not fit the other options; "" when they fit.
std::string DscMisfit(const InstallOptions& options) {
  if (options.dsc.empty()) return "";
  const std::string refused = "Install cannot use the option ";
  const char* operations[] = {"GET", "TEST", "SET", "WHATIF"};
  bool known = false;
  for (const char* operation : operations) known = known || SameIgnoringCase(options.dsc, operation);
  if (!known)
    return refused + "/DSC=" + options.dsc + ": the operation is GET, TEST, SET or WHATIF.";
  const bool only = !options.remove && !options.decommission && !options.whatIf &&
                    !options.record && !options.verify && !options.repair &&
                    options.format.empty() && options.keepPath.empty() &&
                    options.restorePath.empty() && options.loadInfPath.empty() &&
                    options.saveInfPath.empty() && ConfiguringOption(options).empty();
  if (!only)
    return refused + "/DSC with another option than /SILENT and /LOG: the instance on standard "
                     "input gives the values and the operation the run.";
  return "";
}

// An option begins at `at`: a '/', or a quotation mark and a '/'.
bool OptionBegins(const std::string& line, std::size_t at) {
  if (at < line.size() && line[at] == '"') ++at;
  return at < line.size() && line[at] == '/';
}

}  // namespace

int WaitSeconds(const InstallOptions& options) {
  if (options.wait.empty() || options.wait.size() > 4) return -1;
  int seconds = 0;
  for (char c : options.wait) {
    if (c < '0' || c > '9') return -1;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds <= kLongestWait ? seconds : -1;
}

std::string UsageText() {
  std::string text =
      "krnconfig.exe <core>|<agent>|<admin>|<install dir>|<data dir>|<address book>| [options]\n"
      "\n"
      "The setup program passes the six fields. Options may follow them:\n"
      "\n"
      "/SILENT\tno dialog and no message box; the proposals or the values below\n"
      "/LOG=\"file\"\tappend a log of the run to the file\n"
      "/REMOVE\ttake the product's configuration off this server (with /SILENT, /LOG, "
      "/DECOMMISSION and /WHATIF only)\n"
      "/DECOMMISSION\twith /REMOVE: the server's platform may be gone; without its data "
      "directory or its client library, what lies outside the platform is removed\n"
      "/WHATIF\tlist every change the run would make, and make none\n"
      "/RECORD\twith /SAVEINF: show the dialog and write the values chosen to the answer "
      "file; configure nothing\n"
      "/VERIFY\tcheck every item the configuration of the mode makes; change nothing "
      "(exit code 0: intact, 3: missing or different, 1: the check cannot be made)\n"
      "/REPAIR\tmend what /VERIFY finds missing or different, and nothing else (with "
      "/WHATIF: list what it would mend)\n"
      "/FORMAT=JSON\twith /VERIFY, /REPAIR or /WHATIF: the report as one JSON document\n"
      "/KEEP=\"folder\"\ta what-if run that keeps, in the folder, everything the run would "
      "change as it is now\n"
      "/RESTORE=\"folder\"\tput what /KEEP kept back, without the platform\n"
      "/WAIT=seconds\thow long a configuration waits for the checks running, or a check for "
      "the configuration running (0 to 3600; by default 120 and 60)\n"
      "/DSC=GET|TEST|SET|WHATIF\tthe DSC resource's operation, without the six fields: the "
      "instance (JSON) on standard input, its state on standard output\n";
  std::string keys;
  for (const Field& field : AllFields()) {
    text += "/" + std::string(field.option) + "=" + field.usage + "\n";
    keys += (keys.empty() ? "" : ", ") + std::string(field.key);
  }
  text += "/LOADINF=\"file\"\tthe values from an answer file ([Configuration]: " + keys +
          ")\n"
          "/SAVEINF=\"file\"\tafter a successful configuration, write the values used to an "
          "answer file\n"
          "/? or /HELP\tthis text\n"
          "\n"
          "Exit codes:\n";
  for (const ExitCodeRow& row : kExitCodes)
    text += std::to_string(row.code) + "\ta configuration, repair or removal: " +
            row.configuration + "; /WHATIF: " + row.whatIf + "; /VERIFY: " + row.check +
            "; /DSC: " + row.dsc + "\n";
  text.pop_back();
  return text;
}

std::string ConfiguringOption(const InstallOptions& options) {
  for (const Field& field : AllFields())
    if (IsGiven(field, options.values)) return "/" + std::string(field.option);
  if (!options.loadInfPath.empty()) return "/LOADINF";
  if (!options.saveInfPath.empty()) return "/SAVEINF";
  return "";
}

void SplitCommandLine(const std::string& commandLine, std::string* argument,
                      std::string* optionText) {
  *argument = commandLine;
  optionText->clear();
  std::size_t first = 0;
  while (first < commandLine.size() && IsBlank(commandLine[first])) ++first;
  if (OptionBegins(commandLine, first)) {
    argument->clear();
    *optionText = commandLine.substr(first);
    return;
  }
  // An argument-list API quotes the argument when a directory in it holds
  // a blank: "1|1|1|C:\Kestrune|C:\Vornel Data|book.vdb|" /SILENT. Such an
  // argument is the text inside the quotes when its closing quote follows
  // the sixth '|' (blanks between them allowed); any other quote stays part
  // of the argument, as it always was.
  const bool quoted = !commandLine.empty() && commandLine[0] == '"';
  const std::size_t start = quoted ? 1 : 0;
  std::size_t bar = std::string::npos, cursor = start;
  for (int field = 0; field < 6; ++field) {
    bar = commandLine.find('|', cursor);
    if (bar == std::string::npos) return;
    cursor = bar + 1;
  }
  std::size_t next = cursor;
  while (next < commandLine.size() && IsBlank(commandLine[next])) ++next;
  const bool closed = quoted && next < commandLine.size() && commandLine[next] == '"' &&
                      commandLine.find('"', start) == next;
  if (closed) {
    *argument = commandLine.substr(start, cursor - start);
    ++next;
    while (next < commandLine.size() && IsBlank(commandLine[next])) ++next;
    if (OptionBegins(commandLine, next)) *optionText = commandLine.substr(next);
    return;
  }
  if (!OptionBegins(commandLine, next)) return;
  *argument = commandLine.substr(0, cursor);
  *optionText = commandLine.substr(next);
}

bool ParseOptions(const std::string& optionText, InstallOptions* options, std::string* error) {
  error->clear();
  std::vector<const void*> seen;  // the run options and fields met so far
  std::size_t pos = 0;
  while (true) {
    while (pos < optionText.size() && IsBlank(optionText[pos])) ++pos;
    if (pos >= optionText.size()) break;
    options->given = true;
    const Token token = ReadToken(optionText, &pos);
    std::string fault = token.fault;
    const RunOption* run = fault.empty() ? FindRunOption(token.name) : nullptr;
    const Field* field = fault.empty() && !run ? FindFieldByOption(token.name) : nullptr;
    const void* which = run ? static_cast<const void*>(run) : field;
    if (fault.empty() && which == nullptr) fault = "Install does not know it";
    if (fault.empty()) {
      for (const void* earlier : seen)
        if (earlier == which) fault = "it is given more than once";
    }
    if (fault.empty()) {
      seen.push_back(which);
      const char* purpose = run ? run->purpose : field->purpose;
      if (run && purpose == nullptr) {
        if (token.hasValue) fault = "it takes no value";
        else options->*run->flag = true;
      } else if (!token.hasValue) {
        fault = "it needs " + std::string(purpose) + " after '='";
      } else if (run) {
        if (token.value.empty()) fault = "it needs " + std::string(purpose);
        else options->*run->file = token.value;
      } else {
        fault = StoreFieldValue(*field, token.value, &options->values);
      }
    }
    if (!fault.empty() && AsksForSilence(token.text)) options->silent = true;
    if (!fault.empty() && error->empty())
      *error = "Install cannot use the option " + Shown(token.text) + ": " + fault + ".";
  }
  // A DSC call has no one to answer a box: DSC waits for the program.
  if (!options->dsc.empty()) options->silent = true;
  // That the platform may be gone means something to a removal only.
  if (error->empty() && options->decommission && !options->remove)
    *error = "Install cannot use the option /DECOMMISSION without /REMOVE: it tells a removal "
             "that the server's platform may be gone.";
  if (error->empty()) *error = RecordMisfit(*options);
  if (error->empty()) *error = CheckMisfit(*options);
  if (error->empty()) *error = ImageMisfit(*options);
  if (error->empty()) *error = DscMisfit(*options);
  if (error->empty()) *error = WaitMisfit(*options);
  return error->empty();
}
