// Address book design installation and the design-installation driver.
#include "design/install_designs.h"

#include <windows.h>

#include "core/data_files.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "design/create_from_template.h"
#include "core/text.h"
#include "design/data_paths.h"
#include "design/design_compare.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "design/log_database.h"
#include "design/mail_views.h"
#include "framework/afxwin.h"
#include "platform/platform_calls.h"
#include "res/resource.h"

namespace {

constexpr uint16_t kInfoFieldLimit = 127;
constexpr char kSavingFailed[] = "Error saving ";

// The administration design's elements the copy into the address book
// brought, and whether a copy ran.
std::vector<CopiedElement> copiedAdminElements;
bool adminCopyRan = false;
bool adminCopyKnown = false;

// True when the database at `path` opens; it is closed again at once.
bool Opens(const std::string& path) {
  DBHANDLE db = 0;
  if (platform::OpenDatabase(path, &db) != 0) return false;
  platform::CloseDatabase(db);
  return true;
}

void CheckStandardFiles(int adminChoice) {
  const DatabaseStep step;
  const std::string paths[3] = {DataFilePath(installParams.mailTemplateName),
                                DataFilePath(kMailboxTemplateFile),
                                DataFilePath(installParams.addressBookFile)};
  const std::string pubnamesPath = DataFilePath(kAddressBookTemplateFile);

  // All three opens are attempted before any is closed.
  DBHANDLE handles[3] = {};
  bool opened[3] = {};
  for (int i = 0; i < 3; ++i) opened[i] = platform::OpenDatabase(paths[i], &handles[i]) == 0;
  for (int i = 0; i < 3; ++i)
    if (opened[i]) platform::CloseDatabase(handles[i]);
  const bool basePresent = opened[0] && opened[1] && opened[2];
  const bool pubnamesPresent = Opens(pubnamesPath);  // tried in every case
  const bool allPresent = basePresent && pubnamesPresent;

  if (adminChoice != 0 ? basePresent : allPresent) return;
  FatalExit("The Vornel data directory does not contain all the standard Vornel files "
            "required by KRN. Close the Install program, check that the data directory "
            "contains " +
            installParams.addressBookFile + ", " + kMailboxTemplateFile + " " +
            installParams.mailTemplateName + " and restart Install");
}

}  // namespace

void WriteSeparateDatabaseInfo() {
  const DatabaseStep step;
  const std::string databasePath = DataFilePath(kAdminDatabaseFile);
  const std::string templatePath = DataFilePath(kAdminDatabaseTemplateFile);
  DBHANDLE target = 0;
  DBHANDLE templateDb = 0;
  if (platform::OpenDatabase(databasePath, &target) != 0)
    FatalExit("Error opening " + databasePath);
  if (platform::OpenDatabase(templatePath, &templateDb) != 0)
    FatalExit("Error opening " + templatePath);

  // One byte more than the platform's buffer, so the text always ends.
  char templateInfo[VINFO_SIZE + 1] = {};
  char targetInfo[VINFO_SIZE + 1] = {};
  if (platform::ReadDatabaseInfo(templateDb, templateInfo) != 0)
    FatalExit("Error getting Source (template) info buffer.");
  if (platform::ReadDatabaseInfo(target, targetInfo) != 0)
    FatalExit("Error getting Target info buffer.");

  char templateName[kInfoFieldLimit + 1] = {};
  platform::GetInfoField(templateInfo, kTemplateNameField, templateName, kInfoFieldLimit);
  platform::SetInfoField(targetInfo, kTemplateNameField, nullptr);
  platform::SetInfoField(targetInfo, kInheritedTemplateField, templateName);
  if (platform::WriteDatabaseInfo(target, targetInfo) != 0)
    FatalExit("Error setting database info buffer.");

  NOTEHANDLE iconNote = 0;
  if (platform::OpenNote(target, VNOTE_ID_ICON, 0, &iconNote) != 0)
    FatalExit("Error opening the Icon Note.");
  platform::SetTextItem(iconNote, "$TITLE", targetInfo, VTEXT_TO_NUL);
  platform::UpdateNote(iconNote, 0);
  platform::CloseNote(iconNote);
  // The close saves the info fields and the icon's title written above: a
  // failed save is told, and the installation goes on.
  if (platform::CloseDatabase(target) != 0) ShowInstallError(kSavingFailed + databasePath);
  platform::CloseDatabase(templateDb);
}

bool InstallSeparateDatabase() {
  const DatabaseStep step;
  const std::string databasePath = DataFilePath(kAdminDatabaseFile);
  const std::string templatePath = DataFilePath(kAdminDatabaseTemplateFile);
  bool designRefreshNeeded = false;

  DBHANDLE target = 0;
  const VSTATUS probe = platform::OpenDatabase(databasePath, &target);
  if (probe == 0) {
    designRefreshNeeded = true;
    platform::CloseDatabase(target);
  } else {
    // Only a missing file is created: a file that is there but does not open
    // would be replaced by the forced create, so the run ends and it stays.
    if (probe != VERR_NO_SUCH_FILE) FatalExit("Error opening " + databasePath);
    CreateDatabaseFromTemplate(templatePath, databasePath);
    WriteSeparateDatabaseInfo();
  }

  DeleteDataFile(DataFilePath(kAdminDesignSourceFile));
  return designRefreshNeeded;
}

