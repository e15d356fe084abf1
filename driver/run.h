// One run of the configuration utility under the driver: the setup host,
// the utility's process, its dialog and every message box it shows, in
// order, and the outcome the setup program sees.
#ifndef KRN_DRIVER_RUN_H
#define KRN_DRIVER_RUN_H

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/host.h"
#include "driver/machine.h"
#include "driver/remote_windows.h"

struct BoxRecord {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // "1 OK", "2 Cancel", in window order
  bool dialogVisible = false;  // the configuration dialog was on the screen
  int answer = 0;              // the button pressed
  bool scripted = false;       // false: the driver pressed the default button
};

// A run, from BeginRun to EndRun. One that ends otherwise (a failed
// assertion returns early) ends its utility and its host when it goes, so
// that no process of it is left to hold the machine's one-configuration
// lock for the cases after it.
struct DriverRun {
  DriverRun() = default;
  DriverRun(const DriverRun&) = delete;
  DriverRun& operator=(const DriverRun&) = delete;
  ~DriverRun();

  SetupHost host;
  PROCESS_INFORMATION process = {};
  bool started = false;
  bool exited = false;
  HWND dialog = nullptr;  // the configuration dialog, once it has shown
  HWND openBox = nullptr;  // the box recorded last, until it is answered
  std::vector<HWND> seenBoxes;
  std::vector<BoxRecord> boxes;
  std::vector<std::string> problems;  // what went wrong in the driving itself
  std::vector<HWND> shownWindows;      // every window of the process seen on the screen
  std::vector<std::string> shown;      // and what each was, as it first showed
};

enum class RunEvent { Dialog, Box, Exit, Timeout };

// Starts the host window, then the utility. False (with a problem noted)
// when either could not be started.
bool BeginRun(DriverRun* run, const Launch& launch);
// Waits until a new message box shows (recorded in `boxes`, left open:
// Box), the dialog is ready for input (Dialog; only when `wantDialog`), the
// process ends (Exit), or `timeoutMs` has passed (Timeout).
RunEvent WaitForEvent(DriverRun* run, bool wantDialog, DWORD timeoutMs);
// Presses `button` in the box recorded last and waits until it is gone.
bool AnswerBox(DriverRun* run, int button, bool scripted);
// The button the driver presses when no step says otherwise: OK when the
// box has one, else its first button.
int DefaultButton(const BoxRecord& box);

struct RunEnd {
  bool exited = false;  // false: it did not end in time and was killed
  DWORD exitCode = 0;
  RegValue status;
  bool hostMaximised = false;
};
// Waits for the process to end, answering any box with its default button,
// then reads the outcome and closes the host.
RunEnd EndRun(DriverRun* run, DWORD timeoutMs);

// ----------------------------------------------------------------- scripts

enum class Step {
  Type,      // text into control id (WM_SETTEXT)
  Click,     // push button id (BN_CLICKED to the dialog)
  Select,    // radio button id (BM_CLICK)
  Escape,    // the Escape key on the focused control
  CloseBox,  // the caption's close box (SC_CLOSE)
  Close,     // WM_CLOSE
  Answer,    // the box AwaitBox left open, else the next message box, with button id
  Look,      // read the dialog and the status word now
  AwaitBox,  // the next message box: recorded and left open
  AwaitPath, // until the file or directory `text` exists
  // Until the dialog's thread has handled what was posted to it before,
  // and what that posted in turn (input given at once): twice round its
  // queue, by a mark posted to an edit box of the dialog.
  AwaitHandled,
};

struct Action {
  Action(Step step, int id = 0, std::string text = "")
      : step(step), id(id), text(std::move(text)) {}
  Step step;
  int id;
  std::string text;
  bool atOnce = false;  // a dialog step given without waiting for the dialog
};

// A dialog step (Click, CloseBox, Close) given at once, whether or not the
// dialog takes input: while the OK action works, or behind one of its boxes.
Action AtOnce(Step step, int id = 0);

struct DialogLook {
  WindowState state;
  RegValue status;  // the status word at that moment
};

struct ScriptResult {
  bool dialogSeen = false;
  std::vector<DialogLook> looks;  // the dialog as it first showed, then each Look
  std::vector<BoxRecord> boxes;
  std::vector<std::string> problems;
  std::vector<std::string> windowsShown;  // every window the process showed
  RunEnd end;
};

// Runs the utility, does the steps in order (each dialog step waits until
// the dialog takes input), answers boxes no step names with their default
// button, and waits for the end.
ScriptResult RunScript(const Launch& launch, const std::vector<Action>& steps,
                       DWORD stepTimeoutMs = 30000);

std::string DescribeStep(const Action& action);

#endif
