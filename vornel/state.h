// What the running library holds: the open databases (one per path, shared
// by every handle on it), the handle tables and the test settings read at
// StartRuntime. Reached only inside a Call, which holds the lock.
#ifndef KRN_VORNEL_STATE_H
#define KRN_VORNEL_STATE_H

#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vornel.h"
#include "vornel/codec.h"
#include "vornel/files.h"

namespace vornel {

// A note of an open database. Its record (note header and body) lies in a
// buffer shared with wherever it came from: the file it was read from, or
// the encoding UpdateNote made. Copies share the buffer.
struct StoredNote {
  uint16_t noteClass = 0;
  uint32_t itemCount = 0;
  std::shared_ptr<const FileBuffer> buffer;
  size_t recordOffset = 0;
  uint32_t bodyLength = 0;
  uint32_t recordId = 0;  // the note ID written in the buffered header
  bool named = false;     // has a "$TITLE" item
  std::string nameKey;    // that item's text, lower-cased

  const uint8_t *Record() const { return buffer->data.get() + recordOffset; }
  const uint8_t *Body() const { return Record() + kNoteHeaderSize; }
};

struct OpenedDatabase {
  std::string key;   // full path, lower-cased: what handles share
  std::string path;  // as it was first opened or created with
  int handles = 0;
  bool changed = false;
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  std::map<NOTEID, StoredNote> notes;
  std::unordered_map<std::string, std::set<NOTEID>> names;  // name key -> note IDs
  NOTEID iconId = 0;                                         // 0: no icon note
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

// Paths as the operations take them: NUL-terminated, at most 259 characters.
VSTATUS CheckPath(const char *path);
std::string PathKey(const char *path);

// Reading the test settings (VORNEL_FAIL, VORNEL_TRACE, VORNEL_BUILD,
// VORNEL_SETTINGS) at StartRuntime, and the fault points.
VSTATUS ReadTestSettings(Runtime &rt);
bool Injected(const char *operation, const std::string *path);

// store.cpp
VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out);
VSTATUS SaveDatabase(OpenedDatabase &db);
const StoredNote *FindStoredNote(const OpenedDatabase &db, NOTEID id);  // VNOTE_ID_ICON too
NOTEID ResolveNoteId(const OpenedDatabase &db, NOTEID id);              // 0 when absent
void PutNote(OpenedDatabase &db, NOTEID id, StoredNote note);
void RemoveNote(OpenedDatabase &db, NOTEID id);
// Adds a copy of `note` to `target`, under `wanted` when that ID is free.
VSTATUS CopyStoredNote(const StoredNote &note, NOTEID wanted, OpenedDatabase &target,
                       NOTEID *newId);
StoredNote MakeStoredNote(uint16_t noteClass, const std::vector<Item> &items, NOTEID id);

}  // namespace vornel

#endif
