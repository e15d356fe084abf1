// What a database's design holds, read item by item, so that a check
// compares an element with the product's own rather than by its name: the
// notes of a design, their items, the access list, the info fields and the
// icon's title. Reads only.
#ifndef KRN_DESIGN_DESIGN_COMPARE_H
#define KRN_DESIGN_DESIGN_COMPARE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vornel.h"

// A note's items, name and text, in the note's order. The platform adds
// no item of its own to a note it stores or copies, so every item counts.
using NoteItems = std::vector<std::pair<std::string, std::string>>;

// Every class but documents (data) and the icon note (compared by its title).
constexpr uint16_t kDesignClasses =
    VNOTE_CLASS_ALL & ~(VNOTE_CLASS_DOCUMENT | VNOTE_CLASS_ICON);
constexpr uint16_t kViewsFormsAgents = 0x020C;  // what the administration design's copy brings

struct DesignNote {
  std::string name;  // its $TITLE
  uint16_t noteClass = 0;
  NOTEID id = 0;
};

// The notes of `db` whose class is in `mask`, in note-ID order; false when
// they cannot be read.
bool ReadDesignNotes(DBHANDLE db, uint16_t mask, std::vector<DesignNote>* notes);

// The items of note `id` of `db`; false when it cannot be opened or read.
bool ReadNoteItems(DBHANDLE db, NOTEID id, NoteItems* items);

// The first difference between the product's items and those found, in
// words ("its item $Formula differs"); "" when they hold the same: each
// item by its name (ignoring case, as the platform names items), its text
// byte for byte, the order aside.
std::string ItemsDifference(const NoteItems& product, const NoteItems& found);

// A fingerprint of the items (64-bit FNV-1a over the items by name, as 16
// hex digits): what the record keeps of an element whose source goes.
std::string ItemsDigest(const NoteItems& items);

struct AclEntryText {
  std::string name;
  uint16_t level = 0;
};
bool ReadAcl(DBHANDLE db, std::vector<AclEntryText>* acl);
// "manager", "reader", ...
const char* AccessLevelName(uint16_t level);

// The info text (up to its NUL) and the icon note's $TITLE ("" when the
// database has no icon note or no title); false when the info cannot be read.
bool ReadInfoText(DBHANDLE db, std::string* info);
std::string IconTitle(DBHANDLE db);

// Field `field` of an info text.
std::string InfoField(const std::string& info, uint16_t field);

#endif
