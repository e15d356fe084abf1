// The run log and the message boxes that are logged or, in a silent run,
// answered without being shown.
#include "app/run_log.h"

#include <cstdio>

#include "app/seams.h"
#include "framework/afxwin.h"
#include "platform/vornel.h"

namespace {

// Appends timestamped lines to one log file and puts a logging function in front of the message
// boxes. LogEvent returns at once until OpenRunLog has succeeded, so callers need not ask first.
// After RouteMessageBoxes, a box called through the seam table or the framework pointer reaches
// LoggedMessageBox, which logs both text and answer. The other functions format values for log
// lines.
HANDLE logFile = INVALID_HANDLE_VALUE;

int(WINAPI* shownBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;
bool boxesSilent = false;

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    default: return "none";
  }
}

int WINAPI LoggedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
  // Logged before the box opens, so a run that ends while waiting for an answer still shows which
  // box it was.
  LogEvent(std::string(boxesSilent ? "message box, not shown (silent run) \"" : "message box \"") +
           (caption ? caption : "") + "\": " + (text ? text : ""));
  // A silent run answers IDOK whatever buttons the flags ask for.
  const int answer = boxesSilent ? IDOK : shownBox(owner, text, caption, flags);
  LogEvent(std::string("answer: ") + AnswerName(answer));
  return answer;
}

}  // namespace

bool OpenRunLog(const std::string& path, DWORD* error) {
  // FILE_APPEND_DATA without general write access puts each write at the end of the file, so lines
  // of earlier runs stay.
  logFile = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  *error = logFile == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return logFile != INVALID_HANDLE_VALUE;
}

bool RunLogOpen() { return logFile != INVALID_HANDLE_VALUE; }

void LogEvent(const std::string& text) {
  if (logFile == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::string line = stamp;
  // A carriage return is dropped and a line feed spelled out, so "a\r\nb" is logged as a\nb on one
  // line.
  for (char c : text) {
    if (c == '\n') line += "\\n";
    else if (c != '\r') line += c;
  }
  line += "\r\n";
  // One write per line, straight to the file: nothing waits in a buffer of
  // ours when the process ends.
  DWORD written = 0;
  WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string StatusText(std::uint16_t status) {
  static const struct {
    std::uint16_t status;
    const char* name;
  } names[] = {
      {0, "success"},
      {VERR_NO_RUNTIME, "VERR_NO_RUNTIME"},
      {VERR_BAD_ARGUMENT, "VERR_BAD_ARGUMENT"},
      {VERR_BAD_HANDLE, "VERR_BAD_HANDLE"},
      {VERR_NO_SUCH_FILE, "VERR_NO_SUCH_FILE"},
      {VERR_FILE_EXISTS, "VERR_FILE_EXISTS"},
      {VERR_DAMAGED_FILE, "VERR_DAMAGED_FILE"},
      {VERR_NEWER_VERSION, "VERR_NEWER_VERSION"},
      {VERR_IO, "VERR_IO"},
      {VERR_NOT_FOUND, "VERR_NOT_FOUND"},
      {VERR_PATH_TOO_LONG, "VERR_PATH_TOO_LONG"},
      {VERR_INJECTED, "VERR_INJECTED"},
      {VERR_MISMATCH, "VERR_MISMATCH"},
      {VERR_ALREADY_STARTED, "VERR_ALREADY_STARTED"},
      {VERR_NO_MEMORY, "VERR_NO_MEMORY"},
      {VERR_IN_USE, "VERR_IN_USE"},
      {VERR_INFO_FULL, "VERR_INFO_FULL"},
  };
  std::string text = "status " + Hex(status, 4);
  for (const auto& entry : names)
    if (entry.status == status) return text + " " + entry.name;
  return text;
}

std::string WindowsErrorText(DWORD error) {
  char message[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, message, sizeof message, nullptr);
  // System messages end in a line break, which would otherwise land before the closing bracket.
  while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n'))
    message[--length] = '\0';
  std::string text = "Windows error " + std::to_string(error);
  return length > 0 ? text + " (" + message + ")" : text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  // The width is a minimum, not a limit: 0x12345 with 4 digits keeps all five. Eight digits need
  // 11 bytes with prefix and terminator.
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

void RouteMessageBoxes(bool silent) {
  // The original box is saved only once. A second call would otherwise store LoggedMessageBox as
  // shownBox, and it would call itself without end. The silent flag still changes on each call.
  if (shownBox == nullptr) {
    shownBox = sys.messageBox;
    sys.messageBox = LoggedMessageBox;
    afxMessageBox = LoggedMessageBox;
  }
  boxesSilent = silent;
}
