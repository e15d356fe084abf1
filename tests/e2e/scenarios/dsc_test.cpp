// End to end, the DSC command resource called as DSC's engine calls it:
// each operation's executable, arguments and input taken from the shipped
// manifest (beside the programs, as the package installs it), the instance
// written on standard input, the program run in the manifest's folder,
// standard output read as the state and standard error as the reason; any
// exit code but 0 an error. On a fresh, a configured, a drifted and a
// half-done server: get, test, the what-if and set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dsc_instance.h"
#include "core/json.h"
#include "dialog_facts.h"
#include "driver/machine.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

// Looked up in ProgramDir(), the folder CallResource also starts the programs in, so the manifest
// and the executables it names are tested as one package.
const char kManifestName[] = "Kestrune.Configuration.dsc.resource.json";

// The manifest as the engine reads it; the case fails where it cannot.
Json ShippedManifest() {
  // This runs again for each call of the resource; nothing of the manifest is kept between calls.
  const std::string text = ReadWholeFile(ProgramDir() + "\\" + kManifestName);
  Json manifest;
  std::string error;
  // ADD_FAILURE records the failure and carries on, since a function that returns a value cannot
  // use ASSERT. The caller then gets whatever was read and reports the operation it cannot find.
  if (!ReadJson(text, &manifest, &error)) ADD_FAILURE() << kManifestName << ": " << error;
  return manifest;
}

// What one call of the resource gave.
struct Call {
  CommandRun run;
  // To be relied on only while stateError is empty.
  Json state;             // standard output, read as one JSON value
  std::string stateError;  // why it is none
};

// The result may be null, and then Text and Truth still take it; a direct -> on it needs an
// ASSERT_NE before.
const Json* Member(const Json& value, const char* name) { return JsonMember(value, name); }

// A missing member becomes "(none)", so a comparison fails with a readable message instead of a
// crash. It serves for numbers too, whose text is their digits.
std::string Text(const Json* value) { return value != nullptr ? value->text : "(none)"; }

// An absent member, one of another kind and a plain false all give false. EXPECT_FALSE(Truth(...))
// therefore passes on a missing member as well; where the member must be there, the test asserts
// that first.
bool Truth(const Json* value) { return value != nullptr && value->kind == Json::Boolean && value->boolean; }

// One operation ("get", "test", "set", "whatIf") with `instance`, as the
// engine makes it: the method's executable found in the manifest's folder,
// its arguments, its input on standard input.
Call CallResource(const Workspace& workspace, const char* operation, const std::string& instance) {
  // The failures in here do not stop the calling test, as the function returns a value; each test
  // checks the exit code and the state of the Call it gets back.
  Call call;
  const Json manifest = ShippedManifest();
  const Json* method = Member(manifest, operation);
  if (method == nullptr || method->kind != Json::Object) {
    ADD_FAILURE() << "the manifest has no " << operation;
    return call;
  }
  const Json* executable = Member(*method, "executable");
  const Json* input = Member(*method, "input");
  // Only checked: the instance goes to standard input below whatever the manifest says.
  EXPECT_EQ(Text(input), "stdin") << operation << " takes its instance another way";
  std::vector<std::string> arguments;
  // The arguments are optional; without them the program is run with an empty list.
  if (const Json* args = Member(*method, "args"))
    for (const Json& arg : args->items) {
      // A plain string is passed on as it stands. An object here would be an argument to be built
      // from the instance, which this helper does not imitate.
      EXPECT_EQ(arg.kind, Json::String) << operation << ": an argument the engine would build";
      arguments.push_back(arg.text);
    }
  // Without an "executable" member the name becomes "(none)", and the existence check below
  // reports that path.
  const std::string program = ProgramDir() + "\\" + Text(executable);
  EXPECT_TRUE(FileExists(program)) << program;
  // Set in the test's own environment just for the run and deleted straight after, so that no
  // later call or test finds this workspace's paths.
  SetEnvironmentVariableA("VORNEL_TRACE", workspace.trace.c_str());
  SetEnvironmentVariableA("VORNEL_SETTINGS", workspace.settings.c_str());
  call.run = RunCommand(program, arguments, instance, ProgramDir());
  SetEnvironmentVariableA("VORNEL_TRACE", nullptr);
  SetEnvironmentVariableA("VORNEL_SETTINGS", nullptr);
  // Output that is no JSON is noted, not failed: a refused call writes none, and its test looks at
  // the exit code and standard error instead.
  if (!ReadJson(call.run.output, &call.state, &call.stateError))
    call.stateError += " in: " + call.run.output;
  return call;
}

