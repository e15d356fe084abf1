// The log of a run (/LOG): one line per event, each with a local timestamp,
// written to the file as it happens so that a run that dies leaves its log
// up to the step it died in. Without a log every call here does nothing.
#ifndef KRN_APP_RUN_LOG_H
#define KRN_APP_RUN_LOG_H

#include <windows.h>

#include <cstdint>
#include <string>

// Opens `path` for appending, creating it when missing. False, with the
// Windows error in `error`, when it cannot be opened.
bool OpenRunLog(const std::string& path, DWORD* error);
bool RunLogOpen();
// One line: "2026-12-22 14:23:02.123 <text>". Line breaks in the text are
// written as "\n", so that an event stays on its line.
void LogEvent(const std::string& text);

// "status 0x0104 VERR_NO_SUCH_FILE": the platform's status by number and name.
std::string StatusText(std::uint16_t status);
// "Windows error 5 (Access is denied.)".
std::string WindowsErrorText(DWORD error);
// A text in double quotes, as values stand in the log.
std::string Quoted(const std::string& text);
std::string Hex(std::uint32_t value, int digits = 8);

// Message boxes from here on are logged with the answer given; in a silent
// run they are not shown and get OK.
void RouteMessageBoxes(bool silent);

#endif
