// What the end-to-end benchmarks share: a data directory of large templates
// made from the e2e fixtures, one run of the real krnconfig.exe worked by the
// driver and timed from the OK click to the process exit, and the baseline:
// a plain copy of the final bytes of every file the run made or rewrote,
// each copy flushed to the disk.
#ifndef KRN_BENCH_E2E_BENCH_H
#define KRN_BENCH_E2E_BENCH_H

#include <windows.h>
#include <psapi.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "driver/host.h"
#include "driver/machine.h"
#include "driver/remote_windows.h"
#include "driver/run.h"
#include "vornel/codec.h"
#include "vornel/description.h"

namespace bench {

constexpr int kCopyRadio = 1004;  // "Copy KRN admin forms and views to the Peoplefile"
constexpr size_t kCopyBuffer = 1 << 20;

inline double Megabytes(unsigned long long bytes) { return bytes / (1024.0 * 1024.0); }

inline unsigned long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

inline unsigned long long FreeBytes(const std::string& dir) {
  ULARGE_INTEGER free = {};
  if (!GetDiskFreeSpaceExA(dir.c_str(), &free, nullptr, nullptr)) return 0;
  return free.QuadPart;
}

// Writes through a buffer of its own and flushes at the end, so that a
// made file is on the disk before the timed run begins.
class Writer {
 public:
  explicit Writer(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)) {}
  ~Writer() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  std::vector<uint8_t>& buffer() { return buffer_; }
  bool Drain(bool always = false) {
    if (buffer_.size() < kCopyBuffer && !always) return ok_;
    DWORD put = 0;
    ok_ = ok_ && file_ != INVALID_HANDLE_VALUE &&
          WriteFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &put, nullptr) &&
          put == buffer_.size();
    buffer_.clear();
    return ok_;
  }
  bool Finish() { return Drain(true) && FlushFileBuffers(file_); }
  // Dated a day back, as templates that the platform installed long before.
  bool DateBack() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t = {{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 24ull * 3600 * 10000000;
    FILETIME then = {t.LowPart, t.HighPart};
    return SetFileTime(file_, nullptr, nullptr, &then) != 0;
  }

 private:
  HANDLE file_;
  std::vector<uint8_t> buffer_;
  bool ok_ = true;
};

inline std::string FixturePath(const char* name) {
  std::string dir = std::string("Z:") + KRN_BENCH_FIXTURES + "/" + name;
  for (char& c : dir)
    if (c == '/') c = '\\';
  return dir;
}

// A fixture of tests/fixtures/e2e, written as a format-1 file with
// `documents` notes of about 1 KB after its own notes.
inline bool MakeFromFixture(const char* fixture, const std::string& path, uint32_t documents) {
  const std::string text = ReadWholeFile(FixturePath(fixture));
  vornel::Database db;
  vornel::DescriptionError error;
  if (!vornel::ParseDescription(text, db, error)) {
    fprintf(stderr, "%s:%zu: %s\n", fixture, error.line, error.message.c_str());
    return false;
  }
  Writer out(path);
  vornel::AppendHeader(out.buffer(), db.header, db.acl,
                       static_cast<uint32_t>(db.notes.size() + documents));
  for (const vornel::Note& note : db.notes) vornel::AppendNote(out.buffer(), note);
  uint32_t id = db.notes.empty() ? 0 : db.notes.back().id;
  std::string body(960, ' ');
  for (uint32_t i = 0; i < documents; ++i) {
    for (size_t k = 0; k < body.size(); k += 48) body[k] = static_cast<char>('a' + (i + k) % 26);
    vornel::Note note;
    note.id = ++id;
    note.noteClass = 0x0001;
    note.items = {{"Subject", "Message " + std::to_string(i)}, {"Body", body}};
    vornel::AppendNote(out.buffer(), note);
    if (!out.Drain()) return false;
  }
  return out.Finish() && out.DateBack();
}

// The data directory as the setup program leaves it, with mail and mailbox
// templates of `mailNotes` documents and an address-book template of
// `bookNotes`.
inline bool MakeDataDirectory(const std::string& dir, uint32_t mailNotes, uint32_t mailboxNotes,
                              uint32_t bookNotes) {
  struct File {
    const char* fixture;
    const char* name;
    uint32_t documents;
  } files[] = {
      {"book.txt", "book.vdb", 0},          {"MAIL4.txt", "MAIL4.VPL", mailNotes},
      {"MAILBOX.txt", "MAILBOX.VPL", mailboxNotes}, {"krmail4.txt", "krmail4.vpl", 0},
      {"krnames5.txt", "krnames5.vpl", 0},  {"krnamesi4.txt", "krnamesi4.vpl", 0},
      {"KRLOG.txt", "KRLOG.VPL", 0},        {"PUBNAMES.txt", "PUBNAMES.VPL", bookNotes},
  };
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const File& f : files)
    if (!MakeFromFixture(f.fixture, dir + "\\" + f.name, f.documents)) return false;
  return true;
}

struct FileState {
  unsigned long long size = 0;
  FILETIME written = {};
};

