// End to end, /VERIFY and /REPAIR on an installed server: a verification
// of an intact server changes nothing, not a file's time; each kind of
// drift (a newer mail template, the add-in list rewritten by another
// product, WD changed by hand, the log database deleted) is named with
// exit code 3 and nothing changed, then /REPAIR mends exactly it (every
// other file's bytes and time as before, the other product's add-in kept),
// and /VERIFY exits 0; a damaged template ends both with exit code 1 and
// nothing changed; /REPAIR on an intact server changes nothing; /VERIFY
// after a plain setup-program run without options.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Lines = std::vector<std::string>;
using State = std::map<std::string, std::string>;

const char kIntact[] = "End of the check: every item is intact.";

// Every file of the workspace but the logs, the reports and the trace, by
// path: its bytes and its last write time; the registry subtrees a run may
// change; the platform's settings file.
State Snapshot(const Workspace& workspace) {
  State state;
  const std::string trace = Upper(workspace.trace);
  std::vector<std::string> folders = {workspace.root};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    for (const std::string& name : ListDirectory(folder)) {
      const std::string path = folder + "\\" + name;
      const std::string upper = Upper(name);
      if (Upper(path) == trace || upper.find(".LOG") != std::string::npos ||
          upper.find(".JSON") != std::string::npos)
        continue;
      if (DirectoryExists(path)) {
        state["dir " + path] = "";
        folders.push_back(path);
        continue;
      }
      WIN32_FILE_ATTRIBUTE_DATA data = {};
      GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
      state["file " + path] = ReadWholeFile(path) + " @" +
                              std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
                              std::to_string(data.ftLastWriteTime.dwLowDateTime);
    }
  }
  state.merge(ReadRunRegistry());
  state["settings"] = FileExists(workspace.settings) ? ReadWholeFile(workspace.settings) : "";
  return state;
}

// Each entry that differs: "<entry> changed", "is new", "is gone".
Lines Differences(const State& after, const State& before) {
  Lines differences;
  for (const auto& [name, value] : before) {
    const auto it = after.find(name);
    if (it == after.end()) differences.push_back(name + " is gone");
    else if (it->second != value) differences.push_back(name + " changed");
  }
  for (const auto& [name, value] : after)
    if (before.count(name) == 0) differences.push_back(name + " is new");
  return differences;
}

std::string Listed(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// A silent run without /LOG, its standard output in a pipe.
ToolRun RunPrinting(const Launch& launch) {
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(launch.workDir.c_str());
  ToolRun run = RunTool(launch.program, launch.argument);
  SetCurrentDirectoryA(current);
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), nullptr);
  return run;
}

// The text with "<data>", "<root>" and "<settings>" the workspace's.
std::string InData(std::string text, const Workspace& workspace) {
  const std::pair<std::string, std::string> marks[] = {
      {"<data>", workspace.data}, {"<root>", workspace.root}, {"<settings>", workspace.settings}};
  for (const auto& [mark, path] : marks)
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
      text.replace(at, mark.size(), path);
  return text;
}

bool Names(const std::string& output, const std::string& part) {
  return output.find(part) != std::string::npos;
}

class Check : public ScenarioTest<> {
 protected:
  // An installed server: the full mode, the administration design in the
  // address book, another product's add-in in the platform's settings.
  Workspace Installed(const std::string& name) {
    Workspace workspace = Prepared(name);
    EXPECT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
    launch_ = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    const ScriptResult install = RunScript(WithOptions(launch_, "/SILENT /ADMIN=copy"), {});
    EXPECT_EQ(RegText(install.end.status), "SUCCESS") << Joined(install.problems);
    DeleteFileA(workspace.trace.c_str());
    return workspace;
  }
  ToolRun Silent(const std::string& options) {
    return RunPrinting(WithOptions(launch_, "/SILENT " + options));
  }
  Launch launch_;
};

