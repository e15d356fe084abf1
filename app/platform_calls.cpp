// The platform operations with their log lines.
#include "app/platform_calls.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <utility>

#include "app/run_log.h"

namespace platform {
namespace {

// The path each database was opened by, since most calls below get only a handle and their log
// lines should name the file. OpenDatabase fills it and CloseDatabase empties it, with or without
// a log.
std::map<DBHANDLE, std::string> databasePaths;
// The database and note ID behind an open note handle: SetTextItem and UpdateNote receive nothing
// but that handle, and their log lines need both.
std::map<NOTEHANDLE, std::pair<DBHANDLE, NOTEID>> openNotes;
// What FindDesignNote found, per database and note ID: the name and the
// class mask it was looked up in. The platform tells no note's own class.
struct Found {
  std::string name;
  uint16_t classMask;
};
// Keyed by both, so equal note IDs in two databases keep separate names. A later lookup that
// yields the same note replaces its entry.
std::map<std::pair<DBHANDLE, NOTEID>, Found> found;

std::string PathOf(DBHANDLE db) {
  // find rather than [], so that asking about an unrecorded handle adds no entry; such a handle is
  // shown by its number.
  auto it = databasePaths.find(db);
  return it != databasePaths.end() ? it->second : "database handle " + Hex(db);
}

// "design element "KRN CMC" (note ID 0x00000010, class mask 0x7FFF)".
std::string Element(DBHANDLE db, NOTEID id) {
  auto it = found.find({db, id});
  // A note that was not reached through FindDesignNote has no recorded name, so its ID alone must
  // do.
  if (it == found.end()) return "note " + Hex(id);
  return "design element " + Quoted(it->second.name) + " (note ID " + Hex(id) + ", class mask " +
         Hex(it->second.classMask, 4) + ")";
}

// Writes the call's status when it failed, or `done` when it did what it
// was asked to (nothing for an empty `done`). Only with a log: the texts
// are made when there is one to write them to.
void Report(VSTATUS status, const char* call, const std::string& what, const std::string& done) {
  // A failure is logged even when `done` is empty, which is how the reading calls stay quiet until
  // something goes wrong.
  if (status != 0) LogEvent(std::string(call) + " " + what + " returned " + StatusText(status));
  else if (!done.empty()) LogEvent(done);
}

}  // namespace

VSTATUS StartRuntime() {
  // The leading :: reaches the platform's own function. Without it the wrapper's name hides the
  // global one, and a wrapper with matching parameters, such as CloseDatabase, would call itself
  // without end.
  const VSTATUS status = ::StartRuntime(0, nullptr);
  if (RunLogOpen()) Report(status, "StartRuntime", "", "Vornel runtime started");
  return status;
}

VSTATUS StopRuntime() {
  const VSTATUS status = ::StopRuntime();
  if (RunLogOpen()) Report(status, "StopRuntime", "", "Vornel runtime stopped");
  return status;
}

VSTATUS OpenDatabase(const std::string& path, DBHANDLE* db) {
  const VSTATUS status = ::OpenDatabase(path.c_str(), db);
  // Recorded only on success, when the handle means something. A handle value the platform hands
  // out again takes the new path.
  if (status == 0) databasePaths[*db] = path;
  if (RunLogOpen()) Report(status, "OpenDatabase", path, "opened " + path);
  return status;
}

VSTATUS CloseDatabase(DBHANDLE db) {
  const VSTATUS status = ::CloseDatabase(db);
  // Must come before the erase: afterwards PathOf could give only the handle's number.
  if (RunLogOpen()) Report(status, "CloseDatabase", PathOf(db), "closed " + PathOf(db));
  databasePaths.erase(db);
  return status;
}

VSTATUS CreateDatabase(const std::string& path, uint16_t dbClass, int force) {
  const VSTATUS status = ::CreateDatabase(path.c_str(), dbClass, force);
  // Creating yields no handle, so the path enters databasePaths only once the file is opened
  // through OpenDatabase.
  if (RunLogOpen()) Report(status, "CreateDatabase", path, "created " + path);
  return status;
}

VSTATUS GetBuildVersion(DBHANDLE db, uint16_t* build) {
  const VSTATUS status = ::GetBuildVersion(db, build);
  if (RunLogOpen())
    Report(status, "GetBuildVersion", PathOf(db), "platform build " + std::to_string(*build));
  return status;
}

VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target) {
  const VSTATUS status = ::CopyDatabaseAcl(source, target);
  if (RunLogOpen()) {
    // One phrase serves both outcomes: "copied the access control list of A to B", or
    // "CopyDatabaseAcl the access control list of A to B returned" and the status.
    const std::string what =
        "the access control list of " + PathOf(source) + " to " + PathOf(target);
    Report(status, "CopyDatabaseAcl", what, "copied " + what);
  }
  return status;
}

VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target, VTIMEDATE since, uint16_t classMask) {
  const VSTATUS status = ::CopyNoteClasses(source, target, since, classMask);
  if (RunLogOpen()) {
    const std::string what = "every design element of class mask " + Hex(classMask, 4) +
                             " from " + PathOf(source) + " to " + PathOf(target);
    Report(status, "CopyNoteClasses", what, "copied " + what);
  }
  return status;
}

VSTATUS ReadDatabaseInfo(DBHANDLE db, char* info) {
  const VSTATUS status = ::ReadDatabaseInfo(db, info);
  if (RunLogOpen()) Report(status, "ReadDatabaseInfo", PathOf(db), "");
  return status;
}

