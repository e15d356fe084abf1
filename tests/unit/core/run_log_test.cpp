// The run log shared by several processes at once: each writes its lines
// through the real log, and every line must come whole and none be lost.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/run_log.h"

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

// Run only as a child of the test below, which names the log and the writer.
TEST(RunLogWriter, DISABLED_WritesItsLines) {
  const std::string path = Variable(kWriterPath), name = Variable(kWriterName);
  ASSERT_FALSE(path.empty() || name.empty());
  DWORD error = 0;
  ASSERT_EQ(OpenRunLog(path, &error), LogOpening::Opened) << error;
  for (int n = 0; n < kLinesEach; ++n) LogEvent(Line(name, n));
}

TEST(RunLog, ProcessesAppendingAtOnceLeaveEveryLineWhole) {
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  const std::string path = std::string(directory) + "krn-run-log-test.log";
  DeleteFileA(path.c_str());
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);

  std::vector<PROCESS_INFORMATION> writers(kWriters);
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = "writer" + std::to_string(i);
    SetEnvironmentVariableA(kWriterPath, path.c_str());
    SetEnvironmentVariableA(kWriterName, name.c_str());
    std::string command = std::string("\"") + program +
                          "\" --gtest_also_run_disabled_tests "
                          "--gtest_filter=RunLogWriter.DISABLED_WritesItsLines";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // none: the children print nothing here
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &writers[i]));
  }
  SetEnvironmentVariableA(kWriterPath, nullptr);
  SetEnvironmentVariableA(kWriterName, nullptr);
  for (PROCESS_INFORMATION& writer : writers) {
    EXPECT_EQ(WaitForSingleObject(writer.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(writer.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(writer.hThread);
    CloseHandle(writer.hProcess);
  }

  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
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

}  // namespace
