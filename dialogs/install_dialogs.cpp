// The seven configuration dialog classes: construction, data exchange,
// initialisation and OK action per class; the rest is shared.
#include "dialogs/install_dialogs.h"

#include "dialogs/configuration.h"
#include "dialogs/dialog_actions.h"
#include "res/resource.h"

// The message map and the handlers that are the same in every class.
#define KRN_CONFIG_DIALOG_COMMON(theClass)                                           \
  BEGIN_MESSAGE_MAP(theClass, CDialog)                                               \
  ON_WM_PAINT()                                                                      \
  ON_WM_QUERYDRAGICON()                                                              \
  ON_BN_CLICKED(IDOK, OnOkClicked)                                                   \
  ON_BN_CLICKED(IDCANCEL, OnCancel)                                                  \
  END_MESSAGE_MAP()                                                                  \
  void theClass::OnPaint() {                                                         \
    if (!PaintIconWhenMinimized(*this, m_hIcon)) Default();                          \
  }                                                                                  \
  HCURSOR theClass::OnQueryDragIcon() { return m_hIcon; }                            \
  void theClass::OnCancel() {                                                        \
    if (ConfirmCancel()) CDialog::OnCancel();                                        \
  }

namespace {
HICON ApplicationIcon() { return AfxGetApp()->LoadIcon(IDR_MAINFRAME); }
}  // namespace

// ---- 101: request agent -------------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CRequestAgentDlg)

CRequestAgentDlg::CRequestAgentDlg(CWnd* parent)
    : CDialog(IDD_REQUEST_AGENT, parent), m_maxConnections(50), m_hIcon(ApplicationIcon()) {}

void CRequestAgentDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
}

BOOL CRequestAgentDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kTempBox);
  return TRUE;
}

void CRequestAgentDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_REQUEST_AGENT, {"", m_tempDir.str(), m_maxConnections});
  CDialog::OnCancel();
}

// ---- 102: core server and administration templates ----------------------
KRN_CONFIG_DIALOG_COMMON(CServerAdminDlg)

CServerAdminDlg::CServerAdminDlg(CWnd* parent)
    : CDialog(IDD_SERVER_ADMIN, parent), m_adminChoice(1), m_hIcon(ApplicationIcon()) {}

void CServerAdminDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

BOOL CServerAdminDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kStateBox | kTempBox | kNotices);
  return TRUE;
}

void CServerAdminDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_STATE_DIR, &m_stateDir}, {IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_SERVER_ADMIN,
                        {m_stateDir.str(), m_tempDir.str(), 50, m_adminChoice});
  CDialog::OnCancel();
}

// ---- 103: core server ---------------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CCoreServerDlg)

CCoreServerDlg::CCoreServerDlg(CWnd* parent)
    : CDialog(IDD_CORE_SERVER, parent), m_hIcon(ApplicationIcon()) {}

void CCoreServerDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
}

BOOL CCoreServerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kStateBox | kTempBox);
  return TRUE;
}

void CCoreServerDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_STATE_DIR, &m_stateDir}, {IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_CORE_SERVER, {m_stateDir.str(), m_tempDir.str()});
  CDialog::OnCancel();
}

// ---- 104: all three components ------------------------------------------
KRN_CONFIG_DIALOG_COMMON(CFullInstallDlg)

CFullInstallDlg::CFullInstallDlg(CWnd* parent)
    : CDialog(IDD_FULL_INSTALL, parent),
      m_maxConnections(50),
      m_adminChoice(1),
      m_hIcon(ApplicationIcon()) {}

void CFullInstallDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

BOOL CFullInstallDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kStateBox | kTempBox | kNotices);
  return TRUE;
}

void CFullInstallDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_STATE_DIR, &m_stateDir}, {IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_FULL_INSTALL,
                        {m_stateDir.str(), m_tempDir.str(), m_maxConnections, m_adminChoice});
  CDialog::OnCancel();
}

// ---- 105: core server and request agent ---------------------------------
KRN_CONFIG_DIALOG_COMMON(CServerAgentDlg)

CServerAgentDlg::CServerAgentDlg(CWnd* parent)
    : CDialog(IDD_SERVER_AGENT, parent), m_maxConnections(50), m_hIcon(ApplicationIcon()) {}

void CServerAgentDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_STATE_DIR, m_stateDir);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
}

BOOL CServerAgentDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kStateBox | kTempBox);
  return TRUE;
}

void CServerAgentDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_STATE_DIR, &m_stateDir}, {IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_SERVER_AGENT, {m_stateDir.str(), m_tempDir.str(), m_maxConnections});
  CDialog::OnCancel();
}

// ---- 106: request agent and administration templates --------------------
KRN_CONFIG_DIALOG_COMMON(CAgentAdminDlg)

CAgentAdminDlg::CAgentAdminDlg(CWnd* parent)
    : CDialog(IDD_AGENT_ADMIN, parent),
      m_maxConnections(50),
      m_adminChoice(1),
      m_hIcon(ApplicationIcon()) {}

void CAgentAdminDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_TEMP_DIR, m_tempDir);
  DDX_Text(dx, IDC_MAX_CONNECTIONS, m_maxConnections);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

BOOL CAgentAdminDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kTempBox | kNotices);
  return TRUE;
}

void CAgentAdminDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {{IDC_TEMP_DIR, &m_tempDir}})) return;
  ConfigureInstallation(IDD_AGENT_ADMIN, {"", m_tempDir.str(), m_maxConnections, m_adminChoice});
  CDialog::OnCancel();
}

// ---- 107: administration templates --------------------------------------
KRN_CONFIG_DIALOG_COMMON(CAdminTemplatesDlg)

CAdminTemplatesDlg::CAdminTemplatesDlg(CWnd* parent)
    : CDialog(IDD_ADMIN_TEMPLATES, parent), m_adminChoice(1), m_hIcon(ApplicationIcon()) {}

void CAdminTemplatesDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, m_adminChoice);
}

BOOL CAdminTemplatesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitializeConfigDialog(*this, kNotices);
  return TRUE;
}

void CAdminTemplatesDlg::OnOkClicked() {
  if (!BeginOkAction(*this, {})) return;
  ConfigureInstallation(IDD_ADMIN_TEMPLATES, {"", "", 50, m_adminChoice});
  CDialog::OnCancel();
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
}  // namespace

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
