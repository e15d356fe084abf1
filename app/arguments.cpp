// The argument parse and the choice of the mode (configuration/modes.h). No Win32 here: this also builds for
// the host, under the sanitizers.
#include "app/arguments.h"

#include <array>

#include "configuration/modes.h"

const char kArgumentRefused[] =
    "Install cannot read the command line it was started with. It must hold "
    "six fields, each ended by '|', and at most 199 characters.";

bool ParseInstallArguments(const std::string& argument, InstallParameters& params) {
  params.commandLine = argument;
  if (argument.size() > kMaxArgumentLength) return false;

  // Every field is the text up to the next '|'; whatever follows the sixth
  // '|' is ignored.
  std::array<std::string, 6> fields;
  std::size_t cursor = 0;
  for (std::string& field : fields) {
    std::size_t bar = argument.find('|', cursor);
    if (bar == std::string::npos) return false;
    field = argument.substr(cursor, bar - cursor);
    cursor = bar + 1;
  }
  params.coreServerFlag = fields[0];
  params.requestAgentFlag = fields[1];
  params.adminTemplatesFlag = fields[2];
  params.installDir = fields[3];
  params.dataDir = fields[4];
  params.addressBookFile = fields[5];
  return true;
}

int ChooseModeDialog(const InstallParameters& params) {
  const Mode* mode =
      ModeOfFlags(params.coreServerFlag, params.requestAgentFlag, params.adminTemplatesFlag);
  return mode != nullptr ? mode->dialog : 0;
}
