// End to end, the setup program's argument in double quotes, as
// argument-list APIs (PowerShell, .NET, Python's subprocess, Wine's command
// line) pass it when a directory in it holds a blank: the fields inside the
// quotes are the argument and the options after them are read, silent,
// interactive and for a removal alike. A quote that is not closed right
// after the sixth '|' is part of the argument, as it always was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Lines = std::vector<std::string>;

bool HasEvent(const Lines& events, const std::string& part) {
  for (const std::string& event : events)
    if (event.find(part) != std::string::npos) return true;
  return false;
}

class QuotedArgument : public ScenarioTest<> {};

// A workspace whose data directory holds a blank: <root>\Vornel Data.
bool PrepareBlankWorkspace(const std::string& name, Workspace* workspace, std::string* error) {
  if (!PrepareWorkspace(name, kCompleteDataDir, workspace, error)) return false;
  const std::string blank = workspace->root + "\\Vornel Data";
  if (!MoveFileA(workspace->data.c_str(), blank.c_str())) {
    *error = "cannot rename " + workspace->data + " to " + blank;
    return false;
  }
  workspace->data = blank;
  return true;
}

// The six fields of dialog 104's mode in quotes, and `options` after them.
Launch QuotedLaunch(const Workspace& workspace, const std::string& options) {
  Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  launch.argument = "\"" + launch.argument + "\"" + (options.empty() ? "" : " " + options);
  return launch;
}

TEST_F(QuotedArgument, ASilentRunConfiguresAsTheSameLineWithoutQuotes) {
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareBlankWorkspace("QuotedSilent", &workspace, &error)) << error;
  ScriptResult plain =
      RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT"), {});
  ASSERT_EQ(RegText(plain.end.status), "SUCCESS") << Joined(plain.problems);
  const Machine expected = ReadMachine(workspace);

  ASSERT_TRUE(PrepareBlankWorkspace("QuotedSilent", &workspace, &error)) << error;
  const std::string log = workspace.root + "\\krn.log";
  ScriptResult quoted = RunScript(QuotedLaunch(workspace, "/SILENT /LOG=" + log), {});

  EXPECT_EQ(CompareSilent(quoted), "");
  EXPECT_EQ(CompareEnd(quoted.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(quoted.end.exitCode, 0u);
  EXPECT_EQ(Compare(ReadMachine(workspace), expected), "");
  const Lines events = LogEvents(log);
  EXPECT_TRUE(HasEvent(events, "mode: flags \"1\" \"1\" \"1\", dialog 104, silent"))
      << Joined(events);
  EXPECT_TRUE(HasEvent(events, "exit code 0")) << Joined(events);
}

TEST_F(QuotedArgument, AnInteractiveRunShowsTheDialogOfTheFieldsInsideTheQuotes) {
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareBlankWorkspace("QuotedDialog", &workspace, &error)) << error;
  ScriptResult run = RunScript(QuotedLaunch(workspace, ""), {{Step::Click, IDOK}});

  ASSERT_TRUE(run.dialogSeen) << Joined(run.problems);
  const Proposals proposals = {workspace.installDir};
  EXPECT_EQ(CompareOpenedDialog(IDD_FULL_INSTALL, proposals, run.looks.front().state), "");
  EXPECT_EQ(CompareEnd(run.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_TRUE(DirectoryExists(workspace.installDir + "\\Mbxstate"));
  EXPECT_EQ(CompareEntry("WD", ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath,
                                          "WD"),
                         ShownText(workspace.installDir + "\\Mbxstate\\")),
            "");
}

TEST_F(QuotedArgument, ARemovalTakesOffWhatTheInstallPutOn) {
  Workspace workspace;
  std::string error;
  ASSERT_TRUE(PrepareBlankWorkspace("QuotedRemoval", &workspace, &error)) << error;
  ScriptResult install =
      RunScript(WithOptions(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT"), {});
  ASSERT_EQ(RegText(install.end.status), "SUCCESS") << Joined(install.problems);
  ASSERT_EQ(CompareEntry("WD", ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath,
                                          "WD"),
                         ShownText(workspace.installDir + "\\Mbxstate\\")),
            "");

  const std::string log = workspace.root + "\\krn-remove.log";
  ScriptResult removal = RunScript(QuotedLaunch(workspace, "/REMOVE /SILENT /LOG=" + log), {});

  EXPECT_EQ(CompareSilent(removal), "");
  EXPECT_EQ(CompareEnd(removal.end, Exit::NotOne, "SUCCESS", true), "");
  EXPECT_EQ(ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"), "(absent)");
  const std::string mail = DumpDatabase(workspace.data + "\\MAIL4.VPL");
  ASSERT_FALSE(mail.empty());
  for (const std::string& element : DesignElements(mail))
    EXPECT_EQ(element.find("KRN "), std::string::npos) << element;
  const Lines events = LogEvents(log);
  EXPECT_TRUE(HasEvent(events, "the KRN configuration is removed")) << Joined(events);
}

// A quote that is not the argument's closing one leaves the line as it
// always read: the first field is "\"1", which selects no dialog, so
// nothing is configured and no status word is written.
TEST_F(QuotedArgument, AnUnclosedQuoteOrAQuoteElsewhereReadsAsItAlwaysDid) {
  const struct {
    const char* name;
    const char* closing;  // after the sixth '|'
    bool optionsRead;     // the options after it are read (the log is written)
  } rows[] = {
      {"no closing quote", "", true},
      {"a seventh field before it", "seventh|\"", false},
      {"text before it", " x\"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace;
    std::string error;
    ASSERT_TRUE(PrepareBlankWorkspace("QuotedElsewhere", &workspace, &error)) << error;
    const std::string log = workspace.root + "\\krn.log";
    Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    launch.argument = "\"" + launch.argument + row.closing + " /SILENT /LOG=" + log;
    const std::map<std::string, std::string> registry = ReadRunRegistry();
    ScriptResult run = RunScript(launch, {});

    EXPECT_FALSE(run.dialogSeen);
    EXPECT_EQ(CompareEnd(run.end, Exit::NotOne, nullptr, true), "");
    EXPECT_EQ(CompareRegistry(ReadRunRegistry(), registry), "");
    EXPECT_EQ(FileExists(log), row.optionsRead);
    if (row.optionsRead) {
      EXPECT_EQ(CompareSilent(run), "");
      const Lines events = LogEvents(log);
      EXPECT_TRUE(HasEvent(events, "mode: flags \"\"1\" \"1\" \"1\", dialog 0, silent"))
          << Joined(events);
    }
  }
}

}  // namespace
