// The run log.
#include "core/run_log.h"

#include <cstdio>

#include "platform/platform_calls.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

}  // namespace

bool OpenRunLog(const std::string& path, DWORD* error) {
  logFile = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  *error = logFile == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (logFile == INVALID_HANDLE_VALUE) return false;
  platform::SetEventSink(LogEvent);
  return true;
}

bool RunLogged() { return logFile != INVALID_HANDLE_VALUE; }

void LogEvent(const std::string& text) {
  if (logFile == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::string line = stamp;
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
