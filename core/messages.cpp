// The message boxes and the setup window.
#include "core/messages.h"

#include <utility>

#include "core/run_log.h"
#include "core/seams.h"
#include "core/what_if.h"
#include "framework/afxwin.h"

const char kInstallCaption[] = "Kestrune Install";

HCURSOR savedCursor = nullptr;
HCURSOR waitCursor = nullptr;

namespace {

bool boxesSilent = false;

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
  }
}

int WINAPI FrameworkBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  return ShowMessageBox(owner, text ? text : "", caption, flags);
}

}  // namespace

int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT flags) {
  LogEvent(std::string(boxesSilent ? "message box, not shown (silent run) \"" : "message box \"") +
           (caption ? caption : "") + "\": " + text);
  const int answer = boxesSilent ? IDOK : sys.messageBox(owner, text.c_str(), caption, flags);
  LogEvent(std::string("answer: ") + AnswerName(answer));
  return answer;
}

void RouteMessageBoxes(bool silent) {
  afxMessageBox = FrameworkBox;
  boxesSilent = silent;
}

bool BoxesSilent() { return boxesSilent; }

namespace {

void ShowWarning(const std::string& text) {
  // While a dialog runs it is the active window, and it stays hidden for the
  // rest of the run; at start-up nothing is active and nothing is hidden.
  ShowWindow(GetActiveWindow(), SW_HIDE);
  SetCursor(savedCursor);
  ShowMessageBox(nullptr, text, kInstallCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

}  // namespace

void ShowInstallNotice(std::string text) {
  // A notice tells what the run has done: a what-if run has done nothing,
  // and its list of changes takes the notice's place.
  if (WhatIf()) {
    LogEvent("message box, not shown (what-if run) \"" + std::string(kInstallCaption) + "\": " +
             text);
    return;
  }
  ShowWarning(text);
}

void ShowInstallError(std::string text) {
  CountProblem();
  ShowWarning(text);
}

int AskOkCancel(std::string text) {
  SetCursor(savedCursor);
  return ShowMessageBox(nullptr, text, kInstallCaption, MB_OKCANCEL | MB_ICONWARNING);
}

int AskYesNo(std::string text) {
  ShowWindow(GetActiveWindow(), SW_HIDE);
  SetCursor(savedCursor);
  return ShowMessageBox(nullptr, text, kInstallCaption, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
}

void MaximizeSetupWindow() {
  HWND setup = FindWindowA("InstallShield_Win", "Setup");
  if (setup != nullptr && !IsZoomed(setup)) ShowWindow(setup, SW_SHOWMAXIMIZED);
}
