// The checks of the scenario tables; each returns the differences it found.
#include "scenario_checks.h"

#include "core/unique_handle.h"

#include <algorithm>
#include <cctype>

#include "dialog_facts.h"

// Turns what a run left behind into text that says how it differs from what a scenario expects.
// The comparing functions take the recorded boxes, platform calls, looks or end of a run and
// return an empty string when all agrees, so a test expects "" and prints the differences when it
// fails. They keep no state and may be called in any order. RunKilledAtLogLine stands apart, as it
// drives a process itself, and LogEvents prepares a log for comparison by cutting off the time
// stamps.
ExpectedBox ErrorBox(const std::string& text, bool dialogVisible) {
  return {text, {"1 OK"}, dialogVisible, kCaption};
}

ExpectedBox ConfirmBox() { return {kConfirmText, {"1 OK", "2 Cancel"}, true, kCaption}; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

std::string CompareBoxes(const std::vector<BoxRecord>& shown,
                         const std::vector<ExpectedBox>& expected) {
  std::string differences;
  // The longer list sets the count, so missing and surplus boxes are both reported: with one shown
  // and two expected, box 1 is compared and box 2 "never came".
  const size_t count = std::max(shown.size(), expected.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string place = "box " + std::to_string(i + 1) + ": ";
    if (i >= shown.size()) {
      differences += place + "never came, expected \"" + expected[i].text + "\"\n";
      continue;
    }
    const BoxRecord& box = shown[i];
    if (i >= expected.size()) {
      differences += place + "unexpected \"" + box.caption + "\": \"" + box.text + "\"\n";
      continue;
    }
    if (box.caption != expected[i].caption)
      differences += place + "caption \"" + box.caption + "\", expected \"" +
                     expected[i].caption + "\"\n";
    if (box.text != expected[i].text)
      differences += place + "text \"" + box.text + "\", expected \"" + expected[i].text + "\"\n";
    if (box.buttons != expected[i].buttons)
      differences += place + "buttons\n" + Joined(box.buttons) + "expected\n" +
                     Joined(expected[i].buttons);
    if (box.dialogVisible != expected[i].dialogVisible)
      differences += place + (box.dialogVisible ? "the dialog was on the screen\n"
                                                : "the dialog was not on the screen\n");
  }
  return differences;
}

std::string CompareRuntime(const std::vector<std::string>& calls, Runtime expected) {
  // Counts calls that begin with `prefix`; rfind from position 0 can match only at the start. The
  // callers' trailing space keeps longer function names out.
  const auto count = [&](const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
  };
  const std::string shown = "trace:\n" + Joined(calls);
  switch (expected) {
    case Runtime::NotStarted:
      return calls.empty() ? "" : "platform calls were made\n" + shown;
    case Runtime::StartFailed:
      // A failed start is any result but 0, and it must be the only call in the trace.
      if (calls.size() == 1 && calls[0].rfind("StartRuntime = ", 0) == 0 &&
          calls[0] != "StartRuntime = 0")
        return "";
      return "expected only a failed StartRuntime\n" + shown;
    case Runtime::StoppedLast:
      // Other calls may stand between the two. The result of StopRuntime is not checked, only that
      // of StartRuntime.
      if (!calls.empty() && calls.front() == "StartRuntime = 0" &&
          calls.back().rfind("StopRuntime = ", 0) == 0 && count("StartRuntime ") == 1 &&
          count("StopRuntime ") == 1)
        return "";
      return "expected StartRuntime first and StopRuntime last, once each\n" + shown;
  }
  return "";
}

std::string CompareEnd(const RunEnd& end, Exit exit, const char* status, bool maximised) {
  std::string differences;
  if (!end.exited) differences += "the utility did not end\n";
  if (exit == Exit::One && end.exitCode != 1)
    differences += "exit code " + std::to_string(end.exitCode) + ", expected 1\n";
  if (exit == Exit::NotOne && end.exitCode == 1) differences += "exit code 1\n";
  if (!status && end.status.present)
    differences += "status word \"" + RegText(end.status) + "\" written, expected none\n";
  // The stored bytes must include exactly one terminating null, so "CANCEL" takes 7 bytes. The
  // message gives type and size because the text alone may not show the difference.
  if (status && (!end.status.present || end.status.type != REG_SZ ||
                 end.status.data != std::string(status) + '\0'))
    differences += "status word " +
                   (end.status.present ? "\"" + RegText(end.status) + "\" (" +
                                             RegTypeName(end.status.type) + ", " +
                                             std::to_string(end.status.data.size()) + " bytes)"
                                       : std::string("absent")) +
                   ", expected \"" + status + "\"\n";
  if (end.hostMaximised != maximised)
    differences += maximised ? "the setup window was not maximised\n"
                             : "the setup window was maximised\n";
  return differences;
}

std::string CompareLooksWhileOpen(const std::vector<DialogLook>& looks) {
  std::string differences;
  for (size_t i = 0; i < looks.size(); ++i) {
    const std::string place = "look " + std::to_string(i + 1) + ": ";
    if (!looks[i].state.visible) differences += place + "the dialog is not on the screen\n";
    if (RegText(looks[i].status) != "ERROR")
      differences += place + "status \"" + RegText(looks[i].status) + "\" while the dialog is open\n";
  }
  return differences;
}

std::string CompareSilent(const ScriptResult& result) {
  std::string differences;
  if (!result.windowsShown.empty())
    differences += "windows shown:\n" + Joined(result.windowsShown);
  if (!result.boxes.empty()) differences += "a message box came: " + result.boxes[0].text + "\n";
  return differences + Joined(result.problems);
}

// `launch` is a copy, so the caller's launch stays as it was and can be reused.
Launch WithOptions(Launch launch, const std::string& options) {
  launch.argument += " " + options;
  return launch;
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

KilledRun RunKilledAtLogLine(const Launch& launch, const std::string& logPath,
                             const std::string& trigger) {
  KilledRun run;
  PROCESS_INFORMATION process = {};
  run.started = StartProgram(launch, &process);
  if (!run.started) return run;
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  for (DWORD start = GetTickCount(); GetTickCount() - start < 120000;) {
    if (ReadWholeFile(logPath).find(trigger) != std::string::npos) {
      run.killed = TerminateProcess(process.hProcess, 9) != 0;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  WaitForSingleObject(process.hProcess, 30000);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  return run;
}

bool Stamped(const std::string& line) {
  const char pattern[] = "9999-99-99 99:99:99.999 ";  // digits where the pattern has 9
  // sizeof counts the terminating null, so the stamp is 24 characters. A line must be longer than
  // that: a stamp with no text after it does not count.
  if (line.size() <= sizeof pattern - 1) return false;
  for (size_t i = 0; i < sizeof pattern - 1; ++i)
    if (pattern[i] == '9' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i])
      return false;
  return true;
}

std::vector<std::string> LogEvents(const std::string& logPath) {
  std::vector<std::string> events;
  // 24 is the length of the pattern in Stamped; the two must change together.
  for (const std::string& line : TextLines(ReadWholeFile(logPath)))
    events.push_back(Stamped(line) ? line.substr(24) : "(not stamped) " + line);
  return events;
}

ToolRun RunPrinting(const Launch& launch) {
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(launch.workDir.c_str());
  ToolRun run = RunTool(launch.program, launch.argument);
  SetCurrentDirectoryA(current);
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), nullptr);
  return run;
}