bool AdminElementsOf(DBHANDLE source, std::vector<CopiedElement>* elements) {
  std::vector<DesignNote> notes;
  if (!ReadDesignNotes(source, kViewsFormsAgents, &notes)) return false;
  for (const DesignNote& note : notes) {
    bool kept = false;
    for (const DesignElement& element : kDesignElements)
      kept = kept || (element.into == DesignTemplate::addressBookTemplate &&
                      element.install == InstallAction::keptInTemplate &&
                      SameIgnoringCase(note.name, element.name) &&
                      (note.noteClass & element.lookupClass) != 0);
    if (kept) continue;
    NoteItems items;
    if (!ReadNoteItems(source, note.id, &items)) return false;
    elements->push_back({note.name, note.noteClass, ItemsDigest(items), note.id});
  }
  return true;
}

// The address-book template branch; the design always needs a refresh after.
bool InstallIntoAddressBookTemplate() {
  const DatabaseStep step;
  const std::string sourcePath = DataFilePath(kAdminDesignSourceFile);
  const std::string targetPath = DataFilePath(kAddressBookTemplateFile);
  const std::string backupPath = DataFilePath(kAddressBookBackupFile);
  const std::string separateTemplatePath = DataFilePath(kAdminDatabaseTemplateFile);

  DBHANDLE source = 0;
  DBHANDLE target = 0;
  if (platform::OpenDatabase(sourcePath, &source) != 0)
    FatalExit("Error opening " + sourcePath);
  if (platform::OpenDatabase(targetPath, &target) != 0)
    FatalExit("Error opening " + targetPath);
  CreateDatabaseFromTemplate(targetPath, backupPath);

  // The template's elements that the copy below replaces go first; the
  // product's source gives up those the template keeps.
  NOTEID noteId = 0;
  for (const DesignElement& element : kDesignElements) {
    if (element.into != DesignTemplate::addressBookTemplate) continue;
    if (element.install == InstallAction::replacedByDesignCopy) {
      if (platform::FindDesignNote(target, element.name, element.lookupClass, &noteId) == 0)
        platform::DeleteNote(target, noteId, 0);
    } else if (element.install == InstallAction::everyReplacedByDesignCopy) {
      // Every element of that name goes; the bound ends a deletion that never
      // takes effect.
      for (int lookups = 0; lookups < kMaxDesignLookups; ++lookups) {
        if (platform::FindDesignNote(target, element.name, element.lookupClass, &noteId) != 0)
          break;
        platform::DeleteNote(target, noteId, 0);
      }
    } else if (element.install == InstallAction::keptInTemplate) {
      if (platform::FindDesignNote(source, element.name, element.lookupClass, &noteId) == 0)
        platform::DeleteNote(source, noteId, 0);
    }
  }

  // What the copy brings, for the record: a check compares with it once
  // the source is gone.
  copiedAdminElements.clear();
  adminCopyRan = true;
  adminCopyKnown = AdminElementsOf(source, &copiedAdminElements);
  if (platform::CopyNoteClasses(source, target, SinceTheBeginning(), kViewsFormsAgents) != 0)
    FatalExit("Error copying views and forms to pubnames.vpl.");

  if (platform::CloseDatabase(target) != 0) FatalExit("Error closing pubnames.vpl.");
  if (platform::CloseDatabase(source) != 0) FatalExit("Error closing krnamesi.vpl.");

  DeleteDataFile(separateTemplatePath);
  DeleteDataFile(sourcePath);
  return true;
}

namespace {

const char* RefreshNotice(bool logDatabaseExisted, bool designRefreshNeeded) {
  if (logDatabaseExisted && designRefreshNeeded)
    return "When the install utility is done, refresh the design of the KRN Error & "
           "Event Log and Address Book databases. \n\n";
  if (logDatabaseExisted)
    return "When the install utility is done, refresh the design of the KRN Error & "
           "Event Log database. \n\n";
  if (designRefreshNeeded)
    return "When the install utility is done, refresh the design of the Address Book "
           "database.\n\n";
  return "";
}

}  // namespace

bool CopiedAdminElements(std::vector<CopiedElement>* elements, bool* known) {
  *elements = copiedAdminElements;
  *known = adminCopyKnown;
  return adminCopyRan;
}

void InstallDatabaseDesigns(int adminChoice) {
  CheckStandardFiles(adminChoice);
  InstallMailTemplateViews();

  int logDatabaseExisted = 0;
  CreateLogDatabase(&logDatabaseExisted);

  bool designRefreshNeeded = false;
  if (IsSet(installParams.adminTemplatesFlag))
    designRefreshNeeded =
        adminChoice != 0 ? InstallSeparateDatabase() : InstallIntoAddressBookTemplate();

  CString viewsCopied;
  AfxFormatString1(viewsCopied, IDS_VIEWS_COPIED, installParams.mailTemplateName.c_str());
  ShowInstallNotice(RefreshNotice(logDatabaseExisted == 1, designRefreshNeeded) +
                   viewsCopied.str());
}
