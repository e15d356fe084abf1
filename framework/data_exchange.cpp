// Data exchange between a dialog's members and its controls: text, whole
// numbers with the framework's prompt, and radio groups.
#include <string>

#include "framework/afximpl.h"
#include "framework/whole_number.h"

namespace {

const char kIntegerPrompt[] = "Please enter an integer.";

HWND DialogOf(const CDataExchange* dx) { return dx->m_pDlgWnd->m_hWnd; }

}  // namespace

int(WINAPI* afxMessageBox)(HWND, LPCSTR, LPCSTR, UINT) = MessageBoxA;

bool AfxParseInt(const char* text, int* value) { return ParseWholeNumber(text, value); }

void CDataExchange::Fail(int id) {
  HWND dialog = m_pDlgWnd->m_hWnd;
  if (HWND control = GetDlgItem(dialog, id)) {
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    SendMessageA(control, EM_SETSEL, 0, -1);
  }
  m_bFailed = true;
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate)
    value = dx->m_pDlgWnd->GetDlgItemText(id);
  else
    dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  if (dx->m_bFailed) return;
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemText(id, std::to_string(value).c_str());
    return;
  }
  int parsed = 0;
  if (AfxParseInt(dx->m_pDlgWnd->GetDlgItemText(id), &parsed)) {
    value = parsed;
    return;
  }
  afxMessageBox(DialogOf(dx), kIntegerPrompt, AfxAppName(), MB_OK | MB_ICONEXCLAMATION);
  dx->Fail(id);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  if (dx->m_bFailed) return;
  HWND control = GetDlgItem(DialogOf(dx), id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) value = -1;
  // The group runs in template order from `id` to the next control that
  // begins a group; only its radio buttons count.
  int index = 0;
  do {
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (dx->m_bSaveAndValidate) {
        if (value == -1 && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
      } else {
        SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++index;
    }
    control = GetWindow(control, GW_HWNDNEXT);
  } while (control && !(GetWindowLongA(control, GWL_STYLE) & WS_GROUP));
}
