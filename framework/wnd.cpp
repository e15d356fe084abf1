// Window helpers of CWnd, data exchange through UpdateData, and the paint
// context.
#include <string>

#include "framework/afxwin.h"

// Puts a window object's methods over its m_hWnd: most forward straight to the Win32 call, while
// reading text, centring and painting add steps of their own. The message map has no entries and
// links to CCmdTarget's, so the dispatch in dialog.cpp passes through it to the base. UpdateData
// carries the direction to DoDataExchange in a CDataExchange and turns its failure flag into the
// result.
const AFX_MSGMAP CWnd::messageMap = {&CCmdTarget::messageMap, nullptr};
const AFX_MSGMAP* CWnd::GetMessageMap() const { return &CWnd::messageMap; }

void CWnd::SetDlgItemText(int id, const char* text) { ::SetDlgItemTextA(m_hWnd, id, text); }

CString CWnd::GetDlgItemText(int id) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return CString();
  // One more than the text length, for the null that GetWindowTextA writes: "OK" needs 3 bytes, 2
  // are copied, and the resize drops the rest.
  std::string text(::GetWindowTextLengthA(control) + 1, '\0');
  int copied = ::GetWindowTextA(control, &text[0], static_cast<int>(text.size()));
  text.resize(copied > 0 ? copied : 0);
  return CString(text);
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT work;
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    ::SetRect(&work, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  RECT around = work;
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &around);

  RECT own;
  ::GetWindowRect(m_hWnd, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  int x = (around.left + around.right) / 2 - width / 2;
  int y = (around.top + around.bottom) / 2 - height / 2;
  // Centred on an owner near the edge, the window still stays on the screen.
  if (x + width > work.right) x = work.right - width;
  // The left and top edges are checked last, so they win for a window larger than the work area:
  // 1000 wide on 0 to 800 gives -100, then -200, then 0.
  if (x < work.left) x = work.left;
  if (y + height > work.bottom) y = work.bottom - height;
  if (y < work.top) y = work.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// The dialog procedure returns FALSE for the message, and the dialog
// manager's default processing handles it.
LRESULT CWnd::Default() {
  // AfxDispatch::Call reads this after the handler returns.
  m_defaultRequested = true;
  return 0;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
