// Modal dialogs on real templates: how commands, keys and the close box find
// their handlers through the message maps, the initialisation, OK's data
// exchange, painting, the drag icon and the centring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework_probe.h"
#include "res/resource.h"

namespace {

using Calls = std::vector<std::string>;

// One message a case posts once the dialog has initialised.
struct Post {
  int control;  // 0: the dialog itself
  UINT message;
  WPARAM wParam;
};

// WM_COMMAND carries the control id in the low word and the notification code in the high word.
// kOkDoubleClicked below has the same id and differs only in the code.
const Post kOkCommand = {0, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)};
const Post kCancelCommand = {0, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)};
// The keys go to an edit field, as when typing. The dialog manager turns Escape into an IDCANCEL
// command and Enter into that of the default button.
const Post kEscapeKey = {IDC_STATE_DIR, WM_KEYDOWN, VK_ESCAPE};
const Post kEnterKey = {IDC_STATE_DIR, WM_KEYDOWN, VK_RETURN};
const Post kCloseMessage = {0, WM_CLOSE, 0};
// Default processing turns SC_CLOSE into WM_CLOSE, so this takes one step more than kCloseMessage.
const Post kCloseBox = {0, WM_SYSCOMMAND, SC_CLOSE};
const Post kCancelClick = {IDCANCEL, BM_CLICK, 0};
const Post kProbe = {0, WM_COMMAND, kProbeCommand};
const Post kAppCommandPost = {0, WM_COMMAND, kAppCommand};
const Post kOkDoubleClicked = {0, WM_COMMAND, MAKEWPARAM(IDOK, BN_DOUBLECLICKED)};

struct RouteRow {
  const char* name;
  bool derived;  // CDerivedProbeDlg, with its own OK handler; else CProbeDlg
  // Posted in this order. The last one must end the dialog, otherwise RunModal would not return.
  std::vector<Post> posts;
  Calls calls;
  INT_PTR result;
  // How many commands the application object handled during the row.
  int appCommands;
};

const INT_PTR kOkClicked = CDerivedProbeDlg::kOkClickedResult;

// Where a post should not end the dialog, a Cancel follows it. The double-click row then expects
// "OnCancel" alone and IDCANCEL: had the first post counted as a click, "OnOK" would be in the
// list.
const RouteRow kRoutes[] = {
    {"OK command reaches CDialog's OnOK", false, {kOkCommand}, {"OnOK"}, IDOK, 0},
    {"Enter presses the default button", false, {kEnterKey}, {"OnOK"}, IDOK, 0},
    {"Cancel command reaches OnCancel", false, {kCancelCommand}, {"OnCancel"}, IDCANCEL, 0},
    {"Cancel button click", false, {kCancelClick}, {"OnCancel"}, IDCANCEL, 0},
    {"Escape reaches OnCancel", false, {kEscapeKey}, {"OnCancel"}, IDCANCEL, 0},
    {"WM_CLOSE reaches OnCancel", false, {kCloseMessage}, {"OnCancel"}, IDCANCEL, 0},
    {"close box reaches OnCancel", false, {kCloseBox}, {"OnCancel"}, IDCANCEL, 0},
    {"another notification from OK is no click",
     false, {kOkDoubleClicked, kCancelCommand}, {"OnCancel"}, IDCANCEL, 0},
    {"a command no window handles reaches the application",
     false, {kAppCommandPost, kCancelCommand}, {"OnCancel"}, IDCANCEL, 1},
    {"derived OK entry wins over CDialog's", true, {kOkCommand}, {"OnOkClicked"}, kOkClicked, 0},
    {"Enter reaches the derived OK entry", true, {kEnterKey}, {"OnOkClicked"}, kOkClicked, 0},
    {"unmatched Cancel falls to CDialog's entry", true, {kCancelCommand}, {"OnCancel"}, IDCANCEL, 0},
    {"Escape in the derived dialog", true, {kEscapeKey}, {"OnCancel"}, IDCANCEL, 0},
    {"close box in the derived dialog", true, {kCloseBox}, {"OnCancel"}, IDCANCEL, 0},
    {"middle map's entry", true, {kProbe, kCancelCommand}, {"OnProbe", "OnCancel"}, IDCANCEL, 0},
};

