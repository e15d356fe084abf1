// The seven configuration dialog classes: construction, data exchange and
// the values of their fields per class; the rest is shared.
#include "dialogs/install_dialogs.h"

#include "dialogs/dialog_actions.h"
#include "res/resource.h"

// The message map and the handlers that are the same in every class;
// `notices`: the dialog shows the backup notices.
#define KRN_CONFIG_DIALOG_COMMON(theClass, notices)                                  \
  BEGIN_MESSAGE_MAP(theClass, CDialog)                                               \
  ON_WM_PAINT()                                                                      \
  ON_WM_QUERYDRAGICON()                                                              \
  ON_BN_CLICKED(IDOK, OnOkClicked)                                                   \
  ON_BN_CLICKED(IDCANCEL, OnCancel)                                                  \
  END_MESSAGE_MAP()                                                                  \
  BOOL theClass::OnInitDialog() {                                                    \
    CDialog::OnInitDialog();                                                         \
    InitializeConfigDialog(*this, notices);                                          \
    return TRUE;                                                                     \
  }                                                                                  \
  void theClass::OnOkClicked() {                                                     \
    if (RunOkAction(*this, m_templateId, [this] { return Values(); }))               \
      CDialog::OnCancel();                                                           \
  }                                                                                  \
  void theClass::OnPaint() {                                                         \
    if (!PaintIconWhenMinimized(*this, m_hIcon)) Default();                          \
  }                                                                                  \
  HCURSOR theClass::OnQueryDragIcon() { return m_hIcon; }                            \
  void theClass::OnCancel() {                                                        \
    if (ConfirmCancel()) CDialog::OnCancel();                                        \
  }

namespace {
// Runs in the constructors' initialiser lists, so the application object must exist before a
// dialog is constructed. The handle kept in m_hIcon serves both OnPaint and OnQueryDragIcon.
HICON ApplicationIcon() { return AfxGetApp()->LoadIcon(IDR_MAINFRAME); }
}  // namespace

// ---- 101: request agent -------------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CRequestAgentDlg, false)

CRequestAgentDlg::CRequestAgentDlg(CWnd* parent)
    : CDialog(IDD_REQUEST_AGENT, parent), m_maxConnections(kDefaultMaxConnections), m_hIcon(ApplicationIcon()) {}

// Works in both directions: RunOkAction calls UpdateData(TRUE), which brings the controls'
// contents into the members, while an exchange the other way writes the members to the controls.
// InitializeConfigDialog sets the controls directly, so the members can lag behind the window
// until OK is pressed.
void CRequestAgentDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  // The member is a number, so text that is not a whole number makes UpdateData fail; RunOkAction
  // then stops before it asks for Values().
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
}

// Called through the lambda in OnOkClicked, after a successful exchange, so the members match the
// window. stateDir stays empty and adminChoice stays 1; the request agent's row in the step table
// uses neither.
ConfigValues CRequestAgentDlg::Values() const {
  ConfigValues values;
  values.tempDir = m_tempDir.str();
  values.maxConnections = m_maxConnections;
  return values;
}

// ---- 102: core server and administration templates ----------------------
KRN_CONFIG_DIALOG_COMMON(CServerAdminDlg, true)

CServerAdminDlg::CServerAdminDlg(CWnd* parent)
    : CDialog(IDD_SERVER_ADMIN, parent), m_adminChoice(kDefaultAdminChoice), m_hIcon(ApplicationIcon()) {}

void CServerAdminDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  // Stores the zero-based position of the checked button in the group that starts at this control:
  // 0 for the first, 1 for the next, -1 for none. InitializeConfigDialog checks one of the two
  // beforehand, so -1 does not normally arise.
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

ConfigValues CServerAdminDlg::Values() const {
  ConfigValues values;
  values.stateDir = m_stateDir.str();
  values.tempDir = m_tempDir.str();
  // The button position needs no translation: InstallDatabaseDesigns takes 0 as the address-book
  // template and any other value as a separate database.
  values.adminChoice = m_adminChoice;
  return values;
}

// ---- 103: core server ---------------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CCoreServerDlg, false)

CCoreServerDlg::CCoreServerDlg(CWnd* parent)
    : CDialog(IDD_CORE_SERVER, parent), m_hIcon(ApplicationIcon()) {}

void CCoreServerDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
}

// The limit and the choice keep the defaults of ConfigValues, 50 and 1. Neither takes effect: the
// system settings receive 0 as the limit, and this dialog installs no designs.
ConfigValues CCoreServerDlg::Values() const {
  ConfigValues values;
  values.stateDir = m_stateDir.str();
  values.tempDir = m_tempDir.str();
  return values;
}

// ---- 104: all three components ------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CFullInstallDlg, true)

