// The start-up search for the mail template (FindMailTemplate) among 10,000
// MAIL*.VPL files, against a bare FindFirstFileA/FindNextFileA enumeration
// of the same pattern in the same run: medians of 15, taken in turns.
#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mail_template.h"
#include "bench_support.h"
#include "core/install_params.h"
#include "driver/remove_tree.h"

namespace {

std::string TempDir() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  return temp;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// FindMailTemplate against a bare FindFirstFileA/FindNextFileA walk over the
// same pattern; medians of `repeats` each, taken in turns.
bool MeasureSearch(int repeats, double& search, double& bare) {
  const std::string dir = TempDir() + "krn-bench-search-" + std::to_string(GetCurrentProcessId());
  RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    snprintf(name, sizeof name, "\\MAIL%04d.VPL", i);
    HANDLE file = CreateFileA((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
  }
  installParams.dataDir = dir;
  std::vector<double> searches, bares;
  bool ok = true;
  for (int i = 0; ok && i < repeats; ++i) {
    double start = Now();
    ok = FindMailTemplate() == 1 && installParams.mailTemplateName == "MAIL9999.VPL";
    searches.push_back(Now() - start);
    start = Now();
    int count = 0;
    WIN32_FIND_DATAA entry;
    HANDLE found = FindFirstFileA((dir + "\\MAIL*.VPL").c_str(), &entry);
    if (found != INVALID_HANDLE_VALUE) {
      do ++count;
      while (FindNextFileA(found, &entry));
      FindClose(found);
    }
    bares.push_back(Now() - start);
    ok = ok && count == 10000;
  }
  RemoveTree(dir);
  search = Median(searches);
  bare = Median(bares);
  return ok;
}

}  // namespace

int main() {
  double search = 0, bare = 0;
  if (!MeasureSearch(15, search, bare)) {
    fprintf(stderr, "the start-up search failed\n");
    return 1;
  }
  printf("start-up search over 10,000 MAIL*.VPL: %.2f ms, bare enumeration %.2f ms, ratio %.2f\n",
         search * 1000, bare * 1000, search / bare);
  return 0;
}
