// The product's two message boxes, the cursors they restore, and the setup
// program's window that is maximised again at the normal end.
#ifndef KRN_APP_MESSAGES_H
#define KRN_APP_MESSAGES_H

#include <windows.h>

#include <string>

extern const char kInstallCaption[];  // "Kestrune Install"

// Set when a dialog initialises; empty until then.
extern HCURSOR savedCursor;
extern HCURSOR waitCursor;

// A warning with OK, task-modal. Hides the active window first.
void ShowInstallError(std::string text);
// A warning with OK and Cancel; returns IDOK or IDCANCEL.
int AskOkCancel(std::string text);
// Shows the setup program's main window maximised when it is not already.
void MaximizeSetupWindow();

#endif
