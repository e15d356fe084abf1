// Database creation from a template, as the utility's backups do it (open,
// create, copy the access list and every note class, close both), against a
// plain CopyFileA of the same file in the same run: time ratio and peak
// memory against the file's size, at 10,000 and 100,000 notes.
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/vornel.h"
#include "vornel/codec.h"

namespace {

constexpr int kRepeats = 3;

bool WriteAll(HANDLE file, const std::vector<uint8_t> &bytes) {
  DWORD put = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size();
}

// A template of `count` notes of about 1 KB each, written a piece at a time.
bool MakeTemplate(const std::string &path, uint32_t count) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  vornel::DatabaseHeader header;
  header.dbClass = 0xFF01;
  memcpy(header.id, "BENCH001", 8);
  strcpy(header.info, "Benchmark Template\n\nbench");
  std::vector<vornel::AclEntry> acl = {{"-Default-", 2}, {"Administrators", 6}};
  std::vector<uint8_t> piece;
  vornel::AppendHeader(piece, header, acl, count);
  const uint16_t classes[] = {0x0008, 0x0004, 0x0200, 0x0001};
  std::string body(960, 'x');
  bool ok = true;
  for (uint32_t i = 1; ok && i <= count; ++i) {
    vornel::Note note;
    note.id = i;
    note.noteClass = i == 1 ? vornel::kIconClass : classes[i % 4];
    for (size_t k = 0; k < body.size(); k += 64) body[k] = static_cast<char>('a' + (i + k) % 26);
    note.items = {{"$TITLE", "Note " + std::to_string(i)}, {"$Body", body}};
    vornel::AppendNote(piece, note);
    if (piece.size() > (1 << 20)) {
      ok = WriteAll(file, piece);
      piece.clear();
    }
  }
  ok = ok && WriteAll(file, piece);
  CloseHandle(file);
  return ok;
}

// The plain copy of the bytes; with `flush`, also flushed to the disk as
// every save of the library is.
double TimeCopyFile(const std::string &from, const std::string &to, bool flush) {
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    DeleteFileA(to.c_str());
    double start = Now();
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return -1;
    if (flush) {
      HANDLE file = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      FlushFileBuffers(file);
      CloseHandle(file);
    }
    best = std::min(best, Now() - start);
  }
  return best;
}

double TimeLibraryCopy(const std::string &from, const std::string &to) {
  double best = 1e9;
  const VTIMEDATE all = {{0xFFFFFFFF, 0xFFFFFFFF}};
  for (int i = 0; i < kRepeats; ++i) {
    if (StartRuntime(0, nullptr) != 0) return -1;
    double start = Now();
    DBHANDLE source = 0, target = 0;
    bool ok = OpenDatabase(from.c_str(), &source) == 0 && CreateDatabase(to.c_str(), 0xFF01, 1) == 0 &&
              OpenDatabase(to.c_str(), &target) == 0 && CopyDatabaseAcl(source, target) == 0 &&
              CopyNoteClasses(source, target, all, VNOTE_CLASS_ALL) == 0 &&
              CloseDatabase(source) == 0 && CloseDatabase(target) == 0;
    double took = Now() - start;
    StopRuntime();
    if (!ok) return -1;
    best = std::min(best, took);
  }
  return best;
}

struct Result {
  uint32_t notes;
  double fileMb, copyS, flushedCopyS, libraryS, peakMb;
};

bool Measure(const std::string &dir, uint32_t notes, Result &r) {
  std::string source = dir + "\\TEMPLATE.VPL", copy = dir + "\\COPY.VPL", made = dir + "\\MADE.VDB";
  if (!MakeTemplate(source, notes)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExA(source.c_str(), GetFileExInfoStandard, &data);
  r.notes = notes;
  r.fileMb = (static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + data.nFileSizeLow) / 1048576.0;
  r.copyS = TimeCopyFile(source, copy, false);
  r.flushedCopyS = TimeCopyFile(source, copy, true);
  // The peak working set (which counts the pages of mapped files) over what
  // the process held before.
  size_t before = Memory().WorkingSetSize;
  r.libraryS = TimeLibraryCopy(source, made);
  r.peakMb = static_cast<double>(Memory().PeakWorkingSetSize - before) / 1048576.0;
  DeleteFileA(copy.c_str());
  DeleteFileA(made.c_str());
  DeleteFileA(source.c_str());
  return r.copyS > 0 && r.libraryS > 0;
}

}  // namespace

int main() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "krn-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  // The smaller run first: the peak working set only grows.
  Result small = {}, large = {};
  bool ok = Measure(dir, 10000, small) && Measure(dir, 100000, large);
  RemoveDirectoryA(dir.c_str());
  if (!ok) {
    fprintf(stderr, "benchmark failed\n");
    return 1;
  }
  printf("database from template (open, create, ACL, notes 0x7FFF, close) vs CopyFileA, best of %d\n",
         kRepeats);
  printf("%7s %8s %8s %11s %11s %6s %12s %8s %10s\n", "notes", "file MB", "copy ms",
         "copy+flush", "library ms", "ratio", "ratio flush", "peak MB", "peak/file");
  for (const Result &r : {small, large})
    printf("%7u %8.1f %8.1f %11.1f %11.1f %6.2f %12.2f %8.1f %10.2f\n", r.notes, r.fileMb,
           r.copyS * 1000, r.flushedCopyS * 1000, r.libraryS * 1000, r.libraryS / r.copyS,
           r.libraryS / r.flushedCopyS, r.peakMb, r.peakMb / r.fileMb);
  printf("(the library flushes twice: the created file and the saved one)\n");
  printf("growth from 10,000 to 100,000 notes: library x%.1f, plain copy x%.1f (linear: x%.1f)\n",
         large.libraryS / small.libraryS, large.copyS / small.copyS, large.fileMb / small.fileMb);
  return 0;
}
