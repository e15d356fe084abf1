// End to end, /KEEP and /RESTORE: a what-if run keeps everything the run
// it stands for would change; that run fails part-way at a platform fault;
// the restore, which calls no platform operation, leaves the server
// exactly as it was (every file's bytes and time, the registry subtrees,
// the platform's settings file), and takes its folder away. Also a
// restore without an image changes nothing, and the options that do not
// fit are refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/remove_tree.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

bool NotLogged(const std::string& name) { return name.find(".LOG") != std::string::npos; }

struct ImageRow {
  const char* name;
  const char* before;   // the configuration the server has first ("" for none)
  void (*drift)(const Workspace&);  // what else is changed before the run
  const char* options;  // the run that fails, and its before-image
  const char* fault;    // VORNEL_FAIL: where the run fails part-way
};

void PrintTo(const ImageRow& row, std::ostream* out) { *out << row.name; }

void NoDrift(const Workspace&) {}

// The product's templates copied again, as the setup program (or the
// package) copies them before a configuration.
void TemplatesAgain(const Workspace& w) {
  for (const char* name : {"krmail4", "krnames5", "krnamesi4"}) {
    std::string error;
    ASSERT_TRUE(MakeDataFile(w, std::string(name) + ".vpl", FixtureText((std::string(name) + ".txt").c_str()), &error))
        << error;
  }
}

const ImageRow kRows[] = {
    {"FirstConfigurationOfAFreshServer", "", NoDrift, "/SILENT /ADMIN=copy", "CopyNoteClasses#4"},
    {"ConfigurationOverADirectOne", "/SILENT /ADMIN=copy", TemplatesAgain,
     "/SILENT /ADMIN=copy /CONNECTIONS=7", "CopyNote#2"},
    // A template large enough that the platform holds it open for writing
    // while it works on it (1 MB or more). The image reads it sharing every
    // access, as Windows needs beside such a handle; Wine does not check
    // the sharing, so this row shows the large copy, not the sharing.
    {"LargeMailTemplate", "/SILENT /ADMIN=copy",
     [](const Workspace& w) {
       TemplatesAgain(w);
       std::string description = DumpDatabase(w.data + "\\MAIL4.VPL");
       const std::string body(1000, 'b');
       char line[96];
       for (int i = 1; i <= 3000; ++i) {
         snprintf(line, sizeof line, "note 0x%08X class 0x0001\n  item \"Body\" \"", 0x1000 + i);
         description += line + body + "\"\n";
       }
       std::string error;
       ASSERT_TRUE(MakeDataFile(w, "MAIL4.VPL", description, &error)) << error;
     },
     "/SILENT /ADMIN=copy /CONNECTIONS=7", "CopyNote#2"},
    {"RepairWithANewValue", "/SILENT /ADMIN=separate",
     [](const Workspace& w) { ASSERT_TRUE(DeleteFileA((w.data + "\\KRLOG.VDB").c_str())); },
     "/SILENT /REPAIR /CONNECTIONS=9", "CopyNoteClasses#1"},
    {"Removal", "/SILENT /ADMIN=copy", NoDrift, "/SILENT /REMOVE", "DeleteNote#4"},
};

class BeforeImage : public ScenarioTest<testing::TestWithParam<ImageRow>> {};

TEST_P(BeforeImage, PutsTheServerBackAsItWasAfterARunThatFailedPartWay) {
  const ImageRow& row = GetParam();
  const Workspace workspace = Prepared(std::string("Image") + row.name);
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  if (*row.before != '\0') {
    ASSERT_EQ(RunScript(WithOptions(launch, row.before), {}).end.exitCode, 0u);
  }
  row.drift(workspace);
  DeleteFileA(workspace.trace.c_str());
  const WorkspaceState before = ReadWorkspaceState(workspace, NotLogged, true);

  const std::string image = workspace.root + "-before";
  RemoveTree(image);
  const std::string log = workspace.root + "\\run.log";
  const ToolRun kept = RunPrinting(
      WithOptions(launch, std::string(row.options) + " /KEEP=\"" + image + "\" /LOG=\"" + log + "\""));
  EXPECT_EQ(kept.exitCode, 0u) << ReadWholeFile(log);
  EXPECT_TRUE(FileExists(image + "\\before.txt"));
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NotLogged, true), before), "")
      << "keeping the before-image changed the server";

  const ToolRun failed = RunPrinting(WithOptions(
      MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {{"VORNEL_FAIL", row.fault}}),
      std::string(row.options) + " /LOG=\"" + log + "\""));
  EXPECT_EQ(failed.exitCode, 1u) << ReadWholeFile(log);
  EXPECT_NE(StateDifferences(ReadWorkspaceState(workspace, NotLogged, true), before), "")
      << "the run changed nothing before its fault";

  // The restore calls nothing of the platform: with every operation
  // failing, it puts everything back.
  DeleteFileA(workspace.trace.c_str());
  const ToolRun restored = RunPrinting(WithOptions(
      MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {{"VORNEL_FAIL", "OpenDatabase"}}),
      "/SILENT /RESTORE=\"" + image + "\" /LOG=\"" + log + "\""));
  EXPECT_EQ(restored.exitCode, 0u) << ReadWholeFile(log);
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NotLogged, true), before), "")
      << ReadWholeFile(log);
  EXPECT_TRUE(TraceCalls(workspace).empty());
  EXPECT_FALSE(DirectoryExists(image));
}

INSTANTIATE_TEST_SUITE_P(Runs, BeforeImage, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BeforeImageOptions, ARestoreWithoutAnImageChangesNothingAndMisfitsAreRefused) {
  const Workspace workspace = Prepared("ImageOptions");
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const WorkspaceState before = ReadWorkspaceState(workspace, NotLogged, true);
  const ToolRun none =
      RunPrinting(WithOptions(launch, "/SILENT /RESTORE=\"" + workspace.root + "-none\""));
  EXPECT_EQ(none.exitCode, 0u);
  for (const char* options : {"/KEEP=x /WHATIF", "/KEEP=x /VERIFY", "/RESTORE=x /REPAIR",
                              "/RESTORE=x /CONNECTIONS=5", "/KEEP=x /RESTORE=y"}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(RunPrinting(WithOptions(launch, std::string("/SILENT ") + options)).exitCode, 1u);
  }
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NotLogged, true), before), "");

  // An image another account may have changed decides nothing: what it
  // holds would be written with the system's rights.
  const std::string image = workspace.root + "-open";
  RemoveTree(image);
  ASSERT_EQ(RunPrinting(WithOptions(launch, "/SILENT /KEEP=\"" + image + "\"")).exitCode, 0u);
  PSECURITY_DESCRIPTOR everyone = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                   &everyone, nullptr));
  ASSERT_TRUE(SetFileSecurityA(image.c_str(), DACL_SECURITY_INFORMATION, everyone));
  LocalFree(everyone);
  const std::string log = workspace.root + "\\restore.log";
  EXPECT_EQ(RunPrinting(WithOptions(launch, "/SILENT /RESTORE=\"" + image + "\" /LOG=\"" + log + "\""))
                .exitCode,
            1u);
  EXPECT_NE(ReadWholeFile(log).find("is refused: S-1-1-0 may delete"), std::string::npos)
      << ReadWholeFile(log);
  EXPECT_TRUE(FileExists(image + "\\before.txt"));
  RemoveTree(image);
  ResetRegistry();
}

}  // namespace
