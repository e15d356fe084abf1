// The removal: the plan read from the server first, then, once the
// administrator has agreed, the steps in the install's order of places:
// mail templates, the address-book template, the add-in, the registry.
// What of the platform cannot be reached (on a server being decommissioned)
// is named with its reason and left out.
#include "configuration/removal.h"

#include <windows.h>

#include <string>
#include <vector>

#include "configuration/configuration.h"
#include "configuration/removal_plan.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "design/template_backups.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"
#include "settings/addin_list.h"
#include "settings/install_status.h"
#include "settings/product_registry.h"
#include "settings/remove_registry.h"

namespace {

// A template the removal takes design elements out of.
struct TemplatePlan {
  std::string path;
  std::string backupPath;
  DesignTemplate kind;  // which of the design-element table's rows it is looked up for
  bool mayBeMissing;  // nothing of the product can be in a template that is not there
  TemplateFindings seen;  // what it holds
  bool present = true;
};

struct Plan {
  std::vector<TemplatePlan> templates;
  bool addinStep = false;  // the core server's add-in
  std::string addinList;
  bool registryStep = false;
  unsigned registryComponents = 0;  // whose values the removal takes off (Components)
  ProductRegistry registry;
  RemovalFindings findings;  // what the texts tell of the above
};

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileThere(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

[[noreturn]] void Refuse(const std::string& what, VSTATUS status) {
  FatalExit("Install cannot remove the KRN configuration: " + what + " (" +
            platform::StatusText(status) + "). Nothing has been changed.");
}

TemplatePlan TemplatePlanOf(DesignTemplate kind, const std::string& fileName,
                           const std::string& backupName) {
  TemplatePlan plan;
  plan.path = DataFilePath(fileName);
  plan.backupPath = DataFilePath(backupName);
  plan.kind = kind;
  // The separate administration database needs no address-book template.
  plan.mayBeMissing = kind == DesignTemplate::addressBookTemplate;
  return plan;
}

// Opens the template and looks up each element; a template that cannot be
// opened or read refuses the removal before anything has changed.
void SurveyTemplate(TemplatePlan* plan) {
  const DatabaseStep step;
  plan->seen.fileName = FileNameOf(plan->path);
  plan->seen.backupName = FileNameOf(plan->backupPath);
  DBHANDLE db = 0;
  const VSTATUS opened = platform::OpenDatabase(plan->path, &db);
  if (opened == VERR_NO_SUCH_FILE && plan->mayBeMissing) {
    plan->present = false;
    LogEvent(plan->path + " is not there: it holds nothing of KRN");
    return;
  }
  if (opened != 0) Refuse(plan->path + " cannot be opened", opened);
  for (const DesignElement& element : kDesignElements) {
    if (!RemovalTakes(element, plan->kind)) continue;
    NOTEID id = 0;
    const VSTATUS status = platform::FindDesignNote(db, element.name, element.removalClass, &id);
    if (status == 0) plan->seen.found.push_back(element.name);
    else if (status != VERR_NOT_FOUND) Refuse(plan->path + " cannot be read", status);
  }
  const VSTATUS closed = platform::CloseDatabase(db);
  if (closed != 0) Refuse(plan->path + " cannot be closed", closed);
  std::string names;
  for (const std::string& name : plan->seen.found)
    names += (names.empty() ? "" : ", ") + Quoted(name);
  LogEvent(plan->path + (plan->seen.found.empty() ? " holds nothing of KRN" : " holds " + names));
}

// The plan: everything the removal will change, read before anything changes.
Plan ReadPlan(int dialogId, const PlatformReach& reach) {
  Plan plan;
  RemovalFindings& findings = plan.findings;
  const bool core = IsSet(installParams.coreServerFlag);
  const bool library = reach.libraryFault.empty();
  const bool settings = DialogAppliesSettings(dialogId);
  RemovalScope scope;
  scope.designs = DialogInstallsDesigns(dialogId);
  scope.admin = scope.designs && IsSet(installParams.adminTemplatesFlag);
  scope.addin = settings && core;
  findings.notReached = NotReachedLines(scope, reach, installParams.dataDir);
  if (scope.designs && reach.dataDir && library) {
    // The one the start-up found first, then every other one, old or new.
    plan.templates.push_back(TemplatePlanOf(DesignTemplate::mailTemplate,
                                            installParams.mailTemplateName,
                                            RunBackupFile(installParams.mailTemplateName)));
    // A mail template the start-up did not choose, newer or older: the
    // product's views may be there from an install before a platform upgrade.
    for (const std::string& name : installParams.mailTemplates)
      if (name != installParams.mailTemplateName)
        plan.templates.push_back(
            TemplatePlanOf(DesignTemplate::mailTemplate, name, RunBackupFile(name)));
    plan.templates.push_back(TemplatePlanOf(DesignTemplate::mailboxTemplate,
                                            kMailboxTemplateFile, RunBackupFile(kMailboxTemplateFile)));
    if (scope.admin)
      plan.templates.push_back(TemplatePlanOf(DesignTemplate::addressBookTemplate,
                                              kAddressBookTemplateFile,
                                              RunBackupFile(kAddressBookTemplateFile)));
  }
  for (TemplatePlan& target : plan.templates) {
    SurveyTemplate(&target);
    findings.templates.push_back(target.seen);
  }

  plan.addinStep = scope.addin && library;
  for (const std::string& line : findings.notReached) LogChange("not reached: " + line);
  if (plan.addinStep) {
    const VSTATUS status = platform::GetEnvironmentValue(kAddinSetting, &plan.addinList);
    if (status != 0 && status != VERR_NOT_FOUND)
      Refuse(std::string("the platform setting ") + kAddinSetting + " cannot be read", status);
    findings.addinListed = ListsAddin(plan.addinList, kProductAddin);
  }
  plan.registryStep = settings;
  plan.registryComponents =
      settings ? InstalledComponents(installParams) : 0u;
  plan.registry = ReadProductRegistry();
  // The record of the configuration goes in every mode, the administration
  // templates' alone too.
  findings.registryWork = (settings && RegistryHasWork(plan.registry, plan.registryComponents)) ||
                          plan.registry.recordPresent;
  for (std::size_t i = 0; i < kRegistryValueCount; ++i)
    if (RemovalTakes(kRegistryValues[i], plan.registryComponents) &&
        plan.registry.values[i].present)
      findings.registryValues.push_back(kRegistryValues[i].name);
  findings.productKey = VersionKeyPath();

  // What stays, and why: the product's data and the system's settings.
  if (scope.designs) {
    const std::string log = DataFilePath(kLogDatabaseFile);
    if (FileThere(log)) findings.logDatabase = log;
  }
  if (scope.admin) {
    const std::string admin = DataFilePath(kAdminDatabaseFile);
    if (FileThere(admin)) findings.adminDatabase = admin;
  }
  // The state directory WD names stays, and so does Temp.
  const FoundValue& workingDir = plan.registry.Value(kWorkingDirValue);
  if (RemovalTakes(kRegistryValues[RegistryRowIndex(kWorkingDirValue)], plan.registryComponents) &&
      workingDir.present)
    findings.stateDir = workingDir.text;
  const FoundValue& temp = plan.registry.Value(kTempValue);
  if (plan.registryStep && temp.present) findings.temp = temp.text;
  findings.tempKey = kDefaultTempPath;
  return plan;
}

// One template: the backup first, then every element of each
// name, the template saved at its close. Every failure is fatal.
void RemoveFromTemplate(const TemplatePlan& target) {
  if (target.seen.found.empty()) {
    if (target.present) LogEvent(target.path + " is not touched");
    return;
  }
  CreateDatabaseFromTemplate(target.path, target.backupPath);
  RemoveDesignElements(target.path, target.kind);
}

// The add-in: the product's entry out of the list, the others as they were.
void RemoveProductAddin(const Plan& plan) {
  if (!plan.addinStep) return;
  if (!plan.findings.addinListed) {
    LogEvent(std::string(kAddinSetting) + " does not list " + kProductAddin + ": not touched");
    return;
  }
  const std::string kept = WithoutAddin(plan.addinList, kProductAddin);
  LogChange(std::string(kAddinSetting) + " was " + Quoted(plan.addinList) + "; it becomes " +
            Quoted(kept));
  const VSTATUS status = platform::SetEnvironmentValue(kAddinSetting, kept.c_str());
  if (status != 0)
    FatalExit(std::string("Install cannot write the platform setting ") + kAddinSetting + " (" +
              platform::StatusText(status) + "): " + kProductAddin + " is still registered.");
}

// What stays, a line each in the log (and in a what-if run's list), after
// what went.
void LogKept(const RemovalFindings& findings) {
  for (const std::string& line : KeptLines(findings)) LogChange("kept: " + line);
}

}  // namespace

void RunRemoval(int dialogId, bool silent, const PlatformReach& reach) {
  if (dialogId == 0) return;
  LogEvent("removing the KRN configuration");
  BeginConfiguration();  // the status word "ERROR", the cursors
  const Plan plan = ReadPlan(dialogId, reach);
  const RemovalFindings& findings = plan.findings;
  const bool allReached = findings.notReached.empty();

  if (!AnythingToRemove(findings)) {
    LogEvent(std::string("nothing of KRN ") + (allReached ? "" : "that Install can reach ") +
             "is configured on this server: nothing is changed");
    LogKept(findings);
    ShowInstallNotice(RemovalNotice(findings));
    WriteInstallStatus(kStatusSuccess);
    return;
  }

  const std::string question = RemovalQuestion(findings);
  if (silent) {
    LogEvent("silent run: " + question + " Yes");
  } else if (AskYesNo(question) != IDYES) {
    LogEvent("the removal was declined: nothing is changed");
    WriteInstallStatus(kStatusCancel);
    return;
  }

  SetCursor(waitCursor);
  for (const TemplatePlan& target : plan.templates) RemoveFromTemplate(target);
  RemoveProductAddin(plan);
  if (findings.registryWork) RemoveProductRegistry(plan.registryComponents);
  if (plan.registryStep) {
    for (std::size_t i = 0; i < kRegistryValueCount; ++i)
      if (kRegistryValues[i].removal == OnRemoval::Kept && plan.registry.values[i].present)
        LogEvent(std::string(kRegistryValues[i].name) + " in " + kDefaultTempPath +
                 " is kept: a system setting");
  }
  LogKept(findings);
  LogEvent(allReached ? "the KRN configuration is removed"
                      : "the KRN configuration is removed, but for what could not be reached");
  ShowInstallNotice(RemovalNotice(findings));
  SetCursor(savedCursor);
  WriteInstallStatus(kStatusSuccess);
}
