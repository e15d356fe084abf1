// The removal's plan in words: from what the removal found on the server
// (what each template holds, the add-in list, the registry, the product's
// databases) and what of the platform it can reach, the lines of its
// question, its closing notice and its log. No Win32 here: this also builds
// for the host, under the sanitizers.
#ifndef KRN_CONFIGURATION_REMOVAL_PLAN_H
#define KRN_CONFIGURATION_REMOVAL_PLAN_H

#include <optional>
#include <string>
#include <vector>

// What of the platform the removal can reach. A server being decommissioned
// (/DECOMMISSION) may have lost its data directory or its client library;
// the removal then takes what lies outside the platform and says what it
// could not reach, and why.
struct PlatformReach {
  bool dataDir = true;       // the data directory is there
  std::string libraryFault;  // why the client library cannot be loaded; "" when it is loaded
};

// What the removal's mode takes off the server.
struct RemovalScope {
  bool designs = false;  // the views in the mail templates (and the log database)
  bool admin = false;    // the administration design
  bool addin = false;    // the core server's add-in in the platform's add-in list
};

// The lines naming what cannot be reached, and why; none when all is.
std::vector<std::string> NotReachedLines(const RemovalScope& scope, const PlatformReach& reach,
                                         const std::string& dataDir);

// A template the removal takes design elements out of.
struct TemplateFindings {
  std::string fileName;    // as the texts name it
  std::string backupName;  // the backup made before it changes
  std::vector<std::string> found;  // the names of the product's elements it holds
};

struct RemovalFindings {
  std::vector<TemplateFindings> templates;
  std::vector<std::string> notReached;  // NotReachedLines
  bool addinListed = false;             // the add-in list names the product's add-in
  // The product's registry: its values that go, by name, in `productKey`;
  // `registryWork` with none of them means the empty product keys go.
  bool registryWork = false;
  std::vector<std::string> registryValues;
  std::string productKey;
  // What stays: each is set when it is there and the mode's removal meets it.
  std::optional<std::string> logDatabase;    // its path
  std::optional<std::string> adminDatabase;  // its path
  std::optional<std::string> stateDir;       // the state directory, as WD names it
  std::optional<std::string> temp;           // Temp's value, in `tempKey`
  std::string tempKey;
};

// Whether the removal changes anything on the server.
bool AnythingToRemove(const RemovalFindings& findings);

// What stays and why, one line each without its "- " (the log writes each
// after "kept: ").
std::vector<std::string> KeptLines(const RemovalFindings& findings);

// The question asked before anything changes (with AnythingToRemove).
std::string RemovalQuestion(const RemovalFindings& findings);

// The closing notice: what went and what stays, or that nothing was there.
std::string RemovalNotice(const RemovalFindings& findings);

#endif