std::string Describe(const Call& call) {
  return "exit code " + std::to_string(call.run.exitCode) + "\nstdout: " + call.run.output +
         "\nstderr: " + call.run.error;
}

// The instance of the workspace's full installation, with `more` members
// (",\"connections\":120").
std::string Instance(const Workspace& workspace, const std::string& more = "") {
  // The paths go through JsonQuoted because their backslashes must be escaped in JSON. `more` is
  // put in before the closing brace and so must bring its own leading comma; when empty, the
  // instance holds the four required members alone.
  return "{\"dataDirectory\":" + JsonQuoted(workspace.data) +
         ",\"addressBook\":" + JsonQuoted(kAddressBook) +
         ",\"installDirectory\":" + JsonQuoted(workspace.installDir) +
         ",\"components\":{\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":true}" +
         more + "}";
}

// Answers false for every name. Each snapshot in these tests is taken with it, so the two sides of
// a comparison are read by the same rule.
bool NothingButTrace(const std::string&) { return false; }

class Dsc : public ScenarioTest<> {};

// The order matters: get, test and the what-if run first, on the untouched server, and are shown
// to change nothing; then set configures it, test and get confirm the result, and a second set
// must leave it as it is.
TEST_F(Dsc, AFreshServerIsConfiguredBySetAndThenInTheDesiredState) {
  const Workspace workspace = Prepared("DscFresh");
  const std::string desired = Instance(workspace, ",\"connections\":120,\"adminDesign\":\"copy\"");
  const WorkspaceState before = ReadWorkspaceState(workspace, NothingButTrace, true);

  const Call get = CallResource(workspace, "get", desired);
  ASSERT_EQ(get.run.exitCode, 0u) << Describe(get);
  ASSERT_EQ(get.stateError, "");
  // On a server without a configuration get still succeeds: it says so through _exist and gives
  // back the data directory it was asked about.
  EXPECT_FALSE(Truth(Member(get.state, "_exist"))) << get.run.output;
  EXPECT_EQ(Text(Member(get.state, "dataDirectory")), workspace.data);

  const Call test = CallResource(workspace, "test", desired);
  ASSERT_EQ(test.run.exitCode, 0u) << Describe(test);
  ASSERT_EQ(test.stateError, "");
  // Asserted first, since Truth alone would take a missing verdict for a false one.
  ASSERT_NE(Member(test.state, "_inDesiredState"), nullptr) << test.run.output;
  EXPECT_FALSE(Truth(Member(test.state, "_inDesiredState")));

  const Call whatIf = CallResource(workspace, "whatIf", desired);
  ASSERT_EQ(whatIf.run.exitCode, 0u) << Describe(whatIf);
  ASSERT_EQ(whatIf.stateError, "");
  // The what-if answers with a state like set's, with the list of changes added under
  // _metadata.whatIf.
  const Json* metadata = Member(whatIf.state, "_metadata");
  ASSERT_NE(metadata, nullptr) << whatIf.run.output;
  const Json* changes = Member(*metadata, "whatIf");
  ASSERT_NE(changes, nullptr);
  // A lower bound, six entries or more, so the exact list is not fixed here.
  EXPECT_GT(changes->items.size(), 5u) << whatIf.run.output;
  // The state the what-if shows is the one set would reach, so _exist is true here although get
  // has just said false.
  EXPECT_TRUE(Truth(Member(whatIf.state, "_exist")));
  // Nothing of it changed anything.
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NothingButTrace, true), before), "");

  const Call set = CallResource(workspace, "set", desired);
  ASSERT_EQ(set.run.exitCode, 0u) << Describe(set);
  ASSERT_EQ(set.stateError, "") << Describe(set);
  EXPECT_TRUE(Truth(Member(set.state, "_exist"))) << set.run.output;
  EXPECT_EQ(Text(Member(set.state, "adminDesign")), "copy") << set.run.output;
  const Json* connections = Member(set.state, "connections");
  ASSERT_NE(connections, nullptr) << set.run.output;
  EXPECT_EQ(connections->text, "120");
  // Must be present and empty: a missing list would not show that anything was compared.
  ASSERT_NE(Member(set.state, "drifted"), nullptr);
  EXPECT_TRUE(Member(set.state, "drifted")->items.empty()) << set.run.output;
  EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");

  const Call after = CallResource(workspace, "test", desired);
  ASSERT_EQ(after.run.exitCode, 0u) << Describe(after);
  EXPECT_TRUE(Truth(Member(after.state, "_inDesiredState"))) << after.run.output;
  // The configured server's state, as get reads it: the values in force.
  const Call state = CallResource(workspace, "get", desired);
  ASSERT_EQ(state.run.exitCode, 0u) << Describe(state);
  EXPECT_TRUE(Truth(Member(state.state, "_exist"))) << state.run.output;
  // The instance names no state directory; the value comes from the default below the installation
  // directory.
  EXPECT_EQ(Text(Member(state.state, "stateDirectory")), workspace.installDir + "\\Mbxstate")
      << state.run.output;
  ASSERT_NE(Member(state.state, "connections"), nullptr) << state.run.output;
  EXPECT_EQ(Member(state.state, "connections")->text, "120");
  // A second set changes nothing.
  const WorkspaceState configured = ReadWorkspaceState(workspace, NothingButTrace, true);
  // Compared with a snapshot taken after the first set, so even a rewritten but different value
  // would show.
  const Call again = CallResource(workspace, "set", desired);
  ASSERT_EQ(again.run.exitCode, 0u) << Describe(again);
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NothingButTrace, true), configured), "");
}

