// The design installation end to end: the real krnconfig.exe, its dialog
// worked by the driver, timed from the OK click to the process exit, against
// cp + fsync of the final bytes of every file the run made or rewrote,
// measured right after each run. Mail and mailbox templates of 20,000 notes
// of about 1 KB and an address-book template of 10,000, then ten times that;
// both branches (a separate administration database, the copy into the
// address book); medians of five. Also the peak memory above the idle program
// against the largest database. The templates are dated a day back, as an
// installation's templates are old: the library keeps the index of a file it
// read only when the file was written well before (docs/vornel-format.md).
//
//   bench_install_end_to_end [runs]   (default 5)
#include <stdlib.h>

#include "e2e_bench.h"

namespace {

struct Row {
  std::vector<double> seconds, notice, baseline, peakAbove;
  double writtenMb = 0, largestMb = 0;
};

bool Measure(uint32_t scale, bool addressBook, int runs, Row& row) {
  const std::string root = bench::BenchRoot("e2e");
  for (int i = 0; i < runs; ++i) {
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    if (!bench::MakeDataDirectory(root + "\\Data", 20000 * scale, 20000 * scale, 10000 * scale)) {
      fprintf(stderr, "cannot make the data directory in %s\n", root.c_str());
      return false;
    }
    bench::RunFigures run = bench::RunInstallation(root, addressBook);
    unsigned long long bytes = 0;
    const double baseline = run.ok ? bench::TimeBaseline(run.written, root + "\\copies", &bytes) : -1;
    RemoveTree(root);
    if (!run.ok || baseline <= 0) {
      fprintf(stderr, "run %d at %ux failed: %s\n", i + 1, scale,
              run.ok ? "the baseline copy failed" : run.problem.c_str());
      return false;
    }
    row.seconds.push_back(run.seconds);
    row.notice.push_back(run.noticeSeconds);
    row.baseline.push_back(baseline);
    row.peakAbove.push_back(run.peakMb - run.idleMb);
    row.writtenMb = bench::Megabytes(bytes);
    row.largestMb = bench::Megabytes(run.largest);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 5;
  if (runs < 1) {
    fprintf(stderr, "usage: bench_install_end_to_end [runs]\n");
    return 2;
  }
  const char* const branches[] = {"separate database", "into the address book"};
  Row rows[2][2];
  for (int s = 0; s < 2; ++s) {
    const uint32_t scale = s ? 10 : 1;
    // Templates, the run's new files and the copies of them at once.
    const unsigned long long need = 4ull * 55 * 1024 * 1024 * scale;
    if (bench::FreeBytes(SystemTempPath()) < need) {
      fprintf(stderr, "%.0f MB free space needed in %s\n", bench::Megabytes(need),
              SystemTempPath().c_str());
      return 1;
    }
    for (int b = 0; b < 2; ++b)
      if (!Measure(scale, b == 1, runs, rows[s][b])) return 1;
  }

  printf("design installation end to end, OK click to exit (and to the closing notice), against "
         "cp + fsync of the final bytes (medians of %d)\n",
         runs);
  printf("%-5s %-22s %10s %9s %10s %6s %11s %11s %11s %8s\n", "data", "branch", "OK-exit s",
         "notice s", "cp+fsync s", "ratio", "written MB", "largest MB", "peak+ MB", "peak+/db");
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 2; ++b) {
      const Row& r = rows[s][b];
      const double t = bench::Median(r.seconds), c = bench::Median(r.baseline),
                   p = bench::Median(r.peakAbove);
      printf("%-5s %-22s %10.3f %9.3f %10.3f %6.2f %11.1f %11.1f %11.1f %8.2f\n", s ? "10x" : "1x",
             branches[b], t, bench::Median(r.notice), c, t / c, r.writtenMb, r.largestMb, p, p / r.largestMb);
    }
  for (int b = 0; b < 2; ++b)
    printf("growth 1x to 10x, %s: installation x%.2f, cp + fsync x%.2f\n", branches[b],
           bench::Median(rows[1][b].seconds) / bench::Median(rows[0][b].seconds),
           bench::Median(rows[1][b].baseline) / bench::Median(rows[0][b].baseline));
  return 0;
}
