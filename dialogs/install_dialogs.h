// The seven configuration dialogs, one per installation mode: thin classes
// over one base, which shows the fields of its mode (configuration/modes.h)
// and exchanges them with their controls as the field table gives them;
// what they share beyond that is in dialog_actions.h.
#ifndef KRN_DIALOGS_INSTALL_DIALOGS_H
#define KRN_DIALOGS_INSTALL_DIALOGS_H

#include <vector>

#include "configuration/fields.h"
#include "configuration/modes.h"
#include "framework/afxwin.h"
#include "res/resource.h"

// The dialog of one mode.
class CConfigDialog : public CDialog {
 public:
  CConfigDialog(int dialogId, CWnd* parent);
  HICON m_hIcon;

 protected:
  // The mode's fields, in the field table's order (the order the framework's
  // validation stops in at a field that fails).
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnOkClicked();
  // The fields' values as the dialog holds them.
  ConfigValues Values() const;
  DECLARE_MESSAGE_MAP(CConfigDialog)

 private:
  const Mode& mode_;
  // One of each per row of the field table: a directory's text, a number
  // or a choice's value (a field of another mode keeps its default).
  std::vector<CString> texts_;
  std::vector<int> numbers_;
};

#define KRN_MODE_DIALOG(theClass, dialogId)                                            \
  class theClass : public CConfigDialog {                                              \
   public:                                                                             \
    static constexpr int kDialog = dialogId;                                           \
    explicit theClass(CWnd* parent = nullptr) : CConfigDialog(kDialog, parent) {}      \
  }

KRN_MODE_DIALOG(CRequestAgentDlg, IDD_REQUEST_AGENT);     // 101: request agent
KRN_MODE_DIALOG(CServerAdminDlg, IDD_SERVER_ADMIN);       // 102: core server, admin templates
KRN_MODE_DIALOG(CCoreServerDlg, IDD_CORE_SERVER);         // 103: core server
KRN_MODE_DIALOG(CFullInstallDlg, IDD_FULL_INSTALL);       // 104: all three components
KRN_MODE_DIALOG(CServerAgentDlg, IDD_SERVER_AGENT);       // 105: core server, request agent
KRN_MODE_DIALOG(CAgentAdminDlg, IDD_AGENT_ADMIN);         // 106: request agent, admin templates
KRN_MODE_DIALOG(CAdminTemplatesDlg, IDD_ADMIN_TEMPLATES); // 107: admin templates

#undef KRN_MODE_DIALOG

// Runs the dialog of resource `dialogId` modally as the application's main
// window; false when no class has that resource.
bool RunModeDialog(int dialogId, CWnd** mainWindow);

#endif
