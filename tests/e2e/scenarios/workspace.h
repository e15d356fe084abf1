// A scenario's own corner of the machine: a data directory made from the
// vdb descriptions in tests/fixtures/e2e, an installation directory that
// does not exist yet, the stand-in's trace and settings files, and a clean
// registry; and readers for what a run leaves there.
#ifndef KRN_TESTS_E2E_SCENARIOS_WORKSPACE_H
#define KRN_TESTS_E2E_SCENARIOS_WORKSPACE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/host.h"
#include "driver/machine.h"

struct DataFile {
  const char* description;  // in tests/fixtures/e2e
  const char* fileName;     // in the data directory
};

// Every file of a complete data directory, as the setup program leaves it.
extern const std::vector<DataFile> kCompleteDataDir;
// kCompleteDataDir without the file named `fileName`.
std::vector<DataFile> DataDirWithout(const char* fileName);

extern const char kAddressBook[];  // "book.vdb"

struct Workspace {
  std::string root;        // <temp>\krn-e2e\<name>
  std::string data;        // root\Data
  std::string installDir;  // root\Kestrune, not made
  std::string trace;       // VORNEL_TRACE
  std::string settings;    // VORNEL_SETTINGS
};

// The base of every scenario's test class: each case prepares its own
// workspace (PrepareWorkspace), and the registry a run leaves is cleared
// after it, whatever the case found.
template <typename Base = testing::Test>
class ScenarioTest : public Base {
 protected:
  void TearDown() override { ResetRegistry(); }
};

// Clears the registry and the workspace of `name`, then makes the data
// directory from `files`. False, with the reason in `error`, when vdb fails.
bool PrepareWorkspace(const std::string& name, const std::vector<DataFile>& files,
                      Workspace* workspace, std::string* error);

// PrepareWorkspace for a case: the workspace, or the case fails there (an
// exception naming the workspace and the reason, which GoogleTest reports
// as the case's failure).
Workspace Prepared(const std::string& name, const std::vector<DataFile>& files = kCompleteDataDir);

// The text of a description in tests/fixtures/e2e.
std::string FixtureText(const char* description);
// Makes `fileName` in the data directory from a description text (kept
// beside the data directory as <fileName>.txt). False, with vdb's message in
// `error`, when vdb refuses it.
bool MakeDataFile(const Workspace& workspace, const std::string& fileName,
                  const std::string& description, std::string* error);

// krnconfig.exe with "<flags>|<installDir>|<data>|book.vdb|", the trace
// and settings files and `environment` on top.
Launch MakeLaunch(const Workspace& workspace, const std::string& flags,
                  const std::vector<std::pair<std::string, std::string>>& environment);

// Moves the launch's program into `folder` of the workspace's own folder
// of programs (a copy), with `library` beside it as nvornel.dll, or no
// library for "": a server whose platform's client library is gone, or
// older than the utility. The folder is on the system drive, outside the
// temporary folder, where an installation puts programs: the utility
// takes no library from beside itself in a temporary folder. False, with
// the reason in `error`, when a copy fails.
bool PlaceProgram(const Workspace& workspace, const std::string& folder,
                  const std::string& library, Launch* launch, std::string* error);
// The same into the folder `dir` (a full path), made anew.
bool PlaceProgramIn(const std::string& dir, const std::string& library, Launch* launch,
                    std::string* error);
// The folder PlaceProgram puts the program of `folder` in.
std::string ProgramFolder(const Workspace& workspace, const std::string& folder);
// The library of a platform older than the utility, which lacks the
// environment settings' operations.
std::string OlderClientLibrary();

// The lines of a text, without their line ends.
std::vector<std::string> TextLines(const std::string& text);

// The operations of the trace, in order ("StartRuntime", ...), with their
// statuses: "StartRuntime = 0".
std::vector<std::string> TraceCalls(const Workspace& workspace);

// `vdb dump` of a database file; empty when vdb refused it.
std::string DumpDatabase(const std::string& path);
// The design-element names ("$TITLE" items) of a dump, with each note's
// class: "0x0008 KRN CMC", in note order.
std::vector<std::string> DesignElements(const std::string& dump);
// Info field `field` of a dump; "" when absent.
std::string DumpInfoField(const std::string& dump, int field);
// The whole info text of a dump: its fields joined by line feeds.
std::string DumpInfoText(const std::string& dump);
// The ACL lines of a dump.
std::vector<std::string> DumpAcl(const std::string& dump);

#endif
