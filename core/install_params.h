// The installation parameters: the setup program's six argument fields, the
// mail template found in the data directory (and every other one there) and
// the configStarted mark.
#ifndef KRN_CORE_INSTALL_PARAMS_H
#define KRN_CORE_INSTALL_PARAMS_H

#include <string>
#include <vector>

struct InstallParameters {
  std::string commandLine;
  std::string coreServerFlag;
  std::string requestAgentFlag;
  std::string adminTemplatesFlag;
  std::string installDir;
  std::string dataDir;
  std::string addressBookFile;
  std::string mailTemplateName;
  std::vector<std::string> mailTemplates;  // every one in the data directory, this one among them
  std::string configStarted;
};

// Process-wide; filled at start-up and by the dialogs, never cleared.
extern InstallParameters installParams;

// Flags and marks are compared as whole strings with "1", nothing trimmed.
inline bool IsSet(const std::string& flag) { return flag == "1"; }

#endif
