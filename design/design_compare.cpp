// Reading a database's design, item by item.
#include "design/design_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/platform_calls.h"

namespace {

// Reads a design through the platform's indexed calls into plain lists of names and texts, then
// compares or fingerprints those lists. The readers loop until the platform answers
// VERR_NOT_FOUND, which counts as a normal end; another status makes them return false. Both
// ItemsDifference and ItemsDigest go through ByName first, so item order and the case of names do
// not matter to either.
std::string Lower(std::string text) {
  // The cast matters: a negative char passed to tolower is undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The items keyed by their names in lower case, sorted.
NoteItems ByName(const NoteItems& items) {
  NoteItems sorted;
  for (const auto& [name, text] : items) sorted.emplace_back(Lower(name), text);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

}  // namespace

bool ReadDesignNotes(DBHANDLE db, uint16_t mask, std::vector<DesignNote>* notes) {
  NOTEID id = 0;
  uint16_t noteClass = 0;
  VSTATUS status = 0;
  // The ID found last is passed back in as the place to go on from, starting at 0.
  while ((status = platform::NextNote(db, mask, id, &id, &noteClass)) == 0) {
    NoteItems items;
    // On failure the notes read so far stay in the caller's list, so it must not be used after
    // false.
    if (!ReadNoteItems(db, id, &items)) return false;
    DesignNote note;
    note.id = id;
    note.noteClass = noteClass;
    for (const auto& [name, text] : items)
      if (Lower(name) == "$title") note.name = text;
    notes->push_back(note);
  }
  return status == VERR_NOT_FOUND;
}

bool ReadNoteItems(DBHANDLE db, NOTEID id, NoteItems* items) {
  NOTEHANDLE note = 0;
  if (platform::OpenNote(db, id, 0, &note) != 0) return false;
  VSTATUS status = 0;
  for (uint32_t index = 0;; ++index) {
    std::string name, text;
    status = platform::GetNoteItem(note, index, &name, &text);
    if (status != 0) break;
    items->emplace_back(name, text);
  }
  // Reached from the end of the items and from a read error alike, so the note is closed either
  // way.
  platform::CloseNote(note);
  return status == VERR_NOT_FOUND;
}

std::string ItemsDifference(const NoteItems& product, const NoteItems& found) {
  const NoteItems a = ByName(product), b = ByName(found);
  // Walks the product's items first, so a missing or changed item is reported before an extra one,
  // and among them the first in name order.
  for (const auto& [name, text] : a) {
    const auto it = std::find_if(b.begin(), b.end(), [&](const auto& item) { return item.first == name; });
    if (it == b.end()) return "it has no item " + name;
    if (it->second != text) return "its item " + name + " differs";
  }
  for (const auto& [name, text] : b)
    if (std::none_of(a.begin(), a.end(), [&](const auto& item) { return item.first == name; }))
      return "it has an item " + name + " the product's has not";
  return "";
}

std::string ItemsDigest(const NoteItems& items) {
  std::uint64_t hash = 14695981039346656037ull;
  // Mixing in the length keeps "ab", "c" apart from "a", "bc", whose bytes alone would run
  // together as the same "abc".
  const auto add = [&](const std::string& bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    // The length after the bytes, so that no two item lists run together.
    for (std::size_t n = bytes.size(), i = 0; i < 8; ++i, n >>= 8)
      hash = (hash ^ static_cast<unsigned char>(n & 0xFF)) * 1099511628211ull;
  };
  // Changing the sort or the lower-casing in ByName changes the digest, so digests kept earlier
  // would no longer match.
  for (const auto& [name, text] : ByName(items)) {
    add(name);
    add(text);
  }
  // Sixteen hex digits and the final NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
  return text;
}

bool ReadAcl(DBHANDLE db, std::vector<AclEntryText>* acl) {
  VSTATUS status = 0;
  for (uint32_t index = 0;; ++index) {
    AclEntryText entry;
    status = platform::GetAclEntry(db, index, &entry.name, &entry.level);
    if (status != 0) break;
    acl->push_back(entry);
  }
  return status == VERR_NOT_FOUND;
}

const char* AccessLevelName(uint16_t level) {
  static const char* const names[] = {"no access", "depositor", "reader", "author",
                                      "editor",    "designer",  "manager"};
  // The seven names cover levels 0 ("no access") to 6 ("manager"); the test keeps 7 and above from
  // reading past the array.
  return level < 7 ? names[level] : "an unknown level";
}

bool ReadInfoText(DBHANDLE db, std::string* info) {
  // Zeroed and one byte longer than the info, so the text still ends when all VINFO_SIZE bytes are
  // filled.
  char buffer[VINFO_SIZE + 1] = {};
  if (platform::ReadDatabaseInfo(db, buffer) != 0) return false;
  *info = buffer;
  return true;
}

std::string IconTitle(DBHANDLE db) {
  NoteItems items;
  // An icon note that cannot be read gives "", the same as one without a title.
  if (!ReadNoteItems(db, VNOTE_ID_ICON, &items)) return "";
  for (const auto& [name, text] : items)
    if (Lower(name) == "$title") return text;
  return "";
}

std::string InfoField(const std::string& info, uint16_t field) {
  // The platform reads a whole buffer.
  char buffer[VINFO_SIZE + 1] = {};
  // Text longer than VINFO_SIZE - 1 bytes is cut here; shorter text is followed by zeros to the
  // end of the buffer.
  std::strncpy(buffer, info.c_str(), VINFO_SIZE - 1);
  char text[VINFO_SIZE + 1] = {};
  platform::GetInfoField(buffer, field, text, VINFO_SIZE - 1);
  return text;
}