CFullInstallDlg::CFullInstallDlg(CWnd* parent)
    : CDialog(IDD_FULL_INSTALL, parent),
      m_maxConnections(kDefaultMaxConnections),
      m_adminChoice(kDefaultAdminChoice),
      m_hIcon(ApplicationIcon()) {}

void CFullInstallDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

// This is the one dialog that fills all four values, so no default of ConfigValues survives here.
// A field added to the dialog has to be added to the exchange, to this method and to its row in
// the step table.
ConfigValues CFullInstallDlg::Values() const {
  ConfigValues values;
  values.stateDir = m_stateDir.str();
  values.tempDir = m_tempDir.str();
  values.maxConnections = m_maxConnections;
  values.adminChoice = m_adminChoice;
  return values;
}

// ---- 105: core server and request agent ---------------------------------
KRN_CONFIG_DIALOG_COMMON(CServerAgentDlg, false)

CServerAgentDlg::CServerAgentDlg(CWnd* parent)
    : CDialog(IDD_SERVER_AGENT, parent), m_maxConnections(kDefaultMaxConnections), m_hIcon(ApplicationIcon()) {}

void CServerAgentDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
}

// adminChoice is left at 1 because the window has no buttons for it. The configuration passes 1
// for this dialog by itself, so a different value here would not change which design is installed.
ConfigValues CServerAgentDlg::Values() const {
  ConfigValues values;
  values.stateDir = m_stateDir.str();
  values.tempDir = m_tempDir.str();
  values.maxConnections = m_maxConnections;
  return values;
}

// ---- 106: request agent and administration templates --------------------
KRN_CONFIG_DIALOG_COMMON(CAgentAdminDlg, true)

CAgentAdminDlg::CAgentAdminDlg(CWnd* parent)
    : CDialog(IDD_AGENT_ADMIN, parent),
      m_maxConnections(kDefaultMaxConnections),
      m_adminChoice(kDefaultAdminChoice),
      m_hIcon(ApplicationIcon()) {}

void CAgentAdminDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

// stateDir stays empty, and the step table keeps it from being created as a directory; the system
// settings get "" for it.
ConfigValues CAgentAdminDlg::Values() const {
  ConfigValues values;
  values.tempDir = m_tempDir.str();
  values.maxConnections = m_maxConnections;
  values.adminChoice = m_adminChoice;
  return values;
}

// ---- 107: administration templates --------------------------------------
KRN_CONFIG_DIALOG_COMMON(CAdminTemplatesDlg, true)

CAdminTemplatesDlg::CAdminTemplatesDlg(CWnd* parent)
    : CDialog(IDD_ADMIN_TEMPLATES, parent), m_adminChoice(kDefaultAdminChoice), m_hIcon(ApplicationIcon()) {}

void CAdminTemplatesDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

// The directories stay empty and the limit stays 50, without effect: this dialog's row creates no
// directory and skips the system settings, leaving the design installation and the closing steps.
ConfigValues CAdminTemplatesDlg::Values() const {
  ConfigValues values;
  values.adminChoice = m_adminChoice;
  return values;
}

// ---- the dialog of the mode ---------------------------------------------
namespace {
// *mainWindow points to the dialog while it is open, so code outside can reach the window during
// the modal loop, and is null again on return.
template <class Dialog>
void RunDialog(CWnd** mainWindow) {
  Dialog* dialog = new Dialog(nullptr);
  *mainWindow = dialog;
  // The result is dropped because it cannot tell the outcomes apart: a completed OK action closes
  // the dialog through CDialog::OnCancel, just as Cancel does. ConfiguredValues tells whether the
  // configuration completed.
  dialog->DoModal();
  delete dialog;
  *mainWindow = nullptr;
}
}  // namespace

// True means that a dialog was shown and has closed, not that anything was configured. An unknown
// ID gives false and leaves *mainWindow untouched. Each case must name the class whose constructor
// uses the same ID, since the OK action picks its steps by the dialog's own template ID.
bool RunModeDialog(int dialogId, CWnd** mainWindow) {
  switch (dialogId) {
    case IDD_REQUEST_AGENT: RunDialog<CRequestAgentDlg>(mainWindow); return true;
    case IDD_SERVER_ADMIN: RunDialog<CServerAdminDlg>(mainWindow); return true;
    case IDD_CORE_SERVER: RunDialog<CCoreServerDlg>(mainWindow); return true;
    case IDD_FULL_INSTALL: RunDialog<CFullInstallDlg>(mainWindow); return true;
    case IDD_SERVER_AGENT: RunDialog<CServerAgentDlg>(mainWindow); return true;
    case IDD_AGENT_ADMIN: RunDialog<CAgentAdminDlg>(mainWindow); return true;
    case IDD_ADMIN_TEMPLATES: RunDialog<CAdminTemplatesDlg>(mainWindow); return true;
    default: return false;
  }
}
