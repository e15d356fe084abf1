// krndrive: the setup host and driver from the command line, for the demo.
//   krndrive demo <argument>  runs the utility from the host window, prints
//                             what the dialog proposes, accepts it with OK and
//                             answers every box; before going on from the
//                             dialog and from each box it prints
//                             "SCREENSHOT <name>" and waits for a line on its
//                             standard input, so the caller can take a picture.
//   krndrive host <argument>  only the host: a person works the dialog.
// Both end with the exit code, the status word and the host window's state.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/text.h"
#include "driver/run.h"

namespace {

void Say(const std::string& line) {
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
}

// Line breaks shown as \n, so that every record stays on one line.
void Pause(const std::string& name) {
  Say("SCREENSHOT " + name);
  char line[64];
  if (!fgets(line, sizeof line, stdin)) Say("(no answer on standard input; going on)");
}

void PrintDialog(HWND dialog) {
  WindowState state = ReadWindow(dialog);
  Say("dialog: \"" + state.caption + "\"");
  for (const ControlState& control : state.controls) {
    std::string line = "  " + std::to_string(control.id) + " " + control.className + ": \"" +
                       OneLine(control.text) + "\"";
    if (control.check != kNoCheck) line += control.check ? " (selected)" : " (not selected)";
    Say(line);
  }
  Say("  focus on control " + std::to_string(state.focusId));
}

void PrintBox(const BoxRecord& box) {
  std::string buttons;
  for (const std::string& button : box.buttons) buttons += (buttons.empty() ? "" : ", ") + button;
  Say("box: \"" + box.caption + "\": \"" + OneLine(box.text) + "\" [" + buttons + "]" +
      (box.dialogVisible ? " (dialog on screen)" : ""));
}

bool IsConfirmation(const BoxRecord& box) {
  return box.text.rfind("If you exit from Setup program now", 0) == 0;
}

void PrintEnd(const RunEnd& end) {
  Say(end.exited ? "exit code: " + std::to_string(end.exitCode) : "exit code: (killed)");
  Say("status: " + (end.status.present ? RegText(end.status) : std::string("(absent)")));
  Say(std::string("setup window maximised: ") + (end.hostMaximised ? "yes" : "no"));
}

int Demo(DriverRun* run) {
  int boxNumber = 0;
  bool okGiven = false, cancelGiven = false;
  for (;;) {
    RunEvent event = WaitForEvent(run, !okGiven && !cancelGiven, okGiven ? 20000 : 60000);
    if (event == RunEvent::Exit) break;
    if (event == RunEvent::Box) {
      const BoxRecord& box = run->boxes.back();
      PrintBox(box);
      Pause("box-" + std::to_string(++boxNumber));
      int answer = IsConfirmation(box) ? IDCANCEL : DefaultButton(box);
      Say("answer: " + std::to_string(answer));
      AnswerBox(run, answer, true);
      continue;
    }
    if (event == RunEvent::Dialog && !okGiven) {
      PrintDialog(run->dialog);
      Pause("dialog");
      Say("action: OK (accepting the proposals)");
      ClickButton(run->dialog, IDOK);
      okGiven = true;
      continue;
    }
    if (event == RunEvent::Timeout && okGiven && !cancelGiven && run->dialog &&
        IsWindowVisible(run->dialog)) {
      Say("note: OK did nothing in this build (no OK action yet): ending by Cancel and "
          "confirming it");
      ClickButton(run->dialog, IDCANCEL);
      cancelGiven = true;
      continue;
    }
    Say("note: nothing happened in time; ending the run");
    break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) != "demo" && std::string(argv[1]) != "host")) {
    fputs("usage: krndrive demo|host <argument>\n", stderr);
    return 2;
  }
  const bool demo = std::string(argv[1]) == "demo";
  Launch launch;
  launch.program = ProgramDir() + "\\krnconfig.exe";
  launch.argument = argv[2];
  launch.environment = VornelVariables();
  Say("run: \"" + launch.program + "\" " + launch.argument);
  DriverRun run;
  if (!BeginRun(&run, launch)) {
    for (const std::string& problem : run.problems) Say("problem: " + problem);
    return 1;
  }
  if (demo) Demo(&run);
  else WaitForSingleObject(run.process.hProcess, INFINITE);
  RunEnd end = EndRun(&run, demo ? 60000 : INFINITE);
  for (const std::string& problem : run.problems) Say("problem: " + problem);
  PrintEnd(end);
  return 0;
}
