// The platform operations with their reports.
#include "platform/platform_calls.h"

#include "platform/client_library.h"
#include "platform/operations.h"
#include "platform/path_key.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace platform {
namespace {

// Wraps the client library's operations so that a call also leaves a readable line in the log. A
// wrapper goes through Operations(), which loads the library on first use, and hands the status to
// Report or, for a write, to ReportWrite. File-scope maps filled by the opening and lookup calls
// turn handles and note IDs back into paths and names for those lines. While a what-if run is on,
// writing wrappers stop at Simulated before reaching the library, and reads answer from what the
// run would have created or deleted. This sink takes the log lines; null drops them.
EventSink sink = nullptr;

void LogEvent(const std::string& text) {
  if (sink != nullptr) sink(text);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// `digits` is a minimum width, padded with zeros: Hex(16) gives 0x00000010 and Hex(0x7FFF, 4)
// gives 0x7FFF. A 32-bit value needs at most eight digits, so the buffer has room as long as
// `digits` stays within 13.
std::string Hex(std::uint32_t value, int digits = 8) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The path as the caller of OpenDatabase gave it, not the file fileOf may have put in its place.
// Reports and the keys of `deleted` are built from it, so both speak of the caller's path.
std::map<DBHANDLE, std::string> databasePaths;
// The databases open, with the mark of their opening, oldest first.
std::vector<std::pair<DatabaseMark, DBHANDLE>> openDatabases;
// The mark the next opening will get. It only counts up, even across StopRuntime, so a mark taken
// earlier still separates older openings from newer ones.
DatabaseMark opens = 0;

void Opened(DBHANDLE db) { openDatabases.emplace_back(opens++, db); }

// Takes out the one entry of that handle; a handle not in the list changes nothing. The return
// matters, since the erase makes the iterator invalid.
void Closed(DBHANDLE db) {
  for (auto it = openDatabases.begin(); it != openDatabases.end(); ++it)
    if (it->second == db) {
      openDatabases.erase(it);
      return;
    }
}
// The database and note ID behind an open note's handle. The item and update calls get the handle
// alone and need both to say what they work on.
std::map<NOTEHANDLE, std::pair<DBHANDLE, NOTEID>> openNotes;
// What FindDesignNote found, per database and note ID: the name and the
// class mask it was looked up in. The platform tells no note's own class.
struct Found {
  std::string name;
  uint16_t classMask;
};
// Keyed by database as well as ID, since two databases can use the same note ID. A later lookup
// that finds the same note replaces the name and mask.
std::map<std::pair<DBHANDLE, NOTEID>, Found> found;

// An unknown handle still gives a usable text, such as "database handle 0x00000005", so a report
// can be written for it.
std::string PathOf(DBHANDLE db) {
  auto it = databasePaths.find(db);
  return it != databasePaths.end() ? it->second : "database handle " + Hex(db);
}

// "design element "KRN CMC" (note ID 0x00000010, class mask 0x7FFF)".
std::string Element(DBHANDLE db, NOTEID id) {
  auto it = found.find({db, id});
  if (it == found.end()) return "note " + Hex(id);
  return "design element " + Quoted(it->second.name) + " (note ID " + Hex(id) + ", class mask " +
         Hex(it->second.classMask, 4) + ")";
}

// Writes the call's status when it failed, or `done` when it did what it
// was asked to (nothing for an empty `done`). Only with a log: the texts
// are made when there is one to write them to.
void Report(VSTATUS status, const char* call, const std::string& what, const std::string& done) {
  if (status != 0) LogEvent(std::string(call) + " " + what + " returned " + StatusText(status));
  else if (!done.empty()) LogEvent(done);
}

// A real run's changes: a writing operation that did what it was asked to
// tells its line to `changeSink` (the run's list of changes, which the log
// and a repair's report take) in place of the event sink.
EventSink changeSink = nullptr;

// A failed write goes to the event sink even when a change sink is set, so the list of changes
// holds only what was done.
void ReportWrite(VSTATUS status, const char* call, const std::string& what, const std::string& done) {
  if (status == 0 && changeSink != nullptr) changeSink(done);
  else Report(status, call, what, done);
}

// A what-if run's state: where the writes go instead, the databases it
// would have created, the handles of its own for them and their notes, and
// the notes it would have deleted (by database path, in the form
// platform/path_key.h compares).
EventSink changes = nullptr;
// Gives the file to read in place of a path during a what-if run. OpenDatabase calls it without a
// test, so it has to be set whenever `changes` is.
FileOf fileOf = nullptr;
std::set<std::string> created;
// Handles stay in here after they are closed, and databases and notes share the one set and
// counter, so a number is not given out a second time.
std::set<uint32_t> ownHandles;
// Own tells the wrapper's handles from the library's by value alone, which holds only while the
// library gives out none from this range.
uint32_t nextOwnHandle = 0xFFF00000u;
// Keyed by path rather than by handle, so a note stays deleted when its database is closed and
// opened again within the run.
std::set<std::pair<std::string, NOTEID>> deleted;

bool Simulating() { return changes != nullptr; }

// The what-if switch of a writing operation's wrapper: only an operation
// the list (platform/operations.h) tags as writing has one, and
// scripts/check-writes checks that each of them has it.
template <bool kWrites>
bool SimulatedWrite() {
  // Writes() is worked out at compile time, so a wrapper that names an operation tagged Reads, or
  // one not in the list, does not build.
  static_assert(kWrites, "only a writing operation has a what-if switch");
  return Simulating();
}
bool Own(uint32_t handle) { return ownHandles.count(handle) != 0; }

uint32_t NewOwnHandle() {
  ownHandles.insert(nextOwnHandle);
  return nextOwnHandle++;
}

// Told the file each simulated write would have changed, apart from the line that describes the
// change; null when nobody asks for it.
EventSink writeTargets = nullptr;

// A write of a what-if run to the file `target`: its line goes to the
// changes, nothing else.
VSTATUS Simulated(const std::string& target, const std::string& done) {
  // The target is empty when the platform's settings file could not be found out; there is then no
  // file to name, but the change is still listed.
  if (writeTargets != nullptr && !target.empty()) writeTargets(target);
  // Called without a test for null: callers come here only after SimulatedWrite has said that a
  // what-if run is on.
  changes(done);
  return 0;
}

}  // namespace

void SetEventSink(EventSink eventSink) { sink = eventSink; }

DatabaseMark NextDatabaseMark() { return opens; }

// Takes a mark from NextDatabaseMark. With the mark at 3, two openings get 3 and 4; once the first
// is closed, only the handle of the second is returned. Handles come oldest first, and the result
// is a copy, so the caller may close databases while going through it.
std::vector<DBHANDLE> DatabasesOpenSince(DatabaseMark mark) {
  std::vector<DBHANDLE> open;
  for (const auto& [opened, db] : openDatabases)
    if (opened >= mark) open.push_back(db);
  return open;
}

// A null `changeSink` ends the simulation. The parameter hides the file's variable of the same
// name, which SetChangeSink sets and which serves real runs.
void SimulateWrites(EventSink changeSink, FileOf files) {
  changes = changeSink;
  fileOf = files;
}

// The number comes first and the name follows when the table has it: 0 gives "status 0x0000
// success", while a code not listed gives the number alone.
std::string StatusText(std::uint16_t status) {
  static const struct {
    std::uint16_t status;
    const char* name;
  } names[] = {
      {0, "success"},
      {VERR_NO_RUNTIME, "VERR_NO_RUNTIME"},
      {VERR_BAD_ARGUMENT, "VERR_BAD_ARGUMENT"},
      {VERR_BAD_HANDLE, "VERR_BAD_HANDLE"},
      {VERR_NO_SUCH_FILE, "VERR_NO_SUCH_FILE"},
      {VERR_FILE_EXISTS, "VERR_FILE_EXISTS"},
      {VERR_DAMAGED_FILE, "VERR_DAMAGED_FILE"},
      {VERR_NEWER_VERSION, "VERR_NEWER_VERSION"},
      {VERR_IO, "VERR_IO"},
      {VERR_NOT_FOUND, "VERR_NOT_FOUND"},
      {VERR_PATH_TOO_LONG, "VERR_PATH_TOO_LONG"},
      {VERR_INJECTED, "VERR_INJECTED"},
      {VERR_MISMATCH, "VERR_MISMATCH"},
      {VERR_ALREADY_STARTED, "VERR_ALREADY_STARTED"},
      {VERR_NO_MEMORY, "VERR_NO_MEMORY"},
      {VERR_IN_USE, "VERR_IN_USE"},
      {VERR_INFO_FULL, "VERR_INFO_FULL"},
      {VERR_TOO_SMALL, "VERR_TOO_SMALL"},
  };
  std::string text = "status " + Hex(status, 4);
  for (const auto& entry : names)
    if (entry.status == status) return text + " " + entry.name;
  return text;
}

VSTATUS StartRuntime() {
  const VSTATUS status = Operations().StartRuntime(0, nullptr);
  Report(status, "StartRuntime", "", "Vornel runtime started");
  return status;
}

VSTATUS StopRuntime() {
  const VSTATUS status = Operations().StopRuntime();
  // The stop closes every database the runtime held.
  openDatabases.clear();
  Report(status, "StopRuntime", "", "Vornel runtime stopped");
  return status;
}

VSTATUS OpenDatabase(const std::string& path, DBHANDLE* db) {
  // A database the run would have created has no file to open, so it gets a handle of the
  // wrapper's own. PathKey lets another spelling match: c:/data/x finds what was created as
  // C:\DATA\X.
  if (Simulating() && created.count(PathKey(path))) {
    *db = NewOwnHandle();
    databasePaths[*db] = path;
    Opened(*db);
    Report(0, "OpenDatabase", path, "opened " + path);
    return 0;
  }
  // Only the library sees the substitute file; the record and the report keep `path`.
  const std::string file = Simulating() ? fileOf(path) : path;
  const VSTATUS status = Operations().OpenDatabase(file.c_str(), db);
  if (status == 0) {
    databasePaths[*db] = path;
    Opened(*db);
  }
  Report(status, "OpenDatabase", path, "opened " + path);
  return status;
}

VSTATUS CloseDatabase(DBHANDLE db) {
  // The library has never seen the wrapper's own handles, so they must not be passed to it.
  const VSTATUS status = Own(db) ? 0 : Operations().CloseDatabase(db);
  // Reported before the path is forgotten; after the erase PathOf could give only the handle's
  // number.
  Report(status, "CloseDatabase", PathOf(db), "closed " + PathOf(db));
  databasePaths.erase(db);
  Closed(db);
  return status;
}

VSTATUS CreateDatabase(const std::string& path, uint16_t dbClass, int force) {
  if (SimulatedWrite<Writes("CreateDatabase")>()) {
    // From here on OpenDatabase answers for this path with a handle of the wrapper's own.
    created.insert(PathKey(path));
    return Simulated(path, "created " + path);
  }
  const VSTATUS status = Operations().CreateDatabase(path.c_str(), dbClass, force);
  ReportWrite(status, "CreateDatabase", path, "created " + path);
  return status;
}

VSTATUS GetBuildVersion(DBHANDLE db, uint16_t* build) {
  const VSTATUS status = Operations().GetBuildVersion(db, build);
  Report(status, "GetBuildVersion", PathOf(db), "platform build " + std::to_string(*build));
  return status;
}

VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target) {
  const std::string what =
      "the access control list of " + PathOf(source) + " to " + PathOf(target);
  // The target is the file named as written; the source is only read.
  if (SimulatedWrite<Writes("CopyDatabaseAcl")>()) return Simulated(PathOf(target), "copied " + what);
  const VSTATUS status = Operations().CopyDatabaseAcl(source, target);
  ReportWrite(status, "CopyDatabaseAcl", what, "copied " + what);
  return status;
}

VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target, VTIMEDATE since, uint16_t classMask) {
  const std::string what = "every design element of class mask " + Hex(classMask, 4) +
                           " from " + PathOf(source) + " to " + PathOf(target);
  // The notes are not recorded: a database the run created still shows none to FindDesignNote and
  // NextNote afterwards.
  if (SimulatedWrite<Writes("CopyNoteClasses")>()) return Simulated(PathOf(target), "copied " + what);
  const VSTATUS status = Operations().CopyNoteClasses(source, target, since, classMask);
  ReportWrite(status, "CopyNoteClasses", what, "copied " + what);
  return status;
}

// VERR_NOT_FOUND means there is no entry at `index`. Callers going through the list meet it as its
// normal end, so it is not logged. A database the run created gives it at once, with `*level` left
// as it was.
VSTATUS GetAclEntry(DBHANDLE db, uint32_t index, std::string* name, uint16_t* level) {
  char text[256] = {};
  const VSTATUS status = Own(db) ? VERR_NOT_FOUND
                                 : Operations().GetAclEntry(db, index, text, sizeof text, level);
  name->assign(status == 0 ? text : "");
  if (status != VERR_NOT_FOUND) Report(status, "GetAclEntry", PathOf(db), "");
  return status;
}

VSTATUS SetAclEntry(DBHANDLE db, const std::string& name, uint16_t level) {
  const std::string done = "gave " + Quoted(name) + " access level " + std::to_string(level) +
                           " in the access control list of " + PathOf(db);
  if (SimulatedWrite<Writes("SetAclEntry")>()) return Simulated(PathOf(db), done);
  const VSTATUS status = Operations().SetAclEntry(db, name.c_str(), level);
  ReportWrite(status, "SetAclEntry", PathOf(db), done);
  return status;
}

