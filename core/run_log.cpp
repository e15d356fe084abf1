// The run log.
#include "core/run_log.h"

#include <cstdio>

#include "core/what_if.h"
#include "platform/platform_calls.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;
std::string runStart;
int problems = 0;

const char kStampPattern[] = "9999-99-99 99:99:99.999 ";
constexpr DWORD kStampSize = sizeof kStampPattern - 1;

// Whether `text` begins as every log line does: "2026-12-22 14:23:02.123 ".
bool BeginsWithStamp(const char* text, DWORD size) {
  if (size < kStampSize) return false;
  for (DWORD i = 0; i < kStampSize; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kStampPattern[i] == '9' ? !digit : text[i] != kStampPattern[i]) return false;
  }
  return true;
}

// The lines are serialised by a lock of one byte far beyond any end of the
// file, so that it never stands in the way of a reader or of the appends;
// Wine's appends are not atomic, so every writer that shares the file takes
// it before each line.
constexpr DWORD kLineLockOffsetHigh = 0x40000000;

}  // namespace

LogOpening OpenRunLog(const std::string& path, DWORD* error) {
  *error = 0;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return LogOpening::Failed;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    char first[kStampSize];
    DWORD read = 0;
    if (!ReadFile(file, first, kStampSize, &read, nullptr)) {
      *error = GetLastError();
      CloseHandle(file);
      return LogOpening::Failed;
    }
    if (read > 0 && !BeginsWithStamp(first, read)) {
      CloseHandle(file);
      return LogOpening::NotALog;
    }
  }
  logFile = file;
  platform::SetEventSink(LogEvent);
  return LogOpening::Opened;
}

bool RunLogged() { return logFile != INVALID_HANDLE_VALUE; }

void LogEvent(const std::string& text) {
  if (logFile == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  const std::string line = stamp + OneLine(text) + "\r\n";
  // One write per line, straight to the file: nothing waits in a buffer of
  // ours when the process ends. A lock that cannot be had (a file system
  // without locks) leaves the write as it was.
  OVERLAPPED lock = {};
  lock.OffsetHigh = kLineLockOffsetHigh;
  const bool locked = LockFileEx(logFile, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock) != 0;
  DWORD written = 0;
  WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  if (locked) UnlockFileEx(logFile, 0, 1, 0, &lock);
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') line += "\\n";
    else if (c != '\r') line += c;
  }
  return line;
}

void NoteRunStart(const std::string& text) { runStart = text; }

std::string RefusalTracePath() {
  char directory[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) return std::string();
  return std::string(directory, length) + "krnconfig.log";
}

void OpenRefusalTrace() {
  if (RunLogged()) return;
  const std::string path = RefusalTracePath();
  DWORD error = 0;
  if (path.empty() || OpenRunLog(path, &error) != LogOpening::Opened) return;
  LogEvent(runStart);
}

void CountProblem() { ++problems; }

namespace {

std::string WhatIfNote() { return WhatIf() ? " (what-if run: nothing was changed)" : ""; }

}  // namespace

void LogNormalExit() {
  if (problems == 0) {
    LogEvent("exit code 0" + WhatIfNote());
    return;
  }
  LogEvent("exit code 0, " + std::to_string(problems) +
           (problems == 1 ? " problem" : " problems") + " reported above" + WhatIfNote());
}

void LogExitCode(int code) { LogEvent("exit code " + std::to_string(code) + WhatIfNote()); }

std::string WindowsErrorText(DWORD error) {
  char message[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, message, sizeof message, nullptr);
  while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n'))
    message[--length] = '\0';
  std::string text = "Windows error " + std::to_string(error);
  return length > 0 ? text + " (" + message + ")" : text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}
