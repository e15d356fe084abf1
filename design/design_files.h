// The names of the files the design installation and the removal work on in
// the platform data directory, and of the backups made of them. Every text
// that names one of them is built from here. No Win32 here: this also builds
// for the host, under the sanitizers.
#ifndef KRN_DESIGN_DESIGN_FILES_H
#define KRN_DESIGN_DESIGN_FILES_H

#include <string>

#include "design/product_templates.h"

// The platform's templates the product changes (the mail template is the one
// the start-up found, installParams.mailTemplateName).
inline constexpr char kMailboxTemplateFile[] = "MAILBOX.VPL";
inline constexpr char kAddressBookTemplateFile[] = "PUBNAMES.VPL";

// The backup of each before it changes.
inline constexpr char kMailTemplateBackupFile[] = "MAILVPL.BAK";
inline constexpr char kMailboxBackupFile[] = "MAILBVPL.BAK";
inline constexpr char kAddressBookBackupFile[] = "PUBVPL.BAK";

// The product's templates, as the start-up's renames leave them
// (design/product_templates.h).
inline constexpr char kProductMailDesignFile[] = KRN_TEMPLATE_MAIL_DESIGN_OPENED;
inline constexpr char kAdminDatabaseTemplateFile[] = KRN_TEMPLATE_ADMIN_DATABASE_OPENED;
inline constexpr char kAdminDesignSourceFile[] = KRN_TEMPLATE_ADMIN_DESIGN_OPENED;
inline constexpr char kLogDatabaseTemplateFile[] = KRN_TEMPLATE_LOG_OPENED;

// The product's databases, which hold its data.
inline constexpr char kLogDatabaseFile[] = "KRLOG.VDB";
inline constexpr char kAdminDatabaseFile[] = "KRNAMES.VDB";

// The log database's info: its title alone.
inline constexpr char kLogDatabaseTitle[] = "Kestrune Log File";
// The info fields of a template's name (field 2), which the separate
// database takes as the template it inherits from (its field 3).
inline constexpr unsigned short kTemplateNameField = 2;
inline constexpr unsigned short kInheritedTemplateField = 3;

// The backup of a mail template other than the one the start-up found: its
// own file name and ".BAK" (MAIL4.VPL.BAK), so that no backup takes the
// place of another's, nor of the backups of fixed names.
inline std::string OtherTemplateBackupFile(const std::string& templateFile) {
  return templateFile + ".BAK";
}

#endif
