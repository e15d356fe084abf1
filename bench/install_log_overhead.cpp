// What the run log costs: the real program, run silently on a full data
// directory with large mail, mailbox and address-book templates (20,000,
// 20,000 and 10,000 notes of about 1 KB), with /LOG and without it, in
// alternation, in both branches of the administration design. Prints the
// medians, and the median of the ratios of each logged run to the plain run
// beside it (neighbours in time share the machine's load), for the elapsed
// time and for the processor time of the process.
#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "driver/host.h"
#include "driver/machine.h"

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

// A fixture's description with `documents` notes of about 1 KB after its
// own, made into a database with vdb.
bool MakeFromFixture(const std::string& dir, const char* fixture, const char* name,
                     int documents) {
  // The fixtures' Unix directory as Wine's Z: drive shows it.
  std::string description = ReadWholeFile(std::string("Z:") + KRN_BENCH_FIXTURES + "/" + fixture);
  if (description.empty()) return false;
  const std::string body(1000, 'b');
  char head[64];
  for (int i = 0; i < documents; ++i) {
    snprintf(head, sizeof head, "note 0x%08X class 0x0001\n", 0x100000 + i);
    description += head + std::string("  item \"Body\" \"") + body + "\"\n";
  }
  const std::string source = dir + "\\" + name + ".txt";
  if (!WriteWholeFile(source, description)) return false;
  const bool made =
      Run(ProgramDir() + "\\vdb.exe", "make \"" + source + "\" \"" + dir + "\\" + name + "\"") == 0;
  DeleteFileA(source.c_str());
  return made;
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  const std::string root =
      std::string(temp) + "krn-bench-log-" + std::to_string(GetCurrentProcessId());
  const std::string made = root + "\\made";
  RemoveTree(root);
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA(made.c_str(), nullptr);
  const struct {
    const char* fixture;
    const char* name;
    int documents;
  } files[] = {
      {"book.txt", "book.vdb", 0},          {"MAIL4.txt", "MAIL4.VPL", 20000},
      {"MAILBOX.txt", "MAILBOX.VPL", 20000}, {"krmail4.txt", "krmail4.vpl", 0},
      {"krnames5.txt", "krnames5.vpl", 0},   {"krnamesi4.txt", "krnamesi4.vpl", 0},
      {"KRLOG.txt", "KRLOG.VPL", 0},         {"PUBNAMES.txt", "PUBNAMES.VPL", 10000},
  };
  for (const auto& file : files) {
    if (!MakeFromFixture(made, file.fixture, file.name, file.documents)) {
      fprintf(stderr, "cannot make %s\n", file.name);
      return 1;
    }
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
           admin, Median(plain), Median(logged), logBytes, Median(elapsedRatios),
           Median(processorRatios), kPairs);
  }
  RemoveTree(root);
  return 0;
}
