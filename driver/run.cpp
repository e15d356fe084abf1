// The run engine: polls the utility's windows, records boxes as they come,
// gives input, and collects the outcome.
#include "driver/run.h"

namespace {

// Waits are in milliseconds and measured as unsigned GetTickCount differences, which stay right
// when the tick count wraps. A window that comes and goes between two polls is not recorded.
const DWORD kPollMs = 20;
const DWORD kFocusSettleMs = 3000;
const DWORD kBoxGoneMs = 10000;
const DWORD kHandledMs = 10000;

bool Seen(const DriverRun& run, HWND window) {
  for (HWND seen : run.seenBoxes) {
    if (seen == window) return true;
  }
  return false;
}

// The zero timeout makes this a poll, not a wait. The flag is latched: a process once found ended
// stays ended, and EndRun reports this flag, so a killed process, waited for elsewhere, is not
// counted as exited.
bool ProcessEnded(DriverRun* run) {
  if (!run->exited && WaitForSingleObject(run->process.hProcess, 0) == WAIT_OBJECT_0)
    run->exited = true;
  return run->exited;
}

// Everything is read while the box is still open, since its text and buttons go with it. The last
// record and openBox then describe the same box, which AnswerBox relies on.
void RecordBox(DriverRun* run, HWND window) {
  WindowState state = ReadWindow(window);
  BoxRecord box;
  box.caption = state.caption;
  box.text = MessageBoxText(state);
  box.buttons = MessageBoxButtons(state);
  box.dialogVisible = run->dialog && IsWindowVisible(run->dialog);
  run->seenBoxes.push_back(window);
  run->boxes.push_back(box);
  run->openBox = window;
}

// The first time the dialog shows, the dialog manager is still giving the
// focus to its first control: wait a little for it.
void SettleFocus(HWND dialog) {
  DWORD start = GetTickCount();
  // Focus counts as settled when it is on a direct child of the dialog. If that never happens the
  // loop just runs out and the run goes on; no problem is noted.
  while (GetTickCount() - start < kFocusSettleMs) {
    GUITHREADINFO info = {};
    // GetGUIThreadInfo fails unless the size is filled in.
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus &&
        GetParent(info.hwndFocus) == dialog)
      return;
    Sleep(kPollMs);
  }
}

// Returns once the dialog's thread has done what it was doing: a message
// sent to it is answered from its message loop, so a look after a box sees
// what the code after the box's return did (the focus put back on a refused
// entry), not the moment the box went away.
void AwaitHandled(HWND dialog) {
  DWORD_PTR result;
  // WM_NULL asks for no action, so only the reply matters. The result is ignored: a hung dialog
  // costs at most the timeout and is then looked at anyway.
  SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kHandledMs, &result);
}

// Returns once the dialog's thread has handled every message posted to it
// before, and those they posted in turn: posted messages are handled in
// the order they were posted, so a mark posted after them (an edit box's
// modified flag, which nothing of the utility reads) is handled after them;
// the second round's mark comes after what the first round's messages
// posted. A sent message (the flag's reading) is answered at once, between
// posted ones. False when the dialog has no edit box or does not answer.
bool AwaitPostedHandled(HWND dialog) {
  HWND edit = FindWindowExA(dialog, nullptr, "Edit", nullptr);
  if (!edit) return false;
  DWORD_PTR result = 0;
  for (int round = 0; round < 2; ++round) {
    if (!SendMessageTimeoutA(edit, EM_SETMODIFY, FALSE, 0, SMTO_ABORTIFHUNG, kHandledMs,
                             &result) ||
        !PostMessageA(edit, EM_SETMODIFY, TRUE, 0))
      return false;
    const DWORD start = GetTickCount();
    for (;;) {
      if (!SendMessageTimeoutA(edit, EM_GETMODIFY, 0, 0, SMTO_ABORTIFHUNG, kHandledMs, &result))
        return false;
      if (result != 0) break;
      if (GetTickCount() - start > kHandledMs) return false;
      Sleep(kPollMs);
    }
  }
  // As the edit box was: not modified.
  return SendMessageTimeoutA(edit, EM_SETMODIFY, FALSE, 0, SMTO_ABORTIFHUNG, kHandledMs,
                             &result) != 0;
}

}  // namespace

bool BeginRun(DriverRun* run, const Launch& launch) {
  if (!StartSetupHost(&run->host)) {
    run->problems.push_back("the setup host window could not be made");
    return false;
  }
  // Only noted, the run continues; EndRun reads the same state again at the end.
  if (IsZoomed(run->host.window)) run->problems.push_back("the setup host starts maximised");
  if (!StartProgram(launch, &run->process)) {
    run->problems.push_back("could not start " + launch.program + " (error " +
                            std::to_string(GetLastError()) + ")");
    // With started still false, EndRun skips its process part and touches no process handle.
    StopSetupHost(&run->host);
    return false;
  }
  run->started = true;
  return true;
}