TEST_F(Check, VerifyOfAnIntactServerChangesNothingAndExitsZero) {
  const Workspace workspace = Installed("CheckIntact");
  const State before = Snapshot(workspace);
  const ToolRun verify = Silent("/VERIFY");
  ASSERT_TRUE(verify.started);
  EXPECT_EQ(verify.exitCode, 0u) << verify.output;
  const Lines lines = TextLines(verify.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kIntact);
  // Every item the full mode makes, each intact.
  for (const char* part : {"intact: directory ", "intact: add-in entry ",
                           "intact: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\WD",
                           "\\KRRA_IPXSPX_MAX_CLIENTS", "intact: registry value HKEY_USERS\\.DEFAULT\\Environment\\Temp",
                           "intact: view MAIL4.VPL KRN CMC:", "intact: view MAIL4.VPL KRN User Filter:",
                           "intact: view MAILBOX.VPL KRN CMC Gateway:",
                           "intact: administration design element PUBNAMES.VPL IMServers:",
                           "intact: log database "})
    EXPECT_TRUE(Names(verify.output, part)) << part << "\n" << verify.output;
  EXPECT_EQ(Listed(Differences(Snapshot(workspace), before)), "");

  // The same in the log, whose last line says the exit code.
  const std::string log = workspace.root + "\\verify.log";
  const ScriptResult logged =
      RunScript(WithOptions(launch_, "/SILENT /VERIFY /LOG=\"" + log + "\""), {});
  EXPECT_EQ(logged.end.exitCode, 0u);
  const Lines events = LogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(std::find(events.begin(), events.end(), kIntact), events.end());
  EXPECT_EQ(events.back().rfind("exit code 0", 0), 0u) << events.back();
  EXPECT_EQ(Listed(Differences(Snapshot(workspace), before)), "");
}

// A drift after the install, what /VERIFY names, and what /REPAIR changes:
// every other entry of the machine stays as it was, bytes and times.
struct DriftRow {
  const char* name;
  void (*drift)(const Workspace&);
  Lines named;    // in /VERIFY's output; "<data>" is the data directory
  Lines changes;  // the differences /REPAIR makes, exactly
  void (*mended)(const Workspace&);  // further checks after the repair
};

void PrintTo(const DriftRow& row, std::ostream* out) { *out << row.name; }

