// What the run log costs: the real program, run silently on a full data
// directory with large mail, mailbox and address-book templates (20,000,
// 20,000 and 10,000 notes of about 1 KB), with /LOG and without it, in
// alternation, in both branches of the administration design. Prints the
// medians, and the median of the ratios of each logged run to the plain run
// beside it (neighbours in time share the machine's load), for the elapsed
// time and for the processor time of the process.
#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "e2e_bench.h"

namespace {

const int kPairs = 9;

struct Times {
  double elapsed = 0, processor = 0;  // seconds
};

double Seconds(const FILETIME& time) {
  return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                             time.dwLowDateTime) / 1e7;
}

// Runs a program with `arguments` and waits; its exit code, or -1.
long Run(const std::string& program, const std::string& arguments, Times* times = nullptr) {
  std::string line = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const double start = Now();
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  if (times) {
    times->elapsed = Now() - start;
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(process.hProcess, &created, &ended, &kernel, &user))
      times->processor = Seconds(kernel) + Seconds(user);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

bool CopyAll(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      ok = ok && CopyFileA((from + "\\" + found.cFileName).c_str(),
                           (to + "\\" + found.cFileName).c_str(), FALSE);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return ok;
}


}  // namespace

int main() {
  const std::string root = bench::BenchRoot("log");
  const std::string made = root + "\\made";
  RemoveTree(root);
  CreateDirectoryA(root.c_str(), nullptr);
  if (!bench::MakeDataDirectory(made, 20000, 20000, 10000)) {
    fprintf(stderr, "cannot make the data directory\n");
    return 1;
  }
  SetEnvironmentVariableA("VORNEL_SETTINGS", (root + "\\vornel.ini").c_str());
  const std::string program = ProgramDir() + "\\krnconfig.exe";
  const std::string log = root + "\\krn.log";

  for (const char* admin : {"separate", "copy"}) {
    std::vector<double> plain, logged, elapsedRatios, processorRatios;
    size_t logBytes = 0;
    Times pair[2];
    for (int round = 0; round < 2 * kPairs; ++round) {
      // Which of a pair goes first alternates too.
      const bool withLog = (round % 2 == 1) != (round / 2 % 2 == 1);
      const std::string data = root + "\\Data", install = root + "\\Kestrune";
      RemoveTree(data);
      RemoveTree(install);
      DeleteFileA(log.c_str());
      if (!CopyAll(made, data)) return 1;
      Times& times = pair[withLog ? 1 : 0];
      const std::string argument = "1|1|1|" + install + "|" + data + "|book.vdb| /SILENT /ADMIN=" +
                                   admin + (withLog ? " /LOG=\"" + log + "\"" : "");
      if (Run(program, argument, &times) != 0) {
        fprintf(stderr, "the run failed: %s\n", argument.c_str());
        return 1;
      }
      (withLog ? logged : plain).push_back(times.elapsed);
      if (withLog) logBytes = ReadWholeFile(log).size();
      if (round % 2 == 1) {
        elapsedRatios.push_back(pair[1].elapsed / pair[0].elapsed);
        processorRatios.push_back(pair[1].processor / pair[0].processor);
      }
    }
    printf("administration design %-8s: without the log %.3f s, with /LOG %.3f s (%zu bytes of "
           "log); logged/plain: elapsed %.3f, processor time %.3f (medians of %d pairs)\n",
           admin, bench::Median(plain), bench::Median(logged), logBytes, bench::Median(elapsedRatios),
           bench::Median(processorRatios), kPairs);
  }
  RemoveTree(root);
  return 0;
}