// Each round damages the server, sees get, test and the what-if report it without mending it, then
// has set mend it.
TEST_F(Dsc, ADriftedOrHalfDoneServerIsMendedBySet) {
  const Workspace workspace = Prepared("DscDrift");
  const std::string desired = Instance(workspace, ",\"adminDesign\":\"separate\"");
  ASSERT_EQ(CallResource(workspace, "set", desired).run.exitCode, 0u);
  const std::string logDatabase = workspace.data + "\\KRLOG.VDB";
  // The second round builds on the first: its deletion of the log database succeeds only because
  // the set before has made the file again.
  const struct {
    const char* name;
    bool withoutRecord;  // a configuration that ended before its record
  } servers[] = {{"drifted", false}, {"half done", true}};
  for (const auto& server : servers) {
    SCOPED_TRACE(server.name);
    ASSERT_TRUE(DeleteFileA(logDatabase.c_str()));
    if (server.withoutRecord) {
      // Removes the record of the configuration while the product's own key and its values stay.
      ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured"),
                ERROR_SUCCESS);
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2", 0,
                              KEY_SET_VALUE, &key),
                ERROR_SUCCESS);
      // The size counts the terminating null: five letters and one, 6 bytes.
      RegSetValueExA(key, "KRN_Install", 0, REG_SZ, reinterpret_cast<const BYTE*>("ERROR"), 6);
      RegCloseKey(key);
    }
    const Call get = CallResource(workspace, "get", desired);
    ASSERT_EQ(get.run.exitCode, 0u) << Describe(get);
    // Damage is not absence: even without its record the server counts as configured, with a list
    // of what has drifted.
    EXPECT_TRUE(Truth(Member(get.state, "_exist"))) << get.run.output;
    // The verdict belongs to test alone; get reports the state and leaves it out.
    EXPECT_EQ(Member(get.state, "_inDesiredState"), nullptr) << get.run.output;
    ASSERT_NE(Member(get.state, "drifted"), nullptr) << get.run.output;
    EXPECT_FALSE(Member(get.state, "drifted")->items.empty()) << get.run.output;
    const Call test = CallResource(workspace, "test", desired);
    ASSERT_EQ(test.run.exitCode, 0u) << Describe(test);
    EXPECT_FALSE(Truth(Member(test.state, "_inDesiredState"))) << test.run.output;
    const Json* drifted = Member(test.state, "drifted");
    ASSERT_NE(drifted, nullptr) << test.run.output;
    // Fatal when empty, because the next line reads the first entry.
    ASSERT_FALSE(drifted->items.empty());
    EXPECT_NE(drifted->items[0].text.find("KRLOG.VDB"), std::string::npos) << test.run.output;

    const Call whatIf = CallResource(workspace, "whatIf", desired);
    ASSERT_EQ(whatIf.run.exitCode, 0u) << Describe(whatIf);
    const Json* metadata = Member(whatIf.state, "_metadata");
    ASSERT_NE(metadata, nullptr) << whatIf.run.output;
    std::string listed;
    // Joined into one text, since the place of the log database's entry in the list does not
    // matter.
    for (const Json& change : Member(*metadata, "whatIf")->items) listed += change.text + "\n";
    EXPECT_NE(listed.find("KRLOG.VDB"), std::string::npos) << listed;
    // Also makes sure that the file found after the set below is that set's work.
    EXPECT_FALSE(FileExists(logDatabase)) << "the what-if made the log database";

    const Call set = CallResource(workspace, "set", desired);
    ASSERT_EQ(set.run.exitCode, 0u) << Describe(set);
    EXPECT_TRUE(FileExists(logDatabase));
    EXPECT_TRUE(Member(set.state, "drifted")->items.empty()) << set.run.output;
    EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
    const Call after = CallResource(workspace, "test", desired);
    EXPECT_TRUE(Truth(Member(after.state, "_inDesiredState"))) << Describe(after);
  }
}