// `info` must have room for VINFO_SIZE bytes, all of which are cleared for a database the run
// created.
VSTATUS ReadDatabaseInfo(DBHANDLE db, char* info) {
  // A new database's info holds nothing.
  if (Own(db)) std::memset(info, 0, VINFO_SIZE);
  const VSTATUS status = Own(db) ? 0 : Operations().ReadDatabaseInfo(db, info);
  Report(status, "ReadDatabaseInfo", PathOf(db), "");
  return status;
}

VSTATUS WriteDatabaseInfo(DBHANDLE db, const char* info) {
  const std::string done = "wrote the database information of " + PathOf(db) + ": " +
                           Quoted(std::string(info, strnlen(info, VINFO_SIZE)));
  if (SimulatedWrite<Writes("WriteDatabaseInfo")>()) return Simulated(PathOf(db), done);
  const VSTATUS status = Operations().WriteDatabaseInfo(db, info);
  ReportWrite(status, "WriteDatabaseInfo", PathOf(db), done);
  return status;
}

uint16_t GetInfoField(const char* info, uint16_t field, char* text, uint16_t limit) {
  return Operations().GetInfoField(info, field, text, limit);
}

// Changes only the caller's buffer, so it needs no what-if switch and no report; nothing reaches
// the database until WriteDatabaseInfo is called with that buffer.
VSTATUS SetInfoField(char* info, uint16_t field, const char* text) {
  return Operations().SetInfoField(info, field, text);
}

