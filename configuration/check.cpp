// The check and the mend of a configuration, from the tables it is made of.
#include "configuration/check.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "configuration/configuration.h"
#include "configuration/create_directory.h"
#include "configuration/modes.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/run_log.h"
#include "core/text.h"
#include "core/writes.h"
#include "design/data_paths.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "design/product_templates.h"
#include "design/log_database.h"
#include "design/mail_views.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"
#include "settings/addin_list.h"
#include "settings/configuration_record.h"
#include "settings/product_registry.h"
#include "settings/system_settings.h"

namespace {

bool valuesStored = false;
ConfigValues storedValues;

const Mode* RunMode() {
  return ModeOfFlags(installParams.coreServerFlag, installParams.requestAgentFlag,
                     installParams.adminTemplatesFlag);
}

SettingsValues SettingsOf(const ConfigValues& values) {
  return {.stateDir = values.stateDir, .tempDir = values.tempDir,
          .maxConnections = values.maxConnections};
}

CheckedItem Item(const std::string& what, const std::string& where, const std::string& expected,
                 Mend mend) {
  CheckedItem item;
  item.what = what;
  item.where = where;
  item.expected = expected;
  item.mend = mend;
  return item;
}

void Found(CheckedItem* item, ItemState state, const std::string& found,
           const std::string& reason) {
  item->state = state;
  item->found = found;
  item->reason = reason;
}

void CheckDirectories(const ConfigValues& values, std::vector<CheckedItem>* items) {
  for (const Field* field : ModeFields()) {
    if (field->kind != FieldKind::Directory || (values.*field->text).empty()) continue;
    const std::string& path = values.*field->text;
    CheckedItem item = Item("directory", path, "a directory", Mend::Directory);
    if (DirectoryThere(path, true))
      Found(&item, ItemState::Intact, "a directory", "the directory is there");
    else if (DirectoryThere(path, false))
      Found(&item, ItemState::Different, "a file", "a file stands where the directory belongs");
    else
      Found(&item, ItemState::Missing, "nothing", "the directory is not there");
    items->push_back(item);
  }
}

void CheckAddin(std::vector<CheckedItem>* items) {
  std::string list;
  const VSTATUS status = platform::GetEnvironmentValue(kAddinSetting, &list);
  if (status != 0 && status != VERR_NOT_FOUND)
    FatalExit(std::string("Install cannot read the platform setting ") + kAddinSetting + " (" +
              platform::StatusText(status) + ").");
  CheckedItem item = Item("add-in entry", std::string("the platform's setting ") + kAddinSetting,
                          std::string("an entry ") + kProductAddin, Mend::Addin);
  const std::string found = status == VERR_NOT_FOUND ? "not set" : Quoted(list);
  if (ListsAddin(list, kProductAddin))
    Found(&item, ItemState::Intact, found, "the list has the product's entry");
  else
    Found(&item, ItemState::Missing, found, "the list has no entry " + std::string(kProductAddin));
  items->push_back(item);
}

void CheckRegistryValues(const ConfigValues& values, std::vector<CheckedItem>* items) {
  const unsigned installed = (IsSet(installParams.coreServerFlag) ? kByCoreServer : 0u) |
                             (IsSet(installParams.requestAgentFlag) ? kByRequestAgent : 0u);
  const SettingsValues settings = SettingsOf(values);
  for (std::size_t i = 0; i < kRegistryValueCount; ++i) {
    const RegistryValueRow& row = kRegistryValues[i];
    if ((row.components & installed) == 0) continue;
    std::string expected;
    if (row.type == RegistryValueType::Number) {
      expected = std::to_string(static_cast<DWORD>(settings.*row.number));
    } else {
      // A directory too short for the row is not written: nothing to check.
      if ((settings.*row.text).size() < row.shortestWritten) continue;
      expected = settings.*row.text;
      if (expected.back() != '\\') expected += '\\';
    }
    const bool version = row.place == RegistryPlace::VersionKey;
    CheckedItem item = Item("registry value",
                            (version ? VersionKeyPath() : std::string("HKEY_USERS\\.DEFAULT\\Environment")) +
                                "\\" + row.name,
                            expected, Mend::RegistryValue);
    item.row = i;
    DWORD type = 0;
    std::string data;
    if (!ReadMachineValue(version ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                          version ? VersionSubkey() : ".DEFAULT\\Environment", row.name, &type,
                          &data)) {
      Found(&item, ItemState::Missing, "not there", "the value is not there");
    } else if (row.type == RegistryValueType::Number) {
      DWORD number = 0;
      const bool fits = type == REG_DWORD && data.size() == sizeof number;
      if (fits) std::memcpy(&number, data.data(), sizeof number);
      const std::string found = fits ? std::to_string(number) : "a value of another type";
      if (found == expected) Found(&item, ItemState::Intact, found, "the value is as configured");
      else Found(&item, ItemState::Different, found, "the value is not the one configured");
    } else {
      const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
      const std::string found = text ? data : "a value of another type";
      if (text && SameIgnoringCase(found, expected.c_str()))
        Found(&item, ItemState::Intact, found, "the value is as configured");
      else Found(&item, ItemState::Different, found, "the value is not the one configured");
    }
    items->push_back(item);
  }
}

// The elements of one template, looked up by name in one open of it. In a
// template the configuration would not choose now they are information.
// `only`, when given, names the rows to check (the administration design's
// that its source holds).
void CheckElements(const std::string& file, DesignTemplate into, bool information,
                   std::vector<CheckedItem>* items,
                   const std::vector<std::string>* only = nullptr) {
  const DatabaseStep step;
  const std::string path = DataFilePath(file);
  DBHANDLE db = 0;
  if (platform::OpenDatabase(path, &db) != 0) FatalExit("Error opening " + path);
  for (std::size_t i = 0; i < std::size(kDesignElements); ++i) {
    const DesignElement& element = kDesignElements[i];
    if (element.into != into || element.install == InstallAction::keptInTemplate) continue;
    if (only != nullptr) {
      bool named = false;
      for (const std::string& name : *only) named = named || name == element.name;
      if (!named) continue;
    }
    const bool view = into != DesignTemplate::addressBookTemplate;
    CheckedItem item = Item(view ? "view" : "administration design element",
                            file + " " + element.name, "there",
                            view ? Mend::Views : Mend::Unmendable);
    item.row = i;
    item.templateFile = file;
    NOTEID id = 0;
    const bool there = platform::FindDesignNote(db, element.name, element.lookupClass, &id) == 0;
    if (information)
      Found(&item, ItemState::Information, there ? "there" : "not there",
            "a mail template the configuration would not choose now: not checked");
    else if (there)
      Found(&item, ItemState::Intact, "there", "the element is there");
    else
      Found(&item, ItemState::Missing, "not there", "the template has no element of that name");
    items->push_back(item);
  }
  if (platform::CloseDatabase(db) != 0) FatalExit("Error closing " + path);
}

// A product's database: there and opening.
void CheckDatabase(const char* what, const char* file, Mend mend, std::vector<CheckedItem>* items) {
  const DatabaseStep step;
  const std::string path = DataFilePath(file);
  CheckedItem item = Item(what, path, "there, and opening", mend);
  DBHANDLE db = 0;
  const VSTATUS status = platform::OpenDatabase(path, &db);
  if (status == 0) {
    platform::CloseDatabase(db);
    Found(&item, ItemState::Intact, "there, and opening", "the database opens");
  } else if (status == VERR_NO_SUCH_FILE) {
    Found(&item, ItemState::Missing, "not there", "the database is not there");
  } else {
    // A database that does not open is never replaced: its data would go.
    item.mend = Mend::Unmendable;
    Found(&item, ItemState::Different, "does not open: " + platform::StatusText(status),
          "the database is there but does not open");
  }
  items->push_back(item);
}

// The administration design's elements expected in the address book: those
// of the table its source holds while the source is there (before the
// first configuration, or shipped again), else those the record says the
// copy brought. False when neither tells: they are then information.
bool AdminDesignExpected(std::vector<std::string>* names) {
  for (const char* file : {kAdminDesignSourceFile, KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED}) {
    const std::string path = DataFilePath(file);
    if (!WhatIfFileThere(path)) continue;
    const DatabaseStep step;
    DBHANDLE db = 0;
    if (platform::OpenDatabase(path, &db) != 0) FatalExit("Error opening " + path);
    for (const DesignElement& element : kDesignElements) {
      NOTEID id = 0;
      if (element.into == DesignTemplate::addressBookTemplate &&
          element.install != InstallAction::keptInTemplate &&
          platform::FindDesignNote(db, element.name, element.lookupClass, &id) == 0)
        names->push_back(element.name);
    }
    platform::CloseDatabase(db);
    return true;
  }
  RecordEntries record;
  if (!ReadConfigurationRecord({kRecordAdminElements}, &record) ||
      record.count(kRecordAdminElements) == 0)
    return false;
  const std::string& list = record[kRecordAdminElements];
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    names->push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return true;
}

}  // namespace

