// /VERIFY and /REPAIR: every item the configuration of the run's mode makes,
// compared by what it holds with what the configuration puts there, and
// what a repair does about each that is missing or different. The values
// expected come from the options and the answer file, else the record of
// the last configuration, else the server's values in force; the
// proposals only where nothing of the configuration is in force (see
// ExpectedFrom in configuration.h). The design's items come from the
// product's templates: a view's items from the mail design, the log
// database's design and access list from its template, the administration
// design from its source or, once the source is gone, the digests the
// record keeps of it.
#ifndef KRN_CONFIGURATION_CHECK_H
#define KRN_CONFIGURATION_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "configuration/fields.h"
#include "platform/vornel.h"

enum class ItemState {
  Intact,
  Missing,
  Different,
  Information,  // shown, never counted: nothing the configuration made differs
};

// What /REPAIR does for an item.
enum class Mend {
  None,
  Directory,        // made
  RegistryValue,    // written as the install writes it
  Addin,            // the product's entry added to the list
  ProductTemplate,  // the shipped template put in place of the older one
  Views,            // the template's views replaced by the mail design's
  LogDatabase,      // made from its template, or retitled
  AdminDatabase,    // the separate branch of the administration design
  AdminDesign,      // the address-book branch of the administration design
  DatabaseNote,     // the template's design element copied in
  AccessEntry,      // the template's access entry given
  DatabaseInfo,     // the info fields and the icon's title written
  Unmendable,       // `reason` says why
};

struct CheckedItem {
  std::string what;      // "directory", "registry value", "view", ...
  std::string where;     // the path, the key and value, the template and element
  std::string expected;  // as words or the value's text
  std::string found;
  ItemState state = ItemState::Intact;
  std::string reason;        // the state in words
  std::string expectedFrom;  // where the expected value came from, in words
  Mend mend = Mend::None;
  std::string notMended;     // why a mend cannot be made (Mend::Unmendable)
  std::size_t row = 0;       // the registry value's or the view's row
  std::string templateFile;  // a view's template; a database's template
  std::string database;      // a database item's file
  NOTEID note = 0;           // the template's design element to copy
  std::string accessName;    // the access entry to give, and its level
  std::uint16_t accessLevel = 0;
  bool mended = false;     // /REPAIR mended it, and a check after finds it intact
  bool wouldMend = false;  // /REPAIR /WHATIF lists a change for it
};

inline const char* StateName(ItemState state) {
  switch (state) {
    case ItemState::Intact: return "intact";
    case ItemState::Missing: return "missing";
    case ItemState::Different: return "different";
    case ItemState::Information: return "information";
  }
  return "";
}

// Whether the item counts against the configured state.
inline bool Drifted(const CheckedItem& item) {
  return item.state == ItemState::Missing || item.state == ItemState::Different;
}

// The values of the configuration in force on the server, for the fields
// that have them (the registry values' directories and number; the
// administration design's place, by the database or elements there), and
// whether anything of the configuration is in force at all (a value the
// system has whether the product is there or not does not count). Reads
// the platform's databases and setting only when `platformRunning`.
bool ValuesInForce(bool platformRunning, PresetValues* values);
// The registry's part of it: the values, and whether a value the removal
// takes away is there.
bool RegistryValuesInForce(PresetValues* values);

// Every item the configuration of the run's mode with `values` makes, in
// the configuration's order. Reads only. A template that does not open
// ends the run with the real run's words.
std::vector<CheckedItem> CheckConfiguration(const ConfigValues& values);

// Mends each item that is missing or different, and nothing else, then
// checks again: an item is marked mended only when its mend ran and the
// check after finds it intact. A what-if run marks instead the items whose
// mend listed a change. True when the run changed (or would change)
// anything.
bool MendConfiguration(const ConfigValues& values, std::vector<CheckedItem>* items);

#endif