// Shows both sides of a second set on a configured server: the connections go from 120 to 200,
// while another installation directory is refused.
TEST_F(Dsc, SetChangesAValueARepairMayChangeAndRefusesTheSixFieldsInWords) {
  const Workspace workspace = Prepared("DscChange");
  ASSERT_EQ(CallResource(workspace, "set", Instance(workspace, ",\"connections\":120")).run.exitCode,
            0u);
  const Call changed = CallResource(workspace, "set", Instance(workspace, ",\"connections\":200"));
  ASSERT_EQ(changed.run.exitCode, 0u) << Describe(changed);
  ASSERT_NE(Member(changed.state, "connections"), nullptr) << changed.run.output;
  EXPECT_EQ(Member(changed.state, "connections")->text, "200");
  const Call test = CallResource(workspace, "test", Instance(workspace, ",\"connections\":200"));
  EXPECT_TRUE(Truth(Member(test.state, "_inDesiredState"))) << Describe(test);

  // The six fields are the argument: set refuses to change them, in words,
  // on standard error, and changes nothing.
  const WorkspaceState before = ReadWorkspaceState(workspace, NothingButTrace, true);
  std::string moved = Instance(workspace);
  // The 9 characters are the eight of the name and the quote that ends the JSON string; the
  // replacement brings its own quote, so the instance stays valid JSON and the refusal is about
  // the directory. Were the text not found, replace would throw and the test fail.
  moved.replace(moved.find("Kestrune\""), 9, "Elsewhere\"");
  const Call refused = CallResource(workspace, "set", moved);
  EXPECT_EQ(refused.run.exitCode, 1u) << Describe(refused);
  EXPECT_NE(refused.run.error.find("the installation directory"), std::string::npos)
      << Describe(refused);
  // A refusal leaves standard output empty, so no caller can take it for a state.
  EXPECT_EQ(refused.run.output, "");
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NothingButTrace, true), before), "");
}

