// End to end, runs side by side: checks (/VERIFY, /REPAIR /WHATIF,
// /WHATIF) share the lock with each other, a monitoring agent's beside an
// administrator's, and leave one whole JSON document in a log they share;
// a check waits a bounded time for a configuration that runs, then says
// so; a configuration waits a bounded time for the checks that run.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/unique_handle.h"
#include "dialog_facts.h"
#include "driver/host.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

// Where every run takes its lock.
std::string LockFile() {
  char common[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
  return std::string(common) + "\\Ostrel\\Kestrune\\krnconfig.lock";
}

// Holds the lock file as a check does (shared) while it lives.
class HeldLock {
 public:
  explicit HeldLock(bool exclusive) {
    *file_.put() = CreateFileA(LockFile().c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at = {};
    held_ = file_ && LockFileEx(file_.get(), LOCKFILE_FAIL_IMMEDIATELY |
                                                 (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0),
                                0, 1, 0, &at);
  }
  bool held() const { return held_; }
  void Release() { file_.reset(); }

 private:
  UniqueFile file_;
  bool held_ = false;
};

// Waits for a process started by StartProgram; its exit code.
DWORD Finish(PROCESS_INFORMATION& process, DWORD milliseconds = 120000) {
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &code);
  else
    TerminateProcess(process.hProcess, 9);
  return code;
}

bool LogSays(const std::string& log, const std::string& words, DWORD milliseconds) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(50))
    if (ReadWholeFile(log).find(words) != std::string::npos) return true;
  return false;
}

class SideBySide : public ScenarioTest<> {};

TEST_F(SideBySide, ChecksOfAnyKindRunTogetherAndShareOneLogsDocumentWhole) {
  const Workspace workspace = Prepared("SideBySide");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RunPrinting(WithOptions(launch, "/SILENT /ADMIN=copy")).exitCode, 0u);
  const std::string log = workspace.root + "\\checks.log";
  const std::string logged = " /LOG=\"" + log + "\"";
  const char* const kinds[] = {"/SILENT /VERIFY /FORMAT=JSON", "/SILENT /REPAIR /WHATIF /FORMAT=JSON",
                               "/SILENT /REMOVE /WHATIF /FORMAT=JSON"};
  std::vector<PROCESS_INFORMATION> runs;
  for (int round = 0; round < 3; ++round)
    for (const char* kind : kinds) {
      PROCESS_INFORMATION process = {};
      ASSERT_TRUE(StartProgram(WithOptions(launch, kind + logged), &process));
      runs.push_back(process);
    }
  for (PROCESS_INFORMATION& process : runs) EXPECT_EQ(Finish(process), 0u);
  const std::string text = ReadWholeFile(log);
  EXPECT_EQ(text.find("Another Kestrune configuration"), std::string::npos) << text;
  // Nine runs writing one log at once, each line whole and none lost: a
  // start, a share of the lock and an end of each.
  const auto count = [&](const std::string& words) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = text.find(words, at)) != std::string::npos; ++at) ++found;
    return found;
  };
  EXPECT_EQ(count(" started; command line: "), runs.size()) << text;
  EXPECT_EQ(count("with the other checks"), runs.size()) << text;
  EXPECT_EQ(count("exit code 0"), runs.size()) << text;
  for (const std::string& line : TextLines(text))
    EXPECT_TRUE(line.size() > 24 && line[4] == '-' && line[10] == ' ' && line[23] == ' ')
        << "torn: [" << line << "]";
  // Each run put its whole document in place; the last one stays, whole.
  Json document;
  std::string error;
  EXPECT_TRUE(ReadJson(ReadWholeFile(log + ".json"), &document, &error)) << error;
  const Json* code = JsonMember(document, "exitCode");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->text, "0");
  for (const std::string& name : ListDirectory(workspace.root))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " was left beside the log";
}

TEST_F(SideBySide, ACheckWaitsForARunningConfigurationAndThenSaysSoInWords) {
  const Workspace workspace = Prepared("CheckWaits");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const std::string configureLog = workspace.root + "\\configure.log";
  // An interactive configuration, at its dialog, holds the lock.
  PROCESS_INFORMATION configuring = {};
  ASSERT_TRUE(StartProgram(WithOptions(launch, "/LOG=\"" + configureLog + "\""), &configuring));
  ASSERT_TRUE(LogSays(configureLog, "alone", 30000)) << ReadWholeFile(configureLog);

  const DWORD start = GetTickCount();
  const ToolRun refused = RunPrinting(WithOptions(launch, "/SILENT /VERIFY /WAIT=2"));
  EXPECT_GE(GetTickCount() - start, 2000u);
  EXPECT_EQ(refused.exitCode, 1u) << refused.output;
  EXPECT_NE(refused.output.find("A Kestrune configuration is running on this computer, and has "
                                "not finished in 2 seconds."),
            std::string::npos)
      << refused.output;

  // One that waits long enough checks once the configuration has ended.
  const std::string checkLog = workspace.root + "\\check.log";
  PROCESS_INFORMATION checking = {};
  ASSERT_TRUE(StartProgram(WithOptions(launch, "/SILENT /VERIFY /WAIT=60 /LOG=\"" + checkLog + "\""),
                           &checking));
  ASSERT_TRUE(LogSays(checkLog, "waiting for it", 30000)) << ReadWholeFile(checkLog);
  TerminateProcess(configuring.hProcess, 9);
  Finish(configuring);
  const DWORD code = Finish(checking);
  EXPECT_NE(code, 1u) << ReadWholeFile(checkLog);
  EXPECT_NE(ReadWholeFile(checkLog).find("with the other checks after"), std::string::npos)
      << ReadWholeFile(checkLog);
}

TEST_F(SideBySide, AConfigurationWaitsForTheChecksRunningAndGivesUpInWords) {
  const Workspace workspace = Prepared("ConfigurationWaits");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  // The lock file is there once any run has been.
  ASSERT_EQ(RunPrinting(WithOptions(launch, "/SILENT /VERIFY")).exitCode, 3u);
  HeldLock check(false);
  ASSERT_TRUE(check.held());

  const ToolRun refused = RunPrinting(WithOptions(launch, "/SILENT /WAIT=1"));
  EXPECT_EQ(refused.exitCode, 1u) << refused.output;
  EXPECT_NE(refused.output.find("Checks of the Kestrune configuration (/VERIFY, /REPAIR /WHATIF, "
                                "/WHATIF) are running on this computer, and have not finished in "
                                "1 seconds."),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(FileExists(workspace.data + "\\KRLOG.VDB")) << "the refused run configured";

  const std::string log = workspace.root + "\\configure.log";
  PROCESS_INFORMATION configuring = {};
  ASSERT_TRUE(StartProgram(WithOptions(launch, "/SILENT /WAIT=60 /LOG=\"" + log + "\""), &configuring));
  ASSERT_TRUE(LogSays(log, "checks are running: waiting for them", 30000)) << ReadWholeFile(log);
  // A check that comes while the configuration waits does not keep it out.
  const ToolRun later = RunPrinting(WithOptions(launch, "/SILENT /VERIFY /WAIT=0"));
  EXPECT_EQ(later.exitCode, 1u) << later.output;
  check.Release();
  EXPECT_EQ(Finish(configuring), 0u) << ReadWholeFile(log);
  EXPECT_NE(ReadWholeFile(log).find("alone after"), std::string::npos) << ReadWholeFile(log);
  EXPECT_EQ(RunPrinting(WithOptions(launch, "/SILENT /VERIFY")).exitCode, 0u);
}

}  // namespace
