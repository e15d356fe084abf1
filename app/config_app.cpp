// Start-up: the argument, the templates, the platform check, the dialog of
// the mode, the runtime stop and the setup program's window.
#include "app/config_app.h"

#include "app/answer_file.h"
#include "app/check_report.h"
#include "app/dsc_run.h"
#include "app/arguments.h"
#include "app/mail_template.h"
#include "app/one_configuration.h"
#include "app/platform_check.h"
#include "app/run_options.h"
#include "app/what_if_report.h"
#include "configuration/check.h"
#include "configuration/configuration.h"
#include "configuration/removal.h"
#include "core/before_image.h"
#include "core/data_files.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "configuration/modes.h"
#include "settings/install_status.h"
#include "dialogs/install_dialogs.h"
#include "platform/platform_calls.h"

BEGIN_MESSAGE_MAP(CConfigApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

namespace {

// The check, and with /REPAIR the mend, once the dialog or the silent run
// has given the values expected. 0: every item intact (after a repair:
// mended, or nothing to check); 3: something missing or different.
int RunCheck(const InstallOptions& options, std::vector<CheckedItem>* checked) {
  const CheckKind kind = options.verify ? CheckKind::Verify
                         : options.whatIf ? CheckKind::RepairWhatIf
                                          : CheckKind::Repair;
  const Mode* mode = ModeOfFlags(installParams.coreServerFlag, installParams.requestAgentFlag,
                                 installParams.adminTemplatesFlag);
  if (mode == nullptr) {
    // Flags 0|0|0: the configuration makes nothing, so nothing can differ.
    ReportCheck(options, kind, {}, 0);
    return 0;
  }
  ConfigValues values;
  if (!OkActionValues(&values)) return 1;
  std::vector<CheckedItem>& items = *checked;
  items = CheckConfiguration(values);
  bool drifted = false;
  for (const CheckedItem& item : items) drifted = drifted || Drifted(item);
  if (options.verify || !drifted) {
    ReportCheck(options, kind, items, drifted ? 3 : 0);
    return drifted ? 3 : 0;
  }
  const bool changed = MendConfiguration(values, &items);
  bool intact = true;
  for (const CheckedItem& item : items) intact = intact && (!Drifted(item) || item.mended);
  // The record follows what the repair mended to, and a configuration a run
  // left unfinished is finished now; a what-if lists both where it would
  // change anything.
  if (options.whatIf ? changed : intact) {
    RecordConfiguration(*mode, values);
    FinishInstallStatus();
  }
  if (options.whatIf) {
    ReportCheck(options, CheckKind::RepairWhatIf, items, 3);
    return 3;
  }
  const int code = intact ? 0 : 3;
  ReportCheck(options, CheckKind::Repair, items, code);
  return code;
}

}  // namespace

BOOL CConfigApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  // Nothing else happens before an argument or an option that cannot be
  // read is refused. Without options the argument is the whole command line.
  // A refusal of the command line itself goes to standard error too.
  StartFailureReport(InstallOptions());
  // Every change the run makes, the platform's writes too, is one list: the
  // log's change lines and a repair's report.
  platform::SetChangeSink(LogChange);
  InstallOptions options;
  std::string argument = ReadOptionsAndOpenLog(m_lpCmdLine ? m_lpCmdLine : "", &options);
  // A DSC call: the instance on standard input gives the argument and the run.
  if (!options.dsc.empty()) argument = TakeDscInstance(argument, &options);
  // A before-image is kept by a what-if run of what the real run would do.
  if (!options.keepPath.empty()) options.whatIf = true;
  const bool check = options.verify || options.repair;
  // A verification changes nothing at all: the door every write goes
  // through is shut, as in a what-if run.
  if (options.whatIf || options.verify) StartWhatIf();
  if (options.whatIf) StartWhatIfReport(options);
  if (check) StartCheckRun(options.verify);
  StartFailureReport(options);
  if (options.record) {
    StartRecording();
    recordedAnswerFile = FullPath(options.saveInfPath);
    LogEvent("/RECORD: a recording run: the dialog's values go to the answer file, nothing is "
             "configured");
  }
  if (options.help) {
    ShowUsage();
    return FALSE;
  }
  if (!ParseInstallArguments(argument, installParams)) FatalExit(kArgumentRefused);
  if (DscNothingToDo()) {
    exitCode_ = FinishDscRun(options, {}, 0, false);
    LogExitCode(exitCode_);
    return FALSE;
  }
  if (!options.restorePath.empty()) {
    // The rollback of a failed installation: the files and the registry
    // alone, no platform; one run at a time, as any that changes the server.
    TakeConfigurationLock(WaitSeconds(options));
    exitCode_ = RestoreBeforeImage(FullPath(options.restorePath)) ? 0 : 1;
    LogExitCode(exitCode_);
    return FALSE;
  }
  // Unattended, a directory of the six fields taken from wherever the
  // tool runs would configure some other place: refused as the options'.
  if (options.silent || check) {
    const struct {
      const char* what;
      const std::string& path;
    } directories[] = {{"the Vornel data directory", installParams.dataDir},
                       {"the installation directory", installParams.installDir}};
    for (const auto& directory : directories)
      if (!directory.path.empty() && !IsFullDirectoryPath(directory.path))
        FatalExit("Install cannot use " + std::string(directory.what) + " " + directory.path +
                  " of the six fields: " + directory.what + kNotFullPath + ".");
  }
  if (!options.keepPath.empty()) {
    std::string error;
    if (!StartBeforeImage(FullPath(options.keepPath), &error)) FatalExit(error);
    platform::SetWriteTargetSink(KeepFile);
  }
  const int dialog = ChooseModeDialog(installParams);
  if (options.given) presetValues = LogModeAndReadValues(options);
  if (options.silent && !options.remove && !check) CheckSilentValues();
  // A run that changes nothing shares the lock with the other such runs.
  if (options.verify || options.whatIf || options.record) TakeCheckLock(WaitSeconds(options));
  else TakeConfigurationLock(WaitSeconds(options));

  // The client library is loaded here: after every refusal of the command
  // line and the log's opening, so that those come as they always came, and
  // before the first change (the renames) and the first platform call.
  PlatformReach reach;
  reach.libraryFault = ClientLibraryFault();
  // Only a removal told that the server is being decommissioned goes on
  // without its platform; anywhere else a data directory that is not there
  // is refused by the mail-template search, as ever. The platform is gone
  // when its data directory is, or when no nvornel.dll is there at all: a
  // library that is there but cannot be used (older than the utility, of
  // the wrong kind, failing to load) belongs to a platform that is there,
  // and is refused as without /DECOMMISSION.
  if (options.decommission) reach.dataDir = DataDirectoryExists();
  const bool platformGone =
      options.decommission && (!ClientLibraryFound() || !reach.dataDir);
  if (platformGone) {
    if (!reach.dataDir)
      LogEvent("the Vornel data directory " + installParams.dataDir + " does not exist");
    if (!reach.libraryFault.empty())
      LogEvent(kNoClientLibrary + reach.libraryFault);
    LogEvent("/DECOMMISSION: what lies outside the platform is removed");
  } else {
    if (!reach.libraryFault.empty()) FatalExit(kNoClientLibrary + reach.libraryFault + ".");
    if (!FindMailTemplate()) FatalExit(kNoMailTemplate);
    // A check renames nothing: on a configured server the renames are done.
    if (!check) PrepareProductTemplates();
  }

  const bool needsPlatform =
      (IsSet(installParams.coreServerFlag) || IsSet(installParams.adminTemplatesFlag)) &&
      reach.libraryFault.empty();
  if (needsPlatform) {
    StartPlatformRuntime();
    if (!platformGone) CheckPlatformVersion();
  }

  if (check) {
    // What a check expects: the options and the answer file, the record,
    // else what is in force on the server (read once the platform runs).
    PresetExpectedValues(options.values, needsPlatform);
    if (options.silent) CheckSilentValues();
  }
  if (options.remove) RunRemoval(dialog, options.silent, reach);
  else if (options.silent) RunSilentConfiguration(dialog);
  else RunModeDialog(dialog, &m_pMainWnd);
  if (WhatIfCancelled()) {
    // Nothing written, not even the answer file: exit code 2 tells the
    // caller that the administrator cancelled.
    if (needsPlatform) StopPlatformRuntime();
    MaximizeSetupWindow();
    LogExitCode(2);
    exitCode_ = 2;
    return FALSE;
  }
  if (check) {
    std::vector<CheckedItem> items;
    exitCode_ = RunCheck(options, &items);
    if (!options.dsc.empty()) exitCode_ = FinishDscRun(options, items, exitCode_, needsPlatform);
    // A repair's before-image: kept whole, whatever the repair would mend.
    if (KeepingBeforeImage()) exitCode_ = BeforeImageWhole() ? 0 : 1;
    if (needsPlatform) StopPlatformRuntime();
    MaximizeSetupWindow();
    LogExitCode(exitCode_);
    return FALSE;
  }
  PresetValues configured;
  if (!options.saveInfPath.empty())
    SaveAnswerFile(options, ConfiguredValues(&configured) ? &configured : nullptr);

  const int dscCode = options.dsc.empty() ? 0 : FinishDscRun(options, {}, 0, needsPlatform);
  if (needsPlatform) StopPlatformRuntime();
  if (options.whatIf) ReportWhatIf(options);
  MaximizeSetupWindow();
  if (dscCode != 0) {
    LogExitCode(dscCode);
    exitCode_ = dscCode;
    return FALSE;
  }
  if (KeepingBeforeImage() && !BeforeImageWhole()) {
    LogExitCode(1);
    exitCode_ = 1;
    return FALSE;
  }
  LogNormalExit();
  return FALSE;
}

int CConfigApp::ExitInstance() { return exitCode_; }