void SetWd(const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "WD", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

const DriftRow kDriftRows[] = {
    {"NewerMailTemplate",
     [](const Workspace& w) {
       std::string error;
       ASSERT_TRUE(MakeDataFile(w, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
     },
     {"missing: view MAIL5.VPL KRN CMC:", "missing: view MAIL5.VPL KRN User Filter:",
      "information: view MAIL4.VPL KRN CMC: expected there, found there"},
     {"file <data>\\MAIL5.VPL changed", "file <data>\\MAIL5.VPL.BAK is new"},
     [](const Workspace& w) {
       const Lines elements = DesignElements(DumpDatabase(w.data + "\\MAIL5.VPL"));
       std::string all;
       for (const std::string& element : elements) all += element + "\n";
       EXPECT_TRUE(Names(all, " KRN CMC\n")) << all;
       EXPECT_TRUE(Names(all, " KRN User Filter\n")) << all;
     }},
    {"AddinListRewritten",
     [](const Workspace& w) {
       ASSERT_TRUE(WriteWholeFile(w.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
     },
     {"missing: add-in entry the platform's setting EXTMGR_ADDINS: expected an entry "
      "KRVORNCO.DLL, found \"OTHER.DLL\""},
     {"file <settings> changed", "settings changed"},
     [](const Workspace& w) {
       EXPECT_TRUE(Names(ReadWholeFile(w.settings), "EXTMGR_ADDINS=OTHER.DLL,KRVORNCO.DLL"))
           << ReadWholeFile(w.settings);
       EXPECT_TRUE(Names(ReadWholeFile(w.settings), "Keep=1"));
     }},
    {"WdChangedByHand", [](const Workspace&) { SetWd("D:\\Elsewhere\\"); },
     {"different: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\WD: "
      "expected <root>\\Kestrune\\Mbxstate\\, found D:\\Elsewhere\\"},
     {"value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 WD changed"},
     [](const Workspace& w) {
       EXPECT_EQ(RegText(ReadRegValue(HKEY_LOCAL_MACHINE, kProductKey, "WD")),
                 w.installDir + "\\Mbxstate\\");
     }},
    {"LogDatabaseDeleted",
     [](const Workspace& w) { ASSERT_TRUE(DeleteFileA((w.data + "\\KRLOG.VDB").c_str())); },
     {"missing: log database <data>\\KRLOG.VDB: expected there, and opening, found not there"},
     {"file <data>\\KRLOG.VDB is new"},
     [](const Workspace& w) { EXPECT_NE(DumpDatabase(w.data + "\\KRLOG.VDB"), ""); }},
};

class Drift : public ScenarioTest<testing::TestWithParam<DriftRow>> {};

TEST_P(Drift, IsNamedWithNothingChangedThenRepairMendsExactlyIt) {
  const DriftRow& row = GetParam();
  Workspace workspace = Prepared(std::string("Drift") + row.name);
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RegText(RunScript(WithOptions(launch, "/SILENT /ADMIN=copy"), {}).end.status),
            "SUCCESS");
  row.drift(workspace);
  DeleteFileA(workspace.trace.c_str());
  const State drifted = Snapshot(workspace);

  const ToolRun verify = RunPrinting(WithOptions(launch, "/SILENT /VERIFY"));
  ASSERT_TRUE(verify.started);
  EXPECT_EQ(verify.exitCode, 3u) << verify.output;
  for (std::string part : row.named) {
    part = InData(part, workspace);
    EXPECT_TRUE(Names(verify.output, part)) << part << "\n" << verify.output;
  }
  EXPECT_EQ(Listed(Differences(Snapshot(workspace), drifted)), "") << "/VERIFY changed the server";

  const ToolRun repair = RunPrinting(WithOptions(launch, "/SILENT /REPAIR"));
  EXPECT_EQ(repair.exitCode, 0u) << repair.output;
  EXPECT_TRUE(Names(repair.output, "; mended")) << repair.output;
  Lines expected;
  for (const std::string& change : row.changes) expected.push_back(InData(change, workspace));
  EXPECT_EQ(Listed(Differences(Snapshot(workspace), drifted)), Listed(expected));
  row.mended(workspace);

  const ToolRun again = RunPrinting(WithOptions(launch, "/SILENT /VERIFY"));
  EXPECT_EQ(again.exitCode, 0u) << again.output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Drift, testing::ValuesIn(kDriftRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Check, RepairOfAnIntactServerChangesNothingAndSaysSo) {
  const Workspace workspace = Installed("CheckRepairIntact");
  const State before = Snapshot(workspace);
  const ToolRun repair = Silent("/REPAIR");
  ASSERT_TRUE(repair.started);
  EXPECT_EQ(repair.exitCode, 0u) << repair.output;
  const Lines lines = TextLines(repair.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "End of the repair: every item is intact; nothing has been changed.");
  EXPECT_EQ(Listed(Differences(Snapshot(workspace), before)), "");
}

TEST_F(Check, ADamagedTemplateEndsTheCheckWithExitCodeOneAndNothingChanged) {
  for (const char* option : {"/VERIFY", "/REPAIR"}) {
    SCOPED_TRACE(option);
    const Workspace workspace = Installed(std::string("CheckDamaged") + (option + 1));
    const std::string path = workspace.data + "\\MAIL4.VPL";
    ASSERT_TRUE(WriteWholeFile(path, "not a database at all"));
    const State before = Snapshot(workspace);
    const std::string log = workspace.root + "\\check.log";
    const ScriptResult run =
        RunScript(WithOptions(launch_, std::string("/SILENT ") + option + " /LOG=\"" + log + "\""), {});
    EXPECT_EQ(run.end.exitCode, 1u);
    const Lines events = LogEvents(log);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(Names(ReadWholeFile(log), "Error opening " + path)) << ReadWholeFile(log);
    EXPECT_EQ(events.back().rfind("exit code 1", 0), 0u) << events.back();
    EXPECT_EQ(Listed(Differences(Snapshot(workspace), before)), "");
  }
}

TEST_F(Check, VerifyAfterAPlainSetupRunWithoutOptionsFindsItIntact) {
  Workspace workspace = Prepared("CheckPlain");
  launch_ = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  // The setup program's own run: the six fields alone, the dialog's OK.
  const ScriptResult plain = RunScript(launch_, {Action(Step::Click, IDOK)});
  ASSERT_EQ(RegText(plain.end.status), "SUCCESS") << Joined(plain.problems);
  const ToolRun verify = Silent("/VERIFY");
  EXPECT_EQ(verify.exitCode, 0u) << verify.output;
  EXPECT_TRUE(Names(verify.output, kIntact)) << verify.output;
}

}  // namespace