// Every file below `dir`, by full path.
inline void Snapshot(const std::string& dir, std::map<std::string, FileState>& out) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = entry.cFileName, full = dir + "\\" + name;
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Snapshot(full, out);
    } else {
      FileState& state = out[full];
      state.size = (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      state.written = entry.ftLastWriteTime;
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

// The files that are new or changed since `before`.
inline std::vector<std::string> Changed(const std::map<std::string, FileState>& before,
                                        const std::map<std::string, FileState>& after) {
  std::vector<std::string> changed;
  for (const auto& entry : after) {
    auto old = before.find(entry.first);
    if (old == before.end() || old->second.size != entry.second.size ||
        CompareFileTime(&old->second.written, &entry.second.written) != 0)
      changed.push_back(entry.first);
  }
  return changed;
}

// The baseline for `files`: their copies into `dir`, in seconds; the copies
// are deleted again. Negative when a copy failed.
inline double TimeBaseline(const std::vector<std::string>& files, const std::string& dir,
                           unsigned long long* bytes) {
  CreateDirectoryA(dir.c_str(), nullptr);
  *bytes = 0;
  std::vector<std::string> copies;
  bool ok = true;
  const double start = Now();
  for (size_t i = 0; ok && i < files.size(); ++i) {
    copies.push_back(dir + "\\" + std::to_string(i) + ".copy");
    ok = PlainCopy(files[i], copies.back());
  }
  const double took = Now() - start;
  for (const std::string& file : files) *bytes += FileSize(file);
  for (const std::string& copy : copies) DeleteFileA(copy.c_str());
  RemoveDirectoryA(dir.c_str());
  return ok ? took : -1;
}

inline PROCESS_MEMORY_COUNTERS MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(process, &m, sizeof m);
  return m;
}

struct RunFigures {
  bool ok = false;
  std::string problem;
  double seconds = 0;              // OK click to the process exit
  double noticeSeconds = 0;        // OK click to the closing notice
  double idleMb = 0, peakMb = 0;   // resident at the dialog; peak by the closing notice
  std::vector<std::string> written;  // files made or rewritten by the run
  unsigned long long largest = 0;    // the largest database in the data directory
};

// One run of krnconfig.exe: `root` holds the data directory "Data"; the
// dialog of the full installation is accepted (with the copy into the
// address book when `addressBook`), and the closing notice is answered as
// soon as it shows.
// Clicks the dialog's OK, then answers each message box with OK as it
// shows, calling `onBox` with it first, until the program ends (or an
// hour has gone); the seconds from the click. Polled every 5 ms: often
// enough to add little to what is measured, seldom enough not to keep the
// Wine server from the utility's own calls.
template <typename OnBox>
double ClickOkAndAnswerEachBox(DriverRun* run, OnBox onBox) {
  const HANDLE process = run->process.hProcess;
  const double start = Now();
  ClickButton(run->dialog, IDOK);
  while (WaitForSingleObject(process, 5) == WAIT_TIMEOUT) {
    for (HWND window : ProcessDialogs(run->process.dwProcessId)) {
      if (!IsMessageBox(window) || std::find(run->seenBoxes.begin(), run->seenBoxes.end(),
                                             window) != run->seenBoxes.end())
        continue;
      onBox(window);
      run->seenBoxes.push_back(window);
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    }
    if (Now() - start > 3600) break;
  }
  return Now() - start;
}

inline RunFigures RunInstallation(const std::string& root, bool addressBook) {
  RunFigures f;
  const std::string data = root + "\\Data";
  ResetRegistry();
  Launch launch;
  launch.program = ProgramDir() + "\\krnconfig.exe";
  launch.argument = "1|1|1|" + root + "\\Kestrune|" + data + "|book.vdb|";
  launch.environment = {{"VORNEL_SETTINGS", root + "\\vornel.ini"}};
  launch.workDir = root;
  std::map<std::string, FileState> before, after;
  DriverRun run;
  if (!BeginRun(&run, launch)) {
    f.problem = run.problems.empty() ? "cannot start" : run.problems[0];
    return f;
  }
  if (WaitForEvent(&run, true, 120000) != RunEvent::Dialog) {
    f.problem = "no dialog";
    EndRun(&run, 10000);
    return f;
  }
  if (addressBook) {
    SelectRadio(run.dialog, kCopyRadio);
    for (int i = 0; i < 500 && SendMessageA(GetDlgItem(run.dialog, kCopyRadio), BM_GETCHECK, 0,
                                            0) != BST_CHECKED;
         ++i)
      Sleep(2);
  }
  // After the start-up's renames of the product's templates.
  Snapshot(root, before);
  for (const auto& entry : before) f.largest = std::max(f.largest, entry.second.size);
  const HANDLE process = run.process.hProcess;
  f.idleMb = Megabytes(MemoryOf(process).WorkingSetSize);
  std::string notice;
  const double start = Now();
  f.seconds = ClickOkAndAnswerEachBox(&run, [&](HWND window) {
    f.peakMb = Megabytes(MemoryOf(process).PeakWorkingSetSize);
    f.noticeSeconds = Now() - start;
    notice = MessageBoxText(ReadWindow(window));
  });
  run.exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  RunEnd end = EndRun(&run, 10000);
  Snapshot(root, after);
  f.written = Changed(before, after);
  if (notice.find("KRN views have been copied") == std::string::npos)
    f.problem = "the run ended with \"" + notice + "\"";
  else if (!end.exited || end.exitCode == 1 || RegText(end.status) != "SUCCESS")
    f.problem = "the run did not succeed (status " + RegText(end.status) + ")";
  f.ok = f.problem.empty();
  return f;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::string BenchRoot(const char* name) {
  return SystemTempPath() + "krn-bench-" + name + "-" + std::to_string(GetCurrentProcessId());
}

}  // namespace bench

#endif
