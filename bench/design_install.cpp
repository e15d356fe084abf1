// The whole design installation (address-book branch) on large templates,
// against a plain copy of the bytes it must write (three backups and the
// three rewritten templates) in the same run: time ratio and peak memory, at
// 20,000/20,000/10,000 notes and ten times that.
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/seams.h"
#include "design/design_elements.h"
#include "design/install_designs.h"
#include "platform/vornel.h"
#include "vornel/codec.h"

namespace {

// The program plays two parts. As the parent, main calls Measure for each scale, which builds a
// data directory, starts this same executable as a child on it, and then times plain copies of the
// files the child left, so the copies must come second. The child sets the global installation
// parameters, installs, and prints three numbers that the parent reads back from a file. The peak
// working set of a process never falls, so a fresh child for each scale keeps the building of the
// databases, and the other scale, out of the memory figure.
double PeakMegabytes() {
  return static_cast<double>(Memory().PeakWorkingSetSize) / (1024.0 * 1024.0);
}

std::string FullPath(const std::string& dir, const char* name) { return dir + "\\" + name; }

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
  // high half of 1 and a low half of 0 give 4294967296.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A short write counts as a failure. The length is passed as a DWORD, so one buffer must stay
// below 4 GB; the callers pass a header or a single note.
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  DWORD put = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
         put == bytes.size();
}

// The title is only pointed to, so its text must outlive the list.
struct Design {
  uint32_t id;
  uint16_t noteClass;
  const char* title;
};

// A database of `designs` and then documents up to `count` notes of about
// 300 bytes, written a note at a time so that making it needs little memory.
bool MakeDatabase(const std::string& path, const char* idTag, const std::vector<Design>& designs,
                  uint32_t count) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  vornel::DatabaseHeader header;
  header.dbClass = 0xFF01;
  // Exactly 8 bytes are read and no terminator is copied, so a tag needs at least 8 characters.
  memcpy(header.id, idTag, 8);
  memcpy(header.replica, idTag, 8);
  snprintf(header.info, sizeof header.info, "%s\n\nbench", idTag);
  const std::vector<vornel::AclEntry> acl = {{"-Default-", 2}, {"Administrators", 6}};
  // The count goes into the header before any note is written, so it has to equal the number of
  // notes the loop writes. It includes the designs: 20,000 with three designs leaves 19,997
  // documents.
  if (count < designs.size()) count = static_cast<uint32_t>(designs.size());
  std::vector<uint8_t> piece;
  vornel::AppendHeader(piece, header, acl, count);
  bool ok = WriteAll(file, piece);
  const std::string body(240, 'b');
  // Holds the last id used, so documents continue after the last design. Designs numbered 1 to 3
  // make the first document note 4, although its subject says "document 3".
  uint32_t id = 0;
  for (uint32_t i = 0; ok && i < count; ++i) {
    vornel::Note note;
    if (i < designs.size()) {
      note.id = id = designs[i].id;
      note.noteClass = designs[i].noteClass;
      note.items = {{"$TITLE", designs[i].title}, {"$Body", body}};
    } else {
      note.id = ++id;
      note.noteClass = 0x0001;
      note.items = {{"Subject", "document " + std::to_string(i)}, {"Body", body}};
    }
    piece.clear();
    vornel::AppendNote(piece, note);
    ok = WriteAll(file, piece);
  }
  CloseHandle(file);
  return ok;
}

bool MakeDataDirectory(const std::string& dir, uint32_t scale) {
  std::vector<Design> addressBook = {{1, 0x0004, "Person"}, {2, 0x0008, "People"}};
  // Every element the install replaces one of.
  for (const DesignElement& element : kDesignElements)
    if (element.install == InstallAction::replacedByDesignCopy)
      addressBook.push_back(
          {static_cast<uint32_t>(addressBook.size() + 1), 0x0008, element.name});
  // These take ids 19, 20 and 21, so the first document gets 22. The elements added above start at
  // 3, which leaves room for 16 of them before the ids would collide.
  for (uint32_t i = 0; i < 3; ++i) addressBook.push_back({19 + i, 0x0004, "KRN Configuration Group"});
  const std::vector<Design> product = {{1, 0x0008, "IMServers"}, {2, 0x0004, "IMServer"},
                                       {3, 0x0004, "KRN Configuration Group"},
                                       {4, 0x0004, "Person"}, {5, 0x0200, "KRN Upgrade"}};
  // This name and "book.vdb" below must match the ones InstallIn sets. The chain stops at the
  // first database that cannot be made.
  return MakeDatabase(FullPath(dir, "MAIL04.VPL"), "MAIL04VP",
                      {{1, 0x0008, "Inbox"}, {2, 0x0008, "KRN CMC"}, {3, 0x0008, "KRN User Filter"}},
                      20000 * scale) &&
         MakeDatabase(FullPath(dir, "MAILBOX.VPL"), "MAILBOXV",
                      {{1, 0x0008, "Mailbox"}, {2, 0x0008, "KRN CMC Gateway"}}, 20000 * scale) &&
         MakeDatabase(FullPath(dir, "PUBNAMES.VPL"), "PUBNAMES", addressBook, 10000 * scale) &&
         MakeDatabase(FullPath(dir, "KRMAIL.VPL"), "KRMAILVP",
                      {{1, 0x0008, "KRN CMC"}, {2, 0x0008, "KRN User Filter"},
                       {3, 0x0008, "KRN CMC Gateway"}},
                      3) &&
         MakeDatabase(FullPath(dir, "book.vdb"), "BOOKVDB0", {}, 10) &&
         MakeDatabase(FullPath(dir, "KRLOG.VPL"), "KRLOGVPL", {{1, 0x0008, "Errors"}}, 10) &&
         MakeDatabase(FullPath(dir, "KRNAMESI.VPL"), "KRNAMESI", product, 5) &&
         MakeDatabase(FullPath(dir, "KRNAMES.VPL"), "KRNAMESV", product, 5);
}

