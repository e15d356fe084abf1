// What the seven configuration dialogs do alike: their initialisation, the
// steps of the OK action around the configuration, the Cancel question and
// the icon of a minimised dialog.
#ifndef KRN_DIALOGS_DIALOG_ACTIONS_H
#define KRN_DIALOGS_DIALOG_ACTIONS_H

#include <initializer_list>
#include <string>

#include "framework/afxwin.h"

// Which of the initialised controls a dialog's template has.
enum DialogControls : unsigned {
  kStateBox = 1,  // 1000, the state-database directory
  kTempBox = 2,   // 1001, the temporary-files directory
  kNotices = 4,   // 1008 and 1009, the backup notices
};

// Steps 2 to 8 of the initialisation; the class calls CDialog::OnInitDialog
// before and returns TRUE after.
void InitializeConfigDialog(CWnd& dialog, unsigned controls);

// A directory entry of the dialog: its control and the member it was read into.
struct DirectoryEntry {
  int control;
  const CString* value;
};

// The wait cursor, the fields read back, and the directory entries checked:
// each must be a directory Windows can create and store. False when the OK
// action must stop with the dialog still open: a field failed validation or
// an entry is too long; also false, doing nothing, once an OK action has
// begun.
bool BeginOkAction(CWnd& dialog, std::initializer_list<DirectoryEntry> directories);

// The saved cursor back and "SUCCESS"; the class then closes the dialog.
void FinishOkAction();

// The Cancel question: true when the dialog is to close. Once the OK action
// has begun, false without asking.
bool ConfirmCancel();

// Draws the icon when the dialog is minimised; false when it is not, and the
// painting is left to the default processing.
bool PaintIconWhenMinimized(CWnd& dialog, HICON icon);

// The system's temporary-files directory as the temporary box proposes it:
// whole however long, or empty when the system has none.
std::string SystemTempPath();

extern const char kCancelQuestion[];

#endif
