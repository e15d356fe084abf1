// The platform operations as the utility calls them: each passes its
// arguments through unchanged and returns the platform's status, and, when
// the run is logged, writes what it did, or its status when it failed. The
// log names databases by path and design elements by name, so the handles
// and note IDs met on the way are remembered here.
#ifndef KRN_APP_PLATFORM_CALLS_H
#define KRN_APP_PLATFORM_CALLS_H

#include <string>

#include "platform/vornel.h"

namespace platform {

VSTATUS StartRuntime();
VSTATUS StopRuntime();
VSTATUS OpenDatabase(const std::string& path, DBHANDLE* db);
VSTATUS CloseDatabase(DBHANDLE db);
VSTATUS CreateDatabase(const std::string& path, uint16_t dbClass, int force);
VSTATUS GetBuildVersion(DBHANDLE db, uint16_t* build);
VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target);
VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target, VTIMEDATE since, uint16_t classMask);
VSTATUS ReadDatabaseInfo(DBHANDLE db, char* info);
VSTATUS WriteDatabaseInfo(DBHANDLE db, const char* info);
VSTATUS GetDatabaseId(DBHANDLE db, VDBID* id);
VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO* replica);
VSTATUS FindDesignNote(DBHANDLE db, const char* name, uint16_t classMask, NOTEID* id);
VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags);
VSTATUS CopyNote(DBHANDLE source, const VDBID* sourceId, const VREPLICAINFO* sourceReplica,
                 NOTEID id, DBHANDLE target, const VDBID* targetId,
                 const VREPLICAINFO* targetReplica, NOTEID* newId, void* reserved);
VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE* note);
VSTATUS SetTextItem(NOTEHANDLE note, const char* item, const char* text, uint16_t length);
VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags);
VSTATUS CloseNote(NOTEHANDLE note);
VSTATUS SetEnvironmentValue(const char* name, const char* value);

// Deletes a file of the data directory (DeleteFileA); the result is the
// caller's to ignore.
bool DeleteDataFile(const std::string& path);

// The size of a file in bytes, for the log; -1 when it cannot be read.
long long FileSize(const std::string& path);

}  // namespace platform

#endif
