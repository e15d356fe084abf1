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
#include "core/what_if.h"
#include "core/writes.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "design/design_compare.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "design/install_designs.h"
#include "design/log_database.h"
#include "design/mail_views.h"
#include "design/product_templates.h"
#include "design/template_backups.h"
#include "core/data_files.h"
#include "platform/platform_calls.h"
#include "platform/vornel.h"
#include "settings/addin_list.h"
#include "settings/configuration_record.h"
#include "settings/product_registry.h"
#include "settings/system_settings.h"

namespace {


// Compares an installed configuration with what the entered values and the product's templates
// call for, and mends what has drifted. CheckConfiguration picks the checks by the run's mode;
// each check appends CheckedItem entries holding the expected and found state, the kind of mend
// and the keys that mend needs. MendConfiguration walks those entries, mends single items at once,
// makes what comes from a template afterwards, and then checks again to see which items are
// intact. ValuesInForce goes the other way and reads the values back from a machine already
// configured. The global installParams supplies the mode flags and the template names throughout.
const Mode* RunMode() {
  return ModeOfFlags(installParams.coreServerFlag, installParams.requestAgentFlag,
                     installParams.adminTemplatesFlag);
}

// The check takes its expected registry data from this result and MendConfiguration hands the same
// conversion to SetRegistryRow, so both work from one set of values.
SettingsValues SettingsOf(const ConfigValues& values) {
  return {.stateDir = values.stateDir, .tempDir = values.tempDir,
          .maxConnections = values.maxConnections};
}

// Fills in what is known before looking. The caller then records the outcome with Found and adds
// the keys its mend reads later: row for a registry value or a view, and templateFile, database
// and note for the database mends.
CheckedItem Item(const std::string& what, const std::string& where, const std::string& expected,
                 Mend mend, const std::string& expectedFrom) {
  CheckedItem item;
  item.what = what;
  item.where = where;
  item.expected = expected;
  item.mend = mend;
  item.expectedFrom = expectedFrom;
  return item;
}

// Overwrites any earlier outcome, so the last call counts. It leaves the kind of mend alone;
// CannotMend changes that separately.
void Found(CheckedItem* item, ItemState state, const std::string& found,
           const std::string& reason) {
  item->state = state;
  item->found = found;
  item->reason = reason;
}

// Replaces the planned mend, so MendConfiguration writes the reason to the log and changes nothing
// for this item. It also keeps the item out of the comparison after the mend, and the reason given
// here stays as it is.
void CannotMend(CheckedItem* item, const std::string& why) {
  item->mend = Mend::Unmendable;
  item->notMended = why;
}

// The newest of the product's templates: the shipped one when the setup
// program has copied one beside the plain-named one a rename could not
// replace, else the one there.
std::string NewestProductTemplate(const char* opened, const char* shipped) {
  // Returns a bare file name, not a path, and an empty string when neither file is there. Callers
  // test for the empty string before they build a path from it.
  if (WhatIfFileThere(DataFilePath(shipped))) return shipped;
  return WhatIfFileThere(DataFilePath(opened)) ? opened : "";
}

// The helpers ending in OrEnd hand back a result the callers use without a test. They rely on
// FatalExit ending the run when a database cannot be read.
DBHANDLE OpenOrEnd(const std::string& path) {
  DBHANDLE db = 0;
  if (platform::OpenDatabase(path, &db) != 0) FatalExit("Error opening " + path);
  return db;
}

void CloseOrEnd(DBHANDLE db, const std::string& path) {
  if (platform::CloseDatabase(db) != 0) FatalExit("Error closing " + path);
}

// Lists the notes of the classes in kDesignClasses. The ids in the result belong to this database,
// so they must be used with its handle and not with that of the database it is compared with.
std::vector<DesignNote> DesignNotesOrEnd(DBHANDLE db, const std::string& path) {
  std::vector<DesignNote> notes;
  if (!ReadDesignNotes(db, kDesignClasses, &notes)) FatalExit("Error reading the design of " + path);
  return notes;
}

NoteItems ItemsOrEnd(DBHANDLE db, NOTEID id, const std::string& path) {
  NoteItems items;
  if (!ReadNoteItems(db, id, &items)) FatalExit("Error reading a design element of " + path);
  return items;
}

// How two designs differ, element by element; "" when they hold the same.
std::string DesignDifference(const std::string& path, const std::string& otherPath) {
  const DatabaseStep step;
  // The order of the arguments matters for the wording: path is the newer design and otherPath the
  // older, as the messages below say. CheckProductTemplate passes the shipped template first.
  const DBHANDLE a = OpenOrEnd(path), b = OpenOrEnd(otherPath);
  const std::vector<DesignNote> aNotes = DesignNotesOrEnd(a, path), bNotes = DesignNotesOrEnd(b, otherPath);
  std::string difference;
  for (const DesignNote& note : aNotes) {
    // Name and class must both match, since a form and a view may share a name and are still
    // different elements.
    const auto it = std::find_if(bNotes.begin(), bNotes.end(), [&](const DesignNote& other) {
      return SameIgnoringCase(other.name, note.name.c_str()) && other.noteClass == note.noteClass;
    });
    // The items of the two notes are read only once a partner is found, as there is no second id
    // to read otherwise.
    if (it == bNotes.end()) difference = "the element " + note.name + " is not in the older";
    else if (!ItemsDifference(ItemsOrEnd(a, note.id, path), ItemsOrEnd(b, it->id, otherPath)).empty())
      difference = "the element " + note.name + " differs";
    // One difference is enough to call the designs different, so the rest of the elements are not
    // read and the message names the first one met.
    if (!difference.empty()) break;
  }
  // The loop looks only for the newer design's elements, so extra ones in the older would go
  // unseen. With A and B in the newer and A, B and C in the older, the loop finds no difference,
  // and the counts 2 and 3 give it away.
  if (difference.empty() && aNotes.size() != bNotes.size())
    difference = "the older holds elements the newer has not";
  CloseOrEnd(b, otherPath);
  CloseOrEnd(a, path);
  return difference;
}

// ---------------------------------------------------------- the settings

void CheckDirectories(const ConfigValues& values, std::vector<CheckedItem>* items) {
  for (const Field* field : ModeFields()) {
    // The kind is tested first, so the text member is read only for directory fields. The
    // expression reads as values.*(field->text), because the arrow binds tighter than the member
    // pointer. A directory left empty was not configured and gets no item.
    if (field->kind != FieldKind::Directory || (values.*field->text).empty()) continue;
    const std::string& path = values.*field->text;
    CheckedItem item = Item("directory", path, "a directory", Mend::Directory, ExpectedFrom(*field));
    // The first call asks for a directory; the second is reached only when that failed and tells
    // something else standing at the path from nothing at all. The difference matters because a
    // missing directory can be made, while a file in its place blocks that.
    if (DirectoryThere(path, true)) {
      Found(&item, ItemState::Intact, "a directory", "the directory is there");
    } else if (DirectoryThere(path, false)) {
      Found(&item, ItemState::Different, "a file", "a file stands where the directory belongs");
      CannotMend(&item, "the file is not the configuration's to take away; move it and repair again");
    } else {
      Found(&item, ItemState::Missing, "nothing", "the directory is not there");
    }
    items->push_back(item);
  }
}

void CheckAddin(std::vector<CheckedItem>* items) {
  std::string list;
  const VSTATUS status = platform::GetEnvironmentValue(kAddinSetting, &list);
  // A setting that was never set is an ordinary finding and becomes a missing entry below. With
  // another error the contents are unknown, and taking them for an empty list would report drift
  // that may not exist, so the run ends.
  if (status != 0 && status != VERR_NOT_FOUND)
    FatalExit(std::string("Install cannot read the platform setting ") + kAddinSetting + " (" +
              platform::StatusText(status) + ").");
  CheckedItem item = Item("add-in entry", std::string("the platform's setting ") + kAddinSetting,
                          std::string("an entry ") + kProductAddin, Mend::Addin,
                          "the product (the core server's add-in)");
  const std::string found = status == VERR_NOT_FOUND ? "not set" : Quoted(list);
  // The test is for the product's entry within the list, not for equality with it, so entries of
  // other add-ins do not count as drift.
  if (ListsAddin(list, kProductAddin))
    Found(&item, ItemState::Intact, found, "the list has the product's entry");
  else
    Found(&item, ItemState::Missing, found, "the list has no entry " + std::string(kProductAddin));
  items->push_back(item);
}

// Ties a registry row to the entered value it is written from: a row whose field is "/" plus an
// option name belongs to the field with that option. The result is null when no field of the
// current mode matches, so callers must test it.
const Field* FieldOfRow(const RegistryValueRow& row) {
  for (const Field* field : ModeFields())
    if (row.field == "/" + std::string(field->option)) return field;
  return nullptr;
}

// Used for messages alone; the comparison of types is made on the numbers.
const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_DWORD: return "REG_DWORD";
    case REG_QWORD: return "REG_QWORD";
    case REG_BINARY: return "REG_BINARY";
  }
  return "another type";
}

