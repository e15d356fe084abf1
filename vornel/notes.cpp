// Notes of a database: copying them by class or one by one, finding design
// notes by name, deleting them.
#include <string.h>

#include <algorithm>

#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

namespace {

constexpr uint32_t kFromTheBeginning = 0xFFFFFFFF;

}  // namespace

// Copies the notes whose class shares a bit with classMask, in the order of the source's list; a
// mask of 0 copies nothing and succeeds. The first failure ends the copying, and the notes copied
// before it are not taken out of the target here.
extern "C" VSTATUS CopyNoteClasses(DBHANDLE source, DBHANDLE target, VTIMEDATE since,
                                   uint16_t classMask) {
  Call call("CopyNoteClasses");
  return call.Run([&]() -> VSTATUS {
    call.Database(source).Database(target).Since(since).Hex16(classMask);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *from = FindDatabase(source), *to = FindDatabase(target);
    if (!from || !to) return VERR_BAD_HANDLE;
    // Notes keep no times here, so "from the beginning" is the one since-time.
    if (since.words[0] != kFromTheBeginning || since.words[1] != kFromTheBeginning)
      return VERR_BAD_ARGUMENT;
    OpenedDatabase &origin = *from->db, &dest = *to->db;
    const std::vector<NoteRef> &notes = origin.contents.notes;
    // Compares the databases, not the handles: two handles to one file lead to the same
    // OpenedDatabase and need the second way below.
    if (&origin != &dest) {
      size_t count = 0;
      // Counts the matching notes first, so that ReserveNotes is told the full number before the
      // first copy.
      for (const NoteRef &note : notes) count += (note.noteClass & classMask) != 0;
      ReserveNotes(dest, count);
      for (const NoteRef &note : notes) {
        if (!(note.noteClass & classMask)) continue;
        VSTATUS status = CopyStoredNote(origin, note, note.id, dest, nullptr);
        if (status) return status;
      }
      return 0;
    }
    // Into the same database: the notes are taken first, so that each is copied once.
    std::vector<NoteRef> chosen;
    // Copying adds to the very list that is being read. Walking it directly could meet the new
    // notes as well, and growth of the vector would invalidate the loop's iterators; chosen has
    // its own NoteRefs and stays as it is.
    for (const NoteRef &note : notes)
      if (note.noteClass & classMask) chosen.push_back(note);
    for (const NoteRef &note : chosen) {
      VSTATUS status = CopyStoredNote(origin, note, note.id, dest, nullptr);
      if (status) return status;
    }
    return 0;
  });
}

extern "C" VSTATUS FindDesignNote(DBHANDLE db, const char *name, uint16_t classMask,
                                  NOTEID *id) {
  Call call("FindDesignNote");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Text(name).Hex16(classMask);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!name || !id) return VERR_BAD_ARGUMENT;
    NOTEID found = FindNamedNote(*handle->db, name, classMask);
    // An ID of 0 stands for no match, and *id is then left untouched.
    if (!found) return VERR_NOT_FOUND;
    *id = found;
    return 0;
  });
}

// Note handles opened on the note are not closed here. UpdateNote looks the note up again and so
// notices that it is gone.
extern "C" VSTATUS DeleteNote(DBHANDLE db, NOTEID id, uint16_t flags) {
  Call call("DeleteNote");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Hex32(id).Number(flags);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (flags != 0) return VERR_BAD_ARGUMENT;
    NOTEID found = ResolveNoteId(*handle->db, id);
    if (!found) return VERR_NOT_FOUND;
    RemoveNote(*handle->db, found);
    return 0;
  });
}

// The caller has to name both databases twice, by handle and by the ID and replica information
// that GetDatabaseId and GetReplicaInfo give. All four values must match the headers, so a handle
// mixed up with another database's gives VERR_MISMATCH before anything is copied.
extern "C" VSTATUS CopyNote(DBHANDLE source, const VDBID *sourceId,
                            const VREPLICAINFO *sourceReplica, NOTEID id, DBHANDLE target,
                            const VDBID *targetId, const VREPLICAINFO *targetReplica,
                            NOTEID *newId, void *reserved) {
  Call call("CopyNote");
  return call.Run([&]() -> VSTATUS {
    call.Database(source)
        .Bytes(sourceId, sizeof(VDBID))
        .Bytes(sourceReplica, sizeof(VREPLICAINFO))
        .Hex32(id)
        .Database(target)
        .Bytes(targetId, sizeof(VDBID))
        .Bytes(targetReplica, sizeof(VREPLICAINFO))
        .Pointer(reserved);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *from = FindDatabase(source), *to = FindDatabase(target);
    if (!from || !to) return VERR_BAD_HANDLE;
    // A null newId is not refused: it goes on to CopyStoredNote, which CopyNoteClasses also calls
    // with a null pointer there. The reserved argument has to be null.
    if (!sourceId || !sourceReplica || !targetId || !targetReplica || reserved)
      return VERR_BAD_ARGUMENT;
    const DatabaseHeader &s = from->db->contents.header, &t = to->db->contents.header;
    if (memcmp(sourceId->bytes, s.id, sizeof s.id) || memcmp(targetId->bytes, t.id, sizeof t.id) ||
        memcmp(sourceReplica->bytes, s.replica, sizeof s.replica) ||
        memcmp(targetReplica->bytes, t.replica, sizeof t.replica))
      return VERR_MISMATCH;
    const NoteRef *found = FindStoredNote(*from->db, id);
    if (!found) return VERR_NOT_FOUND;
    return CopyStoredNote(*from->db, *found, found->id, *to->db, newId);
  });
}

// Keeps no state between calls: the caller starts with 0, passes the last ID received as after,
// and stops at VERR_NOT_FOUND. As the place is found by ID, the note just returned may be deleted
// before the next call.
extern "C" VSTATUS NextNote(DBHANDLE db, uint16_t classMask, NOTEID after, NOTEID *next,
                            uint16_t *noteClass) {
  Call call("NextNote");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Hex16(classMask).Hex32(after);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!next) return VERR_BAD_ARGUMENT;
    const std::vector<NoteRef> &notes = handle->db->contents.notes;
    // The binary search relies on the list being sorted by rising ID. With notes 4, 8 and 12, an
    // after of 8 leads to 12, and an after of 5 leads to 8 although there is no note 5.
    auto it = std::upper_bound(notes.begin(), notes.end(), after,
                               [](NOTEID id, const NoteRef &note) { return id < note.id; });
    for (; it != notes.end(); ++it) {
      if (!(it->noteClass & classMask)) continue;
      *next = it->id;
      // The class is optional; a caller that wants only the IDs passes null.
      if (noteClass) *noteClass = it->noteClass;
      return 0;
    }
    return VERR_NOT_FOUND;
  });
}