// One pass checks for a new box first, then a ready dialog, then the end of the process, then the
// time. A timeout of 0 therefore still makes one full pass, and a process that ends right at the
// deadline gives Exit, not Timeout.
RunEvent WaitForEvent(DriverRun* run, bool wantDialog, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    // Done before the box check, which may return, so that boxes are listed among the shown
    // windows too.
    for (HWND window : ProcessVisibleWindows(run->process.dwProcessId)) {
      bool known = false;
      for (HWND seen : run->shownWindows) known = known || seen == window;
      if (known) continue;
      run->shownWindows.push_back(window);
      run->shown.push_back(DescribeWindow(window));
    }
    bool boxShowing = false;
    for (HWND window : ProcessDialogs(run->process.dwProcessId)) {
      if (IsMessageBox(window)) {
        // Set for boxes already recorded as well: an open box holds back the Dialog event until it
        // is gone.
        boxShowing = true;
        if (!Seen(*run, window)) {
          RecordBox(run, window);
          return RunEvent::Box;
        }
      } else if (!run->dialog && IsConfigDialog(window) && IsWindowVisible(window)) {
        // Set once and never replaced, so the focus is waited for only the first time.
        run->dialog = window;
        SettleFocus(window);
      }
    }
    // A modal box disables its owner, so a visible but disabled dialog is not ready for input.
    if (wantDialog && run->dialog && !boxShowing && IsWindowVisible(run->dialog) &&
        IsWindowEnabled(run->dialog))
      return RunEvent::Dialog;
    if (ProcessEnded(run)) return RunEvent::Exit;
    if (GetTickCount() - start >= timeoutMs) return RunEvent::Timeout;
    Sleep(kPollMs);
  }
}

namespace {

// Exit when the process ends first, Timeout when the path does not come.
RunEvent WaitForPath(DriverRun* run, const std::string& path, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  // The path is tested before the process, so a file left by a utility that has already ended
  // still counts.
  while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (ProcessEnded(run)) return RunEvent::Exit;
    if (GetTickCount() - start >= timeoutMs) return RunEvent::Timeout;
    Sleep(kPollMs);
  }
  // Here Dialog only means "carry on"; RunScript stops on Exit and Timeout alone.
  return RunEvent::Dialog;
}

}  // namespace

int DefaultButton(const BoxRecord& box) {
  for (const std::string& button : box.buttons) {
    if (button == "1 OK") return IDOK;
  }
  // Button texts start with their id, and stoi stops at the first non-digit: "2 Cancel" gives 2. A
  // box with no buttons listed gets IDOK.
  return box.buttons.empty() ? IDOK : std::stoi(box.buttons.front());
}