TEST(MessageMaps, RouteCommandsKeysAndTheCloseBox) {
  for (const RouteRow& row : kRoutes) {
    CProbeDlg base(IDD_FULL_INSTALL);
    CDerivedProbeDlg derived(IDD_FULL_INSTALL);
    // Binds to one of the two objects without copying, so a derived dialog keeps its own message
    // map.
    CProbeDlg& dialog = row.derived ? derived : base;
    // The window exists only from initialisation on. The messages are posted rather than sent, so
    // they wait in the queue until the modal loop takes them.
    dialog.onInit = [&](CProbeDlg& self) {
      for (const Post& post : row.posts) PostTo(self, post.control, post.message, post.wParam);
    };
    // The application object is shared by all rows and its count keeps growing, so only the
    // difference is compared.
    const int appCommandsBefore = probeApp.appCommands;
    EXPECT_EQ(RunModal(dialog), row.result) << row.name;
    EXPECT_EQ(dialog.calls, row.calls) << row.name;
    EXPECT_EQ(probeApp.appCommands - appCommandsBefore, row.appCommands) << row.name;
    EXPECT_EQ(dialog.m_hWnd, nullptr) << row.name;
  }
}

TEST(CDialog, InitialisationLoadsTheMembersAndFocusesTheFirstTabStop) {
  const struct {
    UINT id;
    int focused;
  } kRows[] = {{IDD_REQUEST_AGENT, IDOK},        {IDD_SERVER_ADMIN, IDC_STATE_DIR},
               {IDD_CORE_SERVER, IDC_STATE_DIR}, {IDD_FULL_INSTALL, IDC_STATE_DIR},
               {IDD_SERVER_AGENT, IDC_STATE_DIR}, {IDD_AGENT_ADMIN, IDC_TEMP_DIR},
               {IDD_ADMIN_TEMPLATES, IDC_COPY_TO_PEOPLEFILE}};
  for (const auto& row : kRows) {
    CProbeDlg dialog(row.id);
    CString temp("C:\\TEMP\\");
    int connections = 50;
    // Fields are exchanged only where the template has them: the last dialog has no temporary
    // directory, and only the first shows the connections.
    const bool hasTemp = row.id != IDD_ADMIN_TEMPLATES;
    const bool hasConnections = row.id == IDD_REQUEST_AGENT;
    dialog.exchange = [&](CDataExchange* dx) {
      if (hasTemp) DDX_Text(dx, IDC_TEMP_DIR, temp);
      if (hasConnections) DDX_Text(dx, IDC_MAX_CONNECTIONS, connections);
    };
    // The dialog manager sets the focus after WM_INITDIALOG has been handled, too late for onInit
    // to see it. The posted probe looks when that is done.
    dialog.onInit = [](CProbeDlg& self) { PostTo(self, 0, WM_COMMAND, kProbeCommand); };
    int focused = 0;
    // Filled while the dialog is open, since the controls are gone once RunModal returns.
    std::string tempShown, connectionsShown;
    dialog.onProbe = [&](CProbeDlg& self) {
      focused = GetDlgCtrlID(GetFocus());
      tempShown = self.GetDlgItemText(IDC_TEMP_DIR).str();
      connectionsShown = self.GetDlgItemText(IDC_MAX_CONNECTIONS).str();
      self.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(RunModal(dialog), IDCANCEL) << "dialog " << row.id;
    EXPECT_EQ(focused, row.focused) << "dialog " << row.id;
    if (hasTemp) {
      EXPECT_EQ(tempShown, "C:\\TEMP\\") << "dialog " << row.id;
    }
    if (hasConnections) {
      EXPECT_EQ(connectionsShown, "50");
    }
  }
}

TEST(CDialog, OnOKReadsTheFieldsBackAndEnds) {
  CProbeDlg dialog(IDD_FULL_INSTALL);
  CString state;
  int connections = 50, choice = 1;
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_STATE_DIR, state);
    DDX_Text(dx, IDC_MAX_CONNECTIONS, connections);
    DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, choice);
  };
  dialog.onInit = [](CProbeDlg& self) {
    self.SetDlgItemText(IDC_STATE_DIR, "E:\\State");
    self.SetDlgItemText(IDC_MAX_CONNECTIONS, "12");
    // Queued ahead of the OK command, so the first radio button is already checked when OnOK reads
    // the fields; the choice goes from 1 to 0.
    PostTo(self, IDC_COPY_TO_PEOPLEFILE, BM_CLICK, 0);
    PostTo(self, 0, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  };
  EXPECT_EQ(RunModal(dialog), IDOK);
  EXPECT_EQ(dialog.calls, Calls({"OnOK"}));
  EXPECT_EQ(state.str(), "E:\\State");
  EXPECT_EQ(connections, 12);
  EXPECT_EQ(choice, 0);
}