void CheckRegistryValues(const ConfigValues& values, std::vector<CheckedItem>* items) {
  const unsigned installed = InstalledComponents(installParams);
  const SettingsValues settings = SettingsOf(values);
  // Counted by index, not by element, because the index goes into item.row and is how
  // MendConfiguration finds the row to write again.
  for (std::size_t i = 0; i < kRegistryValueCount; ++i) {
    const RegistryValueRow& row = kRegistryValues[i];
    // Both sides are sets of bits. A row for component 2 on a machine with only component 1 gives
    // 2 & 1 = 0 and is passed over; a row for components 3 gives 1 and is checked.
    if ((row.components & installed) == 0) continue;
    std::string expected;
    DWORD expectedType = REG_SZ;
    if (row.type == RegistryValueType::Number) {
      // Made unsigned before it becomes text, since the number read back below is a DWORD as well
      // and the two are compared as text. A setting of 250 gives "250" on both sides.
      expected = std::to_string(static_cast<DWORD>(settings.*row.number));
      expectedType = REG_DWORD;
    } else {
      // A directory too short for the row is not written: nothing to check.
      if ((settings.*row.text).size() < row.shortestWritten) continue;
      expected = settings.*row.text;
      if (expected.back() != '\\') expected += '\\';
    }
    // Chooses between the two places a row can live, the version key under HKEY_LOCAL_MACHINE and
    // the default user's environment under HKEY_USERS. The path shown and the key read below must
    // follow the same choice.
    const bool version = row.place == RegistryPlace::VersionKey;
    const Field* field = FieldOfRow(row);
    CheckedItem item = Item("registry value",
                            (version ? VersionKeyPath() : std::string("HKEY_USERS\\.DEFAULT\\Environment")) +
                                "\\" + row.name,
                            expected, Mend::RegistryValue, field ? ExpectedFrom(*field) : "");
    item.row = i;
    DWORD type = 0;
    std::string data;
    if (!ReadMachineValue(version ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                          version ? VersionSubkey() : kDefaultEnvironmentSubkey, row.name, &type,
                          &data)) {
      Found(&item, ItemState::Missing, "not there", "the value is not there");
    } else if (type != expectedType) {
      // Compared by type and data: the same text of another type is read
      // otherwise (REG_EXPAND_SZ is expanded).
      std::string found = std::string("a value of type ") + TypeName(type);
      // The data is shown for the two plain string types alone; the data of the others is not a
      // single line of text.
      if (type == REG_SZ || type == REG_EXPAND_SZ) found += " " + data;
      Found(&item, ItemState::Different, found,
            std::string("the value is not of type ") + TypeName(expectedType));
    } else if (row.type == RegistryValueType::Number) {
      DWORD number = 0;
      // The registry stores type and data separately, so a REG_DWORD may hold a number of bytes
      // other than four. The bytes are copied only when the size fits, and the text used otherwise
      // can never equal a number, so such a value comes out as different.
      const bool fits = data.size() == sizeof number;
      if (fits) std::memcpy(&number, data.data(), sizeof number);
      const std::string found = fits ? std::to_string(number) : "a value of another size";
      if (found == expected) Found(&item, ItemState::Intact, found, "the value is as configured");
      else Found(&item, ItemState::Different, found, "the value is not the one configured");
    } else {
      // Case is ignored because the text is a directory and Windows paths do not normally depend
      // on it.
      if (SameIgnoringCase(data, expected.c_str()))
        Found(&item, ItemState::Intact, data, "the value is as configured");
      else Found(&item, ItemState::Different, data, "the value is not the one configured");
    }
    items->push_back(item);
  }
}

