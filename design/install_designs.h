// The design installation: the standard-file check, the mail-template views,
// the log database, the administration design and the closing notice.
#ifndef KRN_DESIGN_INSTALL_DESIGNS_H
#define KRN_DESIGN_INSTALL_DESIGNS_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vornel.h"

// adminChoice 0 puts the administration design into the address-book
// template, any other value into a separate database. Returns after the
// closing notice; every failure ends the run.
void InstallDatabaseDesigns(int adminChoice);

// An element of the administration design as its source holds it: what the
// copy into the address-book template brings.
struct CopiedElement {
  std::string name;
  std::uint16_t noteClass = 0;
  std::string digest;  // of its items (design/design_compare.h)
  NOTEID id = 0;       // in the source
};

// The elements the copy from the open source `source` brings: its views,
// forms and agents but those the address-book template keeps its own of.
// False when they cannot be read.
bool AdminElementsOf(DBHANDLE source, std::vector<CopiedElement>* elements);

// The elements the copy into the address-book template brought in this
// run, for the record; false when no copy ran. `*known` is false when
// they could not be read (the copy went on without).
bool CopiedAdminElements(std::vector<CopiedElement>* elements, bool* known);

// The two branches of the administration design, each whole as the
// configuration runs it (a repair runs them too): the separate database,
// made from its template when it is not there (true when it was there),
// and the copy into the address-book template.
bool InstallSeparateDatabase();
bool InstallIntoAddressBookTemplate();

// The separate database's info fields and its icon's title written from
// its template, as the separate branch writes them into a new database:
// a repair finishes a database a killed run left half made.
void WriteSeparateDatabaseInfo();

#endif
