// What the running library holds: the open databases (one per path, shared
// by every handle on it), the checked indexes of closed files, the handle
// tables and the test settings read at StartRuntime. Reached only inside a
// Call, which holds the lock.
#ifndef KRN_VORNEL_STATE_H
#define KRN_VORNEL_STATE_H

#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vornel.h"
#include "vornel/codec.h"
#include "vornel/files.h"

namespace vornel {

// Bytes that notes point into: a database file, held open while any
// database uses it, or records the library made itself, which only grow at
// their end (so that offsets into them stay good).
struct Source {
  std::unique_ptr<DataFile> file;
  std::vector<uint8_t> memory;

  bool Read(uint64_t offset, void *out, size_t size) const;
  const std::string &key() const;  // the file's PathKey; empty for memory
};

constexpr uint16_t kNoSource = 0xFFFF;

// A database's content: what an open database works on, and what is kept of
// a closed file for its next open. A note's `source` is a number in the
// database's own table of sources; in a kept index every note is in the
// file itself (source 0).
struct Contents {
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  std::vector<NoteRef> notes;  // ascending IDs
  std::vector<std::string> titles;
  std::unordered_multimap<uint32_t, NOTEID> names;  // NameHash of the title -> note ID
  NOTEID iconId = 0;                                // 0: no icon note
  FileLayout layout;  // of the database's file, as last read or written
};

struct OpenedDatabase {
  std::string key;   // PathKey: what handles on one file share
  std::string path;  // as it was first opened or created with
  int handles = 0;
  bool changed = false;
  Contents contents;
  // What the notes' source numbers name: 0 is the database's own file (empty
  // until it has one); a slot let go of is empty.
  std::vector<std::shared_ptr<Source>> sources;
  uint16_t memory = kNoSource;  // the source of records made in this database
  // Notes whose record in the own file left the database since it was last
  // read or saved: what a save that appends must delete.
  std::vector<NOTEID> dropped;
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

// What kept indexes may take: 4 million notes (128 MB), the least recently
// kept going first.
constexpr size_t kKeptNotesLimit = 4 << 20;

// The checked index of a closed, unchanged file, for its next open while the
// file is still the same (FileIdentity).
struct KeptIndex {
  FileIdentity identity;
  Contents contents;
  size_t notes = 0;                      // in `contents` when it was kept
  std::list<std::string>::iterator use;  // its place in Runtime::keptOrder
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
  // The database files held open, by PathKey: a file is held once, however
  // many databases use its bytes.
  std::unordered_map<std::string, std::weak_ptr<Source>> files;
  std::unordered_map<std::string, KeptIndex> kept;  // by PathKey
  std::list<std::string> keptOrder;                 // least recently kept first
  size_t keptNotes = 0;                             // in all kept indexes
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

// store.cpp: databases and their files.
VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out);
VSTATUS SaveDatabase(OpenedDatabase &db);
// A database no handle uses any more: its index is kept when it is unchanged.
void Retire(OpenedDatabase &db);
void ForgetKeptIndexes();

// store.cpp: notes.
const NoteRef *FindStoredNote(const OpenedDatabase &db, NOTEID id);  // VNOTE_ID_ICON too
NOTEID ResolveNoteId(const OpenedDatabase &db, NOTEID id);              // 0 when absent
// The lowest ID of a note whose title is `name` ignoring case and whose class
// is in `mask`; 0 when there is none.
NOTEID FindNamedNote(const OpenedDatabase &db, std::string_view name, uint16_t mask);
void RemoveNote(OpenedDatabase &db, NOTEID id);
// Adds a copy of `note`, a note of `from`, to `target`, under `wanted` when
// that ID is free.
VSTATUS CopyStoredNote(const OpenedDatabase &from, NoteRef note, NOTEID wanted,
                       OpenedDatabase &target, NOTEID *newId);
// Room for `more` notes in `db`, so that a large copy does not grow it step
// by step.
void ReserveNotes(OpenedDatabase &db, size_t more);
// The note's items, read from wherever its record lies.
VSTATUS ReadItems(const OpenedDatabase &db, const NoteRef &note, std::vector<Item> &items);
// Writes the note `id` of `db` anew with these items (UpdateNote).
void RewriteNote(OpenedDatabase &db, NOTEID id, uint16_t noteClass, const std::vector<Item> &items);

}  // namespace vornel

#endif
