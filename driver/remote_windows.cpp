// Windows of another process: found with EnumWindows, read with WM_GETTEXT
// and BM_GETCHECK, worked with posted commands and keys.
#include "driver/remote_windows.h"

#include <cstring>

namespace {

// Finds the top-level windows of another process, takes snapshots of them and gives them input.
// Reading sends messages and waits up to this timeout for each answer, so a hung program cannot
// block the driver for good. Clicks, keys and closing are posted and return at once, which means
// that a caller must wait for their effect before reading again. A WindowState is a copy of one
// moment and does not follow the window.
const UINT kSendTimeoutMs = 5000;

// Carries the wanted process into an EnumWindows callback and the matches out; both callbacks use
// it.
struct DialogSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM parameter) {
  DialogSearch* search = reinterpret_cast<DialogSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  if (owner == search->processId && strcmp(className, "#32770") == 0)
    search->found.push_back(window);
  // TRUE keeps the enumeration going, so that all matches are collected and not just the first.
  return TRUE;
}

int ControlId(HWND control) {
  int id = GetDlgCtrlID(control);
  // An id of -1 kept in 16 bits reads back as 0xFFFF (65535); it is mapped to kStaticId so that
  // comparisons work.
  return id == 0xFFFF ? kStaticId : id;
}

bool HasCheckState(HWND control) {
  // Button types are numbers within the masked bits, not separate flags, so the style is masked
  // and then compared for equality.
  LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
         type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
}

int FocusedControl(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  // Focus is kept per thread, and GetFocus would see just the driver's own; GetGUIThreadInfo can
  // ask about a thread of another process.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus)
    return 0;
  // The focus may lie in another window of the same thread, such as a message box over the dialog;
  // that counts as no focus here.
  if (GetParent(info.hwndFocus) != dialog) return 0;
  return ControlId(info.hwndFocus);
}

}  // namespace

std::vector<HWND> ProcessDialogs(DWORD processId) {
  DialogSearch search = {processId, {}};
  EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {
BOOL CALLBACK CollectVisible(HWND window, LPARAM parameter) {
  DialogSearch* search = reinterpret_cast<DialogSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}
}  // namespace

std::vector<HWND> ProcessVisibleWindows(DWORD processId) {
  DialogSearch search = {processId, {}};
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string DescribeWindow(HWND window) {
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  return std::string(className) + " \"" + RemoteText(window) + "\"";
}

bool IsConfigDialog(HWND window) {
  for (int id = 1000; id <= 1010; ++id) {
    if (GetDlgItem(window, id)) return true;
  }
  return false;
}

// Leaves the window class untested, so it expects windows from ProcessDialogs. A box not yet shown
// is not recognised.
bool IsMessageBox(HWND window) {
  return IsWindowVisible(window) && !IsConfigDialog(window) && GetDlgItem(window, 0xFFFF);
}

std::string RemoteText(HWND window) {
  DWORD_PTR length = 0;
  // GetWindowTextA cannot read a control's text in another process, whereas the system carries
  // WM_GETTEXT across.
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &length))
    return "";
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
    return "";
  // Cuts off the terminator and whatever was not filled: "OK" has length 2, gets a buffer of 3 and
  // is cut to the 2 copied.
  text.resize(copied);
  return text;
}

WindowState ReadWindow(HWND window) {
  WindowState state;
  state.window = window;
  char caption[512] = "";
  // For a top-level window of another process this takes the caption the system holds, without
  // sending a message, and cuts it at 511 characters.
  GetWindowTextA(window, caption, sizeof caption);
  state.caption = caption;
  state.visible = IsWindowVisible(window) != FALSE;
  state.enabled = IsWindowEnabled(window) != FALSE;
  state.focusId = FocusedControl(window);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ControlState control;
    control.id = ControlId(child);
    char className[64] = "";
    GetClassNameA(child, className, sizeof className);
    control.className = className;
    control.text = RemoteText(child);
    control.visible = IsWindowVisible(child) != FALSE;
    if (control.className == "Button" && HasCheckState(child)) {
      // Stays 0, which reads as not selected, when the button does not answer in time.
      DWORD_PTR check = 0;
      SendMessageTimeoutA(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &check);
      control.check = static_cast<int>(check);
    }
    state.controls.push_back(control);
  }
  return state;
}

const ControlState* FindControl(const WindowState& state, int id) {
  for (const ControlState& control : state.controls) {
    // The pointer leads into `state.controls`, so it is valid only while that state lives
    // unchanged. Ids can repeat, as with statics of id -1, and the first match wins.
    if (control.id == id) return &control;
  }
  return nullptr;
}

std::string MessageBoxText(const WindowState& box) {
  for (const ControlState& control : box.controls) {
    if (control.id == kStaticId && control.className == "Static" && !control.text.empty())
      return control.text;
  }
  return "";
}

std::vector<std::string> MessageBoxButtons(const WindowState& box) {
  std::vector<std::string> buttons;
  for (const ControlState& control : box.controls) {
    if (control.className == "Button" && control.visible)
      buttons.push_back(std::to_string(control.id) + " " + control.text);
  }
  return buttons;
}

bool TypeText(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  DWORD_PTR result = 0;
  // The reply to WM_SETTEXT is not examined; true means that the control answered in time.
  return control && SendMessageTimeoutA(control, WM_SETTEXT, 0,
                                        reinterpret_cast<LPARAM>(text.c_str()),
                                        SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

bool ClickButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted because a handler may open a modal box, and a sent message would not return until that
  // box was closed. The dialog gets the same notification a real click on the button causes.
  return button && PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                reinterpret_cast<LPARAM>(button));
}

bool SelectRadio(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Goes to the button itself, so that it changes its check state as for a mouse click; a
  // WM_COMMAND to the dialog would merely announce one.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

bool PressEscape(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  HWND target = dialog;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
    target = info.hwndFocus;
  // The low word is the repeat count and the scan code starts at bit 16. Escape has scan code 1,
  // which gives 0x00010001; the key-up adds bits 30 and 31, giving 0xC0010001.
  const LPARAM down = 1 | (MapVirtualKeyA(VK_ESCAPE, 0) << 16);
  // Posted keys pass through the dialog's message loop, where Escape is turned into a cancel
  // command; a sent message would bypass that loop.
  return PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, down) &&
         PostMessageA(target, WM_KEYUP, VK_ESCAPE, down | 0xC0000000);
}

// Default handling turns SC_CLOSE into WM_CLOSE, the message that SendClose posts directly.
bool PressCloseBox(HWND dialog) { return PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

bool SendClose(HWND dialog) { return PostMessageA(dialog, WM_CLOSE, 0, 0); }
