// The OK action's configuration steps, per dialog, and the silent run.
#include "configuration/configuration.h"

#include <windows.h>

#include <cstdio>
#include <map>

#include "configuration/check.h"
#include "configuration/create_directory.h"
#include "configuration/modes.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "design/design_files.h"
#include "design/install_designs.h"
#include "design/install_designs.h"
#include "res/resource.h"
#include "settings/configuration_record.h"
#include "settings/install_status.h"
#include "settings/system_settings.h"

// Carries a run's values from where they are given to where they take effect. presetValues holds
// what was given or expected, InitialValues fills the gaps with proposals, and BeginConfiguration
// hands the result to a dialog or to the silent run, which passes it on to ConfigureInstallation.
// There a check or recording run only keeps the values, while any other run applies them and
// writes the record. In a check run PresetExpectedValues has to come first, because it puts the
// expected values into presetValues.
PresetValues presetValues;
std::string recordedAnswerFile;

namespace {

// Turns true at the end of ConfigureInstallation, in check and recording runs too. Until then
// ConfiguredValues and OkActionValues return false and leave the caller's struct untouched.
bool configured = false;
PresetValues configuredFields;
ConfigValues okValues;

std::string UtcNow() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  // The text takes 20 characters and a terminator, as in 2024-03-05T07:08:09Z. GetSystemTime gives
  // UTC, which is what the closing Z claims.
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace

void RecordConfiguration(const Mode& mode, const ConfigValues& values) {
  RecordEntries entries;
  // What a repair did not make again stays as the record has it.
  RecordEntries earlier;
  // Read before anything is written, because the entries are built afresh below and would
  // otherwise have no earlier element names and digests to carry over.
  ReadConfigurationRecord({kRecordAdminElements, kRecordAdminDigests}, &earlier);
  for (const Field* field : ModeFields()) entries[field->key] = ValueText(*field, Selected({field}, values));
  entries[kRecordComponents] = installParams.coreServerFlag + "|" +
                               installParams.requestAgentFlag + "|" +
                               installParams.adminTemplatesFlag;
  entries[kRecordInstallDir] = installParams.installDir;
  entries[kRecordDataDir] = installParams.dataDir;
  entries[kRecordAddressBook] = installParams.addressBookFile;
  entries[kRecordAdminDesign] = AdminDesignOf(mode, values);
  if (entries[kRecordAdminDesign] == kAddressBookTemplateFile) {
    std::vector<CopiedElement> copied;
    bool known = false;
    // When the copied elements cannot be read, the earlier names and digests are kept rather than
    // lost. When the read works but the elements are not known, neither entry is set here.
    if (!CopiedAdminElements(&copied, &known)) {
      for (const auto& [name, text] : earlier) entries[name] = text;
    } else if (known) {
      std::string names, digests;
      for (const CopiedElement& element : copied) {
        names += (names.empty() ? "" : ",") + element.name;
        char noteClass[8];
        std::snprintf(noteClass, sizeof noteClass, "%04X", element.noteClass);
        // Digests stand in the same order as the names, each behind its class in hex: class 8 with
        // digest d1 and class 0x200 with digest d2 give "0008:d1,0200:d2".
        digests += (digests.empty() ? "" : ",") + std::string(noteClass) + ":" + element.digest;
      }
      entries[kRecordAdminElements] = names;
      entries[kRecordAdminDigests] = digests;
    }
  }
  entries[kRecordViewsIn] = mode.designs == Designs::None
                                ? ""
                                : installParams.mailTemplateName + "," + kMailboxTemplateFile;
  entries[kRecordVersion] = KRN_VERSION_TEXT;
  entries[kRecordWhen] = UtcNow();
  WriteConfigurationRecord(entries, RecordNames());
}

namespace {

}  // namespace

std::string AdminDesignOf(const Mode& mode, const ConfigValues& values) {
  if (mode.designs == Designs::None || !IsSet(installParams.adminTemplatesFlag)) return "";
  // Only a mode with chosen designs looks at adminChoice; any other mode that installs designs
  // gets the separate database. ConfigureInstallation makes the same choice for
  // InstallDatabaseDesigns, and the two must agree or the record names the wrong place.
  const int choice = mode.designs == Designs::Chosen ? values.adminChoice : kAdminSeparate;
  return choice == kAdminCopy ? kAddressBookTemplateFile : kAdminDatabaseFile;
}

std::vector<std::string> RecordNames() {
  std::vector<std::string> names = {kRecordComponents,   kRecordInstallDir,  kRecordDataDir,
                                    kRecordAddressBook,  kRecordAdminDesign, kRecordAdminElements,
                                    kRecordAdminDigests, kRecordViewsIn,     kRecordVersion,
                                    kRecordWhen};
  // Takes the fields of all modes, not just this run's, so a field added to AllFields is read and
  // written with no change here.
  for (const Field& field : AllFields()) names.push_back(field.key);
  return names;
}

namespace {
std::map<std::string, std::string> expectedFrom;  // by the field's key
}  // namespace

std::string ExpectedFrom(const Field& field) {
  const auto it = expectedFrom.find(field.key);
  return it != expectedFrom.end() ? it->second : "the proposal";
}

// Each value accepted from the record or from the server is stored in presetValues, which is how
// InitialValues later picks it up. A second call would therefore find those fields already given
// and credit them to the answer file.
void PresetExpectedValues(const PresetValues& commandLine, bool platformRunning) {
  RecordEntries record;
  const bool recorded = ReadConfigurationRecord(RecordNames(), &record);
  if (recorded)
    LogEvent("the record " + RecordKeyPath() + " of the configuration of " + record[kRecordWhen] +
             " by version " + record[kRecordVersion] + " gives the values not given here");
  PresetValues inForce;
  const bool anything = ValuesInForce(platformRunning, &inForce);
  if (!recorded)
    LogEvent(anything ? "no record of an earlier configuration: the values in force are expected"
                      : "no record of an earlier configuration, and nothing of the configuration "
                        "in force: the proposals are expected");
  for (const Field* field : ModeFields()) {
    // A reference into the map, so each assignment below records the source at once, also on the
    // paths that leave through continue.
    std::string& from = expectedFrom[field->key];
    if (IsGiven(*field, presetValues)) {
      from = IsGiven(*field, commandLine) ? "the command line" : "the answer file";
      continue;
    }
    const auto entry = record.find(field->key);
    if (entry != record.end()) {
      // An empty result means the value was accepted. A refused one is logged and the field falls
      // through to the value in force.
      const std::string refused = StoreFieldValue(*field, entry->second, &presetValues);
      if (refused.empty()) {
        from = "the record";
        continue;
      }
      LogEvent("the record's " + std::string(field->key) + ": " + refused);
    }
    if (IsGiven(*field, inForce)) {
      const std::string value = ValueText(*field, inForce);
      if (StoreFieldValue(*field, value, &presetValues).empty()) {
        from = "the value in force";
        continue;
      }
    }
    if (!anything) {
      from = "the proposal (nothing of the configuration is in force)";
    } else if (field->kind == FieldKind::Directory) {
      // An empty string is a given value, unlike an unset optional: InitialValues then uses the
      // empty directory instead of falling back to the proposal.
      presetValues.*field->presetText = std::string();
      from = "the value in force (none: an empty directory writes no value)";
    } else {
      from = "the proposal (no value in force)";
    }
    LogEvent("the expected " + std::string(field->logName) + " is " + from);
  }
}

std::vector<const Field*> ModeFields() { return FieldsOf(InstalledComponents(installParams)); }

std::string SystemTempPath() {
  // With no buffer the call returns the size needed, terminator included; the second call returns
  // the length without it. For a path of 8 characters that is 9, a buffer of 10, then 8. A second
  // result that does not fit means the path grew in between, and gives an empty string.
  DWORD needed = GetTempPathA(0, nullptr);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed + 1, '\0');
  DWORD length = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return std::string();
  return std::string(buffer.data(), length);
}

