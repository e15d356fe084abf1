// The platform settings and trace files of the system-settings tests.
#include "platform_settings.h"

#include <windows.h>

#include <fstream>
#include <iterator>

#include "platform/vornel.h"

namespace {

// The platform runtime is run against two temporary files, one for its settings and one for its
// trace, and both are read back as plain text. StartPlatform picks the paths that the other
// functions use, so it has to come first. Clearing deletes the settings but leaves the trace in
// place and moves a mark past its current end.
std::string settingsFile;
std::string traceFile;
// Trace lines already there at the last clear; PlatformCalls skips that many, which relies on the
// trace growing and not being cut.
std::size_t traceLinesRead = 0;

std::string TempFile(const char* kind) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id keeps test programs running side by side apart.
  return std::string(temp) + "krn-" + kind + "-" +
         std::to_string(GetCurrentProcessId()) + ".txt";
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    // Binary mode keeps the carriage return of a CRLF ending, so it is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void StartPlatform(const std::string& failRules) {
  settingsFile = TempFile("settings");
  traceFile = TempFile("trace");
  DeleteFileA(settingsFile.c_str());
  DeleteFileA(traceFile.c_str());
  traceLinesRead = 0;
  SetEnvironmentVariableA("VORNEL_SETTINGS", settingsFile.c_str());
  SetEnvironmentVariableA("VORNEL_TRACE", traceFile.c_str());
  // A null value removes the variable, so a rule from an earlier start does not linger.
  SetEnvironmentVariableA("VORNEL_FAIL",
                          failRules.empty() ? nullptr : failRules.c_str());
  StartRuntime(0, nullptr);
  ClearPlatform();
}

void StopPlatform() { StopRuntime(); }

std::string PlatformAddins() {
  const std::string key = "EXTMGR_ADDINS=";
  std::string value;
  // If the key occurs more than once, the last line wins.
  for (const std::string& line : Lines(settingsFile))
    if (line.rfind(key, 0) == 0) value = line.substr(key.size());
  return value;
}

std::string PlatformSettingsText() {
  std::ifstream file(settingsFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void SetPlatformSettingsText(const std::string& text) {
  std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << text;
}

void ClearPlatform() {
  DeleteFileA(settingsFile.c_str());
  traceLinesRead = Lines(traceFile).size();
}

std::vector<std::string> PlatformCalls() {
  std::vector<std::string> lines = Lines(traceFile);
  return std::vector<std::string>(lines.begin() + traceLinesRead, lines.end());
}
