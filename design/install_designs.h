// The design installation: the standard-file check, the mail-template views,
// the log database, the administration design and the closing notice.
#ifndef KRN_DESIGN_INSTALL_DESIGNS_H
#define KRN_DESIGN_INSTALL_DESIGNS_H

#include <string>
#include <vector>

// adminChoice 0 puts the administration design into the address-book
// template, any other value into a separate database. Returns after the
// closing notice; every failure ends the run.
void InstallDatabaseDesigns(int adminChoice);

// The elements of the table the last copy into the address-book template
// brought (those its source held), for the record; empty when none ran.
const std::vector<std::string>& CopiedAdminElements();

#endif
