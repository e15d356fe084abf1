// The seven configuration dialogs, one per installation mode. Each shows the
// fields its installed components need; what they share is in
// dialog_actions.h.
#ifndef KRN_DIALOGS_INSTALL_DIALOGS_H
#define KRN_DIALOGS_INSTALL_DIALOGS_H

#include "configuration/fields.h"
#include "framework/afxwin.h"

// The members and handlers every dialog class declares.
#define KRN_CONFIG_DIALOG_HANDLERS(theClass)       \
 public:                                           \
  explicit theClass(CWnd* parent = nullptr);       \
  HICON m_hIcon;                                   \
                                                   \
 protected:                                        \
  void DoDataExchange(CDataExchange* dx) override; \
  BOOL OnInitDialog() override;                    \
  void OnCancel() override;                        \
  void OnPaint();                                  \
  HCURSOR OnQueryDragIcon();                       \
  void OnOkClicked();                              \
  /* the fields' values as the dialog holds them */ \
  ConfigValues Values() const;                     \
  DECLARE_MESSAGE_MAP(theClass)

class CRequestAgentDlg : public CDialog {  // 101: request agent
 public:
  CString m_tempDir;
  int m_maxConnections;
  KRN_CONFIG_DIALOG_HANDLERS(CRequestAgentDlg)
};

class CServerAdminDlg : public CDialog {  // 102: core server, admin templates
 public:
  CString m_stateDir;
  CString m_tempDir;
  int m_adminChoice;
  KRN_CONFIG_DIALOG_HANDLERS(CServerAdminDlg)
};

class CCoreServerDlg : public CDialog {  // 103: core server
 public:
  CString m_stateDir;
  CString m_tempDir;
  KRN_CONFIG_DIALOG_HANDLERS(CCoreServerDlg)
};

class CFullInstallDlg : public CDialog {  // 104: all three components
 public:
  CString m_stateDir;
  CString m_tempDir;
  int m_maxConnections;
  int m_adminChoice;
  KRN_CONFIG_DIALOG_HANDLERS(CFullInstallDlg)
};

class CServerAgentDlg : public CDialog {  // 105: core server, request agent
 public:
  CString m_stateDir;
  CString m_tempDir;
  int m_maxConnections;
  KRN_CONFIG_DIALOG_HANDLERS(CServerAgentDlg)
};

class CAgentAdminDlg : public CDialog {  // 106: request agent, admin templates
 public:
  CString m_tempDir;
  int m_maxConnections;
  int m_adminChoice;
  KRN_CONFIG_DIALOG_HANDLERS(CAgentAdminDlg)
};

class CAdminTemplatesDlg : public CDialog {  // 107: admin templates
 public:
  int m_adminChoice;
  KRN_CONFIG_DIALOG_HANDLERS(CAdminTemplatesDlg)
};

// Runs the dialog of resource `dialogId` modally as the application's main
// window; false when no class has that resource.
bool RunModeDialog(int dialogId, CWnd** mainWindow);

#endif
