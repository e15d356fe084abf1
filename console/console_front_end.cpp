// krnconfig.com: the console front end of krnconfig.exe, for the callers
// that expect a command-line program (scripts, cmd, PowerShell's & and
// Start-Process -Wait, Ansible's win_command, configuration managers):
// typed as `krnconfig` in cmd or PowerShell, the .com beside the .exe is
// found first. It runs the krnconfig.exe beside it with the same
// arguments, hands it its own standard input, output and error, waits for
// it and ends with its exit code. The utility runs in a job object that
// ends it with the front end, so that a caller's timeout that ends the
// front end leaves no run of the utility holding the configuration's lock.
// Interactive runs still show the utility's windows.
#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name, as the caller wrote it.
std::wstring Arguments() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  for (; *line != L'\0'; ++line) {
    if (*line == L'"') quoted = !quoted;
    else if ((*line == L' ' || *line == L'\t') && !quoted) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int Fail(const wchar_t* what, DWORD error) {
  wchar_t text[512] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, 512, nullptr);
  const std::wstring message = std::wstring(L"krnconfig: ") + what + L": Windows error " +
                               std::to_wstring(error) + L" " + text + L"\r\n";
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), message.c_str(),
                static_cast<DWORD>(message.size()), &written, nullptr) ||
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.c_str(),
                static_cast<DWORD>(message.size() * sizeof(wchar_t)), &written, nullptr);
  return 1;
}

}  // namespace

int wmain() {
  wchar_t self[MAX_PATH + 1] = L"";
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Fail(L"its own path cannot be read", GetLastError());
  std::wstring program = self;
  program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"krnconfig.exe";

  // The utility ends with the front end.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr ||
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return Fail(L"no job object for the utility", GetLastError());

  // The utility takes the front end's standard handles.
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* slots[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (int i = 0; i < 3; ++i) {
    *slots[i] = GetStdHandle(which[i]);
    if (*slots[i] != nullptr && *slots[i] != INVALID_HANDLE_VALUE)
      SetHandleInformation(*slots[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  std::wstring commandLine = L"\"" + program + L"\"";
  const std::wstring arguments = Arguments();
  if (!arguments.empty()) commandLine += L" " + arguments;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process))
    return Fail((L"cannot start " + program).c_str(), GetLastError());
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    const DWORD error = GetLastError();
    TerminateProcess(process.hProcess, 1);
    return Fail(L"the utility cannot be tied to the front end", error);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(job);
  return static_cast<int>(code);
}
