// What the OK action configures for each dialog, from the values the dialog
// ended with; the same steps run without a dialog in a silent run.
#ifndef KRN_DIALOGS_CONFIGURATION_H
#define KRN_DIALOGS_CONFIGURATION_H

#include <string>

#include "app/options.h"

// The values of the four fields; a dialog without a field leaves its value.
struct ConfigValues {
  std::string stateDir;
  std::string tempDir;
  int maxConnections = 50;
  int adminChoice = 1;
};

// Values given for the run (/STATEDIR, /TEMPDIR, /CONNECTIONS, /ADMIN or the
// answer file): they take the place of the dialog's proposals.
extern PresetValues presetValues;

// What a dialog with these boxes proposes, with the preset values in place
// of the proposals: its initial values.
ConfigValues ProposedValues(bool stateBox, bool tempBox);

// Steps 3 to 7 of the OK action of dialog `dialogId`: the directories, the
// system settings, the design installation, the saved cursor and "SUCCESS".
void ConfigureInstallation(int dialogId, const ConfigValues& values);

// The values a completed OK action configured, for the answer file; false
// when none has completed.
bool ConfiguredValues(PresetValues* values);

// Ends the run, before anything has changed, when a value that a silent run
// of dialog `dialogId` would configure is one the dialog would refuse.
void CheckSilentValues(int dialogId);

// The dialog's whole life without a window: what its initialisation does
// (the status word "ERROR"), and the OK action with its initial values.
void RunSilentConfiguration(int dialogId);

#endif