VSTATUS WriteDatabaseInfo(DBHANDLE db, const char* info) {
  const VSTATUS status = ::WriteDatabaseInfo(db, info);
  // strnlen stops at the first NUL or at VINFO_SIZE, so a buffer filled to its last byte without a
  // NUL is not read past its end.
  if (RunLogOpen())
    Report(status, "WriteDatabaseInfo", PathOf(db),
           "wrote the database information of " + PathOf(db) + ": " +
               Quoted(std::string(info, strnlen(info, VINFO_SIZE))));
  return status;
}

VSTATUS GetDatabaseId(DBHANDLE db, VDBID* id) {
  const VSTATUS status = ::GetDatabaseId(db, id);
  if (RunLogOpen()) Report(status, "GetDatabaseId", PathOf(db), "");
  return status;
}

VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO* replica) {
  const VSTATUS status = ::GetReplicaInfo(db, replica);
  if (RunLogOpen()) Report(status, "GetReplicaInfo", PathOf(db), "");
  return status;
}

VSTATUS FindDesignNote(DBHANDLE db, const char* name, uint16_t classMask, NOTEID* id) {
  const VSTATUS status = ::FindDesignNote(db, name, classMask, id);
  if (status == 0) found[{db, *id}] = {name, classMask};
  // Only a miss is logged here. A hit shows up later, when Element names the note in the line of a
  // deletion or a copy.
  if (RunLogOpen() && status != 0)
    LogEvent("looked up design element " + Quoted(name) + " (class mask " + Hex(classMask, 4) +
             ") in " + PathOf(db) + ": none, " + StatusText(status));
  return status;
}

VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags) {
  const VSTATUS status = ::DeleteNote(db, id, flags);
  if (RunLogOpen()) {
    // The name comes from `found`, not from the platform, so it can still be told after the note
    // is gone.
    const std::string what = Element(db, id) + " from " + PathOf(db);
    Report(status, "DeleteNote", what, "deleted " + what);
  }
  return status;
}

VSTATUS CopyNote(DBHANDLE source, const VDBID* sourceId, const VREPLICAINFO* sourceReplica,
                 NOTEID id, DBHANDLE target, const VDBID* targetId,
                 const VREPLICAINFO* targetReplica, NOTEID* newId, void* reserved) {
  const VSTATUS status = ::CopyNote(source, sourceId, sourceReplica, id, target, targetId,
                                    targetReplica, newId, reserved);
  if (RunLogOpen()) {
    // The ID belongs to the source, so the name is looked up there. The copy's own ID is not
    // entered in `found`; it stays a bare number in the log until FindDesignNote finds it.
    const std::string what =
        Element(source, id) + " from " + PathOf(source) + " to " + PathOf(target);
    Report(status, "CopyNote", what, "copied " + what);
  }
  return status;
}

VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE* note) {
  const VSTATUS status = ::OpenNote(db, id, flags, note);
  if (status == 0) openNotes[*note] = {db, id};
  if (RunLogOpen()) Report(status, "OpenNote", Hex(id) + " of " + PathOf(db), "");
  return status;
}

VSTATUS SetTextItem(NOTEHANDLE note, const char* item, const char* text, uint16_t length) {
  const VSTATUS status = ::SetTextItem(note, item, text, length);
  if (RunLogOpen()) {
    const auto owner = openNotes[note];
    const std::string what = std::string("item ") + item + " of note " + Hex(owner.second) +
                             " in " + PathOf(owner.first);
    // With VTEXT_TO_NUL the text ends at its NUL; otherwise exactly `length` bytes count and no
    // NUL is needed. "abcdef" with length 3 is logged as "abc".
    const std::string value =
        length == VTEXT_TO_NUL ? std::string(text) : std::string(text, length);
    Report(status, "SetTextItem", what, "set " + what + " to " + Quoted(value));
  }
  return status;
}

VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags) {
  const VSTATUS status = ::UpdateNote(note, flags);
  if (RunLogOpen()) {
    // Saving leaves the handle's entry in place; CloseNote is what drops it, so more items can be
    // set and named after a save.
    const auto owner = openNotes[note];
    const std::string what = "note " + Hex(owner.second) + " in " + PathOf(owner.first);
    Report(status, "UpdateNote", what, "saved " + what);
  }
  return status;
}

VSTATUS CloseNote(NOTEHANDLE note) {
  // The entry can go before the call, unlike in CloseDatabase, because the log line below names no
  // note.
  openNotes.erase(note);
  const VSTATUS status = ::CloseNote(note);
  if (RunLogOpen()) Report(status, "CloseNote", "", "");
  return status;
}

VSTATUS SetEnvironmentValue(const char* name, const char* value) {
  const VSTATUS status = ::SetEnvironmentValue(name, value);
  if (RunLogOpen()) {
    const std::string what = std::string(name) + "=" + value;
    Report(status, "SetEnvironmentValue", what, "platform setting " + what);
  }
  return status;
}

bool DeleteDataFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) {
    LogEvent("deleted file " + path);
    return true;
  }
  // Read before the log text is built, since any Windows call made on the way could overwrite the
  // error.
  const DWORD error = GetLastError();
  LogEvent("did not delete " + path + ": " + WindowsErrorText(error));
  return false;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // -1 means the attributes could not be read, as for a missing file; an empty file gives 0.
  // Nothing is logged either way.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined. A high part of 1
  // and a low part of 5 give 4294967301.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace platform
