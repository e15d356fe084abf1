// End to end, start-up to the end of the dialog by Cancel: the start-up
// checks and their messages, each mode's dialog as it opens, the Cancel
// question by button, Escape and close box, the status word, the setup
// window and the runtime's life. Real windows, run by the setup host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialog_facts.h"
#include "driver/run.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// A row names only what differs from these defaults: every part installed,
// on a complete data directory, no dialog and no input, ending with exit
// code 0, the status word never written, the setup window maximised and
// the runtime started first and stopped last.
struct StartRow {
  const char* name;
  std::string flags = "1|1|1";
  std::vector<DataFile> files = kCompleteDataDir;
  Env environment = {};
  std::vector<Action> script = {};
  int dialog = 0;  // the dialog that opens; 0 none
  std::vector<ExpectedBox> boxes = {};
  Exit exit = Exit::NotOne;
  const char* status = nullptr;  // the status word at the end; null: never written
  bool maximised = true;         // the setup window at the end
  Runtime runtime = Runtime::StoppedLast;
};

// The box text must match this exactly; the star is part of the message, not a pattern for the
// comparison.
const char kNoMailTemplate[] = "Install cannot find Mail Template file: MAIL*.VPL";
const char kNoRuntime[] = "Error initializing Vornel.";
const char kNoAddressBook[] =
    "The Vornel data directory does not contain the standard Vornel files required by KRN. "
    "Close the Install program, check that the data directory contains Peoplefile and restart "
    "Install.";
const char kOldBuild[] =
    "The Vornel Version is not supported by KRN. Close the Install, Upgrade Vornel to 4.5 and "
    "restart Install.";

// The two IDCANCELs differ: the first is the dialog's button, the second the answer to the
// question it raises. Answering Cancel ends the dialog, while OK keeps it open, as the rows that
// answer IDOK first expect.
const std::vector<Action> kCancelConfirmed = {{Step::Click, IDCANCEL}, {Step::Answer, IDCANCEL}};

// A row for dialog `resource` ended by Cancel, confirmed.
StartRow CancelledDialog(const char* name, int resource, Env environment = {}) {
  return {.name = name,
          .flags = FlagsOf(resource),
          .environment = environment,
          .script = kCancelConfirmed,
          .dialog = resource,
          .boxes = {ConfirmBox()},
          .status = "CANCEL",
          .runtime = resource == IDD_REQUEST_AGENT ? Runtime::NotStarted : Runtime::StoppedLast};
}

