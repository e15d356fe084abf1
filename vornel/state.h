// What the running library holds: the open databases (one per path, shared
// by every handle on it), the handle tables and the test settings read at
// StartRuntime. Reached only inside a Call, which holds the lock.
#ifndef KRN_VORNEL_STATE_H
#define KRN_VORNEL_STATE_H

#include <windows.h>

#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vornel.h"
#include "vornel/codec.h"
#include "vornel/files.h"

namespace vornel {

// A note of an open database. Its record (note header and body) lies in
// bytes shared with wherever it came from: the mapped file it was read from,
// the file it was last saved to, or the encoding UpdateNote made. Copies of
// the note share those bytes.
struct StoredNote {
  uint16_t noteClass = 0;
  bool named = false;      // has a "$TITLE" item
  uint32_t itemCount = 0;
  uint32_t bodyLength = 0;
  uint32_t recordId = 0;   // the note ID written in the record's header
  uint32_t nameHash = 0;   // NameHash of the title
  uint32_t titleOffset = 0, titleLength = 0;  // the title's text, from the record's start
  size_t recordOffset = 0;
  std::shared_ptr<const ImageBytes> bytes;

  const uint8_t *Record() const { return bytes->data() + recordOffset; }
  const uint8_t *Body() const { return Record() + kNoteHeaderSize; }
  std::string_view Title() const {
    return std::string_view(reinterpret_cast<const char *>(Record()) + titleOffset, titleLength);
  }
};

struct OpenedDatabase {
  std::string key;   // PathKey: what handles on one file share
  std::string path;  // as it was first opened or created with
  int handles = 0;
  bool changed = false;
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  // One pool for the many small nodes of the two tables, given back at once.
  std::pmr::unsynchronized_pool_resource pool;
  std::pmr::map<NOTEID, StoredNote> notes{&pool};
  std::pmr::unordered_multimap<uint32_t, NOTEID> names{&pool};  // NameHash -> note ID
  NOTEID iconId = 0;                                            // 0: no icon note
};

struct DatabaseHandle {
  std::shared_ptr<OpenedDatabase> db;
  std::string path;  // as given to OpenDatabase
};

struct NoteHandle {
  DBHANDLE owner = 0;
  std::shared_ptr<OpenedDatabase> db;
  NOTEID id = 0;
  std::vector<Item> items;  // the working copy UpdateNote writes back
  unsigned sequence = 0;    // 1 for the first note opened in this run
};

struct FailRule {
  std::string operation, path;  // empty path: any
  unsigned nth = 0;             // 0: every matching call
  unsigned seen = 0;
};

struct Runtime {
  bool running = false;
  std::vector<FailRule> rules;
  HANDLE trace = INVALID_HANDLE_VALUE;
  uint16_t build = 166;
  std::string settingsPath;
  std::unordered_map<uint32_t, DatabaseHandle> databases;
  std::unordered_map<uint32_t, NoteHandle> notes;
  std::unordered_map<std::string, std::shared_ptr<OpenedDatabase>> byPath;
  unsigned noteSequence = 0;
};

Runtime &TheRuntime();
uint32_t NewHandle();  // never 0, never given out before in this process

DatabaseHandle *FindDatabase(DBHANDLE handle);
NoteHandle *FindNoteHandle(NOTEHANDLE handle);

// Paths as the operations take them: NUL-terminated, at most 259 characters
// (PathKey, in files.h, is what handles on one file share).
VSTATUS CheckPath(const char *path);

// Reading the test settings (VORNEL_FAIL, VORNEL_TRACE, VORNEL_BUILD,
// VORNEL_SETTINGS) at StartRuntime, and the fault points.
VSTATUS ReadTestSettings(Runtime &rt);
bool Injected(const char *operation, const std::string *path);

// store.cpp
VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out);
VSTATUS SaveDatabase(OpenedDatabase &db);
const StoredNote *FindStoredNote(const OpenedDatabase &db, NOTEID id);  // VNOTE_ID_ICON too
NOTEID ResolveNoteId(const OpenedDatabase &db, NOTEID id);              // 0 when absent
// The lowest ID of a note whose title is `name` ignoring case and whose class
// is in `mask`; 0 when there is none.
NOTEID FindNamedNote(const OpenedDatabase &db, std::string_view name, uint16_t mask);
void PutNote(OpenedDatabase &db, NOTEID id, StoredNote note);
void RemoveNote(OpenedDatabase &db, NOTEID id);
// Adds a copy of `note` to `target`, under `wanted` when that ID is free.
VSTATUS CopyStoredNote(const StoredNote &note, NOTEID wanted, OpenedDatabase &target,
                       NOTEID *newId);
StoredNote MakeStoredNote(uint16_t noteClass, const std::vector<Item> &items, NOTEID id);

}  // namespace vornel

#endif
