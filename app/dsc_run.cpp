// A call of the DSC resource.
#include "app/dsc_run.h"

#include <windows.h>

#include "app/arguments.h"
#include "app/check_report.h"
#include "app/dsc_instance.h"
#include "app/what_if_report.h"
#include "configuration/configuration.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/run_log.h"
#include "core/text.h"
#include "core/what_if.h"
#include "settings/configuration_record.h"

namespace {

// Filled by TakeDscInstance and read again by SixFieldsChanged and FinishDscRun, so
// TakeDscInstance must run first. After it, the paths here are in the system's code page, no
// longer UTF-8.
DscInstance desired;       // the instance DSC gave
bool nothingToDo = false;  // a removal asked where nothing is configured

// More than any instance: an input that never ends is refused.
constexpr std::size_t kLargestInstance = 1 << 20;

// Reads until the writer closes its end, since an instance may arrive in several pieces. Each
// failure ends the run with its reason.
std::string StandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE)
    FatalExit("/DSC: the instance belongs on standard input, and there is none.");
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &read, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed reports a broken pipe instead of zero bytes; that is the
      // normal end of the input, not an error.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      FatalExit("/DSC: standard input cannot be read: " + WindowsErrorText(error));
    }
    if (read == 0) break;
    text.append(buffer, read);
    // Tested after each piece, so the text never grows more than one 4096-byte buffer past the
    // limit. Exactly 1 MB is still accepted.
    if (text.size() > kLargestInstance)
      FatalExit("/DSC: the instance on standard input is larger than 1 MB.");
  }
  return text;
}

// UTF-8 (the instance's) as the system's code page, every character held
// or false.
bool AnsiOf(const std::string& utf8, std::string* ansi) {
  ansi->clear();
  // MultiByteToWideChar fails on a length of zero, so empty text, which is valid here, has to be
  // answered first.
  if (utf8.empty()) return true;
  // The first call only measures. With MB_ERR_INVALID_CHARS it returns 0 for malformed UTF-8,
  // which is refused instead of being patched with replacement characters.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                        static_cast<int>(utf8.size()), nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      &wide[0], units);
  // Where the code page is itself UTF-8 the text is already right, and WideCharToMultiByte would
  // fail, because it takes no used-default flag for that code page. The test stands after the
  // measuring call so that malformed text is still refused.
  if (GetACP() == CP_UTF8) {
    *ansi = utf8;
    return true;
  }
  BOOL defaulted = FALSE;
  // WC_NO_BEST_FIT_CHARS stops Windows from quietly putting a similar letter in place of one the
  // code page lacks, which would name a different path. Such a character sets defaulted instead,
  // and the text is refused.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                        0, nullptr, &defaulted);
  if (bytes <= 0 || defaulted) return false;
  ansi->assign(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &(*ansi)[0], bytes,
                      nullptr, &defaulted);
  return !defaulted;
}

// The instance's texts in the code page the utility works in.
void TakeAnsi(const char* name, std::string* text) {
  std::string ansi;
  if (!AnsiOf(*text, &ansi))
    FatalExit("/DSC: the property " + std::string(name) +
              " holds a character the system's code page (" + std::to_string(GetACP()) +
              ") cannot hold.");
  *text = ansi;
}

bool IsOperation(const InstallOptions& options, const char* operation) {
  return SameIgnoringCase(options.dsc, operation);
}

// A directory as compared: without a final separator, in any case.
bool SameDirectory(std::string a, std::string b) {
  for (std::string* path : {&a, &b})
    while (path->size() > 3 && (path->back() == '\\' || path->back() == '/')) path->pop_back();
  return SameIgnoringCase(a, b.c_str());
}

// The components as the record writes them: "1|1|0".
std::string ComponentsText(const DscInstance& instance) {
  // Bars stand between the flags only, unlike in DscArgument, where one also follows the last.
  std::string text;
  for (int i = 0; i < 3; ++i) text += std::string(i ? "|" : "") + (instance.components[i] ? "1" : "0");
  return text;
}

// What of the six fields the instance would change in the configuration
// the record holds; "" when nothing.
std::string SixFieldsChanged(const RecordEntries& record) {
  // Compares the texts of desired as they are, so TakeAnsi must have converted them first. It
  // reports the first difference found, not all of them.
  const struct {
    const char* entry;
    const char* what;
    std::string wanted;
    bool directory;
  } fields[] = {{kRecordComponents, "the components", ComponentsText(desired), false},
                {kRecordInstallDir, "the installation directory", desired.installDirectory, true},
                {kRecordDataDir, "the Vornel data directory", desired.dataDirectory, true},
                {kRecordAddressBook, "the address book", desired.addressBook, false}};
  for (const auto& field : fields) {
    const auto it = record.find(field.entry);
    // An entry the record lacks gives nothing to compare with and does not count as a change.
    if (it == record.end()) continue;
    const bool same = field.directory ? SameDirectory(it->second, field.wanted)
                                      : SameIgnoringCase(it->second, field.wanted.c_str());
    if (!same)
      return std::string(field.what) + " (" + it->second + " configured, " + field.wanted +
             " asked)";
  }
  return "";
}

}  // namespace