// ------------------------------------------------------ the product's templates

// A product template by its three names (design/product_templates.h).
struct ProductTemplate {
  // The name looked for when the product's templates are sought in the data directory.
  const char* opened;
  // The name the setup program copies it under. Where both this and the opened name exist, this
  // one is taken as the newer.
  const char* shipped;
  // The name the shipped file receives when it is put into use. PlaceShippedTemplate and
  // PutShippedTemplateInPlace rename to it.
  const char* renamed;
};
const ProductTemplate kMailDesign = {KRN_TEMPLATE_MAIL_DESIGN_OPENED,
                                     KRN_TEMPLATE_MAIL_DESIGN_SHIPPED,
                                     KRN_TEMPLATE_MAIL_DESIGN_RENAMED};
const ProductTemplate kAdminDatabaseTemplate = {KRN_TEMPLATE_ADMIN_DATABASE_OPENED,
                                                KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED,
                                                KRN_TEMPLATE_ADMIN_DATABASE_RENAMED};
const ProductTemplate kAdminDesignSource = {KRN_TEMPLATE_ADMIN_DESIGN_OPENED,
                                            KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED,
                                            KRN_TEMPLATE_ADMIN_DESIGN_RENAMED};

// A shipped template beside the plain-named one in use (the setup program
// copied a newer version where the start-up's rename could not replace the
// older): the design in use must be the shipped one.
void CheckProductTemplate(const ProductTemplate& product, std::vector<CheckedItem>* items) {
  const std::string opened = DataFilePath(product.opened), shipped = DataFilePath(product.shipped);
  // With one file alone there is nothing to compare and no item is made. That is also the state
  // after PutShippedTemplateInPlace has renamed the shipped file, which is why MendConfiguration
  // counts a vanished item of this kind as mended.
  if (!WhatIfFileThere(opened) || !WhatIfFileThere(shipped)) return;
  CheckedItem item = Item("product template", opened, std::string("the design of ") + shipped,
                          Mend::ProductTemplate, "the template the setup program shipped");
  item.templateFile = product.shipped;
  // For this kind of item the database field carries the name the shipped template is to take, not
  // a product database; PutShippedTemplateInPlace reads it that way.
  item.database = product.renamed;
  const std::string difference = DesignDifference(shipped, opened);
  if (difference.empty())
    Found(&item, ItemState::Intact, "the same design", "the design in use is the one shipped");
  else
    Found(&item, ItemState::Different, "another design",
          "the design in use is not the one shipped (" + difference + ")");
  items->push_back(item);
}

// ------------------------------------------------------------- the views

// The views of one template, each compared by its items with the mail
// design's. In a template the configuration would not choose now they
// are information.
void CheckViews(const std::string& file, DesignTemplate into, bool information,
                std::vector<CheckedItem>* items) {
  const DatabaseStep step;
  const std::string path = DataFilePath(file);
  // An empty name means that the data directory holds no mail design. The check then goes no
  // further than whether each view is there, and the expected text says so.
  const std::string design = NewestProductTemplate(kMailDesign.opened, kMailDesign.shipped);
  const std::string designPath = design.empty() ? "" : DataFilePath(design);
  const DBHANDLE db = OpenOrEnd(path);
  // A handle of 0 stands for no mail design in the rest of the function, both for skipping the
  // comparison and for skipping the close.
  const DBHANDLE source = design.empty() ? 0 : OpenOrEnd(designPath);
  for (std::size_t i = 0; i < std::size(kDesignElements); ++i) {
    const DesignElement& element = kDesignElements[i];
    // The element table covers several templates and several ways of installing. This check takes
    // the elements meant for the given template that are copied from the mail design, since only
    // those have a counterpart to compare with.
    if (element.into != into || element.install != InstallAction::copiedFromMailDesign) continue;
    CheckedItem item = Item("view", file + " " + element.name,
                            design.empty() ? "there" : "there, as in " + design, Mend::Views,
                            design.empty() ? "the view's name (no product mail design to compare with)"
                                           : "the product's mail design " + design);
    // The index into kDesignElements, from which MendConfiguration builds the list of elements for
    // ReplaceViews.
    item.row = i;
    item.templateFile = file;
    NOTEID id = 0;
    const bool there = platform::FindDesignNote(db, element.name, element.lookupClass, &id) == 0;
    std::string difference;
    NOTEID sourceId = 0;
    // Items are compared only when the view is there and a mail design is open. A view the mail
    // design does not know is recorded as a difference too, so it does not pass for the product's.
    if (there && source != 0) {
      if (platform::FindDesignNote(source, element.name, element.lookupClass, &sourceId) == 0)
        difference = ItemsDifference(ItemsOrEnd(source, sourceId, designPath), ItemsOrEnd(db, id, path));
      else
        difference = "the mail design has no view of that name";
    }
    const std::string found = !there ? "not there" : difference.empty() ? item.expected : "there, but " + difference;
    // Tested before the other outcomes, so a view that is missing or differs in such a template is
    // described in the found text but not recorded as Missing or Different.
    if (information)
      Found(&item, ItemState::Information, found,
            "a mail template the configuration would not choose now: not checked");
    else if (!there)
      Found(&item, ItemState::Missing, found, "the template has no element of that name");
    else if (!difference.empty())
      Found(&item, ItemState::Different, found, "the view is not the product's");
    else
      Found(&item, ItemState::Intact, found, "the view is the product's");
    // Without a mail design no difference can have been noted, so the drift left is a view that is
    // missing, and there is no design to copy it from.
    if (design.empty() && Drifted(item))
      CannotMend(&item, "the product's mail design " + DataFilePath(kProductMailDesignFile) +
                            " is not there");
    items->push_back(item);
  }
  if (source != 0) CloseOrEnd(source, designPath);
  CloseOrEnd(db, path);
}

// ---------------------------------------------------- the product's databases

