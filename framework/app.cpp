// The application object, its registration and the framework's entry.
#include "framework/afximpl.h"

#include <commctrl.h>

#include <string>

namespace {
CWinApp* theApplication = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, nullptr};
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return &CCmdTarget::messageMap; }

const AFX_MSGMAP CWinApp::messageMap = {&CCmdTarget::messageMap, nullptr};
const AFX_MSGMAP* CWinApp::GetMessageMap() const { return &CWinApp::messageMap; }

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
  if (!theApplication) theApplication = this;
}

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT id) const {
  return ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(id));
}

// The system draws three-dimensional controls itself; the common controls
// are registered so that every control class is there.
void CWinApp::Enable3dControls() { InitCommonControls(); }

// The utility keeps no recent-file list, so there is nothing to load.
void CWinApp::LoadStdProfileSettings(UINT) {}

// The utility ships no help file.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return theApplication; }

HINSTANCE AfxGetInstanceHandle() {
  if (theApplication && theApplication->m_hInstance) return theApplication->m_hInstance;
  return GetModuleHandleA(nullptr);
}

const char* AfxAppName() {
  if (theApplication && theApplication->m_pszAppName) return theApplication->m_pszAppName;
  static std::string moduleName;
  if (moduleName.empty()) {
    char path[MAX_PATH + 1] = "";
    DWORD length = GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH);
    moduleName.assign(path, length < MAX_PATH ? length : MAX_PATH);
    std::string::size_type slash = moduleName.find_last_of("\\/:");
    if (slash != std::string::npos) moduleName.erase(0, slash + 1);
    std::string::size_type dot = moduleName.find_last_of('.');
    if (dot != std::string::npos && dot > 0) moduleName.erase(dot);
  }
  return moduleName.c_str();
}

const char* AfxCommandLineTail(const char* commandLine) {
  const char* p = commandLine ? commandLine : "";
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && !IsBlank(*p)) ++p;
  }
  while (IsBlank(*p)) ++p;
  return p;
}

int AfxWinMain(HINSTANCE instance, LPSTR, int showCommand) {
  CWinApp* app = theApplication;
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_nCmdShow = showCommand;
  // The whole command line, not the one WinMain was given: the tail is taken
  // the framework's way whatever the start-up code did with it.
  app->m_lpCmdLine = const_cast<LPSTR>(AfxCommandLineTail(GetCommandLineA()));
  if (!app->m_pszAppName) app->m_pszAppName = AfxAppName();
  app->InitInstance();
  return app->ExitInstance();
}
