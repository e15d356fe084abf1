// End to end, the documentation's examples as an administrator runs them:
// each code block marked "<!-- example: name -->" is taken from the page's
// own text (so the page cannot drift from what runs), the page's paths
// replaced by a test server's, and run through cmd /c, krnconfig.com found
// on the PATH as the package leaves it: the roll-out, the checks, a change
// request's what-if, the removals, the quoted argument, and the fleet
// scripts on a server configured, drifted, mended, damaged and without its
// record. Every command block of the administrator's pages is marked, as
// run or as an example only with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/host.h"
#include "driver/machine.h"
#include "res/resource.h"
#include "dialog_facts.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

std::string Page(const char* name) {
  return ReadWholeFile(std::string(KRN_E2E_DOCS) + "/" + name);
}

// The fenced block that follows the marker; "" when there is none.
std::string Example(const std::string& page, const std::string& name) {
  const std::string marker = "<!-- example: " + name + " -->";
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t open = page.find("```", at);
  const std::size_t body = page.find('\n', open);
  const std::size_t close = page.find("\n```", body);
  if (open == std::string::npos || body == std::string::npos || close == std::string::npos)
    return "";
  return page.substr(body + 1, close - body);
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [from, to] : pairs)
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  return text;
}

// A batch file's lines end in CR LF, as an editor on Windows saves them.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class Docs : public ScenarioTest<> {};

// The fenced blocks of a page that hold commands (a language named after
// the fence: bat, powershell, yaml), each with what stands before it.
TEST_F(Docs, EveryCommandBlockIsRunOrSaysWhyNot) {
  int blocks = 0;
  for (const char* name : {"fleet-tools.md", "unattended.md", "removal.md", "what-if.md",
                           "verify-and-repair.md", "package.md"}) {
    const std::string page = Page(name);
    ASSERT_FALSE(page.empty()) << name;
    bool inside = false;
    std::size_t previousEnd = 0;
    for (std::size_t at = 0; (at = page.find("```", at)) != std::string::npos; at += 3) {
      if (at > 0 && page[at - 1] != '\n') continue;
      if (inside) {
        previousEnd = at + 3;
        inside = false;
        continue;
      }
      inside = true;
      const std::string language = page.substr(at + 3, page.find('\n', at) - at - 3);
      if (language != "bat" && language != "powershell" && language != "yaml") continue;
      ++blocks;
      const std::string before = page.substr(previousEnd, at - previousEnd);
      const std::size_t marker = before.rfind("<!-- example");
      EXPECT_TRUE(marker != std::string::npos &&
                  before.find_first_not_of(" \r\n", before.find("-->", marker) + 3) ==
                      std::string::npos)
          << name << ": a command block without its marker, after: "
          << before.substr(before.size() > 80 ? before.size() - 80 : 0);
    }
  }
  EXPECT_GE(blocks, 12);
}

