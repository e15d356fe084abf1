// End to end, every field of the configuration, one case of
// tests/support/field_cases.h each: its value given as its option, in an
// answer file and in the dialog of a mode that has the field, each kept in
// the record of the configuration (and in the answer file the run writes)
// and, where the field is a registry value, in that value as the
// configuration writes it; a value the field refuses, and the option in a
// mode without the field, refused in a silent run with nothing configured;
// and every field's value at once, recorded in an answer file by the full
// installation's dialog and replayed.
// The field's own facts (answer-file key, kind, control, words) come from
// the field table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "configuration/fields.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "scenario_checks.h"
#include "settings/configuration_record.h"
#include "settings/product_registry.h"
#include "tests/support/field_cases.h"
#include "workspace.h"


static void PrintTo(const FieldCase& row, std::ostream* out) { *out << row.option; }

namespace {

using Lines = std::vector<std::string>;

// "%W" stands for the workspace's root.
std::string Expand(std::string text, const Workspace& workspace) {
  for (std::size_t at; (at = text.find("%W")) != std::string::npos;)
    text.replace(at, 2, workspace.root);
  return text;
}

// "/NAME=value", the value in double quotes when it holds a blank.
std::string OptionText(const std::string& name, const std::string& value) {
  const bool blank = value.find_first_of(" \t") != std::string::npos;
  return "/" + name + "=" + (blank ? "\"" + value + "\"" : value);
}

// The registry rows' components that the mode's flags ("1|1|0") install.
unsigned RegistryComponentsOf(const std::string& flags) {
  return ComponentsOf(flags.compare(0, 1, "1") == 0, flags.compare(2, 1, "1") == 0, false);
}

// A registry value as the configuration writes `kept`, as the registry
// snapshot shows it: a directory with its final backslash, a number as a
// DWORD.
std::string Written(const RegistryValueRow& row, const std::string& kept) {
  if (row.type == RegistryValueType::Directory)
    return ShownText(kept + (kept.empty() || kept.back() != '\\' ? "\\" : ""));
  return ShownNumber(static_cast<DWORD>(std::stol(kept)));
}

bool HasEvent(const Lines& events, const std::string& part) {
  for (const std::string& event : events)
    if (event.find(part) != std::string::npos) return true;
  return false;
}

// The script that enters `value` ("%W" expanded) into the field's control:
// typed into its box, or its choice's radio button selected.
std::vector<Action> EntryOf(const Field& field, const std::string& value, const std::string& kept) {
  if (field.kind != FieldKind::Choice) return {Action(Step::Type, field.control, value)};
  int choice = 0;
  while (choice < 2 && kept != field.choices[choice]) ++choice;
  if (choice == 2) return {};
  return {Action(Step::Select, field.control + choice)};
}

class FieldValue : public ScenarioTest<testing::TestWithParam<FieldCase>> {
 protected:
  void SetUp() override {
    field_ = FindFieldByOption(GetParam().option);
    ASSERT_NE(field_, nullptr) << "the field table has no option " << GetParam().option;
  }

  // The case's workspace for one way of giving the value, and its log.
  Workspace Prepare(const std::string& way) {
    Workspace workspace = Prepared(std::string("Field") + GetParam().option + way);
    log_ = workspace.root + "\\krn.log";
    return workspace;
  }
  std::string LogOption() const { return OptionText("LOG", log_); }
  std::string Log() const { return Joined(LogEvents(log_)); }

  // Every difference of what the run left from the row's value configured
  // in its mode: a successful end, the record of the configuration (the
  // field under its answer-file key, the mode's flags), and each registry
  // value that comes from the field in this mode.
  std::string CompareConfigured(const ScriptResult& result, const Workspace& workspace) const {
    const FieldCase& row = GetParam();
    std::string differences = Joined(result.problems);
    if (result.end.exitCode != 0)
      differences += "exit code " + std::to_string(result.end.exitCode) + ", expected 0\n";
    differences += CompareEnd(result.end, Exit::NotOne, "SUCCESS", true);
    const std::map<std::string, std::string> registry = ReadRunRegistry();
    const std::string record = std::string(kProductKeyPath) + "\\" + kRecordKey;
    const std::string kept = Expand(row.kept, workspace);
    const struct {
      const char* name;
      std::string value;
    } entries[] = {{field_->key, kept}, {kRecordComponents, row.mode}};
    for (const auto& entry : entries)
      differences += CompareEntry(std::string("the record's ") + entry.name,
                                  ValueEntry(registry, HKEY_LOCAL_MACHINE, record, entry.name),
                                  ShownText(entry.value));
    for (const RegistryValueRow& value : kRegistryValues) {
      if (value.field != "/" + std::string(field_->option) ||
          (value.components & RegistryComponentsOf(row.mode)) == 0)
        continue;
      const bool inVersionKey = value.place == RegistryPlace::VersionKey;
      differences += CompareEntry(
          std::string("the registry value ") + value.name,
          ValueEntry(registry, inVersionKey ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                     inVersionKey ? kProductKeyPath : kDefaultEnvironmentKey, value.name),
          Written(value, kept));
    }
    return differences;
  }

