// The machine around a run: the registry values the utility writes (read
// in the 32-bit view, as the utility sees them), their reset between runs,
// files and directories, and the command-line tools beside the driver.
#ifndef KRN_DRIVER_MACHINE_H
#define KRN_DRIVER_MACHINE_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "driver/remove_tree.h"

extern const char kStatusKey[];   // ...\Session Manager\Environment\KRN
extern const char kStatusValue[];  // "KRN_Install"
extern const char kVendorKeyPath[];   // SOFTWARE\Ostrel
extern const char kProductKeyPath[];  // SOFTWARE\Ostrel\Kestrune\1.2
extern const char kDefaultEnvironmentKey[];  // .DEFAULT\Environment under HKU

struct RegValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::string data;  // the stored bytes, terminator included
};

RegValue ReadRegValue(HKEY root, const std::string& key, const std::string& name);
// REG_SZ data without its terminator; "" when absent or of another type.
std::string RegText(const RegValue& value);
// "REG_SZ", "REG_DWORD", ...
std::string RegTypeName(DWORD type);
// The status word; `present` false when the value does not exist.
RegValue ReadStatusWord();

// Every key and value of the subtree `key` below `root`, itself included:
// "key <root>\<path>" (shown as "") and "value <root>\<path> <name>" (shown
// as its type and bytes). Empty when the key is not there.
std::map<std::string, std::string> ReadRegistryTree(HKEY root, const std::string& key);
// The subtrees a run of the utility may change, whole: the vendor's key
// (the product's, and what lies beside it, the package's Setup key too),
// the status key, and the default profile's environment.
std::map<std::string, std::string> ReadRunRegistry();
// The same, with the version key (SOFTWARE\Ostrel\Kestrune\1.2) in place of
// the vendor's key: what the utility configures, without what the package
// keeps beside it.
std::map<std::string, std::string> ReadConfiguredRegistry();

// Removes what runs leave in the registry (the status value, the product
// key, the default profile's "Temp") and makes sure the keys that every
// Windows installation has exist.
void ResetRegistry();
// Removes HKEY_USERS\.DEFAULT\Environment, which the utility never creates.
bool DeleteDefaultEnvironmentKey();

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& content);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
std::string SystemTempPath();  // GetTempPathA, final backslash included

struct ToolRun {
  bool started = false;
  DWORD exitCode = 0;
  std::string output;  // standard output and standard error together
};
// Runs a console program beside the driver ("vdb.exe") and collects what
// it prints.
ToolRun RunTool(const std::string& program, const std::string& arguments);

// A program run as a command-line caller runs it: `arguments` each quoted
// as the C runtime reads them back, `input` written on its standard input
// (then closed), its standard output and error read apart, in `workDir`.
struct CommandRun {
  bool started = false;
  DWORD exitCode = 0;
  std::string output;
  std::string error;
};
CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& input, const std::string& workDir);

#endif
