// Mail template view installation.
#include "design/mail_views.h"

#include "core/fatal.h"
#include "core/install_params.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "platform/platform_calls.h"

const MailView productMailViews[3] = {
    {"KRN CMC", MailViewTarget::mailTemplate},
    {"KRN User Filter", MailViewTarget::mailTemplate},
    {"KRN CMC Gateway", MailViewTarget::mailboxTemplate},
};

void InstallMailTemplateViews() {
  const std::string sourcePath = DataPath("\\KRMAIL.VPL");
  DBHANDLE source = 0;
  DBHANDLE target = 0;
  if (platform::OpenDatabase(sourcePath, &source) != 0)
    FatalExit("Error opening " + sourcePath);

  const std::string mailPath = DataFilePath(installParams.mailTemplateName, {source});
  if (platform::OpenDatabase(mailPath, &target) != 0)
    FatalExit("Error opening " + mailPath, {source});
  CreateDatabaseFromTemplate(mailPath, DataPath("\\MAILVPL.BAK", {source, target}));

  VDBID sourceId = {};
  VDBID targetId = {};
  if (platform::GetDatabaseId(source, &sourceId) != 0)
    FatalExit("Error getting ID from krmail.vpl database.", {source, target});
  if (platform::GetDatabaseId(target, &targetId) != 0)
    FatalExit("Error getting ID from mail.vpl database.", {source, target});

  MailViewTarget current = MailViewTarget::mailTemplate;
  for (const MailView& view : productMailViews) {
    if (view.target != current) {
      // The mail template is closed before the mailbox template is opened.
      if (platform::CloseDatabase(target) != 0)
        FatalExit("Error closing " + installParams.mailTemplateName + " daatabase.",
                  {source});
      const std::string mailboxPath = DataPath("\\MAILBOX.VPL", {source});
      if (platform::OpenDatabase(mailboxPath, &target) != 0)
        FatalExit("Error opening " + mailboxPath, {source});
      CreateDatabaseFromTemplate(mailboxPath, DataPath("\\MAILBVPL.BAK", {source, target}));
      if (platform::GetDatabaseId(target, &targetId) != 0)
        FatalExit("Error getting ID from mailbox.vpl database.", {source, target});
      current = view.target;
    }

    // An earlier copy of the view goes first; a target without one is fine.
    NOTEID noteId = 0;
    if (platform::FindDesignNote(target, view.name, kAllNoteClasses, &noteId) == 0)
      platform::DeleteNote(target, noteId, 0);

    if (platform::FindDesignNote(source, view.name, kAllNoteClasses, &noteId) != 0)
      FatalExit("Error getting note ID from a view inside krmail.vpl.", {source, target});

    VREPLICAINFO sourceReplica = {};
    VREPLICAINFO targetReplica = {};
    if (platform::GetReplicaInfo(source, &sourceReplica) != 0)
      FatalExit("Error getting the replica information for krmail.vpl.", {source, target});
    if (platform::GetReplicaInfo(target, &targetReplica) != 0)
      FatalExit("Error getting the replica information for mailbox.vpl.", {source, target});

    if (platform::CopyNote(source, &sourceId, &sourceReplica, noteId, target, &targetId,
                 &targetReplica, nullptr, nullptr) != 0)
      FatalExit(view.target == MailViewTarget::mailboxTemplate
                    ? "Error copying a view from krmail.vpl to mailbox.vpl."
                    : "Error copying a view from krmail.vpl to mail.vpl.",
                {source, target});
  }

  if (platform::CloseDatabase(source) != 0)
    FatalExit("Error closing krmail.vpl database.", {target});
  if (platform::CloseDatabase(target) != 0)
    FatalExit("Error closing mailbox.vpl database.");
}
