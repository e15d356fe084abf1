// The run log shared by several processes at once: each writes its lines
// through the real log, and every line must come whole and none be lost; a
// run that opens a log while another writes its first line waits for the
// line; and a log whose writes fail stops, with a line in the temporary
// folder's trace. Each run is a child process of its own, as runs are.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/run_log.h"
#include "core/seams.h"

namespace {

const char kWriterPath[] = "KRN_TEST_LOG_WRITER_PATH";
const char kWriterName[] = "KRN_TEST_LOG_WRITER_NAME";
constexpr int kWriters = 8;
constexpr int kLinesEach = 1500;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Lines of many lengths, as a run's are: appends of one length tear less
// often under Wine.
std::string Line(const std::string& writer, int n) {
  return writer + " line " + std::to_string(n) + " " + std::string(n % 400, 'x');
}

// Starts this program again to run only `test`, with `environment` set for
// it; the child prints nothing here.
bool StartChild(const char* test, const std::vector<std::pair<const char*, std::string>>& environment,
                PROCESS_INFORMATION* child) {
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string command = std::string("\"") + program +
                        "\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
  for (const auto& variable : environment)
    SetEnvironmentVariableA(variable.first, variable.second.c_str());
  // The child runs the one test named, whatever share of the cases this
  // run was given: a sharded child would run nothing.
  char shards[16] = {}, shard[16] = {};
  GetEnvironmentVariableA("GTEST_TOTAL_SHARDS", shards, sizeof shards);
  GetEnvironmentVariableA("GTEST_SHARD_INDEX", shard, sizeof shard);
  SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", nullptr);
  SetEnvironmentVariableA("GTEST_SHARD_INDEX", nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, child) != 0;
  for (const auto& variable : environment) SetEnvironmentVariableA(variable.first, nullptr);
  if (shards[0]) SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", shards);
  if (shard[0]) SetEnvironmentVariableA("GTEST_SHARD_INDEX", shard);
  return started;
}

// Waits for the child's end: its exit code (0: its test passed).
DWORD EndChild(PROCESS_INFORMATION* child) {
  DWORD code = 0xDEAD;
  if (WaitForSingleObject(child->hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(child->hProcess, &code);
  CloseHandle(child->hThread);
  CloseHandle(child->hProcess);
  return code;
}

std::string FileText(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

// The lines of a log without their stamps; a line without one is marked.
std::vector<std::string> Events(const std::string& text) {
  std::vector<std::string> events;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    events.push_back(BeginsWithLogLine(line.data(), line.size()) ? line.substr(24)
                                                                 : "(not stamped) " + line);
  }
  return events;
}

std::string TempFolder() {
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  return directory;
}

// Run only as a child of the test below, which names the log and the writer.
TEST(RunLogWriter, DISABLED_WritesItsLines) {
  const std::string path = Variable(kWriterPath), name = Variable(kWriterName);
  ASSERT_FALSE(path.empty() || name.empty());
  DWORD error = 0;
  ASSERT_EQ(OpenRunLog(path, &error), LogOpening::Opened) << error;
  for (int n = 0; n < kLinesEach; ++n) LogEvent(Line(name, n));
}

TEST(RunLog, ProcessesAppendingAtOnceLeaveEveryLineWhole) {
  const std::string path = TempFolder() + "krn-run-log-test.log";
  DeleteFileA(path.c_str());
  std::vector<PROCESS_INFORMATION> writers(kWriters);
  for (int i = 0; i < kWriters; ++i)
    ASSERT_TRUE(StartChild("RunLogWriter.DISABLED_WritesItsLines",
                           {{kWriterPath, path}, {kWriterName, "writer" + std::to_string(i)}},
                           &writers[i]));
  for (PROCESS_INFORMATION& writer : writers) EXPECT_EQ(EndChild(&writer), 0u);

  const std::string text = FileText(path);
  DeleteFileA(path.c_str());

  // Each writer's lines, in its own order, each whole after its stamp.
  std::map<std::string, int> next;
  int torn = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const std::size_t space = line.find(' ', 24);
    const std::string writer = line.size() > 24 ? line.substr(24, space - 24) : "";
    if (line.size() < 24 || line[4] != '-' || line[13] != ':' ||
        line.substr(24) != Line(writer, next[writer])) {
      if (++torn <= 3) ADD_FAILURE() << "torn: [" << line << "]";
      continue;
    }
    ++next[writer];
  }
  EXPECT_EQ(torn, 0);
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(next["writer" + std::to_string(i)], kLinesEach) << "writer" << i << "'s lines";
}

// ------------------------------------ a run checks a log another writes

const char kReady[] = "krn-run-log-test-half-written";
const char kGo[] = "krn-run-log-test-go-on";
const char kWaiting[] = "krn-run-log-test-opener-waits";

// The log's first line goes to the file in two writes, the first only the
// date of its stamp, with the line lock held between them until the test
// says go on.
BOOL WINAPI WriteInTwoParts(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                            LPOVERLAPPED) {
  const char* bytes = static_cast<const char*>(data);
  DWORD first = 0, second = 0;
  if (!WriteFile(file, bytes, size < 10 ? size : 10, &first, nullptr)) return FALSE;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, kReady);
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, kGo);
  SetEvent(ready);
  WaitForSingleObject(go, 60000);
  CloseHandle(ready);
  CloseHandle(go);
  const BOOL done = WriteFile(file, bytes + first, size - first, &second, nullptr);
  *written = first + second;
  return done;
}

