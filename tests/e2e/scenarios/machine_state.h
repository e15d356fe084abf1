// What a run leaves on the machine, read back so that two runs in the same
// workspace can be compared: the registry subtrees a run may change
// (ReadConfiguredRegistry), the platform settings, the
// directories, every database's design, info and access list, and the
// platform calls.
#ifndef KRN_TESTS_E2E_SCENARIOS_MACHINE_STATE_H
#define KRN_TESTS_E2E_SCENARIOS_MACHINE_STATE_H

#include <map>
#include <string>
#include <vector>

#include "driver/machine.h"
#include "workspace.h"

struct Machine {
  std::map<std::string, std::string> values;  // ReadConfiguredRegistry's entries
  std::string settings;
  std::vector<std::string> directories;
  std::map<std::string, std::string> databases;
  std::vector<std::string> calls;
};

// A registry value as its type and bytes, as a registry snapshot
// (ReadRunRegistry, ReadConfiguredRegistry) shows it; "(absent)" when it is
// not there.
std::string RegShown(const RegValue& value);
// A REG_SZ value of `text`, its terminator added, and a REG_DWORD of
// `number`, as a registry snapshot shows them.
std::string ShownText(const std::string& text);
std::string ShownNumber(DWORD number);
// The entry `name` of a registry snapshot; "(absent)" when it is not there.
std::string Entry(const std::map<std::string, std::string>& registry, const std::string& name);
// The name of the entry of a registry snapshot for the value `name` of `key`
// below `root` (HKEY_LOCAL_MACHINE or HKEY_USERS), and that entry.
std::string ValueEntryName(HKEY root, const std::string& key, const std::string& name);
std::string ValueEntry(const std::map<std::string, std::string>& registry, HKEY root,
                       const std::string& key, const std::string& name);
// An entry of a registry snapshot as a reader takes it: REG_SZ "C:\Dir\"
// (one terminator, at the end), REG_DWORD 120; any other as it is. Either
// way it tells the type and bytes exactly.
std::string Readable(const std::string& entry);
// "" when `shown`, an entry of a registry snapshot, is `expected`; else a
// line naming `what`, what it shows and what was expected, both Readable.
std::string CompareEntry(const std::string& what, const std::string& shown,
                         const std::string& expected);
// Every entry in which two registry snapshots differ, one a line; "" when
// there is none.
std::string CompareRegistry(const std::map<std::string, std::string>& shown,
                            const std::map<std::string, std::string>& expected);
Machine ReadMachine(const Workspace& workspace);
// Every difference of `shown` from `expected`; "" when there is none.
std::string Compare(const Machine& shown, const Machine& expected);

// What a run that should change nothing must leave as it found it: every
// directory and file under the workspace's root but the trace and those
// `skipped` names (by a file's name in upper case), a file by its bytes and,
// `withTimes`, its last write time; the registry's snapshot (ReadRunRegistry);
// the platform's settings file.
using WorkspaceState = std::map<std::string, std::string>;
WorkspaceState ReadWorkspaceState(const Workspace& workspace,
                                  bool (*skipped)(const std::string& upperName), bool withTimes);
// Each entry that differs, a line each: "<entry> changed", "is new", "is
// gone"; "" when none does.
std::string StateDifferences(const WorkspaceState& after, const WorkspaceState& before);

#endif
