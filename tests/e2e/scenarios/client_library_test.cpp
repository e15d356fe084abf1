// End to end, the platform's client library at start-up: a server without
// nvornel.dll (the platform not yet, or no longer, installed) or with one
// older than the utility is refused in the utility's own words, as every
// other start-up failure: the box, or with /SILENT the log or the
// temporary folder's trace; exit code 1, the status word untouched, nothing
// changed. The refusals of the command line come first, as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

const char kNoLibrary[] = "Install cannot load the Vornel client library nvornel.dll: ";

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ClientLibrary : public ScenarioTest<> {};

TEST_F(ClientLibrary, MissingOrOlderIsRefusedInTheUtilitysOwnWords) {
  const struct {
    const char* name;
    bool older;           // an older library beside the program; else none
    std::string options;  // after the six fields; %L the log
    // The message, from its reason on: the Windows error and what follows.
    std::string reason;
    std::string reasonEnd;
    const char* where;  // "box", "log" or "trace" (the temporary folder's)
  } rows[] = {
      {"missing, interactive", false, "", "Windows error 126 (", ".", "box"},
      {"missing, logged", false, "/LOG=%L", "Windows error 126 (", ".", "box"},
      {"missing, silent and logged", false, "/SILENT /LOG=%L", "Windows error 126 (", ".", "log"},
      {"missing, silent without a log", false, "/SILENT", "Windows error 126 (", ".", "trace"},
      {"missing, a removal", false, "/REMOVE /SILENT /LOG=%L", "Windows error 126 (", ".", "log"},
      {"older", true, "", "Windows error 127 (", "), for the operation GetEnvironmentValue.",
       "box"},
      {"older, silent", true, "/SILENT /LOG=%L", "Windows error 127 (",
       "), for the operation GetEnvironmentValue.", "log"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("ClientLibrary");
    std::string error;
    Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    ASSERT_TRUE(PlaceProgram(workspace, "Platform", row.older ? OlderClientLibrary() : "",
                             &launch, &error))
        << error;
    const std::string log = workspace.root + "\\krn.log";
    std::string options = row.options;
    if (options.find("%L") != std::string::npos) options.replace(options.find("%L"), 2, log);
    if (!options.empty()) launch = WithOptions(launch, options);
    const std::string trace = SystemTempPath() + "krnconfig.log";
    DeleteFileA(trace.c_str());

    ScriptResult run = RunScript(launch, {});

    // Whole: the prefix, the Windows error and its text, what follows.
    const auto isMessage = [&](const std::string& text) {
      const std::string start = kNoLibrary + row.reason;
      // None found: the message names the folders looked in, the
      // program's own first.
      const std::string looked =
          "), looked for in " + ProgramFolder(workspace, "Platform") + "\\; ";
      if (!row.older && !Holds(text, looked)) return false;
      return text.rfind(start, 0) == 0 && text.size() > start.size() + row.reasonEnd.size() &&
             text.compare(text.size() - row.reasonEnd.size(), row.reasonEnd.size(),
                          row.reasonEnd) == 0 &&
             text.find('\n') == std::string::npos;
    };
    if (std::string(row.where) == "box") {
      ASSERT_EQ(run.boxes.size(), 1u) << Joined(run.problems);
      EXPECT_TRUE(isMessage(run.boxes[0].text)) << run.boxes[0].text;
      EXPECT_EQ(run.boxes[0].caption, kCaption);
      EXPECT_EQ(run.boxes[0].buttons, std::vector<std::string>{"1 OK"});
      if (!options.empty()) {
        EXPECT_TRUE(Holds(ReadWholeFile(log), run.boxes[0].text)) << ReadWholeFile(log);
      }
    } else {
      EXPECT_EQ(CompareSilent(run), "");
      const std::string text = ReadWholeFile(std::string(row.where) == "log" ? log : trace);
      const std::size_t at = text.find(kNoLibrary);
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_TRUE(isMessage(text.substr(at, text.find_first_of("\r\n", at) - at))) << text;
      EXPECT_TRUE(Holds(text, "started; command line: " + launch.argument)) << text;
      EXPECT_TRUE(Holds(text, "exit code 1")) << text;
    }
    if (std::string(row.where) != "trace") {
      EXPECT_FALSE(FileExists(trace)) << ReadWholeFile(trace);
    }
    EXPECT_EQ(CompareEnd(run.end, Exit::One, nullptr, false), "");
    // Before anything changes: no rename, no platform call.
    EXPECT_TRUE(FileExists(workspace.data + "\\krmail4.vpl"));
    EXPECT_FALSE(FileExists(workspace.trace));
  }
}

// The library comes from where the platform's installation puts it: never
// from the current folder (nor a PATH entry relative to it), and not from
// beside the program when the program runs from a temporary folder, as a
// package runs it; beside a program installed elsewhere, as ever.
TEST_F(ClientLibrary, ThePlatformsLibraryIsLoadedNeverOneAUserCouldPutThere) {
  const struct {
    const char* name;
    bool programInTemp;         // the program runs from the temporary folder
    bool olderBesideProgram;    // else the program has no library beside it
    bool olderInCurrentFolder;
    const char* pathHead;       // before the platform's folder on PATH
    bool platformsBesideProgram;  // the platform's library is the program's own
  } rows[] = {
      {"older in the current folder", false, false, true, "", false},
      {"older in the current folder, PATH naming it relatively", false, false, true, ".;", false},
      {"older beside the program in a temporary folder", true, true, false, "", false},
      {"the platform's beside an installed program, an older on PATH", false, false, true, "",
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace workspace = Prepared("ClientLibraryPlace");
    std::string error;
    const std::string platformDir = ProgramFolder(workspace, "Vornel");
    const std::string olderDir = workspace.root + "\\Older";
    Launch placed = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    const std::string builtLibrary = ProgramDir() + "\\nvornel.dll";
    // The platform's library in a folder on PATH, or (last row) beside
    // the program with the older one on PATH.
    Launch launch = placed;
    if (row.platformsBesideProgram) {
      ASSERT_TRUE(PlaceProgram(workspace, "Program", builtLibrary, &launch, &error)) << error;
      ASSERT_TRUE(PlaceProgramIn(platformDir, OlderClientLibrary(), &placed, &error)) << error;
    } else {
      ASSERT_TRUE(PlaceProgramIn(platformDir, builtLibrary, &placed, &error)) << error;
      const std::string library = row.olderBesideProgram ? OlderClientLibrary() : "";
      if (row.programInTemp) {
        ASSERT_TRUE(PlaceProgramIn(workspace.root + "\\Temporary", library, &launch, &error))
            << error;
      } else {
        ASSERT_TRUE(PlaceProgram(workspace, "Program", library, &launch, &error)) << error;
      }
    }
    if (row.olderInCurrentFolder) {
      CreateDirectoryA(olderDir.c_str(), nullptr);
      ASSERT_TRUE(
          CopyFileA(OlderClientLibrary().c_str(), (olderDir + "\\nvornel.dll").c_str(), FALSE));
      launch.workDir = olderDir;
    }
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    launch.environment.emplace_back("PATH", row.pathHead + platformDir + ";" + path);
    const std::string log = workspace.root + "\\krn.log";
    launch = WithOptions(launch, "/SILENT /LOG=" + log);

    ScriptResult run = RunScript(launch, {});

    const std::string text = ReadWholeFile(log);
    EXPECT_EQ(CompareEnd(run.end, Exit::NotOne, "SUCCESS", true), "") << text;
    const std::string used = row.platformsBesideProgram
                                 ? launch.program.substr(0, launch.program.rfind('\\'))
                                 : platformDir;
    EXPECT_TRUE(Holds(text, "the Vornel client library: " + used + "\\nvornel.dll\r\n"))
        << text;
    EXPECT_FALSE(Holds(text, kNoLibrary)) << text;
  }
}

TEST_F(ClientLibrary, TheCommandLinesRefusalsComeFirst) {
  Workspace workspace = Prepared("ClientLibraryOptions");
  std::string error;
  Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_TRUE(PlaceProgram(workspace, "Platform", "", &launch, &error)) << error;
  const struct {
    std::string options;
    std::string message;
  } rows[] = {
      {"/QUIET", "Install cannot use the option /QUIET: Install does not know it."},
      {"/CONNECTIONS=5", "Install cannot use the option /CONNECTIONS"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options);
    Launch refused = launch;
    refused.argument = "1|0|1|" + workspace.installDir + "|" + workspace.data + "|" +
                       kAddressBook + "| " + row.options;
    ScriptResult run = RunScript(refused, {});
    ASSERT_EQ(run.boxes.size(), 1u) << Joined(run.problems);
    EXPECT_EQ(run.boxes[0].text.rfind(row.message, 0), 0u) << run.boxes[0].text;
    EXPECT_EQ(CompareEnd(run.end, Exit::One, nullptr, false), "");
  }
}

}  // namespace
