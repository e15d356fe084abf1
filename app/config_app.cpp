// Start-up: the argument, the templates, the platform check, the dialog of
// the mode, the runtime stop and the setup program's window.
#include "app/config_app.h"

#include "app/arguments.h"
#include "app/fatal.h"
#include "app/install_params.h"
#include "app/mail_template.h"
#include "app/messages.h"
#include "app/platform_check.h"
#include "dialogs/install_dialogs.h"

BEGIN_MESSAGE_MAP(CConfigApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BOOL CConfigApp::InitInstance() {
  Enable3dControls();
  LoadStdProfileSettings(4);

  // Nothing else happens before an argument that cannot be read is refused.
  if (!ParseInstallArguments(m_lpCmdLine ? m_lpCmdLine : "", installParams))
    FatalExit(kArgumentRefused);

  if (!FindMailTemplate()) FatalExit(kNoMailTemplate);
  PrepareProductTemplates();

  const bool needsPlatform =
      IsSet(installParams.coreServerFlag) || IsSet(installParams.adminTemplatesFlag);
  if (needsPlatform) {
    StartPlatformRuntime();
    CheckPlatformVersion();
  }

  RunModeDialog(ChooseModeDialog(installParams), &m_pMainWnd);

  if (needsPlatform) StopPlatformRuntime();
  MaximizeSetupWindow();
  return FALSE;
}
