// Modal dialogs: the dialog procedure, the message-map dispatch, and the
// dialog's own OK and Cancel.
#include "framework/afximpl.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

// Reaches the protected parts of the framework's classes for the dispatch.
struct AfxDispatch {
  static const AFX_MSGMAP_ENTRY* Find(const CCmdTarget* target, UINT message, UINT code,
                                      UINT id) {
    for (const AFX_MSGMAP* map = target->GetMessageMap(); map; map = map->pBaseMap) {
      if (!map->lpEntries) continue;
      for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->nMessage != 0; ++entry) {
        if (entry->nMessage != message) continue;
        if (message == WM_COMMAND && (entry->nCode != code || entry->nID != id)) continue;
        return entry;
      }
    }
    return nullptr;
  }

  // Calls the window's handler of `entry`: the dialog procedure's result for
  // the message, FALSE when the handler left the message to Default().
  static INT_PTR Call(CWnd* wnd, const AFX_MSGMAP_ENTRY* entry, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    // A handler can run a modal loop of its own (a message box), in which
    // other messages reach the same window: keep the outer message's state.
    const UINT savedMessage = wnd->m_currentMessage;
    const WPARAM savedWParam = wnd->m_currentWParam;
    const LPARAM savedLParam = wnd->m_currentLParam;
    const bool savedDefault = wnd->m_defaultRequested;
    wnd->m_currentMessage = message;
    wnd->m_currentWParam = wParam;
    wnd->m_currentLParam = lParam;
    wnd->m_defaultRequested = false;

    INT_PTR result = TRUE;
    if (entry->nSig == AfxSig_hv) {
      // Back to the type ON_WM_QUERYDRAGICON stored it from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
      HCURSOR (CWnd::*handler)() = reinterpret_cast<HCURSOR (CWnd::*)()>(entry->pfn);
#pragma GCC diagnostic pop
      result = reinterpret_cast<INT_PTR>((wnd->*handler)());
    } else {
      (wnd->*entry->pfn)();
    }
    if (wnd->m_defaultRequested) result = FALSE;

    wnd->m_currentMessage = savedMessage;
    wnd->m_currentWParam = savedWParam;
    wnd->m_currentLParam = savedLParam;
    wnd->m_defaultRequested = savedDefault;
    return result;
  }

  // The dialog procedure's work after WM_INITDIALOG.
  static INT_PTR Message(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    const UINT id = message == WM_COMMAND ? LOWORD(wParam) : 0;
    if (const AFX_MSGMAP_ENTRY* entry = Find(wnd, message, code, id))
      return Call(wnd, entry, message, wParam, lParam);
    // A command no window handles gets its last chance at the application.
    CWinApp* app = AfxGetApp();
    if (message == WM_COMMAND && app) {
      if (const AFX_MSGMAP_ENTRY* entry = Find(app, message, code, id)) {
        (app->*entry->pfn)();
        return TRUE;
      }
    }
    return FALSE;
  }
};

namespace {

// Every dialog of the framework runs on this procedure; DWLP_USER holds the
// dialog object from WM_INITDIALOG on. A message that no map entry handles
// gets FALSE, so the dialog manager's default processing takes it: that is
// how Escape and the close box become the IDCANCEL command.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    dialog->m_hWnd = hwnd;
    return dialog->OnInitDialog();
  }
  CWnd* wnd = reinterpret_cast<CWnd*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!wnd) return FALSE;
  return AfxDispatch::Message(wnd, message, wParam, lParam);
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  INT_PTR result = DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_templateId), owner,
                                   AfxDlgProc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
