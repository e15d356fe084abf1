// Reading and working the windows of another process as a person would see
// and use them: its dialogs and message boxes, their controls' texts, check
// states and focus, typing, clicks, Escape and the close box.
#ifndef KRN_DRIVER_REMOTE_WINDOWS_H
#define KRN_DRIVER_REMOTE_WINDOWS_H

#include <windows.h>

#include <string>
#include <vector>

// Control id of a static text that is never addressed; a message box's text
// is the static with this id.
constexpr int kStaticId = -1;
constexpr int kNoCheck = -1;

struct ControlState {
  int id = 0;             // -1 for the 0xFFFF statics
  std::string className;  // "Button", "Edit", "Static"
  std::string text;
  int check = kNoCheck;   // BM_GETCHECK for radio buttons and check boxes
  bool visible = false;
};

struct WindowState {
  HWND window = nullptr;
  std::string caption;
  bool visible = false;
  bool enabled = false;
  int focusId = 0;  // control with the focus of the window's thread; 0 none
  std::vector<ControlState> controls;  // direct children in template order
};

// The top-level dialog-class (#32770) windows of a process, visible or not.
std::vector<HWND> ProcessDialogs(DWORD processId);
// The visible top-level windows of a process, of any class.
std::vector<HWND> ProcessVisibleWindows(DWORD processId);
// "class \"caption\"", for a report.
std::string DescribeWindow(HWND window);
// A configuration dialog has one of the controls 1000 to 1010.
bool IsConfigDialog(HWND window);
// A message box: a visible #32770 with a text static and no dialog field.
bool IsMessageBox(HWND window);

// Text of a control or window of any process (WM_GETTEXT).
std::string RemoteText(HWND window);
WindowState ReadWindow(HWND window);
// The control with `id` in a state; null when there is none.
const ControlState* FindControl(const WindowState& state, int id);
// The text of a message box and its visible buttons ("1 OK", "2 Cancel").
std::string MessageBoxText(const WindowState& box);
std::vector<std::string> MessageBoxButtons(const WindowState& box);

// Input, as a person gives it.
bool TypeText(HWND dialog, int id, const std::string& text);  // WM_SETTEXT
bool ClickButton(HWND dialog, int id);  // WM_COMMAND BN_CLICKED to the dialog
bool SelectRadio(HWND dialog, int id);  // BM_CLICK to the button
bool PressEscape(HWND dialog);          // WM_KEYDOWN VK_ESCAPE to the focus
bool PressCloseBox(HWND dialog);        // WM_SYSCOMMAND SC_CLOSE
bool SendClose(HWND dialog);            // WM_CLOSE

#endif
