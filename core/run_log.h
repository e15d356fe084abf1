// The log of a run (/LOG): one line per event, each with a local timestamp,
// written to the file as it happens so that a run that dies leaves its log
// up to the step it died in. Every event of the run, the platform's
// operations among them, goes through LogEvent; without a log it does
// nothing.
#ifndef KRN_CORE_RUN_LOG_H
#define KRN_CORE_RUN_LOG_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"  // OneLine

enum class LogOpening {
  Opened,
  Failed,   // the Windows error says why
  NotALog,  // the file exists and does not begin with a log line
};

// Opens `path` for appending, creating it when missing, and makes it the
// sink of the platform's reports. A file that exists is taken only when it
// is empty or begins with a log line, so that a log never goes into a
// database or a settings file; it is left as it was otherwise. The check
// reads under the lock the line writes take, so that a line another run is
// writing is read whole.
LogOpening OpenRunLog(const std::string& path, DWORD* error);

// One line: "2026-12-22 14:23:02.123 <text>". Line breaks in the text are
// written as "\n" (OneLine), so that an event stays on its line. Each line is written
// whole under a lock of the file, whatever else appends to it. A line that
// cannot be written (a full disk, a share gone) stops the log: the run goes
// on, no later line is tried, and the temporary directory's krnconfig.log
// records, once, the run's start and the line after which the log stopped,
// with the Windows error.
void LogEvent(const std::string& text);

// Whether `text` begins as every log line does: "2026-12-22 14:23:02.123 ".
bool BeginsWithLogLine(const char* text, std::size_t size);

// The run's first event (program, version, command line), kept for the
// refusal trace; it is logged by the caller once the log is open.
void NoteRunStart(const std::string& text);

// The trace of a silent run that ends fatally with no log open: the
// temporary directory's krnconfig.log becomes the log, beginning with the
// run's first event, so that the reason and the command line are found
// somewhere. Nothing when it cannot be opened.
void OpenRefusalTrace();
// "krnconfig.log" in the directory GetTempPath names.
std::string RefusalTracePath();

// A failure the run reported and passed over (a message box of a failed
// step, or a logged failure that shows none), for the last line.
void CountProblem();
// The last line of a run that did not end fatally: "exit code 0", or
// "exit code 0, 2 problems reported above". A what-if run's says so.
void LogNormalExit();
// The last line of a run that ends with `code` otherwise: "exit code 1".
void LogExitCode(int code);

bool RunLogged();
// What `describe` returns when the run is logged, "" otherwise: for a part
// of an event that costs something to find out (a registry read).
template <typename Describe>
std::string WhenLogged(Describe describe) {
  return RunLogged() ? describe() : std::string();
}

// "Windows error 5 (Access is denied.)".
std::string WindowsErrorText(DWORD error);
// A text in double quotes, as values stand in the log.
std::string Quoted(const std::string& text);
std::string Hex(std::uint32_t value, int digits = 8);

#endif