// A product database made from a template (the log database, the separate
// administration database): the template's design elements and access
// entries that are missing, or an entry with lower rights, are drift and
// are mended by adding; an element that differs is information, since a
// database that exists keeps its own design. Its documents are data and
// are never read.
void CheckDatabaseDesign(const char* what, DBHANDLE db, const std::string& file,
                         const std::string& templateFile, std::vector<CheckedItem>* items) {
  const std::string path = DataFilePath(file), templatePath = DataFilePath(templateFile);
  // Only the template is opened and closed here. The database handle belongs to CheckDatabase,
  // which still has to close it after this returns.
  const DBHANDLE source = OpenOrEnd(templatePath);
  const std::vector<DesignNote> wanted = DesignNotesOrEnd(source, templatePath);
  const std::string from = "the product's template " + templateFile;
  // The icon note, whose title the database's info gives (checked with the
  // info): there or not. A database made but not yet given its design has none.
  NOTEID icon = 0;
  uint16_t iconClass = 0;
  if (platform::NextNote(source, VNOTE_CLASS_ICON, 0, &icon, &iconClass) == 0) {
    CheckedItem item = Item(std::string(what) + " design element", path + " icon", "there",
                            Mend::DatabaseNote, from);
    item.database = file;
    item.templateFile = templateFile;
    // The id of the icon in the template, not in the database: AddToDatabase copies that note
    // across when the database has none.
    item.note = icon;
    NOTEHANDLE note = 0;
    // Opened only to learn whether the note exists, and closed at once. Its contents are left to
    // CheckDatabaseInfo.
    if (platform::OpenNote(db, VNOTE_ID_ICON, 0, &note) == 0) {
      platform::CloseNote(note);
      Found(&item, ItemState::Intact, "there", "the database has its icon");
    } else {
      Found(&item, ItemState::Missing, "not there", "the database has no icon note");
    }
    items->push_back(item);
  }
  // Goes through the template's elements, so elements the database has beyond those are not
  // reported.
  for (const DesignNote& note : wanted) {
    CheckedItem item = Item(std::string(what) + " design element", path + " " + note.name,
                            "there, as in " + templateFile, Mend::DatabaseNote, from);
    item.database = file;
    item.templateFile = templateFile;
    item.note = note.id;
    NOTEID id = 0;
    // Looked up by name and class, because the id in note belongs to the template and means
    // nothing in the database.
    if (platform::FindDesignNote(db, note.name.c_str(), note.noteClass, &id) != 0) {
      Found(&item, ItemState::Missing, "not there", "the database has no element of that name");
    } else {
      const std::string difference =
          ItemsDifference(ItemsOrEnd(source, note.id, templatePath), ItemsOrEnd(db, id, path));
      if (difference.empty())
        Found(&item, ItemState::Intact, item.expected, "the element is the template's");
      else
        Found(&item, ItemState::Information, "there, but " + difference,
              "a database that exists keeps its own design: refresh it from the template to "
              "take the product's");
    }
    items->push_back(item);
  }
  std::vector<AclEntryText> templateAcl, acl;
  if (!ReadAcl(source, &templateAcl) || !ReadAcl(db, &acl))
    FatalExit("Error reading the access control list of " + path);
  // Follows the template's entries, so people and groups added to the database's own list are left
  // out of the report and are not touched by a mend.
  for (const AclEntryText& entry : templateAcl) {
    CheckedItem item = Item(std::string(what) + " access entry", path + " " + entry.name,
                            std::string("at least ") + AccessLevelName(entry.level),
                            Mend::AccessEntry, from);
    item.database = file;
    item.accessName = entry.name;
    item.accessLevel = entry.level;
    // Names are matched without regard to case; a difference in case alone must not be reported as
    // a missing entry.
    const auto it = std::find_if(acl.begin(), acl.end(), [&](const AclEntryText& own) {
      return SameIgnoringCase(own.name, entry.name.c_str());
    });
    // Levels are ordered numbers and the template's is a minimum. If the template asks for 4, an
    // entry at 3 is reported as lower, while 4 and 5 are both intact, so rights raised later are
    // not taken back.
    if (it == acl.end())
      Found(&item, ItemState::Missing, "not there", "the access list has no entry of that name");
    else if (it->level < entry.level)
      Found(&item, ItemState::Different, AccessLevelName(it->level), "the entry has lower rights");
    else
      Found(&item, ItemState::Intact, AccessLevelName(it->level), "the entry has the rights");
    items->push_back(item);
  }
  CloseOrEnd(source, templatePath);
}

// The info fields and the icon's title a product database is given: the
// log database's title alone; the separate database's fields 2 and 3 from
// its template and its icon titled with its info.
void CheckDatabaseInfo(const char* what, DBHANDLE db, const std::string& file,
                       const std::string& templateFile, std::vector<CheckedItem>* items) {
  const std::string path = DataFilePath(file);
  std::string info;
  if (!ReadInfoText(db, &info)) FatalExit("Error reading the database information of " + path);
  const std::string title = IconTitle(db);
  // The file name decides which rule applies below and, through item.database, which of the two
  // databases MendConfiguration makes or finishes.
  const bool log = file == kLogDatabaseFile;
  std::string expected, found, wantedTitle;
  if (log) {
    expected = Quoted(kLogDatabaseTitle);
    found = Quoted(info);
  } else {
    const std::string templatePath = DataFilePath(templateFile);
    const DBHANDLE source = OpenOrEnd(templatePath);
    std::string templateInfo;
    if (!ReadInfoText(source, &templateInfo))
      FatalExit("Error getting Source (template) info buffer.");
    CloseOrEnd(source, templatePath);
    // Field 2 of the template's info is the name it goes by, and a database made from it carries
    // that name in field 3 with its own field 2 empty. A template with "Design" in field 2
    // therefore calls for "Design" in field 3 here.
    expected = "field 2 empty, field 3 " + Quoted(InfoField(templateInfo, kTemplateNameField)) +
               ", the icon titled with the info";
    found = "field 2 " + Quoted(InfoField(info, kTemplateNameField)) + ", field 3 " +
            Quoted(InfoField(info, kInheritedTemplateField)) + ", the icon titled " + Quoted(title);
    // All three conditions must hold, and the last compares the icon's title with the whole info
    // text, not with one of its fields.
    const bool same = InfoField(info, kTemplateNameField).empty() &&
                      InfoField(info, kInheritedTemplateField) ==
                          InfoField(templateInfo, kTemplateNameField) &&
                      title == info;
    // Makes the two texts equal, so that the test below can tell intact from different by
    // comparing them. Unless all conditions hold, the found text keeps the actual fields for the
    // message.
    if (same) found = expected;
  }
  CheckedItem item = Item(std::string(what) + " information", path, expected, Mend::DatabaseInfo,
                          log ? "the product (the log database's title)"
                              : "the product's template " + templateFile);
  item.database = file;
  item.templateFile = templateFile;
  if (log ? info == kLogDatabaseTitle : found == expected)
    Found(&item, ItemState::Intact, found, "as the configuration writes it");
  else
    Found(&item, ItemState::Different, found,
          log ? "the info is not the product's title alone"
              : "the database was left half made, or its info was changed");
  items->push_back(item);
}

