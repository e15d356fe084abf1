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
  // The configuration began (the status word reads "ERROR" from then on):
  // a Cancel asks first, and records "CANCEL".
  bool configStarted = false;
};

// The product's components, one bit each, as the setup program's three
// flags name them. The configuration's fields, the modes and the registry
// rows all carry their sets of these.
enum Components : unsigned {
  kCoreServer = 1,
  kRequestAgent = 2,
  kAdminTemplates = 4,
};

// The components three flags install.
constexpr unsigned ComponentsOf(bool coreServer, bool requestAgent, bool adminTemplates) {
  return (coreServer ? kCoreServer : 0u) | (requestAgent ? kRequestAgent : 0u) |
         (adminTemplates ? kAdminTemplates : 0u);
}

// Process-wide; filled at start-up and by the dialogs, never cleared.
extern InstallParameters installParams;

// Flags and marks are compared as whole strings with "1", nothing trimmed.
inline bool IsSet(const std::string& flag) { return flag == "1"; }

// The components the flags of `params` install.
inline unsigned InstalledComponents(const InstallParameters& params) {
  return ComponentsOf(IsSet(params.coreServerFlag), IsSet(params.requestAgentFlag),
                      IsSet(params.adminTemplatesFlag));
}

#endif
