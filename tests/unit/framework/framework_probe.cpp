// The framework tests' application object, dialogs and message-box answerer.
#include "framework_probe.h"

#include <gtest/gtest.h>

// The one application object, constructed before main runs. The AfxWinMain test expects
// AfxGetApp() to return this very object.
CProbeApp probeApp;

BEGIN_MESSAGE_MAP(CProbeApp, CWinApp)
ON_COMMAND(kAppCommand, OnAppCommand)
END_MESSAGE_MAP()

BOOL CProbeApp::InitInstance() {
  ++initInstanceCalls;
  // A null pointer is recorded as "(null)", since a std::string must not be built from null.
  cmdLineSeen = m_lpCmdLine ? m_lpCmdLine : "(null)";
  return FALSE;
}

namespace {

INT_PTR CALLBACK LiveDialogProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The value only has to be nonzero: BoxAnswerer::Visit passes over windows that have one, so
    // an answerer never presses a button in this dialog.
    SetWindowLongPtrA(window, DWLP_USER, 1);  // one of the tests' dialogs
    return TRUE;
  }
  return FALSE;
}

BoxAnswerer* activeAnswerer = nullptr;

// 150 ticks of 200 ms make 30,000 ms.
constexpr UINT kGuardMilliseconds = 200;
constexpr int kGuardTicks = 150;  // 30 seconds: only a broken case gets there

struct Guard {
  HWND dialog = nullptr;
  int ticks = 0;
} guard;

void CALLBACK GuardTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!guard.dialog) {
    // The dialog is the thread's active window once it runs.
    HWND active = GetActiveWindow();
    if (active && GetWindowLongPtrA(active, DWLP_USER)) guard.dialog = active;
  }
  // Ticks count from the start of RunModal, even before the dialog is known. The dialog is ended
  // only once its handle has been found and still names a window.
  if (++guard.ticks >= kGuardTicks && guard.dialog && IsWindow(guard.dialog))
    EndDialog(guard.dialog, kStuckResult);
}

}  // namespace

CLiveDialog::CLiveDialog(UINT templateId, HWND owner) {
  m_hWnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), owner,
                              LiveDialogProc, 0);
  EXPECT_NE(m_hWnd, nullptr) << "dialog template " << templateId;
}

CLiveDialog::~CLiveDialog() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_COMMAND(kProbeCommand, OnProbe)
END_MESSAGE_MAP()

BOOL CProbeDlg::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  if (onInit) onInit(*this);
  return result;
}

void CProbeDlg::OnOK() {
  // Recorded before the base handler runs, so the call is listed even if the base leaves the
  // dialog open.
  calls.push_back("OnOK");
  CDialog::OnOK();
}

void CProbeDlg::OnCancel() {
  calls.push_back("OnCancel");
  CDialog::OnCancel();
}

void CProbeDlg::OnProbe() {
  calls.push_back("OnProbe");
  if (onProbe) onProbe(*this);
}

BEGIN_MESSAGE_MAP(CDerivedProbeDlg, CProbeDlg)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDOK, OnOkClicked)
END_MESSAGE_MAP()

void CDerivedProbeDlg::OnOkClicked() {
  calls.push_back("OnOkClicked");
  EndDialog(kOkClickedResult);
}

void CDerivedProbeDlg::OnPaint() {
  ++paints;
  // Either way the paint must validate the window; otherwise Windows keeps sending WM_PAINT and
  // the count keeps growing.
  if (paintByDefault) {
    Default();
    return;
  }
  CPaintDC dc(this);
}

INT_PTR RunModal(CDialog& dialog) {
  // Drops the handle and the tick count of the previous run, which would otherwise end this dialog
  // too early or aim at a dead window.
  guard = Guard();
  // A timer without a window gets its id from SetTimer, and its callback runs when the modal loop
  // dispatches WM_TIMER.
  UINT_PTR timer = SetTimer(nullptr, 0, kGuardMilliseconds, GuardTick);
  INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, timer);
  return result;
}

// Posting only queues the message, so a test can call this from onInit and the modal loop handles
// it later. For a missing control the assertion returns before anything is posted.
void PostTo(CWnd& dialog, int control, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND target = control ? GetDlgItem(dialog.m_hWnd, control) : dialog.m_hWnd;
  ASSERT_NE(target, nullptr) << "control " << control;
  PostMessageA(target, message, wParam, lParam);
}

BoxAnswerer::BoxAnswerer(int button, std::function<void(const SeenBox&)> then)
    : button_(button), then_(std::move(then)) {
  // The static callbacks carry no instance, so they reach it through this pointer. Keep one
  // answerer alive at a time.
  activeAnswerer = this;
  timer_ = SetTimer(nullptr, 0, 20, Tick);
}

BoxAnswerer::~BoxAnswerer() {
  KillTimer(nullptr, timer_);
  activeAnswerer = nullptr;
}

void CALLBACK BoxAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!activeAnswerer) return;
  // Closed windows are forgotten because Windows can reuse a handle, and a new box with an old
  // handle would be skipped.
  for (auto it = activeAnswerer->answered_.begin(); it != activeAnswerer->answered_.end();)
    it = IsWindow(*it) ? std::next(it) : activeAnswerer->answered_.erase(it);
  EnumThreadWindows(GetCurrentThreadId(), Visit, 0);
}

BOOL CALLBACK BoxAnswerer::Visit(HWND window, LPARAM) {
  BoxAnswerer* self = activeAnswerer;
  char className[16] = "";
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  if (GetWindowLongPtrA(window, DWLP_USER) != 0 || self->answered_.count(window)) return TRUE;
  SeenBox box;
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  box.caption = text;
  text[0] = '\0';
  GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  box.text = text;
  box.owner = GetWindow(window, GW_OWNER);
  const int kIconControl = 0x0440;  // where the message box keeps its icon
  box.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(window, kIconControl, STM_GETICON, 0, 0));
  box.hasCancel = GetDlgItem(window, IDCANCEL) != nullptr;
  // Marked before the answer is posted and `then_` runs: the box stays open until it handles the
  // message, and another tick in between must not record it twice.
  self->answered_.insert(window);
  self->boxes.push_back(box);
  PostMessageA(window, WM_COMMAND, self->button_, 0);
  if (self->then_) self->then_(box);
  return TRUE;
}

std::string ProgramName() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path);
  name = name.substr(name.find_last_of('\\') + 1);
  // Cuts at the last dot only, so "a.b.exe" gives "a.b"; a name without a dot stays whole.
  return name.substr(0, name.find_last_of('.'));
}