TEST(RunLogChild, DISABLED_WritesItsFirstLineSlowly) {
  DWORD error = 0;
  ASSERT_EQ(OpenRunLog(Variable(kWriterPath), &error), LogOpening::Opened) << error;
  sys.writeFile = WriteInTwoParts;
  LogEvent("the first line, written while another run opens the log");
  sys = realSystemCalls;
}

// The opener's line lock: tried at once first, which fails while the
// writer holds it; the test is told the opener waits, and it waits.
BOOL WINAPI LockAfterSayingItWaits(HANDLE file, DWORD flags, DWORD reserved, DWORD low,
                                   DWORD high, LPOVERLAPPED overlapped) {
  if (LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, reserved, low, high, overlapped))
    return TRUE;  // nobody held it: the test is never told, and fails
  HANDLE waiting = OpenEventA(EVENT_MODIFY_STATE, FALSE, kWaiting);
  SetEvent(waiting);
  CloseHandle(waiting);
  return LockFileEx(file, flags, reserved, low, high, overlapped);
}

TEST(RunLogChild, DISABLED_OpensTheLog) {
  DWORD error = 0;
  sys.lockFileEx = LockAfterSayingItWaits;
  EXPECT_EQ(OpenRunLog(Variable(kWriterPath), &error), LogOpening::Opened) << error;
  sys = realSystemCalls;
}

TEST(RunLog, ARunThatOpensALogWhileAnotherWritesItsFirstLineWaitsForTheLine) {
  const std::string path = TempFolder() + "krn-run-log-check.log";
  DeleteFileA(path.c_str());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, kReady);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, kGo);
  HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, kWaiting);
  PROCESS_INFORMATION writer, opener;
  ASSERT_TRUE(StartChild("RunLogChild.DISABLED_WritesItsFirstLineSlowly", {{kWriterPath, path}},
                         &writer));
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "the writer never wrote";
  ASSERT_TRUE(StartChild("RunLogChild.DISABLED_OpensTheLog", {{kWriterPath, path}}, &opener));
  // The opener's check must wait for the line: one that read the part
  // written would refuse the file as no log. It goes on once the opener
  // has found the line's lock held and waits for it.
  const HANDLE either[] = {waiting, opener.hProcess};
  ASSERT_EQ(WaitForMultipleObjects(2, either, FALSE, 60000), WAIT_OBJECT_0)
      << "the opener did not wait for the writer's line";
  SetEvent(go);
  EXPECT_EQ(EndChild(&writer), 0u);
  EXPECT_EQ(EndChild(&opener), 0u) << "the opener refused the log";
  CloseHandle(ready);
  CloseHandle(go);
  CloseHandle(waiting);
  EXPECT_EQ(Events(FileText(path)),
            std::vector<std::string>{"the first line, written while another run opens the log"});
  DeleteFileA(path.c_str());
}

