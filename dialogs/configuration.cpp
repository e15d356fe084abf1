// The OK action's configuration steps, per dialog, and the silent run.
#include "dialogs/configuration.h"

#include "app/fatal.h"
#include "app/install_params.h"
#include "app/messages.h"
#include "app/run_log.h"
#include "design/install_designs.h"
#include "dialogs/create_directory.h"
#include "dialogs/dialog_actions.h"
#include "res/resource.h"
#include "settings/install_status.h"
#include "settings/system_settings.h"

// One table row per dialog drives both ways of configuring: the OK action passes in the values
// read from the window, and the silent run passes in the proposed ones. The row decides which
// values count, which are logged and which steps run. For a silent run, CheckSilentValues has to
// come before RunSilentConfiguration, which does not test the directory lengths again.
PresetValues presetValues;

namespace {

enum class Designs { None, Chosen, Separate };

// The fields each dialog asks for and the steps of its OK action.
struct DialogSteps {
  // The four field flags also select what is logged and recorded. A row with settings set needs
  // tempDir set too, because ApplySystemSettings is handed the temporary directory
  // unconditionally.
  int dialog;
  bool stateDir, tempDir, connections, adminChoice;
  bool settings;    // ApplySystemSettings
  Designs designs;  // InstallDatabaseDesigns, with the choice or with 1
};

const DialogSteps kDialogSteps[] = {
    {IDD_REQUEST_AGENT, false, true, true, false, true, Designs::None},
    {IDD_SERVER_ADMIN, true, true, false, true, true, Designs::Chosen},
    {IDD_CORE_SERVER, true, true, false, false, true, Designs::None},
    {IDD_FULL_INSTALL, true, true, true, true, true, Designs::Chosen},
    // No choice is offered; a separate administration database is asked for.
    {IDD_SERVER_AGENT, true, true, true, false, true, Designs::Separate},
    {IDD_AGENT_ADMIN, false, true, true, true, true, Designs::Chosen},
    {IDD_ADMIN_TEMPLATES, false, false, false, true, false, Designs::Chosen},
};

// Gives nullptr for an ID without a row; the callers then return without doing anything. With
// duplicate rows the first would win.
const DialogSteps* StepsOf(int dialogId) {
  for (const DialogSteps& steps : kDialogSteps)
    if (steps.dialog == dialogId) return &steps;
  return nullptr;
}

// Only the fields the dialog has.
PresetValues FieldsOf(const DialogSteps& steps, const ConfigValues& values) {
  PresetValues fields;
  if (steps.stateDir) fields.stateDir = values.stateDir;
  if (steps.tempDir) fields.tempDir = values.tempDir;
  if (steps.connections) fields.maxConnections = values.maxConnections;
  if (steps.adminChoice) fields.adminChoice = values.adminChoice;
  return fields;
}

std::string Describe(const PresetValues& fields) {
  std::string text;
  // The separator goes in only once text has content, so a limit of 50 and choice 1 alone start
  // with "maximum connections 50, administration design ".
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (fields.stateDir) add("state directory " + Quoted(*fields.stateDir));
  if (fields.tempDir) add("temporary directory " + Quoted(*fields.tempDir));
  if (fields.maxConnections) add("maximum connections " + std::to_string(*fields.maxConnections));
  if (fields.adminChoice)
    add(std::string("administration design ") + AdminChoiceName(*fields.adminChoice));
  return text.empty() ? "no fields" : text;
}

// configuredFields means something only while this is true.
bool configured = false;
PresetValues configuredFields;

}  // namespace

void ConfigureInstallation(int dialogId, const ConfigValues& values) {
  const DialogSteps* steps = StepsOf(dialogId);
  if (steps == nullptr) return;
  const PresetValues fields = FieldsOf(*steps, values);
  LogEvent("configuring with " + Describe(fields));

  if (steps->stateDir) CreateDirectoryPath(values.stateDir.c_str());
  if (steps->tempDir) CreateDirectoryPath(values.tempDir.c_str());
  // A field the dialog lacks is passed as "" or 0: the core server row gives its state directory
  // and 0, the request agent row "" and its limit.
  if (steps->settings)
    ApplySystemSettings(steps->stateDir ? values.stateDir : "", values.tempDir,
                        steps->connections ? values.maxConnections : 0);
  if (steps->designs != Designs::None)
    InstallDatabaseDesigns(steps->designs == Designs::Chosen ? values.adminChoice : 1);
  FinishOkAction();

  // Set last, so a run that ends in an earlier step never reports its values as configured.
  configured = true;
  configuredFields = fields;
}

bool ConfiguredValues(PresetValues* values) {
  if (configured) *values = configuredFields;
  return configured;
}

ConfigValues ProposedValues(bool stateBox, bool tempBox) {
  ConfigValues values;
  if (stateBox) values.stateDir = installParams.installDir + "\\Mbxstate";
  if (tempBox) values.tempDir = SystemTempPath();
  // The order must match the members of both structs: two strings, then two ints, so a swapped
  // pair would still compile. Without presets the ints are 50 and 1. All four are filled here,
  // which is what allows the dereferences below.
  const PresetValues initial = Merged(
      presetValues, {values.stateDir, values.tempDir, values.maxConnections, values.adminChoice});
  return {*initial.stateDir, *initial.tempDir, *initial.maxConnections, *initial.adminChoice};
}

void CheckSilentValues(int dialogId) {
  const DialogSteps* steps = StepsOf(dialogId);
  if (steps == nullptr) return;
  const ConfigValues values = ProposedValues(steps->stateDir, steps->tempDir);
  for (const std::string* entry : {&values.stateDir, &values.tempDir})
    if (!DirectoryEntryFits(*entry)) FatalExit(kPathTooLongPrefix + *entry);
}

void RunSilentConfiguration(int dialogId) {
  const DialogSteps* steps = StepsOf(dialogId);
  if (steps == nullptr) return;

  // The initialisation, as the dialog would run it.
  installParams.configStarted = "1";
  const ConfigValues values = ProposedValues(steps->stateDir, steps->tempDir);
  // Written before any configuring, so a run that ends early leaves the error status behind.
  WriteInstallStatus(kStatusError);
  savedCursor = GetCursor();
  waitCursor = LoadCursorA(nullptr, IDC_WAIT);

  // The OK action; its values were checked before the run changed anything.
  SetCursor(waitCursor);
  ConfigureInstallation(dialogId, values);
}