TEST(CDialog, OnOKWithABadNumberPromptsAndStaysOpen) {
  CProbeDlg dialog(IDD_FULL_INSTALL);
  int connections = 50, choice = 1;
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_MAX_CONNECTIONS, connections);
    DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, choice);
  };
  dialog.onInit = [](CProbeDlg& self) {
    self.SetDlgItemText(IDC_MAX_CONNECTIONS, "fifty");
    PostTo(self, 0, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
  };
  int focused = 0;
  dialog.onProbe = [&](CProbeDlg& self) {
    focused = GetDlgCtrlID(GetFocus());
    // 55 is neither IDOK nor IDCANCEL, so this result proves that the probe ended the dialog and
    // OnOK did not.
    self.EndDialog(55);
  };
  // Once the prompt is answered, the probe looks at the dialog that is
  // still open, and ends it.
  BoxAnswerer answerer(IDOK, [&](const SeenBox&) { PostTo(dialog, 0, WM_COMMAND, kProbeCommand); });
  EXPECT_EQ(RunModal(dialog), 55);
  // OnProbe after OnOK shows that the dialog was still handling commands after the refused OK.
  EXPECT_EQ(dialog.calls, Calls({"OnOK", "OnProbe"}));
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, "Please enter an integer.");
  EXPECT_EQ(answerer.boxes[0].caption, ProgramName());
  // The exchange left the focus in the number box, ready for a new entry.
  EXPECT_EQ(focused, IDC_MAX_CONNECTIONS);
  EXPECT_EQ(connections, 50);
  EXPECT_EQ(choice, 1);
}

TEST(CDialog, DragIconIsTheHandlersCursor) {
  CDerivedProbeDlg dialog(IDD_FULL_INSTALL);
  dialog.dragIcon = LoadCursorA(nullptr, IDC_CROSS);
  LRESULT answer = 0, baseAnswer = 0;
  dialog.onInit = [&](CProbeDlg& self) {
    // Sent rather than posted, because the returned cursor handle is what the test checks.
    answer = self.SendMessage(WM_QUERYDRAGICON);
    self.EndDialog(IDCANCEL);
  };
  CProbeDlg base(IDD_FULL_INSTALL);
  base.onInit = [&](CProbeDlg& self) {
    baseAnswer = self.SendMessage(WM_QUERYDRAGICON);
    self.EndDialog(IDCANCEL);
  };
  RunModal(dialog);
  RunModal(base);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(answer), dialog.dragIcon);
  EXPECT_NE(reinterpret_cast<HCURSOR>(baseAnswer), dialog.dragIcon)
      << "without an entry the default processing answers";
}