VSTATUS GetDatabaseId(DBHANDLE db, VDBID* id) {
  // A database that exists only in the what-if run has no ID to read, so the caller gets one with
  // its members zeroed.
  if (Own(db)) *id = VDBID{};
  const VSTATUS status = Own(db) ? 0 : Operations().GetDatabaseId(db, id);
  Report(status, "GetDatabaseId", PathOf(db), "");
  return status;
}

VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO* replica) {
  if (Own(db)) *replica = VREPLICAINFO{};
  const VSTATUS status = Own(db) ? 0 : Operations().GetReplicaInfo(db, replica);
  Report(status, "GetReplicaInfo", PathOf(db), "");
  return status;
}

VSTATUS FindDesignNote(DBHANDLE db, const char* name, uint16_t classMask, NOTEID* id) {
  // A new database holds no such element yet; a deleted one is gone.
  VSTATUS status = Own(db) ? VERR_NOT_FOUND : Operations().FindDesignNote(db, name, classMask, id);
  // The library still finds a note the run only pretended to delete. The key is built as in
  // DeleteNote, so the two match.
  if (status == 0 && deleted.count({PathKey(PathOf(db)), *id})) status = VERR_NOT_FOUND;
  // Remembered so that Element can later name the note in the reports of DeleteNote and CopyNote,
  // which are given its ID alone.
  if (status == 0) found[{db, *id}] = {name, classMask};
  if (status != 0)
    LogEvent("looked up design element " + Quoted(name) + " (class mask " + Hex(classMask, 4) +
             ") in " + PathOf(db) + ": none, " + StatusText(status));
  return status;
}

VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags) {
  const std::string what = Element(db, id) + " from " + PathOf(db);
  if (SimulatedWrite<Writes("DeleteNote")>()) {
    // FindDesignNote and NextNote pass over the note from now on, although it is still in the
    // file.
    deleted.insert({PathKey(PathOf(db)), id});
    return Simulated(PathOf(db), "deleted " + what);
  }
  const VSTATUS status = Operations().DeleteNote(db, id, flags);
  ReportWrite(status, "DeleteNote", what, "deleted " + what);
  return status;
}

VSTATUS CopyNote(DBHANDLE source, const VDBID* sourceId, const VREPLICAINFO* sourceReplica,
                 NOTEID id, DBHANDLE target, const VDBID* targetId,
                 const VREPLICAINFO* targetReplica, NOTEID* newId, void* reserved) {
  const std::string what =
      Element(source, id) + " from " + PathOf(source) + " to " + PathOf(target);
  // No note is made in a what-if run, so `*newId` keeps the value it had.
  if (SimulatedWrite<Writes("CopyNote")>()) return Simulated(PathOf(target), "copied " + what);
  const VSTATUS status = Operations().CopyNote(source, sourceId, sourceReplica, id, target, targetId,
                                    targetReplica, newId, reserved);
  ReportWrite(status, "CopyNote", what, "copied " + what);
  return status;
}

VSTATUS NextNote(DBHANDLE db, uint16_t classMask, NOTEID after, NOTEID* next, uint16_t* noteClass) {
  // A new database holds nothing yet; what a what-if run deleted is gone.
  VSTATUS status = VERR_NOT_FOUND;
  if (!Own(db)) {
    // Steps over deleted notes by going on from each one. With notes 4, 8 and 12 and 8 deleted, a
    // call after 4 first gets 8; the test finds it in `deleted` and has moved `after` to 8, so the
    // next round gets 12 and stops. `after` is assigned only on success, when `*next` holds a
    // note.
    do status = Operations().NextNote(db, classMask, after, next, noteClass);
    while (status == 0 && deleted.count({PathKey(PathOf(db)), after = *next}));
  }
  if (status != VERR_NOT_FOUND) Report(status, "NextNote", PathOf(db), "");
  return status;
}

VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE* note) {
  // A note of a database the run created gets an own handle too, by which GetNoteItem and
  // CloseNote know to leave the library out.
  if (Own(db)) *note = NewOwnHandle();
  const VSTATUS status = Own(db) ? 0 : Operations().OpenNote(db, id, flags, note);
  if (status == 0) openNotes[*note] = {db, id};
  Report(status, "OpenNote", Hex(id) + " of " + PathOf(db), "");
  return status;
}

VSTATUS SetTextItem(NOTEHANDLE note, const char* item, const char* text, uint16_t length) {
  const auto owner = openNotes[note];
  const std::string what = std::string("item ") + item + " of note " + Hex(owner.second) +
                           " in " + PathOf(owner.first);
  // With VTEXT_TO_NUL the text ends at its NUL; otherwise exactly `length` bytes are taken, and no
  // NUL is needed.
  const std::string value =
      length == VTEXT_TO_NUL ? std::string(text) : std::string(text, length);
  if (SimulatedWrite<Writes("SetTextItem")>())
    return Simulated(PathOf(owner.first), "set " + what + " to " + Quoted(value));
  const VSTATUS status = Operations().SetTextItem(note, item, text, length);
  ReportWrite(status, "SetTextItem", what, "set " + what + " to " + Quoted(value));
  return status;
}