  // Every difference of a silent run from one refused before anything
  // changes: exit code 1, the refusal of `option` for `words` in the log,
  // no window, no status word, no platform call, the data directory and
  // the registry as they were, and no directory made for the value.
  std::string CompareRefused(const ScriptResult& result, const Workspace& workspace,
                             const std::string& option, const std::string& words,
                             const Lines& dataBefore,
                             const std::map<std::string, std::string>& registryBefore) const {
    std::string differences = CompareSilent(result);
    const Lines events = LogEvents(log_);
    const std::string refusal = "Install cannot use the option " + option + ": " + words;
    for (const std::string& part : {refusal, std::string("exit code 1")})
      if (!HasEvent(events, part)) differences += "no log line with: " + part + "\n";
    differences += CompareEnd(result.end, Exit::One, nullptr, false);
    if (FileExists(workspace.trace)) differences += "platform calls were made\n";
    if (ListDirectory(workspace.data) != dataBefore)
      differences += "the data directory holds\n" + Joined(ListDirectory(workspace.data));
    if (ReadRunRegistry() != registryBefore) differences += "the registry changed\n";
    const std::string value = Expand(GetParam().value, workspace);
    if (field_->kind == FieldKind::Directory && DirectoryExists(value))
      differences += value + " was made\n";
    return differences;
  }

  // A silent run of `flags` with the field's option and `value` ("%W"
  // expanded), refused for `words`, naming the option with its value or
  // without: the checks of CompareRefused.
  enum class Named { WithValue, ByName };
  std::string RunRefused(const std::string& way, const std::string& flags,
                         const std::string& value, const std::string& words, Named named) {
    const Workspace workspace = Prepare(way);
    const Lines dataBefore = ListDirectory(workspace.data);
    const auto registryBefore = ReadRunRegistry();
    const std::string option = OptionText(field_->option, Expand(value, workspace));
    const ScriptResult result = RunScript(
        WithOptions(MakeLaunch(workspace, flags, {}), "/SILENT " + option + " " + LogOption()),
        {});
    return CompareRefused(result, workspace,
                          named == Named::WithValue ? option : "/" + std::string(field_->option),
                          words, dataBefore, registryBefore);
  }

