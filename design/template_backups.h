// The backups a repair and a removal make of a template before they change
// it. The installation's own backups (MAILVPL.BAK, MAILBVPL.BAK,
// PUBVPL.BAK) are made anew by every configuration and are never these.
// A repair's or a removal's backup of a template is its file name and
// ".BAK" (MAIL5.VPL.BAK, MAILBOX.VPL.BAK), replaced by the next such run,
// unless that backup holds the template from before the product (none of
// the product's elements in it): it then stays, and the run's backup is
// the file name and ".LAST.BAK", replaced by each later run. So at most
// two whole copies of a template are kept: the one from before the
// product, and the latest run's.
#ifndef KRN_DESIGN_TEMPLATE_BACKUPS_H
#define KRN_DESIGN_TEMPLATE_BACKUPS_H

#include <string>

// The backup's file name for `templateFile`, a file of the data directory.
std::string RunBackupFile(const std::string& templateFile);

// Whether the database at `path` holds any of the product's design
// elements (by name); a file that does not open counts as holding them.
bool HoldsProductElements(const std::string& path);

#endif
