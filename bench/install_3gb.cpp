// The 32-bit krnconfig.exe installs into a mail template of 3 GB: the real
// program worked by the driver (full installation, separate administration
// database), timed from the OK click to the exit, with its peak memory, and
// cp + fsync of the final bytes in the same run for scale. Needs about
// 10 GB of free disk space, which it checks first.
#include "e2e_bench.h"

namespace {

constexpr unsigned long long kTemplateBytes = 3ull << 30;
constexpr uint32_t kNoteBytes = 1021;  // a document record as MakeFromFixture writes it

}  // namespace

int main() {
  const std::string root = bench::BenchRoot("3gb");
  const unsigned long long need = 10ull << 30;
  if (bench::FreeBytes(SystemTempPath()) < need) {
    fprintf(stderr, "%.0f MB free space needed in %s\n", bench::Megabytes(need),
            SystemTempPath().c_str());
    return 1;
  }
  RemoveTree(root);
  CreateDirectoryA(root.c_str(), nullptr);
  const uint32_t mailNotes = static_cast<uint32_t>(kTemplateBytes / kNoteBytes);
  const double made = Now();
  if (!bench::MakeDataDirectory(root + "\\Data", mailNotes, 20000, 10000)) {
    fprintf(stderr, "cannot make the data directory in %s\n", root.c_str());
    RemoveTree(root);
    return 1;
  }
  const double makeSeconds = Now() - made;
  bench::RunFigures run = bench::RunInstallation(root, false);
  unsigned long long bytes = 0;
  const double baseline = run.ok ? bench::TimeBaseline(run.written, root + "\\copies", &bytes) : -1;
  RemoveTree(root);
  printf("installation into a mail template of %.1f MB (%u notes; made in %.1f s), 32-bit build\n",
         bench::Megabytes(run.largest), mailNotes, makeSeconds);
  if (!run.ok) {
    printf("FAILED after %.3f s: %s\n", run.seconds, run.problem.c_str());
    return 1;
  }
  printf("OK to exit %.3f s; cp + fsync of the %.1f MB written %.3f s, ratio %.2f\n", run.seconds,
         bench::Megabytes(bytes), baseline, run.seconds / baseline);
  printf("peak working set %.1f MB, %.1f MB above the idle program (%.3f of the template)\n",
         run.peakMb, run.peakMb - run.idleMb,
         (run.peakMb - run.idleMb) / bench::Megabytes(run.largest));
  return 0;
}
