// The setup host window and the start of the configuration utility.
#include "driver/host.h"

#include "core/unique_handle.h"

#include <cctype>
#include <cstring>

namespace {

// Puts a window that looks like a setup program's on the screen and launches another executable
// from the driver with a controlled environment. A window's messages are delivered to the thread
// that created it, so the host thread both creates the window and pumps its messages;
// StartSetupHost waits until that thread reports back. StopSetupHost relies on the chain from
// WM_CLOSE through WM_DESTROY to the quit message to end the loop. StartProgram depends on none of
// this and can run with or without the host window.
const char kHostClass[] = "InstallShield_Win";
const char kHostTitle[] = "Setup";

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Lives on the stack of StartSetupHost; the thread fills in `window` and then signals `ready`.
struct HostStart {
  HANDLE ready;
  HWND window;
};

DWORD WINAPI HostThread(LPVOID parameter) {
  HostStart* start = static_cast<HostStart*>(parameter);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  windowClass.lpszClassName = kHostClass;
  RegisterClassA(&windowClass);  // fails harmlessly when a run before registered it
  HWND window = CreateWindowExA(0, kHostClass, kHostTitle, WS_OVERLAPPEDWINDOW, 40, 40, 480,
                                320, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  start->window = window;
  if (window) ShowWindow(window, SW_SHOWNORMAL);
  // The last use of `start`: once the event is set, StartSetupHost may return and its stack frame
  // is gone, so the code below works with the local `window`. The event is also set when creation
  // failed, or the starter would wait forever.
  SetEvent(start->ready);
  if (!window) return 1;
  MSG message;
  // GetMessageA returns 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
  // both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

// Ignores case, as Windows does for variable names. An entry shorter than the prefix is rejected
// at its terminating NUL, so nothing beyond it is read.
bool IsVornelVariable(const char* entry) {
  const char prefix[] = "VORNEL_";
  for (int i = 0; prefix[i]; ++i) {
    if (std::toupper(static_cast<unsigned char>(entry[i])) != prefix[i]) return false;
  }
  return true;
}

// True when the launch sets the variable of `entry` ("NAME=value") itself.
bool SetByLaunch(const Launch& launch, const char* entry) {
  for (const auto& variable : launch.environment) {
    const std::string& name = variable.first;
    // The '=' test makes the whole name match: with TEMP set by the launch, "temp=x" is dropped
    // but "TEMPDIR=x" stays.
    if (_strnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
  }
  return false;
}

// The driver's environment without its VORNEL_* variables and those the
// launch sets, then the launch's own, as a block of NUL-terminated entries.
std::string EnvironmentBlock(const Launch& launch) {
  std::string block;
  char* strings = GetEnvironmentStringsA();
  // Entries lie one after another, each ended by a NUL, and an empty entry closes the list.
  for (const char* entry = strings; *entry; entry += strlen(entry) + 1) {
    if (!IsVornelVariable(entry) && !SetByLaunch(launch, entry)) block.append(entry).push_back('\0');
  }
  FreeEnvironmentStringsA(strings);
  for (const auto& variable : launch.environment) {
    block.append(variable.first + "=" + variable.second).push_back('\0');
  }
  // The extra NUL is the empty entry by which CreateProcess finds the end of the block.
  block.push_back('\0');
  return block;
}

std::wstring Wide(const std::string& text, UINT codePage) {
  // One wide character per byte is room enough, since neither code page used here yields more; the
  // resize then cuts to the real length. A two-byte UTF-8 letter gets two places and keeps one.
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()),
                                  &wide[0], static_cast<int>(wide.size())));
  return wide;
}

}  // namespace

bool StartSetupHost(SetupHost* host) {
  const UniqueObject ready(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HostStart start = {ready.get(), nullptr};
  host->thread = UniqueObject(CreateThread(nullptr, 0, HostThread, &start, 0, nullptr));
  if (host->thread) WaitForSingleObject(start.ready, INFINITE);
  host->window = start.window;
  return host->window != nullptr;
}

void StopSetupHost(SetupHost* host) {
  if (host->window) PostMessageA(host->window, WM_CLOSE, 0, 0);
  if (host->thread) WaitForSingleObject(host->thread.get(), 10000);
  host->window = nullptr;
  host->thread.reset();
}

// On success the process and thread handles in `process` belong to the caller.
bool StartProgram(const Launch& launch, PROCESS_INFORMATION* process) {
  std::string commandLine = "\"" + launch.program + "\" " + launch.argument;
  std::string environment = EnvironmentBlock(launch);
  if (launch.wideArgument) {
    // The environment block stays ANSI: no CREATE_UNICODE_ENVIRONMENT.
    const std::wstring program = Wide(launch.program, CP_ACP);
    std::wstring wide = L"\"" + program + L"\" " + Wide(launch.argument, CP_UTF8);
    const std::wstring workDir = Wide(launch.workDir, CP_ACP);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    return CreateProcessW(program.c_str(), &wide[0], nullptr, nullptr, FALSE, 0, &environment[0],
                          workDir.empty() ? nullptr : workDir.c_str(), &startup,
                          process) != FALSE;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateProcessA(launch.program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                        &environment[0],
                        launch.workDir.empty() ? nullptr : launch.workDir.c_str(), &startup,
                        process) != FALSE;
}

std::vector<std::pair<std::string, std::string>> VornelVariables() {
  std::vector<std::pair<std::string, std::string>> variables;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; *entry; entry += strlen(entry) + 1) {
    const char* equals = strchr(entry, '=');
    // Splits at the first '=', so "VORNEL_A=b=c" gives the name VORNEL_A and the value "b=c".
    if (IsVornelVariable(entry) && equals)
      variables.emplace_back(std::string(entry, equals), std::string(equals + 1));
  }
  FreeEnvironmentStringsA(strings);
  return variables;
}

std::string ProgramDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, length);
  // The result has no final backslash; callers add one before a file name.
  return dir.substr(0, dir.find_last_of('\\'));
}
