// The message boxes and the setup window.
#include "app/messages.h"

#include "app/seams.h"

const char kInstallCaption[] = "Kestrune Install";

HCURSOR savedCursor = nullptr;
HCURSOR waitCursor = nullptr;

void ShowInstallError(std::string text) {
  // While a dialog runs it is the active window, and it stays hidden for the
  // rest of the run; at start-up nothing is active and nothing is hidden.
  ShowWindow(GetActiveWindow(), SW_HIDE);
  SetCursor(savedCursor);
  sys.messageBox(nullptr, text.c_str(), kInstallCaption,
                 MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

int AskOkCancel(std::string text) {
  SetCursor(savedCursor);
  return sys.messageBox(nullptr, text.c_str(), kInstallCaption,
                        MB_OKCANCEL | MB_ICONWARNING);
}

void MaximizeSetupWindow() {
  HWND setup = FindWindowA("InstallShield_Win", "Setup");
  if (setup != nullptr && !IsZoomed(setup)) ShowWindow(setup, SW_SHOWMAXIMIZED);
}