namespace {

// What the mode's fields start from: the preset values where given, the
// proposals and defaults elsewhere.
ConfigValues InitialValues() {
  ConfigValues values;
  for (const Field* field : ModeFields()) {
    // A field is either text or a number, and a null presetText marks the number. A given text
    // wins even when empty; a field with neither a preset nor one of these proposals keeps the
    // default of ConfigValues.
    if (field->presetText) {
      const std::optional<std::string>& preset = presetValues.*field->presetText;
      if (preset) values.*field->text = *preset;
      else if (field->proposal == Proposal::UnderInstallDir)
        values.*field->text = installParams.installDir + field->proposedText;
      else if (field->proposal == Proposal::SystemTemp)
        values.*field->text = SystemTempPath();
    } else {
      values.*field->number =
          (presetValues.*field->presetNumber).value_or(field->proposedNumber);
    }
  }
  return values;
}

}  // namespace

ConfigValues BeginConfiguration() {
  installParams.configStarted = true;
  const ConfigValues values = InitialValues();
  // Written before any step, so that a run that stops midway leaves the error word behind.
  // ConfigureInstallation replaces it once its steps have returned.
  WriteInstallStatus(kStatusError);
  savedCursor = GetCursor();
  waitCursor = LoadCursorA(nullptr, IDC_WAIT);
  return values;
}