TEST_F(Docs, TheRollOutAndTheFleetScriptsRunAsWritten) {
  const Workspace workspace = Prepared("Docs");
  Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  const std::string programs = ProgramFolder(workspace, "Kestrune");
  std::string error;
  ASSERT_TRUE(PlaceProgramIn(programs, ProgramDir() + "\\nvornel.dll", &launch, &error)) << error;
  ASSERT_TRUE(CopyFileA((ProgramDir() + "\\krnconfig.com").c_str(),
                        (programs + "\\krnconfig.com").c_str(), FALSE));
  const std::string deploy = workspace.root + "\\Deploy\\krn";
  CreateDirectoryA((workspace.root + "\\Deploy").c_str(), nullptr);
  CreateDirectoryA(deploy.c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(deploy + "\\answers.ini",
                             "[Configuration]\r\nMaxConnections=120\r\nAdminChoice=copy\r\n"));
  // The setup program copies the product's templates before each run that
  // configures (a configuration renames or deletes them): what is gone of
  // the data directory as prepared comes back before such a block.
  std::vector<std::pair<std::string, std::string>> prepared;
  for (const std::string& name : ListDirectory(workspace.data))
    prepared.emplace_back(name, ReadWholeFile(workspace.data + "\\" + name));
  const auto copyProductFiles = [&] {
    for (const auto& [name, bytes] : prepared)
      if (!FileExists(workspace.data + "\\" + name)) WriteWholeFile(workspace.data + "\\" + name, bytes);
  };
  const std::string logs = workspace.root + "\\Install Logs";
  CreateDirectoryA(logs.c_str(), nullptr);
  // The pages' server, and the test's.
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"C:\\Program Files (x86)\\Ostrel\\Kestrune", programs},
      {"C:\\Vornel\\Data", workspace.data},
      {"C:\\Vornel Data", workspace.data},
      {"names.vdb", kAddressBook},
      {"C:\\Deploy\\krn", deploy},
      {"C:\\Install Logs", logs},
  };
  SetEnvironmentVariableA("VORNEL_TRACE", workspace.trace.c_str());
  SetEnvironmentVariableA("VORNEL_SETTINGS", workspace.settings.c_str());
  // The package puts its folder on the PATH.
  char path[32767] = "";
  GetEnvironmentVariableA("PATH", path, sizeof path);
  const std::string formerPath = path;
  SetEnvironmentVariableA("PATH", (programs + ";" + formerPath).c_str());
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string cmd = std::string(system) + "\\cmd.exe";
  const auto run = [&](const char* page, const char* name) {
    const std::string script = Example(Page(page), name);
    EXPECT_NE(script, "") << page << " has no example " << name;
    const std::string file = workspace.root + "\\" + name + ".cmd";
    EXPECT_TRUE(WriteWholeFile(file, WithCrLf(Replaced(script, paths))));
    return RunCommand(cmd, {"/c", file}, "", workspace.root);
  };
  const auto describe = [](const CommandRun& r) {
    return "exit code " + std::to_string(r.exitCode) + "\nstdout: " + r.output +
           "\nstderr: " + r.error;
  };

  const CommandRun rollOut = run("unattended.md", "roll-out");
  EXPECT_EQ(rollOut.exitCode, 0u) << describe(rollOut);
  EXPECT_EQ(rollOut.output.find("failed"), std::string::npos) << describe(rollOut);
  EXPECT_NE(ReadWholeFile(deploy + "\\krn.log").find("exit code 0"), std::string::npos)
      << ReadWholeFile(deploy + "\\krn.log");

  // The checks' lines: the last, the repair, ends the block with its code.
  const CommandRun checks = run("verify-and-repair.md", "checks");
  EXPECT_EQ(checks.exitCode, 0u) << describe(checks);
  EXPECT_NE(checks.output.find("End of the check: every item is intact."), std::string::npos)
      << describe(checks);
  EXPECT_NE(checks.output.find("\"run\": \"repairWhatIf\""), std::string::npos)
      << describe(checks);
  EXPECT_NE(ReadWholeFile(logs + "\\krn.log").find("exit code 0"), std::string::npos);

  copyProductFiles();
  const CommandRun request = run("what-if.md", "change-request");
  EXPECT_EQ(request.exitCode, 0u) << describe(request);
  EXPECT_NE(ReadWholeFile(workspace.root + "\\CHG0042-krn.txt").find("What-if run (/WHATIF)"),
            std::string::npos)
      << ReadWholeFile(workspace.root + "\\CHG0042-krn.txt");

  for (const char* removal : {"removal", "decommission"}) {
    const CommandRun removed = run("removal.md", removal);
    EXPECT_EQ(removed.exitCode, 0u) << removal << "\n" << describe(removed);
    EXPECT_NE(ReadWholeFile(logs + "\\krn-remove.log").find("exit code 0"), std::string::npos)
        << removal;
  }
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2", "WD").present);

  // The argument quoted, as for a directory with a blank: configured again.
  copyProductFiles();
  const CommandRun quoted = run("unattended.md", "quoted");
  EXPECT_EQ(quoted.exitCode, 0u) << describe(quoted);

  CommandRun check = run("fleet-tools.md", "compliance");
  EXPECT_EQ(check.exitCode, 0u) << describe(check);
  EXPECT_EQ(check.output, "Compliant\r\n") << describe(check);

  ASSERT_TRUE(DeleteFileA((workspace.data + "\\KRLOG.VDB").c_str()));
  check = run("fleet-tools.md", "compliance");
  EXPECT_EQ(check.exitCode, 0u) << describe(check);
  EXPECT_EQ(check.output, "NonCompliant\r\n") << describe(check);

  char common[MAX_PATH] = "";
  GetEnvironmentVariableA("ProgramData", common, MAX_PATH);
  const std::string repairLog = std::string(common) + "\\Ostrel\\Kestrune\\krn-repair.log";
  DeleteFileA(repairLog.c_str());
  const CommandRun mend = run("fleet-tools.md", "remediation");
  EXPECT_EQ(mend.exitCode, 0u) << describe(mend);
  EXPECT_TRUE(FileExists(workspace.data + "\\KRLOG.VDB"));
  EXPECT_NE(ReadWholeFile(repairLog).find("exit code 0"), std::string::npos) << repairLog;
  check = run("fleet-tools.md", "compliance");
  EXPECT_EQ(check.output, "Compliant\r\n") << describe(check);

  // A check that cannot be made is no verdict.
  const std::string mail = ReadWholeFile(workspace.data + "\\MAIL4.VPL");
  ASSERT_TRUE(WriteWholeFile(workspace.data + "\\MAIL4.VPL", "not a template"));
  check = run("fleet-tools.md", "compliance");
  EXPECT_EQ(check.exitCode, 1u) << describe(check);
  EXPECT_EQ(check.output, "") << describe(check);
  EXPECT_NE(check.error.find("The Kestrune check could not be made"), std::string::npos)
      << describe(check);
  ASSERT_TRUE(WriteWholeFile(workspace.data + "\\MAIL4.VPL", mail));

  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured"),
            ERROR_SUCCESS);
  for (const char* name : {"compliance", "remediation"}) {
    const CommandRun none = run("fleet-tools.md", name);
    EXPECT_EQ(none.exitCode, 1u) << name << "\n" << describe(none);
    EXPECT_NE(none.error.find("No Kestrune configuration is recorded"), std::string::npos)
        << name << "\n" << describe(none);
  }
  SetEnvironmentVariableA("VORNEL_TRACE", nullptr);
  SetEnvironmentVariableA("VORNEL_SETTINGS", nullptr);
  SetEnvironmentVariableA("PATH", formerPath.c_str());
  RemoveTree(ProgramFolder(workspace, ""));
}

}  // namespace
