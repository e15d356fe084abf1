// What the seven configuration dialogs do alike: their initialisation, the
// OK action, the Cancel question and the icon of a minimised dialog.
#ifndef KRN_DIALOGS_DIALOG_ACTIONS_H
#define KRN_DIALOGS_DIALOG_ACTIONS_H

#include <functional>

#include "configuration/fields.h"
#include "framework/afxwin.h"

// The dialog's initialisation between CDialog::OnInitDialog, which the class
// calls before, and the TRUE it returns after: the configuration's start,
// each field's control set to the value it starts from, the backup notices
// when the dialog has them, the dialog centred.
void InitializeConfigDialog(CWnd& dialog, bool backupNotices);

// The OK action of dialog `dialogId`: the wait cursor, the fields read back,
// the directory entries checked (each must be a directory Windows can create
// and store), then the configuration with the values `read` gives. False
// when the action stopped with the dialog still open (a field failed
// validation or an entry is too long) and, doing nothing, once an OK action
// has begun; the class closes the dialog on true.
bool RunOkAction(CWnd& dialog, int dialogId, const std::function<ConfigValues()>& read);

// The Cancel question: true when the dialog is to close. Once the OK action
// has begun, false without asking.
bool ConfirmCancel();

// Draws the icon when the dialog is minimised; false when it is not, and the
// painting is left to the default processing.
bool PaintIconWhenMinimized(CWnd& dialog, HICON icon);

extern const char kCancelQuestion[];

#endif