// A product's database: there and opening, then what it holds.
void CheckDatabase(const char* what, const char* file, const std::string& templateFile, Mend mend,
                   std::vector<CheckedItem>* items) {
  const DatabaseStep step;
  const std::string path = DataFilePath(file);
  CheckedItem item = Item(what, path, "there, and opening", mend,
                          templateFile.empty() ? "the product" : "the product's template " + templateFile);
  item.database = file;
  item.templateFile = templateFile;
  DBHANDLE db = 0;
  const VSTATUS status = platform::OpenDatabase(path, &db);
  // A missing database gives this one item and nothing about its contents, as there is no handle
  // to read them with. A check after the database is made therefore returns more items than the
  // one before.
  if (status == VERR_NO_SUCH_FILE) {
    Found(&item, ItemState::Missing, "not there", "the database is not there");
    // The database is made from its template, so without one the item is reported but cannot be
    // mended.
    if (templateFile.empty())
      CannotMend(&item, std::string("its template is not in the data directory"));
    items->push_back(item);
    return;
  }
  if (status != 0) {
    // A database that does not open is never replaced: its data would go.
    Found(&item, ItemState::Different, "does not open: " + platform::StatusText(status),
          "the database is there but does not open");
    CannotMend(&item, "a database that does not open is never made again: its data would go");
    items->push_back(item);
    return;
  }
  Found(&item, ItemState::Intact, "there, and opening", "the database opens");
  items->push_back(item);
  // The information and the design are both judged against the template. Without one, the check
  // ends at whether the database opens.
  if (!templateFile.empty()) {
    CheckDatabaseInfo(what, db, file, templateFile, items);
    CheckDatabaseDesign(what, db, file, templateFile, items);
  }
  platform::CloseDatabase(db);
}

// ------------------------------------------------ the administration design

// What the administration design's copy brought into the address book: as
// its source holds it while the source is there (before the first
// configuration, or shipped again), else as the record's digests keep it.
struct ExpectedAdmin {
  std::vector<CopiedElement> elements;
  std::string source;  // the source's file; "" for the record's digests
  // False means that nothing tells which elements to expect, which is not the same as an empty
  // list. CheckAdminDesign then reports one item as information and compares nothing.
  bool known = false;
};

// Tries three sources in order and stops at the first that answers: the copy made in this run, a
// source template in the data directory, and the saved record. The source name is filled in for
// the second alone, so the first and the third are compared by digest.
ExpectedAdmin AdminDesignExpected() {
  ExpectedAdmin expected;
  // A repair that has just run the copy knows what it brought.
  bool known = false;
  if (CopiedAdminElements(&expected.elements, &known) && known) {
    expected.known = true;
    return expected;
  }
  // Anything the failed attempt left in the list is dropped, so that it cannot mix with the
  // elements of the next source.
  expected.elements.clear();
  expected.source = NewestProductTemplate(kAdminDesignSource.opened, kAdminDesignSource.shipped);
  if (!expected.source.empty()) {
    const std::string path = DataFilePath(expected.source);
    const DatabaseStep step;
    const DBHANDLE db = OpenOrEnd(path);
    if (!AdminElementsOf(db, &expected.elements)) FatalExit("Error reading the design of " + path);
    CloseOrEnd(db, path);
    expected.known = true;
    return expected;
  }
  RecordEntries record;
  // A record without the list of names cannot say what was copied, so the result goes back with
  // known still false.
  if (!ReadConfigurationRecord({kRecordAdminElements, kRecordAdminDigests}, &record) ||
      record.count(kRecordAdminElements) == 0)
    return expected;
  // Cuts a list at its commas. For "A,B" the comma is at 1, giving "A" and a new start at 2; no
  // further comma is found, so the end of the text, 3, is used and gives "B". An empty text gives
  // no parts, and a comma at the very end adds none.
  const auto split = [](const std::string& list) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      parts.push_back(list.substr(at, comma - at));
      at = comma + 1;
    }
    return parts;
  };
  const std::vector<std::string> names = split(record[kRecordAdminElements]);
  // If the record has no digests, the lookup yields an empty text and so an empty list, and the
  // elements below keep the default class and no digest.
  const std::vector<std::string> digests = split(record[kRecordAdminDigests]);
  // Names and digests belong together by position. A shorter list of digests is allowed, and the
  // names past its end are then checked for presence alone.
  for (std::size_t i = 0; i < names.size(); ++i) {
    CopiedElement element;
    element.name = names[i];
    // Stands in when the class is not recorded, so the element can still be looked up among these
    // kinds by its name.
    element.noteClass = kViewsFormsAgents;
    // "0004:0123456789ABCDEF": the class and the digest; a record of an
    // earlier version has names alone.
    if (i < digests.size() && digests[i].size() > 5 && digests[i][4] == ':') {
      // The four characters before the colon are read as a hexadecimal number and the digest
      // starts at index 5. "0004:0123456789ABCDEF" gives class 4 and digest "0123456789ABCDEF".
      // The test above ensures that the colon and at least one digest character are there.
      element.noteClass = static_cast<uint16_t>(std::stoul(digests[i].substr(0, 4), nullptr, 16));
      element.digest = digests[i].substr(5);
    }
    expected.elements.push_back(element);
  }
  expected.known = true;
  return expected;
}

