// The product's message boxes, the cursors they restore, and the setup
// program's window that is maximised again at the normal end. Every box of
// the run is shown here, and logged with its answer.
#ifndef KRN_CORE_MESSAGES_H
#define KRN_CORE_MESSAGES_H

#include <windows.h>

#include <string>

extern const char kInstallCaption[];  // "Kestrune Install"

// Set when a dialog initialises; empty until then.
extern HCURSOR savedCursor;
extern HCURSOR waitCursor;

// Shows a box through the message-box seam and logs it with its answer; in a
// silent run it is only logged, and answered OK.
int ShowMessageBox(HWND owner, const std::string& text, const char* caption, UINT flags);

// From here on the framework's own prompt is shown as the product's boxes
// are; with `silent`, no box is shown at all.
void RouteMessageBoxes(bool silent);

// Whether the boxes are only logged (a silent run).
bool BoxesSilent();

// A warning with OK, task-modal. Hides the active window first. The run
// counts it as a problem reported (the log's last line tells how many).
void ShowInstallError(std::string text);
// The same box for a notice that reports no failure; a what-if run only logs
// it.
void ShowInstallNotice(std::string text);
// A warning with OK and Cancel; returns IDOK or IDCANCEL.
int AskOkCancel(std::string text);
// A question with Yes and No; returns IDYES or IDNO. Hides the active
// window first, as the warnings do.
int AskYesNo(std::string text);
// Shows the setup program's main window maximised when it is not already.
void MaximizeSetupWindow();

#endif
