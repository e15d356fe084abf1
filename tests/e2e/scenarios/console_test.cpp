// End to end, krnconfig.com, the console front end: a caller that waits
// for a console program (a script, PowerShell's &, a fleet tool's command
// module) gets the utility's standard output and its exit code, and when
// the caller ends the front end (a timeout), the utility ends with it, so
// that no orphaned run holds the configuration's lock.
#include <gtest/gtest.h>

#include <string>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

std::string FrontEnd() { return ProgramDir() + "\\krnconfig.com"; }

class Console : public ScenarioTest<> {};

TEST_F(Console, TheFrontEndWaitsAndPassesTheOutputAndTheExitCodeThrough) {
  const Workspace workspace = Prepared("ConsoleCheck");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RunScript(WithOptions(launch, "/SILENT /ADMIN=copy"), {}).end.exitCode, 0u);
  Launch front = launch;
  front.program = FrontEnd();
  const ToolRun intact = RunPrinting(WithOptions(front, "/SILENT /VERIFY"));
  ASSERT_TRUE(intact.started);
  EXPECT_EQ(intact.exitCode, 0u);
  EXPECT_NE(intact.output.find("End of the check: every item is intact."), std::string::npos)
      << intact.output;
  ASSERT_TRUE(DeleteFileA((workspace.data + "\\KRLOG.VDB").c_str()));
  const ToolRun drifted = RunPrinting(WithOptions(front, "/SILENT /VERIFY /FORMAT=JSON"));
  EXPECT_EQ(drifted.exitCode, 3u);
  EXPECT_NE(drifted.output.find("\"exitCode\": 3"), std::string::npos) << drifted.output;
  // A refusal's exit code too.
  EXPECT_EQ(RunPrinting(WithOptions(front, "/SILENT /NOSUCHOPTION")).exitCode, 1u);
}

TEST_F(Console, TheUtilityEndsWhenItsFrontEndIsEnded) {
  const Workspace workspace = Prepared("ConsoleEnded");
  const std::string log = workspace.root + "\\dialog.log";
  Launch front = WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}),
                             "/LOG=\"" + log + "\"");
  front.program = FrontEnd();
  // An interactive run: the utility waits at its dialog.
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(StartProgram(front, &process));
  const UniqueObject processHandle(process.hProcess), threadHandle(process.hThread);
  bool waiting = false;
  for (DWORD start = GetTickCount(); !waiting && GetTickCount() - start < 30000; Sleep(50))
    waiting = ReadWholeFile(log).find("took the mutex") != std::string::npos;
  ASSERT_TRUE(waiting) << ReadWholeFile(log);
  ASSERT_TRUE(TerminateProcess(process.hProcess, 9));
  WaitForSingleObject(process.hProcess, 10000);
  // The lock is free again: the utility went with its front end.
  bool free = false;
  for (DWORD start = GetTickCount(); !free && GetTickCount() - start < 10000; Sleep(100)) {
    const ToolRun check =
        RunPrinting(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT"));
    free = check.exitCode == 0;
  }
  EXPECT_TRUE(free) << "a run of the utility outlived its front end and holds the lock";
}

}  // namespace
