// /VERIFY and /REPAIR: every item the configuration of the run's mode makes,
// checked against the values expected (the options', the answer file's, the
// record's, else the proposals), and what a repair does about each that is
// missing or different. Each item is one row of the tables the
// configuration itself walks: the mode's directories, the registry values'
// rows, the add-in entry, the design elements' rows by template, the
// administration design's branch and the log database.
#ifndef KRN_CONFIGURATION_CHECK_H
#define KRN_CONFIGURATION_CHECK_H

#include <string>
#include <vector>

#include "configuration/fields.h"

enum class ItemState {
  Intact,
  Missing,
  Different,
  Information,  // a view of a mail template the configuration would not choose now
};

// What /REPAIR does for an item: the kind of mend, and what it needs.
enum class Mend { None, Directory, RegistryValue, Addin, Views, LogDatabase, Unmendable };

struct CheckedItem {
  std::string what;      // "directory", "registry value", "add-in entry", "view", ...
  std::string where;     // the path, the key and value, the template
  std::string expected;  // as words or the value's text
  std::string found;
  ItemState state = ItemState::Intact;
  std::string reason;  // the state in words
  Mend mend = Mend::None;
  std::size_t row = 0;  // the registry value's or the design element's row
  std::string templateFile;  // a view's template
  bool mended = false;  // /REPAIR mended it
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

// The values a check run's dialog or silent run ended with (the OK action
// stores them instead of configuring); false when it has not ended so.
bool CheckValues(ConfigValues* values);
void StoreCheckValues(const ConfigValues& values);

// Every item the configuration of the run's mode with `values` makes, in
// the configuration's order. Reads only; each database opened once. A
// template that does not open ends the run with the real run's words.
std::vector<CheckedItem> CheckConfiguration(const ConfigValues& values);

// Mends each item that is missing or different, and nothing else; a
// template is backed up only when views go into it. Marks what it mended.
void MendConfiguration(const ConfigValues& values, std::vector<CheckedItem>* items);

#endif