bool CheckValues(ConfigValues* values) {
  if (valuesStored) *values = storedValues;
  return valuesStored;
}

void StoreCheckValues(const ConfigValues& values) {
  storedValues = values;
  valuesStored = true;
}

std::vector<CheckedItem> CheckConfiguration(const ConfigValues& values) {
  std::vector<CheckedItem> items;
  const Mode* mode = RunMode();
  if (mode == nullptr) return items;
  CheckDirectories(values, &items);
  if (mode->settings) {
    if (IsSet(installParams.coreServerFlag)) CheckAddin(&items);
    CheckRegistryValues(values, &items);
  }
  if (mode->designs == Designs::None) return items;
  // The views belong in the mail template a configuration now would choose,
  // the newest; the others are shown as they are.
  CheckElements(installParams.mailTemplateName, DesignTemplate::mailTemplate, false, &items);
  for (const std::string& other : installParams.mailTemplates)
    if (!SameIgnoringCase(other, installParams.mailTemplateName.c_str()))
      CheckElements(other, DesignTemplate::mailTemplate, true, &items);
  CheckElements(kMailboxTemplateFile, DesignTemplate::mailboxTemplate, false, &items);
  const std::string admin = AdminDesignOf(*mode, values);
  if (admin == kAddressBookTemplateFile) {
    std::vector<std::string> expected;
    const bool known = AdminDesignExpected(&expected);
    CheckElements(kAddressBookTemplateFile, DesignTemplate::addressBookTemplate, !known, &items,
                  known ? &expected : nullptr);
  }
  else if (admin == kAdminDatabaseFile)
    CheckDatabase("administration database", kAdminDatabaseFile, Mend::Unmendable, &items);
  CheckDatabase("log database", kLogDatabaseFile, Mend::LogDatabase, &items);
  return items;
}