  const Field* field_ = nullptr;
  std::string log_;
};

TEST_P(FieldValue, GivenAsItsOptionIsConfigured) {
  const FieldCase& row = GetParam();
  const Workspace workspace = Prepare("Option");
  const ScriptResult result =
      RunScript(WithOptions(MakeLaunch(workspace, row.mode, {}),
                            "/SILENT " + OptionText(row.option, Expand(row.value, workspace)) +
                                " " + LogOption()),
                {});
  EXPECT_EQ(CompareSilent(result), "");
  EXPECT_EQ(CompareConfigured(result, workspace), "") << Log();
}

TEST_P(FieldValue, FromAnAnswerFileIsConfigured) {
  const FieldCase& row = GetParam();
  const Workspace workspace = Prepare("AnswerFile");
  const std::string answers = workspace.root + "\\answers.ini";
  ASSERT_TRUE(WriteWholeFile(answers, std::string("[Configuration]\r\n") + field_->key + "=" +
                                          Expand(row.value, workspace) + "\r\n"));
  const ScriptResult result = RunScript(
      WithOptions(MakeLaunch(workspace, row.mode, {}),
                  "/SILENT " + OptionText("LOADINF", answers) + " " + LogOption()),
      {});
  EXPECT_EQ(CompareSilent(result), "");
  EXPECT_EQ(CompareConfigured(result, workspace), "") << Log();
}

// Typed into the field's box, or its choice's radio button selected, then
// OK; the answer file the run writes keeps the value too.
TEST_P(FieldValue, EnteredInTheDialogIsConfiguredAndSaved) {
  const FieldCase& row = GetParam();
  const Workspace workspace = Prepare("Dialog");
  const std::string kept = Expand(row.kept, workspace);
  std::vector<Action> script = EntryOf(*field_, Expand(row.value, workspace), kept);
  ASSERT_FALSE(script.empty()) << kept << " is no choice of " << row.option;
  script.push_back(Action(Step::Click, IDOK));
  const std::string saved = workspace.root + "\\saved.ini";
  const ScriptResult result = RunScript(
      WithOptions(MakeLaunch(workspace, row.mode, {}),
                  LogOption() + " " + OptionText("SAVEINF", saved)),
      script);
  EXPECT_TRUE(result.dialogSeen);
  EXPECT_EQ(CompareConfigured(result, workspace), "") << Log();
  const std::string entry = std::string(field_->key) + "=" + kept;
  const Lines lines = TextLines(ReadWholeFile(saved));
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), entry) != lines.end())
      << "the answer file " << saved << " has no line " << entry << ":\n" << Joined(lines);
}

TEST_P(FieldValue, ARefusedValueConfiguresNothing) {
  const FieldCase& row = GetParam();
  EXPECT_EQ(RunRefused("Refused", row.mode, row.refused, row.refusal, Named::WithValue), "")
      << Log();
}

TEST_P(FieldValue, InAModeWithoutTheFieldConfiguresNothing) {
  const FieldCase& row = GetParam();
  EXPECT_EQ(
      RunRefused("OtherMode", row.otherMode, row.value, field_->notInstalled, Named::ByName), "")
      << Log();
}

// Every field's value entered in the dialog of the full installation, which
// has them all, and saved: the answer file holds the section alone, a line
// for each field in the table's order, and a silent run of it on another
// data directory configures the same machine.
class EveryField : public ScenarioTest<> {};

TEST_F(EveryField, AnAnswerFileRecordedOnceReplaysTheSameConfiguration) {
  const std::string flags = "1|1|1";
  Workspace workspace = Prepared("FieldsRecorded");
  // Beside the workspace, which the second preparation empties.
  const std::string answers = workspace.root + " answers.ini";
  DeleteFileA(answers.c_str());
  std::vector<Action> script;
  Lines lines = {"[Configuration]"};
  for (const Field& field : AllFields()) {
    const auto row = std::find_if(std::begin(kFieldCases), std::end(kFieldCases),
                                  [&](const FieldCase& c) { return field.option == std::string(c.option); });
    ASSERT_NE(row, std::end(kFieldCases)) << "no case for the field " << field.option;
    const std::string kept = Expand(row->kept, workspace);
    const std::vector<Action> entry = EntryOf(field, Expand(row->value, workspace), kept);
    ASSERT_FALSE(entry.empty()) << kept << " is no choice of " << field.option;
    script.insert(script.end(), entry.begin(), entry.end());
    lines.push_back(std::string(field.key) + "=" + kept);
  }
  script.push_back(Action(Step::Click, IDOK));
  const ScriptResult recorded = RunScript(
      WithOptions(MakeLaunch(workspace, flags, {}), OptionText("SAVEINF", answers)), script);
  ASSERT_EQ(RegText(recorded.end.status), "SUCCESS") << Joined(recorded.problems);
  const Machine expected = ReadMachine(workspace);
  EXPECT_EQ(TextLines(ReadWholeFile(answers)), lines);

  std::string error;
  ASSERT_TRUE(PrepareWorkspace("FieldsRecorded", kCompleteDataDir, &workspace, &error)) << error;
  const ScriptResult replayed = RunScript(
      WithOptions(MakeLaunch(workspace, flags, {}), "/SILENT " + OptionText("LOADINF", answers)),
      {});
  EXPECT_EQ(CompareSilent(replayed), "");
  EXPECT_EQ(replayed.end.exitCode, 0u);
  EXPECT_EQ(Compare(ReadMachine(workspace), expected), "");
  DeleteFileA(answers.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldValue, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                           return std::string(info.param.option);
                         });

}  // namespace
