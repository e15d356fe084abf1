// Mail template view installation.
#include "design/mail_views.h"

#include "core/fatal.h"
#include "core/install_params.h"
#include "core/writes.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "platform/platform_calls.h"

namespace {

// One view of the mail design copied into `target`: its note found in the
// mail design, both replicas' information read, the note copied. The texts
// name the target's replica information and the copy as each caller's
// messages do.
void CopyView(DBHANDLE source, VDBID* sourceId, DBHANDLE target, VDBID* targetId,
              const DesignElement& view, const std::string& targetReplicaFailed,
              const std::string& copyFailed) {
  NOTEID noteId = 0;
  if (platform::FindDesignNote(source, view.name, view.lookupClass, &noteId) != 0)
    FatalExit("Error getting note ID from a view inside krmail.vpl.");
  VREPLICAINFO sourceReplica = {};
  VREPLICAINFO targetReplica = {};
  if (platform::GetReplicaInfo(source, &sourceReplica) != 0)
    FatalExit("Error getting the replica information for krmail.vpl.");
  if (platform::GetReplicaInfo(target, &targetReplica) != 0) FatalExit(targetReplicaFailed);
  if (platform::CopyNote(source, sourceId, &sourceReplica, noteId, target, targetId,
                         &targetReplica, nullptr, nullptr) != 0)
    FatalExit(copyFailed);
}


// A template the views go into: opened, backed up first.
DBHANDLE OpenTarget(const std::string& path, const std::string& backupPath) {
  DBHANDLE target = 0;
  if (platform::OpenDatabase(path, &target) != 0) FatalExit("Error opening " + path);
  CreateDatabaseFromTemplate(path, backupPath);
  return target;
}

// One view put in place of an earlier copy (a target without one is fine).
void ReplaceView(DBHANDLE source, VDBID* sourceId, DBHANDLE target, VDBID* targetId,
                 const DesignElement& view, const std::string& targetReplicaFailed,
                 const std::string& copyFailed) {
  NOTEID noteId = 0;
  if (platform::FindDesignNote(target, view.name, view.lookupClass, &noteId) == 0)
    platform::DeleteNote(target, noteId, 0);
  CopyView(source, sourceId, target, targetId, view, targetReplicaFailed, copyFailed);
}

}  // namespace

void InstallMailTemplateViews() {
  const DatabaseStep step;
  const std::string sourcePath = DataFilePath(kProductMailDesignFile);
  DBHANDLE source = 0;
  if (platform::OpenDatabase(sourcePath, &source) != 0)
    FatalExit("Error opening " + sourcePath);
  DBHANDLE target = OpenTarget(DataFilePath(installParams.mailTemplateName),
                               DataFilePath(kMailTemplateBackupFile));

  VDBID sourceId = {};
  VDBID targetId = {};
  if (platform::GetDatabaseId(source, &sourceId) != 0)
    FatalExit("Error getting ID from krmail.vpl database.");
  if (platform::GetDatabaseId(target, &targetId) != 0)
    FatalExit("Error getting ID from mail.vpl database.");

  DesignTemplate current = DesignTemplate::mailTemplate;
  for (const DesignElement& view : kDesignElements) {
    if (view.install != InstallAction::copiedFromMailDesign) continue;
    if (view.into != current) {
      // The mail template is closed before the mailbox template is opened
      // ("daatabase" as the message has always read).
      if (platform::CloseDatabase(target) != 0)
        FatalExit("Error closing " + installParams.mailTemplateName + " daatabase.");
      target = OpenTarget(DataFilePath(kMailboxTemplateFile), DataFilePath(kMailboxBackupFile));
      if (platform::GetDatabaseId(target, &targetId) != 0)
        FatalExit("Error getting ID from mailbox.vpl database.");
      current = view.into;
    }
    ReplaceView(source, &sourceId, target, &targetId, view,
                "Error getting the replica information for mailbox.vpl.",
                view.into == DesignTemplate::mailboxTemplate
                    ? "Error copying a view from krmail.vpl to mailbox.vpl."
                    : "Error copying a view from krmail.vpl to mail.vpl.");
  }

  if (platform::CloseDatabase(source) != 0)
    FatalExit("Error closing krmail.vpl database.");
  if (platform::CloseDatabase(target) != 0)
    FatalExit("Error closing mailbox.vpl database.");
}

void ReplaceViews(const std::string& templateFile, const std::vector<const DesignElement*>& views,
                  const std::string& backupFile) {
  const DatabaseStep step;
  // The mail design as the start-up's renames leave it, or as it is
  // shipped when no rename has run.
  std::string sourcePath = DataFilePath(kProductMailDesignFile);
  if (!WhatIfFileThere(sourcePath) &&
      WhatIfFileThere(DataFilePath(KRN_TEMPLATE_MAIL_DESIGN_SHIPPED)))
    sourcePath = DataFilePath(KRN_TEMPLATE_MAIL_DESIGN_SHIPPED);
  DBHANDLE source = 0;
  if (platform::OpenDatabase(sourcePath, &source) != 0)
    FatalExit("Error opening " + sourcePath);
  DBHANDLE target = OpenTarget(DataFilePath(templateFile), DataFilePath(backupFile));

  VDBID sourceId = {};
  VDBID targetId = {};
  if (platform::GetDatabaseId(source, &sourceId) != 0)
    FatalExit("Error getting ID from krmail.vpl database.");
  if (platform::GetDatabaseId(target, &targetId) != 0)
    FatalExit("Error getting ID from " + templateFile + " database.");
  for (const DesignElement* view : views)
    ReplaceView(source, &sourceId, target, &targetId, *view,
                "Error getting the replica information for " + templateFile + ".",
                "Error copying a view from krmail.vpl to " + templateFile + ".");
  if (platform::CloseDatabase(source) != 0) FatalExit("Error closing krmail.vpl database.");
  if (platform::CloseDatabase(target) != 0)
    FatalExit("Error closing " + templateFile + " database.");
}
