// Checks shared by the scenario tables: the boxes a run showed, the
// runtime's life in the trace, and the dialog while it was on the screen.
#ifndef KRN_TESTS_E2E_SCENARIOS_SCENARIO_CHECKS_H
#define KRN_TESTS_E2E_SCENARIOS_SCENARIO_CHECKS_H

#include <string>
#include <vector>

#include "driver/run.h"
#include "workspace.h"

struct ExpectedBox {
  std::string text;
  std::vector<std::string> buttons;
  bool dialogVisible;  // the configuration dialog was on the screen
  std::string caption;
};

// A ShowInstallError box: OK only.
ExpectedBox ErrorBox(const std::string& text, bool dialogVisible);
// The Cancel action's question, asked over the visible dialog.
ExpectedBox ConfirmBox();

enum class Exit { One, NotOne };
enum class Runtime {
  NotStarted,   // no platform call at all
  StartFailed,  // StartRuntime failed, nothing stopped
  StoppedLast,  // started first, stopped last, once each
};

// Every difference between what came and what was expected, one a line.
std::string CompareBoxes(const std::vector<BoxRecord>& shown,
                         const std::vector<ExpectedBox>& expected);
std::string CompareRuntime(const std::vector<std::string>& calls, Runtime expected);
std::string CompareEnd(const RunEnd& end, Exit exit, const char* status, bool maximised);
// Every look but the first taken while the dialog should be open: it is on
// the screen and the status word reads "ERROR".
std::string CompareLooksWhileOpen(const std::vector<DialogLook>& looks);
std::string Joined(const std::vector<std::string>& lines);

// A silent run: no window of the process on the screen whenever the driver
// looks (every 20 ms), and no message box.
std::string CompareSilent(const ScriptResult& result);
// The launch with options after the six fields.
Launch WithOptions(Launch launch, const std::string& options);
// A silent run without /LOG, as a console program runs it: its standard
// output in a pipe, with the launch's environment and folder.
ToolRun RunPrinting(const Launch& launch);
std::string Upper(std::string text);

// Whether `line` begins with a log line's stamp, "2026-12-22 14:23:02.123 ".
bool Stamped(const std::string& line);
// The log's events without their timestamps; a line without its stamp
// stands out as such.
std::vector<std::string> LogEvents(const std::string& logPath);

// A run started and killed (exit code 9) as soon as its log holds `trigger`.
struct KilledRun {
  bool started = false;
  bool killed = false;  // false: the run ended, or the line never came
  DWORD exitCode = 0;
};
KilledRun RunKilledAtLogLine(const Launch& launch, const std::string& logPath,
                             const std::string& trigger);

#endif