// With _exist false the same instance asks for the opposite: test is true once the configuration
// is gone, and set removes it.
TEST_F(Dsc, ExistFalseRemovesTheConfiguration) {
  const Workspace workspace = Prepared("DscRemove");
  ASSERT_EQ(CallResource(workspace, "set", Instance(workspace)).run.exitCode, 0u);
  const std::string gone = Instance(workspace, ",\"_exist\":false");
  // Still configured, so the server is not in the desired state, yet the exit code is 0: a
  // negative verdict is no error.
  const Call test = CallResource(workspace, "test", gone);
  ASSERT_EQ(test.run.exitCode, 0u) << Describe(test);
  EXPECT_FALSE(Truth(Member(test.state, "_inDesiredState"))) << test.run.output;
  const Call remove = CallResource(workspace, "set", gone);
  ASSERT_EQ(remove.run.exitCode, 0u) << Describe(remove);
  EXPECT_FALSE(Truth(Member(remove.state, "_exist"))) << remove.run.output;
  // The removal's: the record and the values go, the log's data stays.
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2", "WD").present);
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured",
                            "Components").present);
  EXPECT_TRUE(FileExists(workspace.data + "\\KRLOG.VDB"));
  // The log database left behind does not count against the verdict.
  const Call after = CallResource(workspace, "test", gone);
  EXPECT_TRUE(Truth(Member(after.state, "_inDesiredState"))) << Describe(after);
  // Again: nothing to remove, nothing changed, success.
  const WorkspaceState removed = ReadWorkspaceState(workspace, NothingButTrace, true);
  const Call again = CallResource(workspace, "set", gone);
  EXPECT_EQ(again.run.exitCode, 0u) << Describe(again);
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NothingButTrace, true), removed), "");
}

TEST_F(Dsc, AnInstanceTheResourceCannotTakeIsAnErrorWithItsReason) {
  const Workspace workspace = Prepared("DscRefused");
  // The cases cover input cut short or empty, an unknown property, a wrong type, a relative path,
  // a quote within a path, an unknown word, and connections given although the request agent is
  // not among the components.
  const struct {
    std::string instance;
    const char* reason;  // on standard error
  } cases[] = {
      {"{\"dataDirectory\": ", "no JSON"},
      {Instance(workspace, ",\"colour\":\"blue\""), "no property colour"},
      {Instance(workspace, ",\"connections\":\"many\""), "connections must be a number"},
      {Instance(workspace, ",\"stateDirectory\":\"Mbxstate\""), "must be a full path"},
      {Instance(workspace, ",\"stateDirectory\":\"C:\\\\a\\\"b\""), "no path holds"},
      {Instance(workspace, ",\"adminDesign\":\"both\""), "copy or separate"},
      {"{\"dataDirectory\":\"Data\",\"addressBook\":\"book.vdb\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":true}}",
       "dataDirectory must be a full path"},
      {"{\"dataDirectory\":\"C:\\\\D\",\"addressBook\":\"book.vdb\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":true,\"requestAgent\":false,\"adminTemplates\":false},"
       "\"connections\":5}",
       "the request agent is not installed"},
      {"", "no JSON"},
  };
  // One snapshot for all 18 calls, nine instances with two operations each: a change made by any
  // of them shows in the comparison at the end.
  const WorkspaceState before = ReadWorkspaceState(workspace, NothingButTrace, true);
  for (const auto& item : cases) {
    SCOPED_TRACE(item.instance);
    // Both a reading and a writing operation, as the instance must be refused before either does
    // its work.
    for (const char* operation : {"get", "set"}) {
      const Call call = CallResource(workspace, operation, item.instance);
      EXPECT_EQ(call.run.exitCode, 1u) << Describe(call);
      EXPECT_NE(call.run.error.find(item.reason), std::string::npos) << Describe(call);
      EXPECT_EQ(call.run.output, "") << operation;
    }
  }
  EXPECT_EQ(StateDifferences(ReadWorkspaceState(workspace, NothingButTrace, true), before), "");
}

}  // namespace
