// The configuration dialogs' base: construction, data exchange and the
// values of the mode's fields from the field table; the classes of the
// modes; the rest is shared (dialog_actions.cpp).
#include "dialogs/install_dialogs.h"

#include <iterator>

#include "dialogs/dialog_actions.h"

BEGIN_MESSAGE_MAP(CConfigDialog, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDOK, OnOkClicked)
ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {
HICON ApplicationIcon() { return AfxGetApp()->LoadIcon(IDR_MAINFRAME); }

std::size_t FieldCount() { return static_cast<std::size_t>(AllFields().end() - AllFields().begin()); }
}  // namespace

CConfigDialog::CConfigDialog(int dialogId, CWnd* parent)
    : CDialog(dialogId, parent),
      m_hIcon(ApplicationIcon()),
      mode_(*ModeOfDialog(dialogId)),
      texts_(FieldCount()),
      numbers_(FieldCount()) {
  // A number or a choice starts from its default, as ConfigValues has it.
  const ConfigValues defaults;
  std::size_t i = 0;
  for (const Field& field : AllFields()) {
    if (field.number != nullptr) numbers_[i] = defaults.*field.number;
    ++i;
  }
}

void CConfigDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  std::size_t i = 0;
  for (const Field& field : AllFields()) {
    if (field.components & mode_.components()) {
      switch (field.kind) {
        case FieldKind::Directory: DDX_Text(dx, field.control, texts_[i]); break;
        case FieldKind::Number: DDX_Text(dx, field.control, numbers_[i]); break;
        case FieldKind::Choice: DDX_Radio(dx, field.control, numbers_[i]); break;
      }
    }
    ++i;
  }
}

ConfigValues CConfigDialog::Values() const {
  ConfigValues values;
  std::size_t i = 0;
  for (const Field& field : AllFields()) {
    if (field.components & mode_.components()) {
      if (field.text != nullptr) values.*field.text = texts_[i].str();
      else values.*field.number = numbers_[i];
    }
    ++i;
  }
  return values;
}

BOOL CConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, mode_.backupNotices());
  return TRUE;
}

void CConfigDialog::OnOkClicked() {
  if (RunOkAction(*this, m_templateId, [this] { return Values(); })) CDialog::OnCancel();
}

void CConfigDialog::OnPaint() {
  if (!PaintIconWhenMinimized(*this, m_hIcon)) Default();
}

HCURSOR CConfigDialog::OnQueryDragIcon() { return m_hIcon; }

void CConfigDialog::OnCancel() {
  if (ConfirmCancel()) CDialog::OnCancel();
}

// ---- the dialog of the mode ---------------------------------------------
namespace {

template <class Dialog>
void RunDialog(CWnd** mainWindow) {
  Dialog* dialog = new Dialog(nullptr);
  *mainWindow = dialog;
  dialog->DoModal();
  delete dialog;
  *mainWindow = nullptr;
}

// The class of each mode's dialog: every mode has one.
template <class... Dialogs>
struct ModeDialogs {
  static_assert(sizeof...(Dialogs) == std::size(kModes) &&
                    ((ModeOfDialog(Dialogs::kDialog) != nullptr) && ...),
                "every mode's dialog has a class");
  static bool Run(int dialogId, CWnd** mainWindow) {
    return ((dialogId == Dialogs::kDialog ? (RunDialog<Dialogs>(mainWindow), true) : false) ||
            ...);
  }
};

using AllModeDialogs = ModeDialogs<CRequestAgentDlg, CServerAdminDlg, CCoreServerDlg,
                                   CFullInstallDlg, CServerAgentDlg, CAgentAdminDlg,
                                   CAdminTemplatesDlg>;

}  // namespace

bool RunModeDialog(int dialogId, CWnd** mainWindow) {
  return AllModeDialogs::Run(dialogId, mainWindow);
}
