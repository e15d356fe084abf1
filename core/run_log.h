// The log of a run (/LOG): one line per event, each with a local timestamp,
// written to the file as it happens so that a run that dies leaves its log
// up to the step it died in. Every event of the run, the platform's
// operations among them, goes through LogEvent; without a log it does
// nothing.
#ifndef KRN_CORE_RUN_LOG_H
#define KRN_CORE_RUN_LOG_H

#include <windows.h>

#include <cstdint>
#include <string>

// Opens `path` for appending, creating it when missing, and makes it the
// sink of the platform's reports. False, with the Windows error in `error`,
// when it cannot be opened.
bool OpenRunLog(const std::string& path, DWORD* error);

// One line: "2026-12-22 14:23:02.123 <text>". Line breaks in the text are
// written as "\n", so that an event stays on its line.
void LogEvent(const std::string& text);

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
