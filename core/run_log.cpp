// The run log.
#include "core/run_log.h"

#include <cstdio>
#include <utility>

#include "core/handles.h"
#include "core/seams.h"
#include "core/what_if.h"
#include "platform/platform_calls.h"

namespace {

UniqueFile logFile;
std::string logPath;
std::string lastLine;     // the last line this run wrote whole, without its line end
bool logStopped = false;  // a line could not be written: the rest are not
std::string runStart;
int problems = 0;

const char kStampPattern[] = "9999-99-99 99:99:99.999 ";
constexpr DWORD kStampSize = sizeof kStampPattern - 1;

// The lines are serialised by a lock of one byte far beyond any end of the
// file, so that it never stands in the way of a reader or of the appends;
// Wine's appends are not atomic, so every writer that shares the file takes
// it before each line, and a run that checks the file's first line takes it
// too, so that it never reads a line half written. A lock that cannot be
// had (a file system without locks) leaves the file as it was.
class LineLock {
 public:
  explicit LineLock(HANDLE file) : file_(file) {
    lock_.OffsetHigh = 0x40000000;
    locked_ = sys.lockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock_) != 0;
  }
  ~LineLock() {
    if (locked_) UnlockFileEx(file_, 0, 1, 0, &lock_);
  }
  LineLock(const LineLock&) = delete;
  LineLock& operator=(const LineLock&) = delete;

 private:
  HANDLE file_;
  OVERLAPPED lock_ = {};
  bool locked_;
};

// Opens `path` for appending as a log, creating it when missing; an
// existing file is taken only when it is empty or begins with a log line.
LogOpening OpenLogFile(const std::string& path, UniqueFile* opened, DWORD* error) {
  *error = 0;
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = GetLastError();
    return LogOpening::Failed;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    char first[kStampSize];
    DWORD read = 0;
    BOOL readOk;
    {
      LineLock lock(file.get());
      readOk = ReadFile(file.get(), first, kStampSize, &read, nullptr);
    }
    if (!readOk) {
      *error = GetLastError();
      return LogOpening::Failed;
    }
    if (read > 0 && !BeginsWithLogLine(first, read)) return LogOpening::NotALog;
  }
  *opened = std::move(file);
  return LogOpening::Opened;
}

// "2026-12-22 14:23:02.123 <text>", line breaks in the text written as "\n".
std::string StampedLine(const std::string& text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  return stamp + OneLine(text);
}

// One write per line, straight to the file, under the line lock: nothing
// waits in a buffer of ours when the process ends. False, with the Windows
// error, when the line did not go whole into the file.
bool WriteLine(HANDLE file, const std::string& line, DWORD* error) {
  const std::string whole = line + "\r\n";
  LineLock lock(file);
  DWORD written = 0;
  if (!sys.writeFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr)) {
    *error = GetLastError();
    return false;
  }
  if (written == whole.size()) return true;
  *error = ERROR_DISK_FULL;  // a write cut short
  return false;
}

// The log has stopped: the temporary directory's trace (the refusal
// trace's file) says so, once, with the run's start and the line after
// which the log ends, so that a log without its last line is explained.
void TraceLogStop(DWORD error) {
  const std::string path = RefusalTracePath();
  UniqueFile trace;
  DWORD opening = 0;
  if (path.empty() || lstrcmpiA(path.c_str(), logPath.c_str()) == 0 ||
      OpenLogFile(path, &trace, &opening) != LogOpening::Opened)
    return;
  const std::string where = lastLine.empty()
                                ? "before this run's first line"
                                : "after this run's line \"" + lastLine + "\"";
  DWORD ignored = 0;
  if (!runStart.empty()) WriteLine(trace.get(), StampedLine(runStart), &ignored);
  WriteLine(trace.get(),
            StampedLine("the log " + logPath + " stopped " + where + ": " +
                        WindowsErrorText(error) +
                        "; the run goes on, and its later lines are not written"),
            &ignored);
}

}  // namespace

bool BeginsWithLogLine(const char* text, std::size_t size) {
  if (size < kStampSize) return false;
  for (DWORD i = 0; i < kStampSize; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kStampPattern[i] == '9' ? !digit : text[i] != kStampPattern[i]) return false;
  }
  return true;
}

LogOpening OpenRunLog(const std::string& path, DWORD* error) {
  UniqueFile file;
  const LogOpening opening = OpenLogFile(path, &file, error);
  if (opening != LogOpening::Opened) return opening;
  logFile = std::move(file);
  logPath = path;
  platform::SetEventSink(LogEvent);
  return LogOpening::Opened;
}

bool RunLogged() { return static_cast<bool>(logFile); }

void LogEvent(const std::string& text) {
  if (!logFile || logStopped) return;
  std::string line = StampedLine(text);
  DWORD error = 0;
  if (WriteLine(logFile.get(), line, &error)) {
    lastLine = std::move(line);
    return;
  }
  // A full disk, a share gone: the run goes on without its log, and the
  // later lines are not tried, so that the log ends at a whole line where
  // it can.
  logStopped = true;
  TraceLogStop(error);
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

std::string WhatIfNote() {
  if (Recording()) return " (recording run: nothing was changed)";
  if (VerificationRun()) return " (verification: nothing was changed)";
  return WhatIf() ? " (what-if run: nothing was changed)" : "";
}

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