TEST(CDialog, PaintingLeftToDefaultOrDoneValidatesTheWindow) {
  for (bool byDefault : {true, false}) {
    CDerivedProbeDlg dialog(IDD_FULL_INSTALL);
    dialog.paintByDefault = byDefault;
    BOOL stillInvalid = TRUE;
    int paints = 0;
    dialog.onInit = [](CProbeDlg& self) { PostTo(self, 0, WM_COMMAND, kProbeCommand); };
    dialog.onProbe = [&](CProbeDlg& self) {
      // Works off any painting still due from showing the dialog. The count is then reset, so only
      // the paint caused by InvalidateRect below is counted.
      UpdateWindow(self.m_hWnd);
      dialog.paints = 0;
      InvalidateRect(self.m_hWnd, nullptr, TRUE);
      // UpdateWindow has WM_PAINT handled before it returns, so the count and the update region
      // can be read right after it.
      UpdateWindow(self.m_hWnd);
      paints = dialog.paints;
      // Nonzero while some part of the window still needs painting. A handler that did not
      // validate the window would leave it so, and WM_PAINT would keep coming.
      stillInvalid = GetUpdateRect(self.m_hWnd, nullptr, FALSE);
      self.EndDialog(IDCANCEL);
    };
    RunModal(dialog);
    EXPECT_EQ(paints, 1) << (byDefault ? "Default()" : "CPaintDC");
    EXPECT_FALSE(stillInvalid) << (byDefault ? "Default()" : "CPaintDC");
  }
}

// ------------------------------------------------------------- centring

RECT WorkArea() {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void ExpectCentredOn(HWND window, const RECT& around, const char* what) {
  RECT own;
  GetWindowRect(window, &own);
  // left + right is twice the centre, which avoids halving. A difference of 2 therefore allows one
  // pixel of rounding: a window from 100 to 301 on an area from 0 to 400 gives 401 against 400 and
  // passes.
  EXPECT_LE(std::abs((own.left + own.right) - (around.left + around.right)), 2) << what;
  EXPECT_LE(std::abs((own.top + own.bottom) - (around.top + around.bottom)), 2) << what;
}

TEST(CWnd, CenterWindowWithoutOwnerUsesTheWorkArea) {
  // Counts through the dialogs by number, so their resource ids must stay consecutive.
  for (UINT id = IDD_REQUEST_AGENT; id <= IDD_ADMIN_TEMPLATES; ++id) {
    CLiveDialog dialog(id);
    // Moves the dialog into the corner first; one that already opened centred would pass without
    // CenterWindow doing anything.
    SetWindowPos(dialog.m_hWnd, nullptr, 3, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.CenterWindow();
    ExpectCentredOn(dialog.m_hWnd, WorkArea(), ("dialog " + std::to_string(id)).c_str());
  }
}

TEST(CWnd, CenterWindowOnAnOwner) {
  CWnd owner;
  // The owner's place is fixed and off to one side, with its centre at (550, 450), so that
  // centring on it can be told from centring on most work areas.
  owner.m_hWnd = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 200, 150, 700, 600,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(owner.m_hWnd, nullptr);
  RECT ownerRect;
  GetWindowRect(owner.m_hWnd, &ownerRect);
  {
    // The inner block ends this dialog before the next one is made and before the owner is
    // destroyed, which would take its owned windows with it.
    CLiveDialog dialog(IDD_CORE_SERVER, owner.m_hWnd);
    dialog.CenterWindow();
    ExpectCentredOn(dialog.m_hWnd, ownerRect, "its owner");
  }
  {
    // Created without an owner, so the position can only come from the window passed to
    // CenterWindow.
    CLiveDialog dialog(IDD_CORE_SERVER);
    dialog.CenterWindow(&owner);
    ExpectCentredOn(dialog.m_hWnd, ownerRect, "the alternate owner");
  }
  DestroyWindow(owner.m_hWnd);
}

}  // namespace
