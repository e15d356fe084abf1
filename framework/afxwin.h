// The small application framework the utility is built on: an application
// object, modal dialogs with data exchange and message maps, a string class
// and string-resource formatting. Only what this utility uses.
#ifndef KRN_FRAMEWORK_AFXWIN_H
#define KRN_FRAMEWORK_AFXWIN_H

#include <windows.h>

#include <string>

// ---------------------------------------------------------------- CString
class CString {
 public:
  CString() = default;
  CString(const char* text) : s_(text ? text : "") {}
  CString(const std::string& text) : s_(text) {}
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  CString& operator=(const char* text) { s_ = text ? text : ""; return *this; }
  CString& operator+=(const CString& more) { s_ += more.s_; return *this; }
  CString& operator+=(const char* more) { s_ += more ? more : ""; return *this; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  // Loads string resource `id` of the application; false when it is missing.
  BOOL LoadString(UINT id);

 private:
  std::string s_;
};

// Formats string resource `id`, replacing every "%1" with `arg1`.
void AfxFormatString1(CString& result, UINT id, const char* arg1);

// ------------------------------------------------------------ message maps
class CCmdTarget;
typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig { AfxSig_vv = 1, AfxSig_hv };  // void f(); HCURSOR f()

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_ message; 0 ends the map
  UINT nCode;     // notification code for WM_COMMAND
  UINT nID;       // control ID for WM_COMMAND
  UINT nSig;      // AfxSig
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* pBaseMap;
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// DECLARE_MESSAGE_MAP names its class, so that the ON_ entries of the map can
// name its handlers.
#define DECLARE_MESSAGE_MAP(theClass)              \
 public:                                           \
  typedef theClass ThisClass;                      \
                                                   \
 private:                                          \
  static const AFX_MSGMAP_ENTRY _messageEntries[]; \
                                                   \
 protected:                                        \
  static const AFX_MSGMAP messageMap;              \
  const AFX_MSGMAP* GetMessageMap() const override;

// A handler with a result is stored in the entry's one pointer type and cast
// back by the dispatch, a cast GCC warns about: quiet inside the maps only.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; } \
  const AFX_MSGMAP theClass::messageMap = {&baseClass::messageMap,      \
                                           &theClass::_messageEntries[0]}; \
  _Pragma("GCC diagnostic push")                                        \
  _Pragma("GCC diagnostic ignored \"-Wcast-function-type\"")            \
  const AFX_MSGMAP_ENTRY theClass::_messageEntries[] = {
#define END_MESSAGE_MAP() {0, 0, 0, 0, nullptr} }; _Pragma("GCC diagnostic pop")

#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, AfxSig_vv, static_cast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnPaint))},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, AfxSig_hv, reinterpret_cast<AFX_PMSG>(static_cast<HCURSOR (CWnd::*)()>(&ThisClass::OnQueryDragIcon))},
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, (id), AfxSig_vv, static_cast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::memberFxn))},
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, (id), AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::memberFxn)},

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

 protected:
  static const AFX_MSGMAP messageMap;  // the end of every chain: empty
  virtual const AFX_MSGMAP* GetMessageMap() const;
  friend struct AfxDispatch;
};

// ------------------------------------------------------------------- CWnd
class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const { return m_hWnd; }
  void SetDlgItemText(int id, const char* text);
  CString GetDlgItemText(int id) const;
  BOOL ShowWindow(int cmd);
  BOOL IsIconic() const;
  void GetClientRect(LPRECT rect) const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Centres on the owner, or in the work area of the screen without one.
  void CenterWindow(CWnd* alternateOwner = nullptr);
  // Reads (TRUE) or loads (FALSE) the controls; FALSE when validation failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(class CDataExchange* dx);

 protected:
  // Leaves the message being handled to the default processing.
  LRESULT Default();
  static const AFX_MSGMAP messageMap;
  const AFX_MSGMAP* GetMessageMap() const override;

  // The message being dispatched, for Default().
  UINT m_currentMessage = 0;
  WPARAM m_currentWParam = 0;
  LPARAM m_currentLParam = 0;
  bool m_defaultRequested = false;
  friend struct AfxDispatch;
  typedef CWnd ThisClass;
};

// ---------------------------------------------------------------- CDialog
class CDialog : public CWnd {
 public:
  CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override = default;

  // Runs the dialog of resource `templateId` modally; the result of EndDialog.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();  // loads the controls through DoDataExchange
  void EndDialog(int result);

 protected:
  virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK)
  virtual void OnCancel();  // EndDialog(IDCANCEL)

  UINT m_templateId;
  CWnd* m_pParentWnd;
  friend struct AfxDispatch;
  DECLARE_MESSAGE_MAP(CDialog)
};

// ---------------------------------------------------------- data exchange
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;
  // Set when a field failed validation; later exchanges do nothing.
  bool m_bFailed = false;
  // Validation failed at control `id`: focus goes back to it.
  void Fail(int id);
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
// Shown in decimal; read back as a whole decimal number, or the framework's
// prompt "Please enter an integer." and the exchange fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that begins at `id`.
void DDX_Radio(CDataExchange* dx, int id, int& value);

// Parses a whole decimal number as the integer exchange accepts it: blanks
// around it, an optional sign, digits, within the 32-bit range.
bool AfxParseInt(const char* text, int* value);

// The box the framework shows itself (the integer prompt); MessageBoxA
// unless the application routes it, as it may route its own.
extern int(WINAPI* afxMessageBox)(HWND, LPCSTR, LPCSTR, UINT);

// --------------------------------------------------------------- CPaintDC
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  HDC m_hDC;

 private:
  HWND m_hWnd;
  PAINTSTRUCT m_ps;
};

// ---------------------------------------------------------------- CWinApp
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();  // the process exit code after InitInstance
  HICON LoadIcon(UINT id) const;
  void Enable3dControls();
  void LoadStdProfileSettings(UINT maxRecentFiles = 4);
  void OnHelp();

  HINSTANCE m_hInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;  // the text after the command name and its blanks
  int m_nCmdShow = SW_SHOWNORMAL;
  CWnd* m_pMainWnd = nullptr;
  const char* m_pszAppName = nullptr;

 protected:
  static const AFX_MSGMAP messageMap;
  const AFX_MSGMAP* GetMessageMap() const override;
  typedef CWinApp ThisClass;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

// The framework's entry: runs InitInstance of the one application object.
// The framework runs no message loop: an application does its work in
// InitInstance, and the exit code is ExitInstance's.
int AfxWinMain(HINSTANCE instance, LPSTR commandLine, int showCommand);

// The part of a whole command line that m_lpCmdLine holds: what follows the
// command name (quoted or not) and the blanks after it, otherwise untouched.
const char* AfxCommandLineTail(const char* commandLine);

#endif