// The order matters: parse, convert the paths to the code page, check the mode's values against
// the components, fill installParams, and only then look at what is configured to choose the kind
// of run.
std::string TakeDscInstance(const std::string& argument, InstallOptions* options) {
  if (!argument.empty())
    FatalExit("/DSC: the instance on standard input gives the six fields; the command line "
              "gives none.");
  std::string error;
  if (!ParseDscInstance(StandardInput(), &desired, &error)) FatalExit("/DSC: " + error + ".");
  TakeAnsi(kDscDataDirectory, &desired.dataDirectory);
  TakeAnsi(kDscAddressBook, &desired.addressBook);
  TakeAnsi(kDscInstallDirectory, &desired.installDirectory);
  const unsigned components =
      ComponentsOf(desired.components[0], desired.components[1], desired.components[2]);
  for (const Field& field : AllFields()) {
    if (!IsGiven(field, desired.values)) continue;
    // A value is accepted only if its field belongs to at least one component the instance
    // installs; otherwise it would be given but have no use.
    if ((field.components & components) == 0)
      FatalExit("/DSC: the property " + std::string(field.instanceName) + " is not the mode's: " +
                field.notInstalled + ".");
    if (field.kind != FieldKind::Directory) continue;
    std::string text = *(desired.values.*field.presetText);
    TakeAnsi(field.instanceName, &text);
    // The converted text goes through StoreFieldValue again, so the field judges the value in the
    // form the run will use and that form replaces the UTF-8 one.
    const std::string refused = StoreFieldValue(field, text, &desired.values);
    if (!refused.empty())
      FatalExit("/DSC: the property " + std::string(field.instanceName) + ": " + refused + ".");
  }
  const std::string given = DscArgument(desired);
  // Fills installParams from the same text that is logged and returned, so all three agree.
  if (!ParseInstallArguments(given, installParams)) FatalExit(kArgumentRefused);
  LogEvent("/DSC=" + options->dsc + ": the instance gives " + given);

  options->values = desired.values;
  // Both only look, so they return before the record is read and can never be refused for
  // differing six fields. FinishDscRun tells them apart again.
  if (IsOperation(*options, "GET") || IsOperation(*options, "TEST")) {
    options->verify = true;
    return given;
  }
  RecordEntries record;
  const bool recorded = ReadConfigurationRecord(RecordNames(), &record);
  // A configuration is there while its record or a value its removal takes
  // away is (the data a removal keeps, the log database, does not count).
  PresetValues inForce;
  // The registry is consulted only when there is no record. Values left without a record still
  // count as configured, so they lead to a repair or a removal instead of a fresh configuration.
  const bool configured = recorded || RegistryValuesInForce(&inForce);
  if (recorded) {
    // Stands before the removal is decided, so a removal too must give the six fields as the
    // record has them.
    const std::string changed = SixFieldsChanged(record);
    if (!changed.empty())
      FatalExit("/DSC: set cannot change " + changed +
                ": the six fields are the configuration's argument, not values a repair "
                "mends. Remove the configuration (_exist false) and configure it anew, or "
                "change the package's features.");
  }
  // A what-if takes the same decisions as a set below, so it shows the run that a set would make.
  options->whatIf = IsOperation(*options, "WHATIF");
  if (!desired.exist) {
    // A removal carries none of the mode's values, even if the instance gave some.
    options->values = PresetValues();
    if (!configured) {
      nothingToDo = true;
      LogEvent("/DSC: nothing of the configuration is in force: there is nothing to remove");
    } else {
      options->remove = true;
    }
  } else if (configured) {
    // With neither remove nor repair set, the run is a first configuration.
    options->repair = true;
  }
  LogEvent(std::string("/DSC: the run is ") +
           (nothingToDo        ? "none"
            : options->remove  ? "the removal"
            : options->repair  ? "a repair"
                               : "the configuration") +
           (options->whatIf ? ", a what-if" : ""));
  return given;
}

bool DscNothingToDo() { return nothingToDo; }