// Reads the item at `index`, with VERR_NOT_FOUND, left out of the log, when there is none. Both
// strings are emptied on failure. A note with an own handle shows no items, not even those
// SetTextItem reported for it.
VSTATUS GetNoteItem(NOTEHANDLE note, uint32_t index, std::string* name, std::string* text) {
  char itemName[256] = {};
  uint32_t length = 0;
  std::string buffer(256, '\0');
  VSTATUS status = VERR_NOT_FOUND;
  if (!Own(note)) {
    status = Operations().GetNoteItem(note, index, itemName, sizeof itemName, &buffer[0],
                                      static_cast<uint32_t>(buffer.size()), &length);
    // A text of 1000 bytes does not fit the first 256, so it is read again with room for 1000.
    // When `length` asks for no more than there was, the same call would fail again, and its
    // status stands.
    if (status == VERR_TOO_SMALL && length > buffer.size()) {
      buffer.assign(length, '\0');
      status = Operations().GetNoteItem(note, index, itemName, sizeof itemName, &buffer[0],
                                        static_cast<uint32_t>(buffer.size()), &length);
    }
  }
  name->assign(status == 0 ? itemName : "");
  text->assign(status == 0 ? buffer.substr(0, length) : "");
  if (status != VERR_NOT_FOUND) Report(status, "GetNoteItem", Hex(openNotes[note].second), "");
  return status;
}

VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags) {
  const auto owner = openNotes[note];
  const std::string what = "note " + Hex(owner.second) + " in " + PathOf(owner.first);
  if (SimulatedWrite<Writes("UpdateNote")>()) return Simulated(PathOf(owner.first), "saved " + what);
  const VSTATUS status = Operations().UpdateNote(note, flags);
  ReportWrite(status, "UpdateNote", what, "saved " + what);
  return status;
}

VSTATUS CloseNote(NOTEHANDLE note) {
  openNotes.erase(note);
  // A note opened from a real database during a what-if run has a library handle and is closed
  // there as usual.
  const VSTATUS status = Own(note) ? 0 : Operations().CloseNote(note);
  Report(status, "CloseNote", "", "");
  return status;
}

// Reads the platform's setting even in a what-if run, so a value that SetEnvironmentValue only
// simulated is not seen here. `*value` is empty on failure; the status tells a missing setting
// from an empty one.
VSTATUS GetEnvironmentValue(const char* name, std::string* value) {
  // A list of add-ins fits this at once; a longer value is read again with
  // the room it asks for.
  std::string buffer(1024, '\0');
  uint32_t length = 0;
  VSTATUS status = Operations().GetEnvironmentValue(
      name, &buffer[0], static_cast<uint32_t>(buffer.size()), &length);
  if (status == VERR_TOO_SMALL) {
    // `length` leaves out the final NUL, hence one more byte: a value of 3000 characters is read
    // into 3001.
    buffer.assign(std::size_t(length) + 1, '\0');
    status = Operations().GetEnvironmentValue(
        name, &buffer[0], static_cast<uint32_t>(buffer.size()), &length);
  }
  value->clear();
  if (status == 0) value->assign(buffer.c_str(), length);
  if (status == VERR_NOT_FOUND) LogEvent("platform setting " + std::string(name) + " is not set");
  else Report(status, "GetEnvironmentValue", name,
              "platform setting " + std::string(name) + " read: " + Quoted(*value));
  return status;
}

VSTATUS SetEnvironmentValue(const char* name, const char* value) {
  const std::string what = std::string(name) + "=" + value;
  if (SimulatedWrite<Writes("SetEnvironmentValue")>()) {
    std::string file;
    // The file is asked for only when someone takes the targets, which spares the library call and
    // its report. If it fails, `file` is empty and Simulated names no target.
    if (writeTargets != nullptr) GetEnvironmentFile(&file);
    return Simulated(file, "platform setting " + what);
  }
  const VSTATUS status = Operations().SetEnvironmentValue(name, value);
  ReportWrite(status, "SetEnvironmentValue", what, "platform setting " + what);
  return status;
}

VSTATUS GetEnvironmentFile(std::string* path) {
  char buffer[1024] = {};
  const VSTATUS status = Operations().GetEnvironmentFile(buffer, sizeof buffer);
  path->assign(status == 0 ? buffer : "");
  Report(status, "GetEnvironmentFile", "", "");
  return status;
}

// Null turns the reporting of targets off. The parameter hides the event sink of the same name,
// which stays as it is.
void SetWriteTargetSink(EventSink sink) { writeTargets = sink; }

// Set for a real run that collects its changes; with null, the lines of successful writes go to
// the event sink again.
void SetChangeSink(EventSink sink) { changeSink = sink; }

}  // namespace platform