void CheckAdminDesign(std::vector<CheckedItem>* items) {
  const DatabaseStep step;
  const ExpectedAdmin expected = AdminDesignExpected();
  const std::string path = DataFilePath(kAddressBookTemplateFile);
  const DBHANDLE db = OpenOrEnd(path);
  const std::string sourcePath = expected.source.empty() ? "" : DataFilePath(expected.source);
  // No source is opened when the elements come from this run's copy or from the record. A handle
  // of 0 then sends the comparison below to the digests and bars a mend of what has drifted.
  const DBHANDLE source = expected.source.empty() ? 0 : OpenOrEnd(sourcePath);
  const std::string from = expected.source.empty()
                               ? "the record's digests of the elements the configuration copied"
                               : "the product's administration design " + expected.source;
  // With nothing to go by, the element list is empty and the loop below adds nothing, so this item
  // is what keeps the gap visible in the report. Its mend is None because there is nothing to
  // restore from.
  if (!expected.known) {
    CheckedItem item = Item("administration design element", kAddressBookTemplateFile,
                            "the product's elements", Mend::None,
                            "nothing: no source and no record of what was copied");
    Found(&item, ItemState::Information, "not compared",
          "neither the administration design's source nor the record says what it holds");
    items->push_back(item);
  }
  for (const CopiedElement& element : expected.elements) {
    CheckedItem item = Item("administration design element",
                            std::string(kAddressBookTemplateFile) + " " + element.name,
                            "there, as the product's", Mend::AdminDesign, from);
    NOTEID id = 0;
    std::string difference;
    const bool there = platform::FindDesignNote(db, element.name.c_str(), element.noteClass, &id) == 0;
    if (there) {
      const NoteItems found = ItemsOrEnd(db, id, path);
      // With a source, the items of both notes are compared and the message can name the
      // difference. Without one, the digest of the items found is set against the recorded digest,
      // which tells only that something changed. With neither, being there is enough.
      if (source != 0)
        difference = ItemsDifference(ItemsOrEnd(source, element.id, sourcePath), found);
      else if (!element.digest.empty() && ItemsDigest(found) != element.digest)
        difference = "its items are not those the configuration copied";
    }
    if (!there) Found(&item, ItemState::Missing, "not there", "the template has no element of that name");
    else if (!difference.empty()) Found(&item, ItemState::Different, "there, but " + difference, "the element is not the product's");
    else if (source == 0 && element.digest.empty())
      Found(&item, ItemState::Intact, "there", "the element is there (a record of an earlier version keeps no digest)");
    else Found(&item, ItemState::Intact, "there, as the product's", "the element is the product's");
    // A digest can show that an element has changed but cannot rebuild it, so drift found without
    // the source is reported as not mendable.
    if (Drifted(item) && source == 0)
      CannotMend(&item, "the administration design's source " +
                            DataFilePath(KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED) +
                            " is not in the data directory (the package puts it back)");
    items->push_back(item);
  }
  if (source != 0) CloseOrEnd(source, sourcePath);
  CloseOrEnd(db, path);
}

}  // namespace

// ------------------------------------------------------------ the values in force

bool RegistryValuesInForce(PresetValues* values) {
  // Returns whether the registry shows signs of the product and fills in the entered values it can
  // recover. The two are separate: a row may count as a sign without belonging to a field, and a
  // value the system has anyway may fill a field without counting as a sign.
  bool any = false;
  for (const RegistryValueRow& row : kRegistryValues) {
    const Field* field = FieldOfRow(row);
    const bool version = row.place == RegistryPlace::VersionKey;
    DWORD type = 0;
    std::string data;
    if (!ReadMachineValue(version ? HKEY_LOCAL_MACHINE : HKEY_USERS,
                          version ? VersionSubkey() : kDefaultEnvironmentSubkey, row.name, &type, &data))
      continue;
    // A value the system has whether the product is there or not tells
    // nothing of the configuration.
    if (row.removal == OnRemoval::Removed) any = true;
    // A row without a field in the current mode has already counted as a sign above, but there is
    // nowhere to put its value.
    if (field == nullptr) continue;
    if (row.type == RegistryValueType::Number) {
      DWORD number = 0;
      // A value of the wrong type or size leaves the preset untouched, so no number is made up
      // from bytes that do not hold one.
      if (type != REG_DWORD || data.size() != sizeof number) continue;
      std::memcpy(&number, data.data(), sizeof number);
      values->*field->presetNumber = static_cast<int>(number);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      if (type == REG_EXPAND_SZ) {
        char expanded[MAX_PATH + 1] = {};
        // The call returns the length needed, counting the final null, or 0 on failure. A result
        // larger than the buffer means that the text did not fit, and in both cases the unexpanded
        // text is kept.
        const DWORD length = ExpandEnvironmentStringsA(data.c_str(), expanded, sizeof expanded);
        if (length > 0 && length <= sizeof expanded) data = expanded;
      }
      // As the directory was entered: the value's final backslash is the
      // configuration's own, but for a drive's root.
      if (data.size() > 3 && data.back() == '\\') data.pop_back();
      values->*field->presetText = data;
    }
  }
  return any;
}

// Gathers signs of an earlier configuration from the registry, the data directory and, while the
// platform runs, its settings and templates. One sign is enough for true. The administration
// choice is worked out along the way from what is found.
bool ValuesInForce(bool platformRunning, PresetValues* values) {
  bool any = RegistryValuesInForce(values);
  const bool admin = IsSet(installParams.adminTemplatesFlag);
  if (WhatIfFileThere(DataFilePath(kLogDatabaseFile))) any = true;
  // The separate database's file settles the choice at once. The search of the templates below
  // fills the choice in only if it is still open, so this finding has precedence over a copy in
  // the address book template.
  if (admin && WhatIfFileThere(DataFilePath(kAdminDatabaseFile))) {
    any = true;
    values->adminChoice = kAdminSeparate;
  }
  // What follows calls the platform, to read its setting and to open databases. Without it, the
  // answer rests on the registry and the files alone.
  if (!platformRunning) return any;
  std::string list;
  if (IsSet(installParams.coreServerFlag) &&
      platform::GetEnvironmentValue(kAddinSetting, &list) == 0 && ListsAddin(list, kProductAddin))
    any = true;
  // The product's elements by name in the templates the configuration changes.
  const struct {
    std::string file;
    DesignTemplate into;
  } targets[] = {{installParams.mailTemplateName, DesignTemplate::mailTemplate},
                 {kMailboxTemplateFile, DesignTemplate::mailboxTemplate},
                 {kAddressBookTemplateFile, DesignTemplate::addressBookTemplate}};
  for (const auto& target : targets) {
    const DatabaseStep step;
    DBHANDLE db = 0;
    // A template that does not open gives no sign and is passed over. Unlike the checks, this
    // search does not end the run over it.
    if (platform::OpenDatabase(DataFilePath(target.file), &db) != 0) continue;
    for (const DesignElement& element : kDesignElements) {
      NOTEID id = 0;
      // Elements marked as kept in the template are not looked for, so finding one there does not
      // count as a sign of the configuration.
      if (element.into != target.into || element.install == InstallAction::keptInTemplate ||
          platform::FindDesignNote(db, element.name, element.lookupClass, &id) != 0)
        continue;
      any = true;
      // Elements of the product in the address book template mean that the design was copied
      // there, but that is recorded only in a mode with the administration templates and while no
      // choice has been set.
      if (target.into == DesignTemplate::addressBookTemplate && admin && !values->adminChoice)
        values->adminChoice = kAdminCopy;
    }
    platform::CloseDatabase(db);
  }
  return any;
}