// Builds the state from what is in force now, not from what was asked, except for a what-if, which
// changed nothing and so shows the wanted instance. The document is printed before the exit code
// is decided, so a failed set still reports its state.
int FinishDscRun(const InstallOptions& options, const std::vector<CheckedItem>& items,
                 int runCode, bool platformRunning) {
  DscState state;
  std::vector<CheckedItem> checked = items;
  const bool set = IsOperation(options, "SET");
  if (options.whatIf) {
    // As the run would leave the server, with its changes.
    state.instance = desired;
    state.whatIf = std::vector<std::string>();
    for (const std::string& change : WhatIfChanges()) state.whatIf->push_back(Utf8Of(change));
  } else {
    // A configuration's own check, so that set says what it left.
    ConfigValues values;
    // Only a set that configured for the first time is checked here. A repair brings its own
    // items, and a removal or a run with nothing to do has no configuration to check.
    if (set && desired.exist && !options.repair && !nothingToDo && OkActionValues(&values))
      checked = CheckConfiguration(values);
    RecordEntries record;
    const bool recorded = ReadConfigurationRecord(RecordNames(), &record);
    PresetValues inForce, registry;
    ValuesInForce(platformRunning, &inForce);
    DscInstance& now = state.instance;
    // Starts from the instance so that the required properties have values even where nothing is
    // configured; what the record holds then replaces them. The mode's values are cleared, so only
    // those in force are printed.
    now = desired;
    now.exist = recorded || RegistryValuesInForce(&registry);
    now.values = PresetValues();
    if (recorded) {
      const std::string flags = record[kRecordComponents];
      // Three flags and two bars make five characters, with the flags at 0, 2 and 4: 1|1|0 gives
      // true, true, false. Text of another length leaves the components as the instance gave them.
      if (flags.size() == 5)
        for (int i = 0; i < 3; ++i) now.components[i] = flags[static_cast<std::size_t>(2 * i)] == '1';
      if (!record[kRecordInstallDir].empty()) now.installDirectory = record[kRecordInstallDir];
      if (!record[kRecordDataDir].empty()) now.dataDirectory = record[kRecordDataDir];
      if (!record[kRecordAddressBook].empty()) now.addressBook = record[kRecordAddressBook];
    }
    const unsigned components = ComponentsOf(now.components[0], now.components[1], now.components[2]);
    // Only the fields of the components now configured are copied, so a value that belongs to none
    // of them is not shown.
    if (now.exist)
      for (const Field* field : FieldsOf(components)) {
        if (!IsGiven(*field, inForce)) continue;
        if (field->kind == FieldKind::Directory)
          now.values.*field->presetText = *(inForce.*field->presetText);
        else
          now.values.*field->presetNumber = *(inForce.*field->presetNumber);
      }
    // An item the repair mended no longer counts as drift. Without a configuration the list stays
    // empty, since nothing is there to have drifted.
    if (now.exist)
      for (const CheckedItem& item : checked)
        if (Drifted(item) && !item.mended)
          state.drifted.push_back(item.what + " " + item.where + ": " + item.reason);
    // The record and the values are in the system's code page, while JsonQuoted passes bytes
    // through unchanged, so the texts must be turned back into UTF-8 before the document is
    // written.
    for (std::string* text : {&now.dataDirectory, &now.addressBook, &now.installDirectory})
      *text = Utf8Of(*text);
    for (const Field& field : AllFields())
      if (field.kind == FieldKind::Directory && IsGiven(field, now.values))
        *(now.values.*field.presetText) = Utf8Of(*(now.values.*field.presetText));
    if (IsOperation(options, "TEST")) {
      const bool sameFields = !recorded || SixFieldsChanged(record).empty();
      // With _exist true, the configuration must be there, its six fields must match and nothing
      // may have drifted. With _exist false, only its absence counts, so differing fields do not
      // matter.
      state.inDesiredState =
          desired.exist ? now.exist && sameFields && state.drifted.empty() : !now.exist;
    }
  }
  PrintOutput(DscStateDocument(state) + "\n");
  // For get, test and what-if, drift is a finding in the document and not a failure, so they end
  // with 0.
  if (!set) return 0;
  // A set that left something drifted failed: what, on standard error.
  if (desired.exist && !state.drifted.empty()) {
    std::string lines;
    for (const std::string& line : state.drifted) lines += "krnconfig: not mended: " + line + "\r\n";
    LogEvent("/DSC: set left " + std::to_string(state.drifted.size()) + " item(s) missing or different");
    PrintError(lines);
    // The run's own code is kept if it had one. Otherwise 3, the check's code for drift, keeps a
    // set that left items unmended from passing as a success.
    return runCode != 0 ? runCode : 3;
  }
  return 0;
}
