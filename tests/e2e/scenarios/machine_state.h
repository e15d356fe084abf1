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

// A registry value as its type and bytes; "(absent)" when it is not there.
std::string RegShown(const RegValue& value);
Machine ReadMachine(const Workspace& workspace);
// Every difference of `shown` from `expected`; "" when there is none.
std::string Compare(const Machine& shown, const Machine& expected);

#endif
