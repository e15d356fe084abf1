// The setup program's side of a run: its main window (class
// "InstallShield_Win", title "Setup") on a thread of its own, and the start
// of the configuration utility with its argument, environment and directory.
#ifndef KRN_DRIVER_HOST_H
#define KRN_DRIVER_HOST_H

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "core/unique_handle.h"

struct SetupHost {
  HWND window = nullptr;
  UniqueObject thread;  // the window's, ended and closed by StopSetupHost
};

// Creates the window, shown restored, and runs its message loop on a new
// thread. False when the window could not be made.
bool StartSetupHost(SetupHost* host);
// Closes the window and waits for its thread.
void StopSetupHost(SetupHost* host);

struct Launch {
  std::string program;   // full Windows path of the executable
  std::string argument;  // passed unquoted after the quoted program path
  // Variables set for the program; every VORNEL_* variable of the driver's
  // own environment is left out, so only these reach it.
  std::vector<std::pair<std::string, std::string>> environment;
  std::string workDir;   // empty: the driver's own
  // The argument is UTF-8, and the program is started with a wide command
  // line (CreateProcessW), as tools of Unicode do.
  bool wideArgument = false;
};

// Starts the program as a setup program does: the command line is
// "<program>" <argument>. False when CreateProcess failed.
bool StartProgram(const Launch& launch, PROCESS_INFORMATION* process);

// The driver's own VORNEL_* variables, to pass them on deliberately.
std::vector<std::pair<std::string, std::string>> VornelVariables();

// The directory of the running driver, where every built program lies.
std::string ProgramDir();

#endif
