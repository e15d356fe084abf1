// The platform operations as the utility calls them: each passes its
// arguments through unchanged and returns the platform's status, and reports
// what it did, or its status when it failed, to the event sink (the run log).
// Reports name databases by path and design elements by name, so the handles
// and note IDs met on the way are remembered here.
#ifndef KRN_PLATFORM_PLATFORM_CALLS_H
#define KRN_PLATFORM_PLATFORM_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vornel.h"

namespace platform {

// Where the reports go; none until one is set.
using EventSink = void (*)(const std::string& event);
void SetEventSink(EventSink sink);

// A what-if run: from here on the operations that write (a database
// created, an access list or notes copied, info written, a note deleted or
// saved, a platform setting) do not reach the platform. Each reports the
// line it would have reported to `changes` and succeeds. A database they
// would have created opens as one of the wrapper's own, empty, as a new
// database would be, and its writes are reported the same way; a note they
// would have deleted is not found again. Every other operation reads the
// file `fileOf` names for its path (the file a rename not made would have
// moved there), and is reported as ever.
using FileOf = std::string (*)(const std::string& path);
void SimulateWrites(EventSink changes, FileOf fileOf);

// The databases opened through here and not closed yet (a close that fails
// forgets its handle too), in the order they were opened; those opened
// before `mark` (a DatabaseMark taken earlier) left out.
using DatabaseMark = std::uint64_t;
DatabaseMark NextDatabaseMark();
std::vector<DBHANDLE> DatabasesOpenSince(DatabaseMark mark);

// "status 0x0104 VERR_NO_SUCH_FILE": a status by number and name.
std::string StatusText(std::uint16_t status);

VSTATUS StartRuntime();
VSTATUS StopRuntime();
VSTATUS OpenDatabase(const std::string& path, DBHANDLE* db);
VSTATUS CloseDatabase(DBHANDLE db);
VSTATUS CreateDatabase(const std::string& path, uint16_t dbClass, int force);
VSTATUS GetBuildVersion(DBHANDLE db, uint16_t* build);
VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target);
VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target, VTIMEDATE since, uint16_t classMask);
// The access control list's entry `index`; VERR_NOT_FOUND past the last.
VSTATUS GetAclEntry(DBHANDLE db, uint32_t index, std::string* name, uint16_t* level);
VSTATUS SetAclEntry(DBHANDLE db, const std::string& name, uint16_t level);
VSTATUS ReadDatabaseInfo(DBHANDLE db, char* info);
VSTATUS WriteDatabaseInfo(DBHANDLE db, const char* info);
// The info buffer's fields: no platform call of their own, nothing reported.
uint16_t GetInfoField(const char* info, uint16_t field, char* text, uint16_t limit);
VSTATUS SetInfoField(char* info, uint16_t field, const char* text);
VSTATUS GetDatabaseId(DBHANDLE db, VDBID* id);
VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO* replica);
VSTATUS FindDesignNote(DBHANDLE db, const char* name, uint16_t classMask, NOTEID* id);
VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags);
VSTATUS CopyNote(DBHANDLE source, const VDBID* sourceId, const VREPLICAINFO* sourceReplica,
                 NOTEID id, DBHANDLE target, const VDBID* targetId,
                 const VREPLICAINFO* targetReplica, NOTEID* newId, void* reserved);
VSTATUS NextNote(DBHANDLE db, uint16_t classMask, NOTEID after, NOTEID* next, uint16_t* noteClass);
VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE* note);
// The open note's item `index`, however long; VERR_NOT_FOUND past the last.
VSTATUS GetNoteItem(NOTEHANDLE note, uint32_t index, std::string* name, std::string* text);
VSTATUS SetTextItem(NOTEHANDLE note, const char* item, const char* text, uint16_t length);
VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags);
VSTATUS CloseNote(NOTEHANDLE note);
// The value of an environment setting, however long. VERR_NOT_FOUND (and an
// empty value) when the setting is not set; any other non-zero status is a
// failure to read it.
VSTATUS GetEnvironmentValue(const char* name, std::string* value);
VSTATUS SetEnvironmentValue(const char* name, const char* value);
VSTATUS GetEnvironmentFile(std::string* path);

// In a what-if run, each file a writing operation would change (a
// database's path as it was opened or created, the settings file) goes to
// `sink` before the write is listed: what a before-image keeps a copy of.
void SetWriteTargetSink(EventSink sink);

// In a real run, each write a writing operation made goes to `sink` (the
// run's list of changes) in place of the event sink.
void SetChangeSink(EventSink sink);

}  // namespace platform

#endif
