// End to end, the limits of a directory entry: Windows creates a directory of
// at most 248 characters, and the registry value adds a final backslash
// where the entry has none, for at most 259. An entry within both is created
// and stored; any other is refused while the dialog stays open, with the
// focus on it, and nothing is created or written. Dialog 103, both boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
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

struct EntryRow {
  std::string name;
  int box;              // IDC_STATE_DIR or IDC_TEMP_DIR
  size_t length;        // characters, the final backslash included
  bool finalBackslash;
  bool accepted;
};

void PrintTo(const EntryRow& row, std::ostream* out) { *out << row.name; }

std::vector<EntryRow> Rows() {
  std::vector<EntryRow> rows;
  for (int box : {IDC_STATE_DIR, IDC_TEMP_DIR}) {
    const std::string prefix = box == IDC_STATE_DIR ? "State" : "Temp";
    // Without a final backslash, 258 characters would still be stored (259
    // with it), but no longer created.
    const struct {
      size_t length;
      bool finalBackslash = false;
      bool accepted = false;
    } cases[] = {
        {.length = 248, .accepted = true},
        {.length = 248, .finalBackslash = true, .accepted = true},
        {.length = 249},
        {.length = 249, .finalBackslash = true},
        {.length = 258},
        {.length = 259},
        {.length = 259, .finalBackslash = true},
    };
    for (const auto& c : cases)
      rows.push_back({.name = prefix + std::to_string(c.length) + (c.finalBackslash ? "Slash" : ""),
                      .box = box,
                      .length = c.length,
                      .finalBackslash = c.finalBackslash,
                      .accepted = c.accepted});
  }
  return rows;
}

// A directory below `base` of exactly `length` characters, in components of
// at most 100 (a file system takes at most 255 in one).
std::string EntryOfLength(const std::string& base, size_t length, bool finalBackslash) {
  const size_t end = length - (finalBackslash ? 1 : 0);
  std::string entry = base;
  while (entry.size() < end) {
    size_t part = std::min<size_t>(100, end - entry.size() - 1);
    if (end - entry.size() - 1 - part == 1) --part;  // no empty component after it
    entry += "\\" + std::string(part, 'd');
  }
  return finalBackslash ? entry + "\\" : entry;
}

std::string WithFinalBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

class DirectoryEntryLimits : public ScenarioTest<testing::TestWithParam<EntryRow>> {};

TEST_P(DirectoryEntryLimits, IsTakenOrRefusedAsWindowsAllows) {
  const EntryRow& row = GetParam();
  Workspace workspace = Prepared(row.name);
  const std::string top = workspace.root + "\\E";
  const std::string entry = EntryOfLength(top, row.length, row.finalBackslash);
  ASSERT_EQ(entry.size(), row.length) << entry;

  std::vector<Action> script = {{Step::Type, row.box, entry}, {Step::Click, IDOK}};
  if (!row.accepted) {
    const std::vector<Action> refused = {{Step::Answer, IDOK}, {Step::Look},
                                         {Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}};
    script.insert(script.end(), refused.begin(), refused.end());
  }
  ScriptResult result = RunScript(MakeLaunch(workspace, FlagsOf(IDD_CORE_SERVER), {}), script);

  EXPECT_EQ(Joined(result.problems), "") << "driving the run";
  std::vector<ExpectedBox> boxes;
  if (!row.accepted)
    boxes = {ErrorBox(std::string("The path is longer than Windows allows for a directory (248 characters): ") + entry, true),
             ConfirmBox()};
  EXPECT_EQ(CompareBoxes(result.boxes, boxes), "");
  EXPECT_EQ(CompareEnd(result.end, Exit::NotOne, row.accepted ? "SUCCESS" : "CANCEL", true), "");
  if (!row.accepted && result.looks.size() == 2) {
    EXPECT_EQ(CompareLooksWhileOpen({result.looks[1]}), "");
    EXPECT_EQ(result.looks[1].state.focusId, row.box) << "the focus after the refusal";
  }

  const std::string stateDir =
      row.box == IDC_STATE_DIR ? entry : workspace.installDir + "\\Mbxstate";
  const std::string tempDir = row.box == IDC_TEMP_DIR ? entry : SystemTempPath();
  const std::string wd = WithFinalBackslash(stateDir), temp = WithFinalBackslash(tempDir);
  std::string differences;
  if (row.accepted) {
    if (!DirectoryExists(entry)) differences += "the entry was not created\n";
  } else {
    if (DirectoryExists(top)) differences += top + " was created\n";
    if (DirectoryExists(workspace.installDir)) differences += workspace.installDir + " was created\n";
  }
  const std::map<std::string, std::string> registry = ReadRunRegistry();
  differences += CompareEntry("WD", ValueEntry(registry, HKEY_LOCAL_MACHINE, kProductKeyPath, "WD"),
                              row.accepted ? ShownText(wd) : "(absent)");
  differences += CompareEntry("Temp",
                              ValueEntry(registry, HKEY_USERS, kDefaultEnvironmentKey, "Temp"),
                              row.accepted ? ShownText(temp) : "(absent)");
  const bool addIn = ReadWholeFile(workspace.settings).find("EXTMGR_ADDINS=") != std::string::npos;
  if (addIn != row.accepted)
    differences += addIn ? "EXTMGR_ADDINS written\n" : "EXTMGR_ADDINS not written\n";
  EXPECT_EQ(differences, "") << "entry " << entry;
}

INSTANTIATE_TEST_SUITE_P(Rows, DirectoryEntryLimits, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<EntryRow>& info) {
                           return info.param.name;
                         });

}  // namespace