// Answers at once, because a real message box would wait for a user while the parent waits for the
// child without a time limit.
int WINAPI QuietBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// The child: one installation in `dir`; prints its seconds and peak memory.
int InstallIn(const std::string& dir) {
  sys.messageBox = QuietBox;
  installParams.dataDir = dir;
  installParams.mailTemplateName = "MAIL04.VPL";
  installParams.addressBookFile = "book.vdb";
  installParams.adminTemplatesFlag = "1";
  // Read before the runtime starts, so what the runtime itself takes counts as part of the
  // installation's memory.
  const double before = PeakMegabytes();
  if (StartRuntime(0, nullptr) != 0) return 2;
  runtimeActive = true;
  // Starting the runtime is left out of the time, but stopping it is included, as the clock is
  // read again only in the printf.
  const double start = Now();
  InstallDatabaseDesigns(0);
  StopPlatformRuntime();
  // RunChild scans these three numbers in this order: seconds, peak, idle.
  printf("%.6f %.1f %.1f\n", Now() - start, PeakMegabytes(), before);
  return 0;
}

// Runs this program as the child for `dir`; false when it failed.
bool RunChild(const std::string& dir, double& seconds, double& peak, double& idle) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  // Lies beside the data directory, not in it, so RemoveDirectoryFiles does not reach it and it is
  // deleted here.
  const std::string outputPath = dir + ".out";
  // The handle must be inheritable, or the child could not use it as its standard output.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  // The quotes keep a path with spaces as one argument; main enters the child's part only with
  // exactly two arguments after the program name.
  std::string commandLine = "\"" + std::string(self) + "\" install \"" + dir + "\"";
  PROCESS_INFORMATION process = {};
  // Stays 1 when the process cannot be started, so that case is reported as a failure too.
  DWORD code = 1;
  if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(output);
  FILE* in = fopen(outputPath.c_str(), "r");
  const bool read = in && fscanf(in, "%lf %lf %lf", &seconds, &peak, &idle) == 3;
  if (in) fclose(in);
  DeleteFileA(outputPath.c_str());
  return code == 0 && read;
}

// Does not descend: a subdirectory is skipped, and the final removal then fails because the
// directory is not empty. A directory that does not exist does no harm, which Measure relies on
// for its first call.
void RemoveDirectoryFiles(const std::string& dir) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA(FullPath(dir, found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(dir.c_str());
}

// Times are in seconds and memory in megabytes; idle is the child's peak before its runtime
// started.
struct Figures {
  double seconds = 0, baseline = 0, peak = 0, idle = 0, megabytesWritten = 0;
};

bool Measure(uint32_t scale, Figures& f) {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + "krn-bench-design-" +
                          std::to_string(GetCurrentProcessId()) + "-" + std::to_string(scale);
  RemoveDirectoryFiles(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  bool ok = MakeDataDirectory(dir, scale) && RunChild(dir, f.seconds, f.peak, f.idle);

  // What the installation wrote: three backups and three rewritten templates.
  const char* const written[] = {"MAILVPL.BAK", "MAILBVPL.BAK", "PUBVPL.BAK",
                                 "MAIL04.VPL",  "MAILBOX.VPL",  "PUBNAMES.VPL"};
  long long bytes = 0;
  const double start = Now();
  // The 6 must follow the length of the list above. The copies stay until the end, so the disk
  // holds the written files twice.
  for (int i = 0; ok && i < 6; ++i) {
    const std::string from = FullPath(dir, written[i]);
    bytes += FileSize(from);
    ok = PlainCopy(from, from + ".copy");
  }
  f.baseline = Now() - start;
  f.megabytesWritten = static_cast<double>(bytes) / (1024.0 * 1024.0);
  // Runs after a failure as well, so no large templates are left behind.
  RemoveDirectoryFiles(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "install") == 0) return InstallIn(argv[2]);

  Figures small, large;
  for (uint32_t scale : {1u, 10u}) {
    Figures& f = scale == 1 ? small : large;
    if (!Measure(scale, f)) {
      fprintf(stderr, "the installation at %u times failed\n", scale);
      return 1;
    }
    printf("%6u/%6u/%6u notes: installation %.3f s, plain copy of the %.1f MB written %.3f s, "
           "ratio %.2f; peak working set %.1f MB (%.1f MB before the installation)\n",
           20000 * scale, 20000 * scale, 10000 * scale, f.seconds, f.megabytesWritten, f.baseline,
           f.seconds / f.baseline, f.peak, f.idle);
  }
  // A factor near 10 means the cost grows in step with the notes. Memory is compared above the
  // idle level, which would otherwise hide growth: peaks of 30 and 60 MB over an idle 10 MB give
  // x2.50, not x2.00.
  printf("ten times the notes: installation time x%.2f, plain copy x%.2f, peak memory above "
         "the start x%.2f\n",
         large.seconds / small.seconds, large.baseline / small.baseline,
         (large.peak - large.idle) / (small.peak - small.idle));
  return 0;
}