void ConfigureInstallation(int dialogId, const ConfigValues& values) {
  const Mode* mode = ModeOfDialog(dialogId);
  if (mode == nullptr) return;
  const std::vector<const Field*> fields = ModeFields();
  // Holds the mode's fields only; this is also what ConfiguredValues later returns.
  const PresetValues given = Selected(fields, values);
  if (CheckRun()) {
    // /VERIFY and /REPAIR: the values are those expected; the check follows
    // the dialog or the silent run.
    LogEvent("expecting " + DescribeFields(given));
    // A value the administrator changed in the dialog is the dialog's.
    const PresetValues initial = Selected(fields, InitialValues());
    // The initial values are worked out again from presetValues, so only a field whose text now
    // differs is credited to the dialog. One changed and then set back keeps its earlier source.
    for (const Field* field : fields)
      if (ValueText(*field, initial) != ValueText(*field, given)) expectedFrom[field->key] = "the dialog";
    SetCursor(savedCursor);
  } else if (Recording()) {
    // The values are for the answer file; no step runs, so that nothing
    // beyond what the start-up read is read.
    LogEvent("recording " + DescribeFields(given));
    SetCursor(savedCursor);
  } else {
    LogEvent("configuring with " + DescribeFields(given));
    // Directories come before the settings that name them. CreateDirectoryPath returns nothing, so
    // the steps go on whatever its outcome.
    for (const Field* field : fields)
      if (field->kind == FieldKind::Directory) CreateDirectoryPath((values.*field->text).c_str());
    if (mode->settings)
      ApplySystemSettings({.stateDir = given.stateDir.value_or(""),
                           .tempDir = given.tempDir.value_or(""),
                           .maxConnections = given.maxConnections.value_or(0)});
    if (mode->designs != Designs::None)
      InstallDatabaseDesigns(mode->designs == Designs::Chosen ? values.adminChoice
                                                               : kAdminSeparate);
    SetCursor(savedCursor);
    WriteInstallStatus(kStatusSuccess);
    RecordConfiguration(*mode, values);
  }

  configured = true;
  configuredFields = given;
  okValues = values;
}

bool DialogAppliesSettings(int dialogId) {
  const Mode* mode = ModeOfDialog(dialogId);
  return mode != nullptr && mode->settings;
}

bool DialogInstallsDesigns(int dialogId) {
  const Mode* mode = ModeOfDialog(dialogId);
  return mode != nullptr && mode->designs != Designs::None;
}

bool ConfiguredValues(PresetValues* values) {
  if (configured) *values = configuredFields;
  return configured;
}

bool OkActionValues(ConfigValues* values) {
  if (configured) *values = okValues;
  return configured;
}

// Returns the first misfit in ModeFields order, so a caller can name one field at a time.
const Field* DirectoryTooLong(const ConfigValues& values) {
  for (const Field* field : ModeFields())
    if (field->kind == FieldKind::Directory && !DirectoryEntryFits(values.*field->text))
      return field;
  return nullptr;
}

void CheckSilentValues() {
  // Builds the same values RunSilentConfiguration will start from, so presetValues must be
  // complete by now. It has to run before BeginConfiguration, which already writes the status.
  const ConfigValues values = InitialValues();
  if (const Field* field = DirectoryTooLong(values))
    FatalExit(kDirectoryTooLongPrefix + values.*field->text);
}

std::string RecordedValueRefusal(const ConfigValues& values, const Field** field) {
  // Each value as the answer file will hold it, read back as the silent
  // run reads it.
  for (const Field* mode : ModeFields()) {
    // One field per round, with a fresh AnswerFile, so that an error can be pinned on the field
    // that caused it. The caller's field pointer is set only when a refusal is returned.
    AnswerFile answers;
    std::string error;
    if (!ReadAnswerEntries(AnswerEntries(Selected({mode}, values)), recordedAnswerFile,
                           installParams, &answers, &error)) {
      *field = mode;
      return error;
    }
  }
  return "";
}

void RunSilentConfiguration(int dialogId) {
  // Leaves before BeginConfiguration, so an unknown dialog does not leave the error status behind.
  if (ModeOfDialog(dialogId) == nullptr) return;
  // The OK action, with the values the dialog would start from; they were
  // checked before the run changed anything.
  const ConfigValues values = BeginConfiguration();
  // The wait cursor is loaded by BeginConfiguration, so it can only be shown after that call;
  // ConfigureInstallation puts the saved one back.
  SetCursor(waitCursor);
  ConfigureInstallation(dialogId, values);
}
