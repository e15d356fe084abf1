// The dialogs' shared initialisation, OK action, Cancel question and painting.
#include "dialogs/dialog_actions.h"

#include <string>

#include "configuration/configuration.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "design/design_files.h"
#include "res/resource.h"
#include "settings/install_status.h"

const char kCancelQuestion[] =
    "If you exit from Setup program now, the KRN installation will be incomplete. "
    "The setup program has copied the KRN files to your computer, but has not "
    "completed the KRN configuration.\n\nClick OK to complete the KRN "
    "installation, including KRN configuration.\nClick Cancel to exit the Setup "
    "program.";

namespace {

// A recording run (the package's dialog) comes before any file is copied.
const char kRecordingCancelQuestion[] =
    "If you exit from Setup program now, KRN will not be installed. Nothing has been "
    "copied to your computer or configured yet.\n\nClick OK to complete the KRN "
    "installation, including KRN configuration.\nClick Cancel to exit the Setup "
    "program.";

// Set once the OK action has begun configuring. Its message boxes run their
// own message loops, in which a further OK or Cancel command reaches the
// dialog; from then on such a command does nothing, so that the action runs
// to its end once.
bool okActionStarted = false;

static_assert(kMaxDirectoryEntry + 1 <= kMaxPath, "a directory value fits a path buffer");

}  // namespace

void InitializeConfigDialog(CWnd& dialog, bool backupNotices) {
  const ConfigValues initial = BeginConfiguration();
  for (const Field* field : ModeFields()) {
    if (field->kind == FieldKind::Directory) {
      dialog.SetDlgItemText(field->control, (initial.*field->text).c_str());
    } else if (field->kind == FieldKind::Number) {
      dialog.SetDlgItemText(field->control, std::to_string(initial.*field->number).c_str());
    } else {
      const int choice = initial.*field->number == kAdminCopy ? 0 : 1;
      CheckRadioButton(dialog.m_hWnd, field->control, field->control + 1,
                       field->control + choice);
    }
  }
  if (backupNotices) {
    // The backups the install makes, as the two administration choices make them.
    const std::string mail = std::string(kMailTemplateBackupFile) + " for " +
                             installParams.mailTemplateName + "; and " + kMailboxBackupFile +
                             " for " + kMailboxTemplateFile + ".";
    dialog.SetDlgItemText(IDC_NOTICE_COPY,
                          (std::string("Install program backs up these files:  ") +
                           kAddressBookBackupFile + " for " + kAddressBookTemplateFile + ";  " +
                           mail).c_str());
    dialog.SetDlgItemText(IDC_NOTICE_SEPARATE,
                          ("Install program backs up these files:  " + mail).c_str());
  }
  dialog.CenterWindow();
}

bool RunOkAction(CWnd& dialog, int dialogId, const std::function<ConfigValues()>& read) {
  if (okActionStarted) return false;
  SetCursor(waitCursor);
  // The framework has shown its own prompt for a connection limit that is not
  // a whole number; the administrator corrects it and presses OK again.
  if (!dialog.UpdateData(TRUE)) {
    LogEvent("the connection box holds no whole number; the dialog stays open");
    SetCursor(savedCursor);
    return false;
  }
  const ConfigValues values = read();
  if (const Field* field = DirectoryTooLong(values)) {
    // Not ShowInstallError: that hides the dialog, which stays open here.
    SetCursor(savedCursor);
    ShowMessageBox(dialog.m_hWnd, kDirectoryTooLongPrefix + values.*field->text, kInstallCaption,
                   MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog.m_hWnd, field->control));
    return false;
  }
  // A recording run's values are configured later, by a silent run that
  // reads them from the answer file: what it would refuse is refused here,
  // in its words, while the administrator can still correct the entry.
  const Field* refused = nullptr;
  const std::string refusal = Recording() ? RecordedValueRefusal(values, &refused) : "";
  if (!refusal.empty()) {
    SetCursor(savedCursor);
    ShowMessageBox(dialog.m_hWnd, refusal, kInstallCaption, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog.m_hWnd, refused->control));
    return false;
  }
  okActionStarted = true;
  ConfigureInstallation(dialogId, values);
  return true;
}

bool ConfirmCancel() {
  if (okActionStarted) return false;
  if (!installParams.configStarted) return true;
  if (AskOkCancel(Recording() ? kRecordingCancelQuestion : kCancelQuestion) != IDCANCEL)
    return false;
  WriteInstallStatus(kStatusCancel);
  return true;
}

bool PaintIconWhenMinimized(CWnd& dialog, HICON icon) {
  if (!dialog.IsIconic()) return false;
  CPaintDC dc(&dialog);
  dialog.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  RECT rect;
  dialog.GetClientRect(&rect);
  dc.DrawIcon((rect.right - rect.left - cx + 1) / 2, (rect.bottom - rect.top - cy + 1) / 2, icon);
  return true;
}
