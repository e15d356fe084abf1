// What the framework tests share: the test program's application object, a
// dialog made from a real template without the modal loop, a modal dialog
// that records its handlers, and an answerer for message boxes.
#ifndef KRN_TESTS_FRAMEWORK_PROBE_H
#define KRN_TESTS_FRAMEWORK_PROBE_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/afxwin.h"

// Commands that the probes' message maps handle.
constexpr UINT kProbeCommand = 0x7001;  // CProbeDlg::OnProbe
constexpr UINT kAppCommand = 0x7002;    // CProbeApp::OnAppCommand

// The test program's one application object.
class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  void OnAppCommand() { ++appCommands; }

  int initInstanceCalls = 0;
  std::string cmdLineSeen;
  int appCommands = 0;

 protected:
  DECLARE_MESSAGE_MAP(CProbeApp)
};
extern CProbeApp probeApp;

// A dialog of the test program's resources, created modeless so that a test
// can read and write its controls; the exchange is the test's.
class CLiveDialog : public CWnd {
 public:
  explicit CLiveDialog(UINT templateId, HWND owner = nullptr);
  ~CLiveDialog() override;
  std::function<void(CDataExchange*)> exchange;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    if (exchange) exchange(dx);
  }
};

// A modal dialog on a real template that records, in order, which of its
// handlers ran. `onInit` runs at the end of OnInitDialog, `onProbe` when the
// kProbeCommand arrives.
class CProbeDlg : public CDialog {
 public:
  explicit CProbeDlg(UINT templateId) : CDialog(templateId) {}
  std::vector<std::string> calls;
  std::function<void(CProbeDlg&)> onInit;
  std::function<void(CProbeDlg&)> onProbe;
  std::function<void(CDataExchange*)> exchange;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(CDataExchange* dx) override {
    if (exchange) exchange(dx);
  }
  void OnProbe();
  DECLARE_MESSAGE_MAP(CProbeDlg)
};

// A probe with the entries the configuration dialogs have: its own handler
// for the OK button, painting and the drag icon.
class CDerivedProbeDlg : public CProbeDlg {
 public:
  static constexpr int kOkClickedResult = 77;
  explicit CDerivedProbeDlg(UINT templateId) : CProbeDlg(templateId) {}
  bool paintByDefault = true;  // OnPaint leaves the painting to Default()
  int paints = 0;
  HCURSOR dragIcon = nullptr;

 protected:
  void OnOkClicked();
  void OnPaint();
  HCURSOR OnQueryDragIcon() { return dragIcon; }
  DECLARE_MESSAGE_MAP(CDerivedProbeDlg)
};

// Runs `dialog` modally; a dialog still open after many seconds is ended with
// kStuckResult, so that a broken case fails instead of hanging the run.
constexpr INT_PTR kStuckResult = -77;
INT_PTR RunModal(CDialog& dialog);

// Posts `message` to the dialog (control 0) or to one of its controls.
void PostTo(CWnd& dialog, int control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// A message box that the answerer met.
struct SeenBox {
  std::string caption;
  std::string text;
  HWND owner;
  HICON icon;       // the icon the box shows
  bool hasCancel;   // a Cancel button besides OK
};

// While it lives, every message box of this thread is recorded and answered
// with `button`; `then` runs after each answer. Windows with a DWLP_USER
// value are the tests' own dialogs and are left alone.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button, std::function<void(const SeenBox&)> then = nullptr);
  ~BoxAnswerer();
  std::vector<SeenBox> boxes;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK Visit(HWND window, LPARAM);
  int button_;
  std::function<void(const SeenBox&)> then_;
  std::set<HWND> answered_;
  UINT_PTR timer_;
};

// The file name of this test program without its extension.
std::string ProgramName();

#endif
