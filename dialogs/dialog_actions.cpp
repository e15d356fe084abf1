// The dialogs' shared initialisation, OK steps, Cancel question and painting.
#include "dialogs/dialog_actions.h"

#include <string>
#include <vector>

#include "app/fatal.h"
#include "app/install_params.h"
#include "app/messages.h"
#include "app/options.h"
#include "app/run_log.h"
#include "app/seams.h"
#include "dialogs/configuration.h"
#include "res/resource.h"
#include "settings/install_status.h"

const char kCancelQuestion[] =
    "If you exit from Setup program now, the KRN installation will be incomplete. "
    "The setup program has copied the KRN files to your computer, but has not "
    "completed the KRN configuration.\n\nClick OK to complete the KRN "
    "installation, including KRN configuration.\nClick Cancel to exit the Setup "
    "program.";

namespace {

// Set once the OK action has begun configuring. Its message boxes run their
// own message loops, in which a further OK or Cancel command reaches the
// dialog; from then on such a command does nothing, so that the action runs
// to its end once.
bool okActionStarted = false;

static_assert(kMaxDirectoryEntry + 1 <= kMaxPath, "a directory value fits a path buffer");

}  // namespace

std::string SystemTempPath() {
  DWORD needed = GetTempPathA(0, nullptr);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed + 1, '\0');
  DWORD length = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return std::string();
  return std::string(buffer.data(), length);
}

void InitializeConfigDialog(CWnd& dialog, unsigned controls) {
  installParams.configStarted = "1";
  // Values given for the run take the place of the proposals.
  const ConfigValues initial = ProposedValues(controls & kStateBox, controls & kTempBox);
  if (controls & kStateBox) dialog.SetDlgItemText(IDC_STATE_DIR, initial.stateDir.c_str());
  if (controls & kTempBox) dialog.SetDlgItemText(IDC_TEMP_DIR, initial.tempDir.c_str());
  if (presetValues.maxConnections)
    dialog.SetDlgItemText(IDC_MAX_CONNECTIONS, std::to_string(initial.maxConnections).c_str());
  if (presetValues.adminChoice)
    CheckRadioButton(dialog.m_hWnd, IDC_COPY_TO_PEOPLEFILE, IDC_SEPARATE_DATABASE,
                     initial.adminChoice == 0 ? IDC_COPY_TO_PEOPLEFILE : IDC_SEPARATE_DATABASE);
  WriteInstallStatus(kStatusError);
  if (controls & kNotices) {
    const std::string& mail = installParams.mailTemplateName;
    dialog.SetDlgItemText(
        IDC_NOTICE_COPY,
        ("Install program backs up these files:  PUBVPL.BAK for PUBNAMES.VPL;  "
         "MAILVPL.BAK for " + mail + "; and MAILBVPL.BAK for MAILBOX.VPL.").c_str());
    dialog.SetDlgItemText(
        IDC_NOTICE_SEPARATE,
        ("Install program backs up these files:  MAILVPL.BAK for " + mail +
         "; and MAILBVPL.BAK for MAILBOX.VPL.").c_str());
  }
  dialog.CenterWindow();
  savedCursor = GetCursor();
  waitCursor = LoadCursorA(nullptr, IDC_WAIT);
}

bool BeginOkAction(CWnd& dialog, std::initializer_list<DirectoryEntry> directories) {
  if (okActionStarted) return false;
  SetCursor(waitCursor);
  // The framework has shown its own prompt for a connection limit that is not
  // a whole number; the administrator corrects it and presses OK again.
  if (!dialog.UpdateData(TRUE)) {
    LogEvent("the connection box holds no whole number; the dialog stays open");
    SetCursor(savedCursor);
    return false;
  }
  for (const DirectoryEntry& entry : directories) {
    if (DirectoryEntryFits(entry.value->str())) continue;
    // Not ShowInstallError: that hides the dialog, which stays open here.
    SetCursor(savedCursor);
    sys.messageBox(dialog.m_hWnd, (kPathTooLongPrefix + entry.value->str()).c_str(),
                   kInstallCaption, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog.m_hWnd, entry.control));
    return false;
  }
  okActionStarted = true;
  return true;
}

void FinishOkAction() {
  SetCursor(savedCursor);
  WriteInstallStatus(kStatusSuccess);
}

bool ConfirmCancel() {
  if (okActionStarted) return false;
  if (installParams.configStarted != "1") return true;
  if (AskOkCancel(kCancelQuestion) != IDCANCEL) return false;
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
