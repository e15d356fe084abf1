// /VERIFY end to end beside the installation: on the installation's data
// directory at ten times the benchmark's size (mail and mailbox templates
// of 200,000 notes, an address book of 100,000), the installation (the copy
// into the address book) is timed from its OK click to its exit, then an
// interactive /VERIFY of the server it configured, from its OK click to its
// exit; the ratio of the two, the peak memory of each above the idle
// program, and how often the check opened each database (the platform's
// trace). Medians of three.
//
//   bench_install_verify [runs]   (default 3)
#include <stdlib.h>

#include <map>

#include "e2e_bench.h"

namespace {

struct Figures {
  bool ok = false;
  double seconds = 0, peakAboveMb = 0;
  int mostOpens = 0;  // the most times the check opened one database
};

// The interactive /VERIFY of the server under `root`: the dialog's OK, the
// report's box answered as soon as it shows.
Figures RunVerify(const std::string& root) {
  Figures f;
  const std::string trace = root + "\\verify.trace";
  Launch launch;
  launch.program = ProgramDir() + "\\krnconfig.exe";
  launch.argument = "1|1|1|" + root + "\\Kestrune|" + root + "\\Data|book.vdb| /VERIFY";
  launch.environment = {{"VORNEL_SETTINGS", root + "\\vornel.ini"}, {"VORNEL_TRACE", trace}};
  launch.workDir = root;
  DriverRun run;
  if (!BeginRun(&run, launch) || WaitForEvent(&run, true, 120000) != RunEvent::Dialog) {
    EndRun(&run, 10000);
    return f;
  }
  const HANDLE process = run.process.hProcess;
  const double idle = bench::Megabytes(bench::MemoryOf(process).WorkingSetSize);
  f.seconds = bench::ClickOkAndAnswerEachBox(&run, [&](HWND) {
    f.peakAboveMb = bench::Megabytes(bench::MemoryOf(process).PeakWorkingSetSize) - idle;
  });
  const RunEnd end = EndRun(&run, 10000);
  std::map<std::string, int> opens;
  const std::string text = ReadWholeFile(trace);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.rfind("OpenDatabase(", 0) == 0) ++opens[line.substr(0, line.find(','))];
    at = end + 1;
  }
  for (const auto& entry : opens) f.mostOpens = std::max(f.mostOpens, entry.second);
  f.ok = end.exited && end.exitCode == 0;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 3;
  if (runs < 1) {
    fprintf(stderr, "usage: bench_install_verify [runs]\n");
    return 2;
  }
  const uint32_t scale = 10;
  const unsigned long long need = 3ull * 55 * 1024 * 1024 * scale;
  if (bench::FreeBytes(SystemTempPath()) < need) {
    fprintf(stderr, "%.0f MB free space needed in %s\n", bench::Megabytes(need),
            SystemTempPath().c_str());
    return 1;
  }
  std::vector<double> install, verify, installPeak, verifyPeak;
  int mostOpens = 0;
  const std::string root = bench::BenchRoot("verify");
  for (int i = 0; i < runs; ++i) {
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    if (!bench::MakeDataDirectory(root + "\\Data", 20000 * scale, 20000 * scale, 10000 * scale)) {
      fprintf(stderr, "cannot make the data directory in %s\n", root.c_str());
      return 1;
    }
    const bench::RunFigures installed = bench::RunInstallation(root, true);
    const Figures checked = installed.ok ? RunVerify(root) : Figures{};
    RemoveTree(root);
    if (!installed.ok || !checked.ok) {
      fprintf(stderr, "run %d failed: %s\n", i + 1,
              installed.ok ? "the verification did not end with exit code 0"
                           : installed.problem.c_str());
      return 1;
    }
    install.push_back(installed.seconds);
    verify.push_back(checked.seconds);
    installPeak.push_back(installed.peakMb - installed.idleMb);
    verifyPeak.push_back(checked.peakAboveMb);
    mostOpens = std::max(mostOpens, checked.mostOpens);
  }
  const double i = bench::Median(install), v = bench::Median(verify);
  printf("/VERIFY against the installation on the 10x data set, OK click to exit (medians of %d)\n",
         runs);
  printf("%12s %12s %8s %16s %16s %22s\n", "install s", "verify s", "ratio", "install peak+ MB",
         "verify peak+ MB", "opens of one database");
  printf("%12.3f %12.3f %8.3f %16.1f %16.1f %22d\n", i, v, v / i, bench::Median(installPeak),
         bench::Median(verifyPeak), mostOpens);
  return 0;
}
