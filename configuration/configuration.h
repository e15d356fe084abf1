// The configuration a run makes, with a dialog or without: the values it
// starts from, the OK action's steps for each dialog, and the silent run.
#ifndef KRN_CONFIGURATION_CONFIGURATION_H
#define KRN_CONFIGURATION_CONFIGURATION_H

#include <string>
#include <vector>

#include "configuration/fields.h"

// Values given for the run (/STATEDIR, /TEMPDIR, /CONNECTIONS, /ADMIN or the
// answer file): they take the place of the proposals.
extern PresetValues presetValues;

// The fields of this run's mode.
std::vector<const Field*> ModeFields();

// The start of a configuration, in a dialog's initialisation and in a silent
// run alike: the configStarted mark, the status word "ERROR" and the saved
// cursors. Returns the values the configuration starts from: each field's
// proposal or default, or its preset value.
ConfigValues BeginConfiguration();

// The OK action of dialog `dialogId` once its values are read and checked:
// the directories, the system settings, the design installation, the saved
// cursor and "SUCCESS".
void ConfigureInstallation(int dialogId, const ConfigValues& values);

// Whether the OK action of dialog `dialogId` writes the system settings, and
// whether it installs the designs: a removal takes off what they put on.
bool DialogAppliesSettings(int dialogId);
bool DialogInstallsDesigns(int dialogId);

// The values a completed OK action configured, for the answer file; false
// when none has completed.
bool ConfiguredValues(PresetValues* values);

// The values the OK action (or the silent run) ended with, all fields: for
// a check run, the values it expects; false when no OK action has ended.
bool OkActionValues(ConfigValues* values);

// The first directory of `values` that the mode has and that Windows cannot
// create and store; null when there is none.
const Field* DirectoryTooLong(const ConfigValues& values);

// Ends the run, before anything has changed, when a value that a silent run
// would configure is one the dialog would refuse.
void CheckSilentValues();

// The answer file a recording run writes (/RECORD /SAVEINF), as its full
// path; the messages of its checks name it.
extern std::string recordedAnswerFile;

// What a silent run that reads the recorded answer file would refuse in
// `values`, in its words, and the field it names (`*field`); "" when it
// would take every value of the mode.
std::string RecordedValueRefusal(const ConfigValues& values, const Field** field);

// The dialog's whole life without a window: the start of the configuration,
// and the OK action with the values it starts from.
void RunSilentConfiguration(int dialogId);

// The system's temporary-files directory as the temporary box proposes it:
// whole however long, or empty when the system has none.
std::string SystemTempPath();

struct Mode;
// Where the configuration of `mode` with `values` puts the administration
// design: PUBNAMES.VPL, KRNAMES.VDB, or "" (none).
std::string AdminDesignOf(const Mode& mode, const ConfigValues& values);

// The names of the record's entries (settings/configuration_record.h).
std::vector<std::string> RecordNames();

// What a check expects of each of the mode's fields: the value given on
// the command line or in the answer file; else the record's of the last
// configuration; else the value in force on the server; else, where
// nothing of the configuration is in force (a first configuration), the
// proposal. Where something is in force but not this field's value, a
// directory whose value is absent is expected empty (an empty state
// directory writes no value), any other field its proposal. `commandLine`
// tells the options from the answer file.
void PresetExpectedValues(const PresetValues& commandLine, bool platformRunning);
// Where the field's expected value came from, in words.
std::string ExpectedFrom(const Field& field);

// The record of what a successful configuration of `mode` with `values`
// configured (a repair that mended writes it too).
void RecordConfiguration(const Mode& mode, const ConfigValues& values);

#endif