namespace {

// The backup of a template a repair puts views into: the install's backup
// name when it is the template the recorded configuration gave its views,
// else its own (MAIL5.VPL.BAK), so that no other template's backup is
// overwritten.
std::string RepairBackup(const std::string& file) {
  if (SameIgnoringCase(file, kMailboxTemplateFile)) return kMailboxBackupFile;
  RecordEntries record;
  std::string viewsIn;
  if (ReadConfigurationRecord({kRecordViewsIn}, &record)) viewsIn = record[kRecordViewsIn];
  const std::string first = viewsIn.substr(0, viewsIn.find(','));
  return SameIgnoringCase(first, file.c_str()) ? kMailTemplateBackupFile
                                               : OtherTemplateBackupFile(file);
}

}  // namespace

void MendConfiguration(const ConfigValues& values, std::vector<CheckedItem>* items) {
  const SettingsValues settings = SettingsOf(values);
  // Views are copied from the product's mail design; without it (under
  // either name) they cannot be mended, and nothing else is held up.
  const bool mailDesign = WhatIfFileThere(DataFilePath(kProductMailDesignFile)) ||
                          WhatIfFileThere(DataFilePath(KRN_TEMPLATE_MAIL_DESIGN_SHIPPED));
  if (!mailDesign)
    for (CheckedItem& item : *items)
      if (item.mend == Mend::Views) item.mend = Mend::Unmendable;
  // The views of one template go in together, after its one backup.
  std::vector<std::string> templates;
  for (CheckedItem& item : *items) {
    if (!Drifted(item)) continue;
    switch (item.mend) {
      case Mend::Directory:
        CreateDirectoryPath(item.where.c_str());
        item.mended = true;
        break;
      case Mend::RegistryValue:
        SetRegistryRow(kRegistryValues[item.row], settings);
        item.mended = true;
        break;
      case Mend::Addin:
        RegisterProductAddin();
        item.mended = true;
        break;
      case Mend::Views: {
        bool seen = false;
        for (const std::string& t : templates) seen = seen || t == item.templateFile;
        if (!seen) templates.push_back(item.templateFile);
        break;
      }
      case Mend::LogDatabase: {
        int existed = 0;
        CreateLogDatabase(&existed);
        item.mended = true;
        break;
      }
      case Mend::None:
      case Mend::Unmendable:
        LogEvent("not mended: " + item.what + " " + item.where +
                 (item.mend == Mend::Unmendable && item.what == "view"
                      ? ": the product's mail design " + DataFilePath(kProductMailDesignFile) +
                            " is not there"
                      : ": it cannot be made again without loss or without its source; run the "
                        "configuration again"));
        break;
    }
  }
  for (const std::string& file : templates) {
    std::vector<const DesignElement*> views;
    for (CheckedItem& item : *items)
      if (Drifted(item) && item.mend == Mend::Views && item.templateFile == file) {
        views.push_back(&kDesignElements[item.row]);
        item.mended = true;
      }
    CopyMissingViews(file, views, RepairBackup(file));
  }
}