bool AnswerBox(DriverRun* run, int button, bool scripted) {
  HWND box = run->openBox;
  if (!box || run->boxes.empty()) return false;
  // The answer is recorded and openBox cleared before the press, so a box that refuses to go is
  // not pressed a second time.
  run->boxes.back().answer = button;
  run->boxes.back().scripted = scripted;
  run->openBox = nullptr;
  // Posted, not sent, so the driver cannot block in the box's handler; the loop below limits the
  // wait instead.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  DWORD start = GetTickCount();
  while (IsWindow(box) && IsWindowVisible(box)) {
    if (GetTickCount() - start >= kBoxGoneMs) {
      run->problems.push_back("box \"" + run->boxes.back().text + "\" stayed after button " +
                              std::to_string(button));
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

DriverRun::~DriverRun() {
  if (started) {
    TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  StopSetupHost(&host);
}

RunEnd EndRun(DriverRun* run, DWORD timeoutMs) {
  RunEnd end;
  if (run->started) {
    DWORD start = GetTickCount();
    for (;;) {
      // All boxes share one budget: with 60000 ms and 45000 gone, the next wait gets 15000. Past
      // the limit it gets 0, where a plain unsigned subtraction would wrap to a huge wait.
      DWORD elapsed = GetTickCount() - start;
      RunEvent event = WaitForEvent(run, false, elapsed < timeoutMs ? timeoutMs - elapsed : 0);
      if (event == RunEvent::Box) {
        AnswerBox(run, DefaultButton(run->boxes.back()), false);
        continue;
      }
      if (event == RunEvent::Exit) break;
      run->problems.push_back("the utility did not end in time and was killed");
      TerminateProcess(run->process.hProcess, 0xDEAD);
      // Termination is asynchronous; waiting lets the exit code below be the final one.
      WaitForSingleObject(run->process.hProcess, 10000);
      break;
    }
    end.exited = run->exited;
    // Must come before the process handle is closed.
    GetExitCodeProcess(run->process.hProcess, &end.exitCode);
    CloseHandle(run->process.hThread);
    CloseHandle(run->process.hProcess);
    run->started = false;
  }
  end.status = ReadStatusWord();
  // Read before the host is stopped, while its window still exists.
  end.hostMaximised = run->host.window && IsZoomed(run->host.window);
  StopSetupHost(&run->host);
  return end;
}

std::string DescribeStep(const Action& action) {
  if (action.atOnce) {
    Action waited = action;
    waited.atOnce = false;
    return DescribeStep(waited) + " at once";
  }
  switch (action.step) {
    case Step::Type: return "type \"" + action.text + "\" into " + std::to_string(action.id);
    case Step::Click: return "click " + std::to_string(action.id);
    case Step::Select: return "select " + std::to_string(action.id);
    case Step::Escape: return "Escape";
    case Step::CloseBox: return "close box";
    case Step::Close: return "WM_CLOSE";
    case Step::Answer: return "answer the next box with " + std::to_string(action.id);
    case Step::Look: return "look at the dialog";
    case Step::AwaitBox: return "wait for the next box";
    case Step::AwaitPath: return "wait for " + action.text;
    case Step::AwaitHandled: return "wait until what was posted is handled";
  }
  return "?";
}

Action AtOnce(Step step, int id) {
  Action action(step, id);
  action.atOnce = true;
  return action;
}

ScriptResult RunScript(const Launch& launch, const std::vector<Action>& steps,
                       DWORD stepTimeoutMs) {
  ScriptResult result;
  DriverRun run;
  if (BeginRun(&run, launch)) {
    // The dialog as it first shows: waited for only when a step needs it,
    // or noticed on the way.
    bool firstLookTaken = false;
    auto takeLook = [&]() {
      AwaitHandled(run.dialog);
      DialogLook look = {ReadWindow(run.dialog), ReadStatusWord()};
      result.looks.push_back(look);
    };
    for (size_t i = 0; i < steps.size(); ++i) {
      const Action& action = steps[i];
      const bool dialogStep = action.step != Step::Answer && action.step != Step::AwaitBox &&
                              action.step != Step::AwaitPath && action.step != Step::AwaitHandled;
      RunEvent event = RunEvent::Dialog;
      if (action.step == Step::AwaitHandled) {
        if (!run.dialog) event = RunEvent::Timeout;  // no dialog to wait for
      } else if (action.step == Step::AwaitPath) {
        event = WaitForPath(&run, action.text, stepTimeoutMs);
      } else if (action.atOnce) {
        if (!run.dialog) event = RunEvent::Timeout;  // no dialog to give it to
      } else if (action.step != Step::Answer || !run.openBox) {
        for (;;) {
          event = WaitForEvent(&run, dialogStep, stepTimeoutMs);
          if (event == RunEvent::Box && dialogStep) {
            AnswerBox(&run, DefaultButton(run.boxes.back()), false);
            continue;
          }
          break;
        }
      }
      if (run.dialog && !firstLookTaken && dialogStep && !action.atOnce &&
          event == RunEvent::Dialog) {
        takeLook();
        firstLookTaken = true;
      }
      if (event == RunEvent::Exit || event == RunEvent::Timeout) {
        result.problems.push_back(std::string(event == RunEvent::Exit
                                                  ? "the utility ended before step "
                                                  : "timed out before step ") +
                                  std::to_string(i + 1) + " (" + DescribeStep(action) + ")");
        break;
      }
      HWND dialog = run.dialog;
      bool done = true;
      switch (action.step) {
        case Step::Type: done = TypeText(dialog, action.id, action.text); break;
        case Step::Click: done = ClickButton(dialog, action.id); break;
        case Step::Select: done = SelectRadio(dialog, action.id); break;
        case Step::Escape: done = PressEscape(dialog); break;
        case Step::CloseBox: done = PressCloseBox(dialog); break;
        case Step::Close: done = SendClose(dialog); break;
        case Step::Answer: done = AnswerBox(&run, action.id, true); break;
        case Step::Look: takeLook(); break;
        case Step::AwaitBox: break;  // recorded while waiting
        case Step::AwaitPath: break;
        case Step::AwaitHandled: done = AwaitPostedHandled(dialog); break;
      }
      if (!done) result.problems.push_back("step " + std::to_string(i + 1) + " (" +
                                           DescribeStep(action) + ") could not be given");
    }
    // A run without dialog steps still records the dialog if it showed.
    if (!firstLookTaken && run.dialog && !run.exited) takeLook();
  }
  result.end = EndRun(&run, 60000);
  result.dialogSeen = run.dialog != nullptr;
  result.boxes = run.boxes;
  result.windowsShown = run.shown;
  result.problems.insert(result.problems.begin(), run.problems.begin(), run.problems.end());
  return result;
}
