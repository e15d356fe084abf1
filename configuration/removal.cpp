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
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "design/install_designs.h"
#include "design/mail_views.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"
#include "settings/addin_list.h"
#include "settings/install_status.h"
#include "settings/product_registry.h"
#include "settings/remove_registry.h"

namespace {

constexpr int kAdminElementsRemoved = 16;       // entries 0 to 15, every class
constexpr int kConfigurationGroupEntry = 17;  // forms only
constexpr int kMaxLookups = 10000;  // a deletion that never takes effect ends there

struct Element {
  const char* name;
  uint16_t classMask;
};

// A template the removal takes design elements out of.
struct TemplatePlan {
  std::string path;
  std::string fileName;    // as the texts name it
  std::string backupPath;
  std::string backupName;
  bool mayBeMissing;  // nothing of the product can be in a template that is not there
  std::vector<Element> elements;  // what is looked for
  std::vector<std::string> found;  // the names of those it holds
  bool present = true;
};

struct Plan {
  std::vector<TemplatePlan> templates;
  std::vector<std::string> notReached;  // what the removal cannot reach, and why
  bool addinStep = false;  // the core server's add-in
  std::string addinList;
  bool addinListed = false;
  bool registryStep = false;
  bool removesWorkingDir = false;  // the values the flags name
  bool removesMaxClients = false;
  ProductRegistry registry;
  bool registryWork = false;
  bool designs = false;
  bool admin = false;
};

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileThere(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

[[noreturn]] void Refuse(const std::string& what, VSTATUS status,
                         std::initializer_list<DBHANDLE> openHandles = {}) {
  FatalExit("Install cannot remove the KRN configuration: " + what + " (" +
                platform::StatusText(status) + "). Nothing has been changed.",
            openHandles);
}

TemplatePlan MailTemplatePlan(MailViewTarget target) {
  TemplatePlan plan;
  if (target == MailViewTarget::mailTemplate) {
    plan.path = DataFilePath(installParams.mailTemplateName);
    plan.backupPath = DataPath("\\MAILVPL.BAK");
  } else {
    plan.path = DataPath("\\MAILBOX.VPL");
    plan.backupPath = DataPath("\\MAILBVPL.BAK");
  }
  plan.mayBeMissing = false;
  for (const MailView& view : productMailViews)
    if (view.target == target) plan.elements.push_back({view.name, kAllNoteClasses});
  return plan;
}

// A mail template the start-up did not choose, newer or older: the
// product's views may be there from an install before a platform upgrade.
// Its backup is named after it, MAIL4.VPL.BAK, so that no backup of one
// template takes the place of another's, nor of the backups of fixed names.
TemplatePlan OtherMailTemplatePlan(const std::string& fileName) {
  TemplatePlan plan = MailTemplatePlan(MailViewTarget::mailTemplate);
  plan.path = DataFilePath(fileName);
  plan.backupPath = DataFilePath(fileName + ".BAK");
  return plan;
}

TemplatePlan AddressBookTemplatePlan() {
  TemplatePlan plan;
  plan.path = DataPath("\\PUBNAMES.VPL");
  plan.backupPath = DataPath("\\PUBVPL.BAK");
  // The separate administration database needs no address-book template.
  plan.mayBeMissing = true;
  for (int i = 0; i < kAdminElementsRemoved; ++i)
    plan.elements.push_back({adminDesignElements[i], kAllNoteClasses});
  plan.elements.push_back({adminDesignElements[kConfigurationGroupEntry], VNOTE_CLASS_FORM});
  return plan;
}

// Opens the template and looks up each element; a template that cannot be
// opened or read refuses the removal before anything has changed.
void SurveyTemplate(TemplatePlan* plan) {
  plan->fileName = FileNameOf(plan->path);
  plan->backupName = FileNameOf(plan->backupPath);
  DBHANDLE db = 0;
  const VSTATUS opened = platform::OpenDatabase(plan->path, &db);
  if (opened == VERR_NO_SUCH_FILE && plan->mayBeMissing) {
    plan->present = false;
    LogEvent(plan->path + " is not there: it holds nothing of KRN");
    return;
  }
  if (opened != 0) Refuse(plan->path + " cannot be opened", opened);
  for (const Element& element : plan->elements) {
    NOTEID id = 0;
    const VSTATUS status = platform::FindDesignNote(db, element.name, element.classMask, &id);
    if (status == 0) plan->found.push_back(element.name);
    else if (status != VERR_NOT_FOUND) Refuse(plan->path + " cannot be read", status, {db});
  }
  const VSTATUS closed = platform::CloseDatabase(db);
  if (closed != 0) Refuse(plan->path + " cannot be closed", closed);
  std::string names;
  for (const std::string& name : plan->found) names += (names.empty() ? "" : ", ") + Quoted(name);
  LogEvent(plan->path + (plan->found.empty() ? " holds nothing of KRN" : " holds " + names));
}

std::string LibraryGone(const PlatformReach& reach) {
  return "the Vornel client library nvornel.dll cannot be loaded: " + reach.libraryFault;
}

// Step 1: everything the removal will change, read before anything changes.
Plan ReadPlan(int dialogId, const PlatformReach& reach) {
  Plan plan;
  const bool core = IsSet(installParams.coreServerFlag);
  const bool agent = IsSet(installParams.requestAgentFlag);
  const bool library = reach.libraryFault.empty();
  plan.designs = DialogInstallsDesigns(dialogId);
  plan.admin = plan.designs && IsSet(installParams.adminTemplatesFlag);
  if (plan.designs && (!reach.dataDir || !library)) {
    plan.notReached.push_back(
        std::string("the KRN views in the mail templates") +
        (plan.admin ? " and the administration design in PUBNAMES.VPL" : "") + ": " +
        (reach.dataDir ? LibraryGone(reach)
                       : "the Vornel data directory " + installParams.dataDir + " does not exist"));
  } else if (plan.designs) {
    // The one the start-up found first, then every other one, old or new.
    plan.templates.push_back(MailTemplatePlan(MailViewTarget::mailTemplate));
    for (const std::string& name : installParams.mailTemplates)
      if (name != installParams.mailTemplateName)
        plan.templates.push_back(OtherMailTemplatePlan(name));
    plan.templates.push_back(MailTemplatePlan(MailViewTarget::mailboxTemplate));
    if (plan.admin) plan.templates.push_back(AddressBookTemplatePlan());
  }
  for (TemplatePlan& target : plan.templates) SurveyTemplate(&target);

  const bool settings = DialogAppliesSettings(dialogId);
  plan.addinStep = settings && core && library;
  // The platform's settings file is found only through its library.
  if (settings && core && !library)
    plan.notReached.push_back(std::string(kProductAddin) + " in the platform setting " +
                              kAddinSetting + ": " + LibraryGone(reach) +
                              ", and the platform's settings file is found only through it");
  for (const std::string& line : plan.notReached) LogChange("not reached: " + line);
  if (plan.addinStep) {
    const VSTATUS status = platform::GetEnvironmentValue(kAddinSetting, &plan.addinList);
    if (status != 0 && status != VERR_NOT_FOUND)
      Refuse(std::string("the platform setting ") + kAddinSetting + " cannot be read", status);
    plan.addinListed = ListsAddin(plan.addinList, kProductAddin);
  }
  plan.registryStep = settings;
  plan.removesWorkingDir = settings && core;
  plan.removesMaxClients = settings && agent;
  plan.registry = ReadProductRegistry();
  plan.registryWork =
      settings && RegistryHasWork(plan.registry, plan.removesWorkingDir, plan.removesMaxClients);
  return plan;
}

bool AnythingToRemove(const Plan& plan) {
  for (const TemplatePlan& target : plan.templates)
    if (!target.found.empty()) return true;
  return plan.addinListed || plan.registryWork;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// What goes, a line each: the same lines in the question and the notice.
std::string RemovedLines(const Plan& plan) {
  std::string lines;
  for (const TemplatePlan& target : plan.templates)
    if (!target.found.empty())
      lines += "- from " + target.fileName + ": " + Listed(target.found) + " (backup first in " +
               target.backupName + ")\n";
  if (plan.addinListed)
    lines += std::string("- ") + kProductAddin + " from the platform setting " + kAddinSetting +
             "\n";
  if (plan.registryWork) {
    std::vector<std::string> values;
    if (plan.removesWorkingDir && plan.registry.hasWorkingDir) values.push_back(kWorkingDirValue);
    if (plan.removesMaxClients && plan.registry.hasMaxClients) values.push_back(kMaxClientsValue);
    lines += "- " + (values.empty() ? std::string("the empty product keys") : Listed(values)) +
             " in " + VersionKeyPath() + (values.empty() ? "" : ", and its keys once empty") + "\n";
  }
  return lines;
}

// What stays, and why: the product's data and the system's settings.
std::string KeptLines(const Plan& plan) {
  std::string lines;
  if (plan.designs) {
    const std::string log = DataPath("\\KRLOG.VDB");
    if (FileThere(log))
      lines += "- " + log + ", the KRN Error & Event Log: the product's data, to archive or "
               "delete by hand\n";
  }
  if (plan.admin) {
    const std::string admin = DataPath("\\KRNAMES.VDB");
    if (FileThere(admin))
      lines += "- " + admin + ", the KRN administration database: the product's data, to "
               "archive or delete by hand\n";
  }
  if (plan.removesWorkingDir && plan.registry.hasWorkingDir)
    lines += "- the state directory " + plan.registry.workingDirText +
             ", with the state databases\n";
  if (plan.registryStep && plan.registry.temp)
    lines += std::string("- Temp in ") + kDefaultTempPath + " (" + plan.registry.tempText +
             "): a system setting other software uses, and the temporary directory\n";
  return lines;
}

// Steps 2 and 3 for one template: the backup, then every element of each
// name, the template saved at its close. Every failure is fatal.
void RemoveFromTemplate(const TemplatePlan& target) {
  if (target.found.empty()) {
    if (target.present) LogEvent(target.path + " is not touched");
    return;
  }
  CreateDatabaseFromTemplate(target.path, target.backupPath);
  DBHANDLE db = 0;
  if (platform::OpenDatabase(target.path, &db) != 0) FatalExit("Error opening " + target.path);
  for (const Element& element : target.elements) {
    for (int lookups = 0; lookups < kMaxLookups; ++lookups) {
      NOTEID id = 0;
      const VSTATUS status = platform::FindDesignNote(db, element.name, element.classMask, &id);
      if (status == VERR_NOT_FOUND) break;
      if (status != 0) FatalExit("Error reading " + target.path, {db});
      if (platform::DeleteNote(db, id, 0) != 0)
        FatalExit("Error deleting " + std::string(element.name) + " from " + target.path, {db});
    }
  }
  if (platform::CloseDatabase(db) != 0) FatalExit("Error closing " + target.path);
}

// Step 4: the product's entry out of the list, the others as they were.
void RemoveProductAddin(const Plan& plan) {
  if (!plan.addinStep) return;
  if (!plan.addinListed) {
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
void LogKept(const std::string& keptLines) {
  std::size_t start = 0;
  while (start < keptLines.size()) {
    const std::size_t end = keptLines.find('\n', start);
    LogChange("kept: " + keptLines.substr(start + 2, end - start - 2));
    start = end + 1;
  }
}

}  // namespace

void RunRemoval(int dialogId, bool silent, const PlatformReach& reach) {
  if (dialogId == 0) return;
  LogEvent("removing the KRN configuration");
  BeginConfiguration();  // the status word "ERROR", the cursors
  const Plan plan = ReadPlan(dialogId, reach);
  const std::string kept = KeptLines(plan);
  const std::string keptText = kept.empty() ? "" : "\nKept on this server:\n" + kept;
  std::string notReached;
  for (const std::string& line : plan.notReached) notReached += "- " + line + "\n";
  const std::string otherText =
      (notReached.empty() ? "" : "\nNot reached on this server:\n" + notReached) + keptText;

  if (!AnythingToRemove(plan)) {
    const std::string reached = notReached.empty() ? "" : "that Install can reach ";
    LogEvent("nothing of KRN " + reached + "is configured on this server: nothing is changed");
    LogKept(kept);
    ShowInstallNotice("Nothing of the KRN configuration " + reached +
                      "is on this server; nothing has been changed.\n" + otherText);
    WriteInstallStatus(kStatusSuccess);
    return;
  }

  const std::string removed = RemovedLines(plan);
  const std::string question = "Install will remove the KRN configuration from this server:\n" +
                               removed + otherText + "\nRemove the KRN configuration now?";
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
  if (plan.registryStep) {
    if (plan.registryWork) RemoveProductRegistry(plan.removesWorkingDir, plan.removesMaxClients);
    if (plan.registry.temp)
      LogEvent(std::string("Temp in ") + kDefaultTempPath + " is kept: a system setting");
  }
  LogKept(kept);
  if (notReached.empty()) {
    LogEvent("the KRN configuration is removed");
    ShowInstallNotice("The KRN configuration has been removed from this server:\n" + removed +
                      otherText);
  } else {
    LogEvent("the KRN configuration is removed, but for what could not be reached");
    ShowInstallNotice("What Install could reach of the KRN configuration has been removed from "
                      "this server:\n" + removed + otherText);
  }
  SetCursor(savedCursor);
  WriteInstallStatus(kStatusSuccess);
}