// The order of the items is also the order in which MendConfiguration takes them: directories
// first, then settings, then templates and what is built on them. It is called again after a mend,
// so it must go by the state of the machine at the time of the call.
std::vector<CheckedItem> CheckConfiguration(const ConfigValues& values) {
  std::vector<CheckedItem> items;
  const Mode* mode = RunMode();
  // Flags that match no mode give an empty list, which also leaves MendConfiguration with nothing
  // to do.
  if (mode == nullptr) return items;
  CheckDirectories(values, &items);
  if (mode->settings) {
    if (IsSet(installParams.coreServerFlag)) CheckAddin(&items);
    CheckRegistryValues(values, &items);
  }
  if (mode->designs == Designs::None) return items;
  // The name of the file that receives the administration design: the address book template, the
  // separate database, or neither. It chooses between the two checks further down, and at most one
  // of them runs.
  const std::string admin = AdminDesignOf(*mode, values);
  CheckProductTemplate(kMailDesign, &items);
  // This template matters only to the separate database, so it is not checked when the design goes
  // into the address book template or nowhere.
  if (admin == kAdminDatabaseFile) CheckProductTemplate(kAdminDatabaseTemplate, &items);
  // The views belong in the mail template a configuration now would choose,
  // the newest; the others are shown as they are.
  CheckViews(installParams.mailTemplateName, DesignTemplate::mailTemplate, false, &items);
  // The list of mail templates may include the chosen one, which has just been checked in full. It
  // is skipped by name, ignoring case, so its views do not appear twice.
  for (const std::string& other : installParams.mailTemplates)
    if (!SameIgnoringCase(other, installParams.mailTemplateName.c_str()))
      CheckViews(other, DesignTemplate::mailTemplate, true, &items);
  CheckViews(kMailboxTemplateFile, DesignTemplate::mailboxTemplate, false, &items);
  if (admin == kAddressBookTemplateFile)
    CheckAdminDesign(&items);
  else if (admin == kAdminDatabaseFile)
    CheckDatabase("administration database", kAdminDatabaseFile,
                  NewestProductTemplate(kAdminDatabaseTemplate.opened, kAdminDatabaseTemplate.shipped),
                  Mend::AdminDatabase, &items);
  CheckDatabase("log database", kLogDatabaseFile,
                NewestProductTemplate(KRN_TEMPLATE_LOG_OPENED, KRN_TEMPLATE_LOG_SHIPPED),
                Mend::LogDatabase, &items);
  return items;
}

// ------------------------------------------------------------------ the mend

namespace {

void RenameOrEnd(const std::string& from, const std::string& to) {
  unsigned long error = 0;
  if (RenameFileOnMachine(from, to, &error)) LogChange("renamed " + from + " to " + to);
  else FatalExit("Install cannot rename " + from + " to " + to + ": " + WindowsErrorText(error));
}

// Puts a product template under the name the start-up's rename gives it
// when only the shipped one is there: a repair reads it there.
void PlaceShippedTemplate(const ProductTemplate& product) {
  // Acts only when the shipped file is there alone. If the opened name exists too, the replacement
  // is left to PutShippedTemplateInPlace, which keeps a backup of the older one.
  if (WhatIfFileThere(DataFilePath(product.opened)) || !WhatIfFileThere(DataFilePath(product.shipped)))
    return;
  RenameOrEnd(DataFilePath(product.shipped), DataFilePath(product.renamed));
}

// The shipped template in place of the older one in use, the older kept
// as its backup (replacing an earlier backup of it).
void PutShippedTemplateInPlace(const CheckedItem& item) {
  const std::string renamed = DataFilePath(item.database);
  const std::string backup = DataFilePath(RunBackupFile(item.database));
  // Each step frees the name the next one needs: the old backup goes, the template in use moves to
  // the backup name, and the shipped one takes the name left free.
  if (WhatIfFileThere(backup)) DeleteDataFile(backup);
  RenameOrEnd(renamed, backup);
  RenameOrEnd(DataFilePath(item.templateFile), renamed);
}

// Handles the two mends that add to a database in place, a single access entry or a single note.
// Nothing is deleted, in keeping with a database that holds its own data and design.
void AddToDatabase(const CheckedItem& item) {
  const DatabaseStep step;
  const std::string path = DataFilePath(item.database), templatePath = DataFilePath(item.templateFile);
  const DBHANDLE db = OpenOrEnd(path);
  if (item.mend == Mend::AccessEntry) {
    // Serves both a missing entry and one with lower rights, using the template's level that the
    // check stored in the item.
    if (platform::SetAclEntry(db, item.accessName, item.accessLevel) != 0)
      FatalExit("Error setting the access entry " + item.accessName + " in " + path);
  } else if (item.mend == Mend::DatabaseNote) {
    const DBHANDLE source = OpenOrEnd(templatePath);
    VDBID sourceId = {}, targetId = {};
    VREPLICAINFO sourceReplica = {}, targetReplica = {};
    // The copy needs the identity and the replica information of both databases. The chain stops
    // at the first call that fails, so the copy is not tried with values that were not filled in.
    if (platform::GetDatabaseId(source, &sourceId) != 0 || platform::GetDatabaseId(db, &targetId) != 0 ||
        platform::GetReplicaInfo(source, &sourceReplica) != 0 ||
        platform::GetReplicaInfo(db, &targetReplica) != 0 ||
        platform::CopyNote(source, &sourceId, &sourceReplica, item.note, db, &targetId,
                           &targetReplica, nullptr, nullptr) != 0)
      FatalExit("Error copying a design element from " + templatePath + " to " + path);
    CloseOrEnd(source, templatePath);
  }
  CloseOrEnd(db, path);
}

}  // namespace