// ------------------------------------------------ a log whose writes fail

const char kGoodLines[] = "KRN_TEST_LOG_GOOD_LINES";
int writeCalls = 0;

// The first write fails as on a full disk; the disk has room again after.
BOOL WINAPI FullDiskOnce(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                         LPOVERLAPPED overlapped) {
  if (++writeCalls > 1) return WriteFile(file, data, size, written, overlapped);
  *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST(RunLogChild, DISABLED_WritesUntilTheDiskIsFull) {
  DWORD error = 0;
  ASSERT_EQ(OpenRunLog(Variable(kWriterPath), &error), LogOpening::Opened) << error;
  NoteRunStart("krnconfig.exe started; command line: a test's");
  const int good = std::atoi(Variable(kGoodLines).c_str());
  for (int n = 1; n <= good; ++n) LogEvent("line " + std::to_string(n));
  sys.writeFile = FullDiskOnce;
  LogEvent("the line the disk had no room for");
  LogEvent("a line after it");
  LogNormalExit();
  sys = realSystemCalls;
  // The failed line and the trace's two lines; nothing tried again.
  EXPECT_EQ(writeCalls, 3);
}

TEST(RunLog, ALineThatCannotBeWrittenStopsTheLogAndTheTraceSaysWhere) {
  const std::string folder = TempFolder() + "krn-run-log-full\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "krn.log", trace = folder + "krnconfig.log";
  const struct {
    int goodLines;
    std::vector<std::string> logged;
    std::string where;  // in the trace's line
  } rows[] = {
      {2, {"line 1", "line 2"}, " stopped after this run's line \""},
      {0, {}, " stopped before this run's first line: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.goodLines);
    DeleteFileA(path.c_str());
    DeleteFileA(trace.c_str());
    PROCESS_INFORMATION run;
    // The trace goes to the temporary folder, as GetTempPath gives it.
    ASSERT_TRUE(StartChild("RunLogChild.DISABLED_WritesUntilTheDiskIsFull",
                           {{kWriterPath, path},
                            {kGoodLines, std::to_string(row.goodLines)},
                            {"TMP", folder},
                            {"TEMP", folder}},
                           &run));
    // The run went on to its end.
    EXPECT_EQ(EndChild(&run), 0u);
    const std::string logged = FileText(path);
    EXPECT_EQ(Events(logged), row.logged);
    const std::vector<std::string> traced = Events(FileText(trace));
    ASSERT_EQ(traced.size(), 2u) << FileText(trace);
    EXPECT_EQ(traced[0], "krnconfig.exe started; command line: a test's");
    const std::string stop = "the log " + path + row.where;
    EXPECT_EQ(traced[1].rfind(stop, 0), 0u) << traced[1];
    // The last line whole, stamp and all, as the log holds it.
    if (row.goodLines > 0) {
      const std::string lines = logged.substr(0, logged.size() - 2);
      const std::string last = lines.substr(lines.rfind("\r\n") + 2);
      EXPECT_NE(traced[1].find(row.where + last + "\": Windows error 112"), std::string::npos)
          << traced[1];
    }
    EXPECT_NE(traced[1].find("Windows error 112"), std::string::npos) << traced[1];
    EXPECT_NE(traced[1].find("; the run goes on, and its later lines are not written"),
              std::string::npos)
        << traced[1];
  }
  DeleteFileA(path.c_str());
  DeleteFileA(trace.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