std::vector<StartRow> Rows() {
  std::vector<StartRow> rows = {
      {.name = "NoMailTemplate",
       .files = DataDirWithout("MAIL4.VPL"),
       .boxes = {ErrorBox(kNoMailTemplate, false)},
       .exit = Exit::One,
       .maximised = false,
       .runtime = Runtime::NotStarted},
      {.name = "NoMailTemplateAgentOnly",
       .flags = "0|1|0",
       .files = DataDirWithout("MAIL4.VPL"),
       .boxes = {ErrorBox(kNoMailTemplate, false)},
       .exit = Exit::One,
       .maximised = false,
       .runtime = Runtime::NotStarted},
      {.name = "RuntimeDoesNotStart",
       .environment = {{"VORNEL_FAIL", "StartRuntime"}},
       .boxes = {ErrorBox(kNoRuntime, false)},
       .exit = Exit::One,
       .maximised = false,
       .runtime = Runtime::StartFailed},
      {.name = "AddressBookMissing",
       .files = DataDirWithout(kAddressBook),
       .boxes = {ErrorBox(kNoAddressBook, false)},
       .exit = Exit::One,
       .maximised = false},
      {.name = "Build139Rejected",
       .environment = {{"VORNEL_BUILD", "139"}},
       .boxes = {ErrorBox(kOldBuild, false)},
       .exit = Exit::One,
       .maximised = false},
      CancelledDialog("Build140Accepted", IDD_FULL_INSTALL, {{"VORNEL_BUILD", "140"}}),
      CancelledDialog("Build65535Accepted", IDD_FULL_INSTALL, {{"VORNEL_BUILD", "65535"}}),
      {.name = "AllFlagsZero", .flags = "0|0|0", .runtime = Runtime::NotStarted},
      // "1 " is not "1": no dialog, but the runtime starts for the third flag.
      {.name = "FlagWithBlank", .flags = "1 |0|1"},
      // The request agent alone never opens the address book.
      {.name = "AgentOnlyWithoutAddressBook",
       .flags = "0|1|0",
       .files = DataDirWithout(kAddressBook),
       .script = kCancelConfirmed,
       .dialog = IDD_REQUEST_AGENT,
       .boxes = {ConfirmBox()},
       .status = "CANCEL",
       .runtime = Runtime::NotStarted},
      {.name = "CancelAnsweredOkStays",
       .script = {{Step::Click, IDCANCEL},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Click, IDCANCEL},
                  {Step::Answer, IDCANCEL}},
       .dialog = IDD_FULL_INSTALL,
       .boxes = {ConfirmBox(), ConfirmBox()},
       .status = "CANCEL"},
      {.name = "EscapeAsksFirst",
       .script = {{Step::Escape},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::Escape},
                  {Step::Answer, IDCANCEL}},
       .dialog = IDD_FULL_INSTALL,
       .boxes = {ConfirmBox(), ConfirmBox()},
       .status = "CANCEL"},
      {.name = "CloseBoxAsksFirst",
       .flags = "1|0|1",
       .script = {{Step::CloseBox},
                  {Step::Answer, IDOK},
                  {Step::Look},
                  {Step::CloseBox},
                  {Step::Answer, IDCANCEL}},
       .dialog = IDD_SERVER_ADMIN,
       .boxes = {ConfirmBox(), ConfirmBox()},
       .status = "CANCEL"},
      {.name = "CloseMessageAsksFirst",
       .flags = "0|1|0",
       .script = {{Step::Close}, {Step::Answer, IDCANCEL}},
       .dialog = IDD_REQUEST_AGENT,
       .boxes = {ConfirmBox()},
       .status = "CANCEL",
       .runtime = Runtime::NotStarted},
  };
  for (int resource = IDD_REQUEST_AGENT; resource <= IDD_ADMIN_TEMPLATES; ++resource) {
    static std::vector<std::string> names;
    names.push_back("Dialog" + std::to_string(resource) + "OpensAndCancels");
    rows.push_back(CancelledDialog(names.back().c_str(), resource));
  }
  return rows;
}

// ctest names each row by this, not by its bytes.
void PrintTo(const StartRow& row, std::ostream* out) { *out << row.name; }

class StartUp : public ScenarioTest<testing::TestWithParam<StartRow>> {};

TEST_P(StartUp, RunsAsTheRowSays) {
  const StartRow& row = GetParam();
  Workspace workspace = Prepared(row.name, row.files);

  ScriptResult result = RunScript(MakeLaunch(workspace, row.flags, row.environment), row.script);

  EXPECT_EQ(Joined(result.problems), "") << "driving the run";
  EXPECT_EQ(CompareBoxes(result.boxes, row.boxes), "");
  EXPECT_EQ(CompareEnd(result.end, row.exit, row.status, row.maximised), "");
  EXPECT_EQ(CompareRuntime(TraceCalls(workspace), row.runtime), "");
  EXPECT_EQ(result.dialogSeen, row.dialog != 0);
  if (row.dialog != 0 && !result.looks.empty()) {
    const Proposals proposals = {workspace.installDir};
    EXPECT_EQ(CompareOpenedDialog(row.dialog, proposals, result.looks.front().state), "");
    EXPECT_EQ(CompareLooksWhileOpen(result.looks), "");
  }
}

// Without the naming function GoogleTest would number the rows. With it a test reads
// Rows/StartUp.RunsAsTheRowSays/NoMailTemplate, so a single row can be picked by a filter and
// keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Rows, StartUp, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<StartRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