// Works in two passes. Mends that stand alone run at once in the order of the items, while views,
// databases and the administration design are only noted and then made once each, however many
// items ask for them. Returns whether the list of changes grew.
bool MendConfiguration(const ConfigValues& values, std::vector<CheckedItem>* items) {
  const SettingsValues settings = SettingsOf(values);
  // The length of the list of changes serves as a counter. Comparing it before and after a step
  // tells whether that step had anything to change, both for the whole run and for single items.
  const std::size_t changesBefore = WhatIfChanges().size();
  bool views = false, logDatabase = false, adminDatabase = false, adminDesign = false;
  std::vector<std::string> viewTemplates;
  for (CheckedItem& item : *items) {
    if (!Drifted(item)) continue;
    const std::size_t before = WhatIfChanges().size();
    switch (item.mend) {
      case Mend::Directory: CreateDirectoryPath(item.where.c_str()); break;
      case Mend::RegistryValue: SetRegistryRow(kRegistryValues[item.row], settings); break;
      case Mend::Addin: RegisterProductAddin(); break;
      case Mend::ProductTemplate: PutShippedTemplateInPlace(item); break;
      case Mend::Views:
        views = true;
        // Each template is noted once: three drifted views in one file give one entry here and a
        // single ReplaceViews call below, with one backup name.
        if (std::find(viewTemplates.begin(), viewTemplates.end(), item.templateFile) == viewTemplates.end())
          viewTemplates.push_back(item.templateFile);
        break;
      case Mend::LogDatabase:
      case Mend::DatabaseInfo:
        // Two kinds of item arrive here, a missing log database and wrong information in either
        // database. The file name in the item tells them apart, as the kind alone does not.
        if (item.database == kLogDatabaseFile) logDatabase = true;
        else adminDatabase = true;
        break;
      case Mend::AdminDatabase: adminDatabase = true; break;
      case Mend::AdminDesign: adminDesign = true; break;
      case Mend::DatabaseNote:
      case Mend::AccessEntry: AddToDatabase(item); break;
      case Mend::None:
      case Mend::Unmendable:
        LogEvent("not mended: " + item.what + " " + item.where + ": " +
                 (item.notMended.empty() ? std::string("it cannot be mended") : item.notMended));
        break;
    }
    // For the kinds that were only noted, nothing has run yet and this gives false. The steps
    // after the loop set it again for those items.
    item.wouldMend = WhatIfChanges().size() > before;
  }
  // What is made from a template is made after the templates are in place,
  // each once.
  if (views || logDatabase || adminDatabase || adminDesign)
    PlaceShippedTemplate(kMailDesign);
  for (const std::string& file : viewTemplates) {
    const std::size_t before = WhatIfChanges().size();
    // Collects the drifted views of this one file, using item.row to find their entries in the
    // element table. Views that are intact are left out of the list.
    std::vector<const DesignElement*> replaced;
    for (const CheckedItem& item : *items)
      if (Drifted(item) && item.mend == Mend::Views && item.templateFile == file)
        replaced.push_back(&kDesignElements[item.row]);
    ReplaceViews(file, replaced, RunBackupFile(file));
    // All views of the file were replaced by one call, so they share one result: if the list of
    // changes grew, each of them is marked.
    for (CheckedItem& item : *items)
      if (Drifted(item) && item.mend == Mend::Views && item.templateFile == file)
        item.wouldMend = WhatIfChanges().size() > before;
  }
  // Runs one of the noted steps and marks the items it covers. The function belongs picks those
  // items, because one step may answer for several: a database's own item as well as the one for
  // its information.
  const auto madeFrom = [&](bool wanted, auto make, auto belongs) {
    if (!wanted) return;
    const std::size_t before = WhatIfChanges().size();
    make();
    for (CheckedItem& item : *items)
      if (Drifted(item) && belongs(item)) item.wouldMend = WhatIfChanges().size() > before;
  };
  madeFrom(logDatabase, [] {
    int existed = 0;
    CreateLogDatabase(&existed);
  }, [](const CheckedItem& item) {
    return item.database == kLogDatabaseFile &&
           (item.mend == Mend::LogDatabase || item.mend == Mend::DatabaseInfo);
  });
  madeFrom(adminDatabase, [] {
    PlaceShippedTemplate(kAdminDatabaseTemplate);
    PlaceShippedTemplate(kAdminDesignSource);
    // A database that is there was left half made: it is finished in place.
    if (WhatIfFileThere(DataFilePath(kAdminDatabaseFile))) WriteSeparateDatabaseInfo();
    else InstallSeparateDatabase();
  }, [](const CheckedItem& item) {
    return item.database == kAdminDatabaseFile &&
           (item.mend == Mend::AdminDatabase || item.mend == Mend::DatabaseInfo);
  });
  madeFrom(adminDesign, [] {
    PlaceShippedTemplate(kAdminDatabaseTemplate);
    PlaceShippedTemplate(kAdminDesignSource);
    InstallIntoAddressBookTemplate();
  }, [](const CheckedItem& item) { return item.mend == Mend::AdminDesign; });

  const bool changed = WhatIfChanges().size() > changesBefore;
  // A what-if run stops here with wouldMend as its result. A second check would only find the same
  // drift again, so mended and notMended are not worked out.
  if (WhatIf()) return changed;
  // Mended means mended: the mend ran, and the item is intact now.
  const std::vector<CheckedItem> after = CheckConfiguration(values);
  for (CheckedItem& item : *items) {
    if (!Drifted(item) || item.mend == Mend::Unmendable || item.mend == Mend::None) continue;
    // Matched by what and where, not by position, because the two lists can differ in length: a
    // database that was missing gave one item before and gives items for its contents now.
    const auto now = std::find_if(after.begin(), after.end(), [&](const CheckedItem& again) {
      return again.what == item.what && again.where == item.where;
    });
    // A shipped template put in place leaves no such item to check.
    item.mended = now == after.end() ? item.mend == Mend::ProductTemplate : !Drifted(*now);
    // A reason already recorded is kept. Otherwise the text tells an item that is no longer
    // checked from one that is checked and still drifted, and gives the new state and its reason
    // for the latter.
    if (!item.mended && item.notMended.empty())
      item.notMended = now == after.end() ? "it is not checked after the mend"
                                          : "still " + std::string(StateName(now->state)) +
                                                " after the mend: " + now->reason;
  }
  return changed;
}
