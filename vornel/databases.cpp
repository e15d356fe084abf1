// Opening, closing and creating databases, and their header: IDs, info
// buffer and access control list.
#include <string.h>

#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

namespace {

// Database IDs and replica information differ from one creation to the
// next: a mix of the path, the time, the process and a counter.
void FillIdentity(DatabaseHeader &header, const std::string &key) {
  // Kept between calls, so two creations of the same path in one process get different seeds even
  // when the clocks read the same.
  static uint64_t counter = 0;
  uint64_t seed = 0xCBF29CE484222325ull;
  // FNV-1a over the path key. The unsigned char matters: a signed byte above 127 would be
  // sign-extended and flip the upper bits of the seed as well.
  for (unsigned char c : key) seed = (seed ^ c) * 0x100000001B3ull;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // The shifts put the process ID and the tick count above the fast-moving low bits of the
  // performance counter. The odd multiplier spreads the small counter over the whole word and
  // never maps two counts to the same value.
  seed ^= static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
          (GetTickCount64() << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
  // The captured seed is the whole state: each call moves it on by a fixed step and returns a
  // scrambled copy, so the four calls below give four successive words of one sequence.
  auto next = [&seed]() {  // splitmix64
    uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  uint8_t bytes[32];
  for (int i = 0; i < 4; ++i) {
    uint64_t v = next();
    memcpy(bytes + 8 * i, &v, 8);
  }
  memcpy(header.id, bytes, sizeof header.id);
  // Starts at the second word, so an ID of up to 8 bytes shares nothing with it. The field must
  // not grow beyond 24 bytes, or the copy would read past the end of bytes.
  memcpy(header.replica, bytes + 8, sizeof header.replica);
}

}  // namespace

// Opens of one file share a single OpenedDatabase, found by its PathKey, so a change made through
// one handle is seen through the others. Each call still gives a handle of its own, which has to
// be closed separately.
extern "C" VSTATUS OpenDatabase(const char *path, DBHANDLE *db) {
  Call call("OpenDatabase");
  return call.Run([&]() -> VSTATUS {
    call.Path(path);
    if (call.Refused()) return call.Refusal();
    VSTATUS status = CheckPath(path);
    if (status) return status;
    // Tested before anything is loaded or registered; otherwise a handle would exist that the
    // caller was never told of and could not close.
    if (!db) return VERR_BAD_ARGUMENT;
    Runtime &rt = TheRuntime();
    std::string key = PathKey(path);
    std::shared_ptr<OpenedDatabase> opened;
    auto it = rt.byPath.find(key);
    if (it != rt.byPath.end()) {
      opened = it->second;
    } else {
      status = LoadDatabase(path, opened);
      if (status) return status;
      // Registered only after a successful load, so a failed open leaves no entry for the next one
      // to find.
      rt.byPath[key] = opened;
    }
    DBHANDLE handle = NewHandle();
    rt.databases[handle] = DatabaseHandle{opened, path};
    // This count, not that of the shared_ptr, tells CloseDatabase which handle is the last, since
    // byPath holds a reference of its own.
    ++opened->handles;
    *db = handle;
    return 0;
  });
}

// A changed database is saved at whichever handle closes first, not just at the last. The handle
// is gone afterwards even when the save fails: the status tells of the failure, but the same
// handle cannot be closed again.
extern "C" VSTATUS CloseDatabase(DBHANDLE db) {
  Call call("CloseDatabase");
  return call.Run([&]() -> VSTATUS {
    call.Database(db);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    Runtime &rt = TheRuntime();
    // A copy of the pointer, because erasing the handle below destroys the DatabaseHandle, while
    // the count and the key are still needed after that.
    std::shared_ptr<OpenedDatabase> opened = handle->db;
    VSTATUS status = opened->changed ? SaveDatabase(*opened) : 0;
    // The last handle: what is kept of the database first, since that takes
    // memory; nothing after it can fail.
    if (opened->handles == 1) Retire(*opened);
    // Notes opened through this handle close with it.
    for (auto it = rt.notes.begin(); it != rt.notes.end();)
      it = it->second.owner == db ? rt.notes.erase(it) : std::next(it);
    rt.databases.erase(db);
    // With two handles open, the first close takes the count from 2 to 1 and leaves the entry in
    // byPath; the second takes it to 0 and removes it, so that the next open goes through
    // LoadDatabase.
    if (--opened->handles == 0) rt.byPath.erase(opened->key);
    return status;
  });
}

// Writes a database without notes to the file and gives no handle: the OpenedDatabase is a local
// that never enters byPath, so using the new database takes an OpenDatabase call.
extern "C" VSTATUS CreateDatabase(const char *path, uint16_t dbClass, int force) {
  Call call("CreateDatabase");
  return call.Run([&]() -> VSTATUS {
    call.Path(path).Hex16(dbClass).Number(force);
    if (call.Refused()) return call.Refusal();
    VSTATUS status = CheckPath(path);
    if (status) return status;
    std::string key = PathKey(path);
    // Not even force gets past this: the open handles would go on with contents the file no longer
    // has, and a later save would write those over the new database.
    if (TheRuntime().byPath.count(key)) return VERR_IN_USE;
    DWORD attributes = FileAttributes(path);
    // A directory is refused with or without force; for another existing file, a nonzero force
    // lets the save replace it.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return VERR_IO;
      if (!force) return VERR_FILE_EXISTS;
    }
    OpenedDatabase created;
    created.key = key;
    created.path = path;
    created.contents.header.dbClass = dbClass;
    FillIdentity(created.contents.header, key);
    status = SaveDatabase(created);
    if (status == 0) Retire(created);  // what the next open of it finds
    return status;
  });
}

extern "C" VSTATUS GetDatabaseId(DBHANDLE db, VDBID *id) {
  Call call("GetDatabaseId");
  return call.Run([&]() -> VSTATUS {
    call.Database(db);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!id) return VERR_BAD_ARGUMENT;
    // The size of the caller's structure sets the length, so the header's field must be at least
    // as long as VDBID. CopyNote compares the same bytes with the header.
    memcpy(id->bytes, handle->db->contents.header.id, sizeof id->bytes);
    return 0;
  });
}

// Gives the second half of what CopyNote wants for each database, next to the ID from
// GetDatabaseId.
extern "C" VSTATUS GetReplicaInfo(DBHANDLE db, VREPLICAINFO *replica) {
  Call call("GetReplicaInfo");
  return call.Run([&]() -> VSTATUS {
    call.Database(db);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!replica) return VERR_BAD_ARGUMENT;
    memcpy(replica->bytes, handle->db->contents.header.replica, sizeof replica->bytes);
    return 0;
  });
}

extern "C" VSTATUS ReadDatabaseInfo(DBHANDLE db, char *info) {
  Call call("ReadDatabaseInfo");
  return call.Run([&]() -> VSTATUS {
    call.Database(db);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!info) return VERR_BAD_ARGUMENT;
    // The whole buffer is copied, however short its text is, so info must have room for VINFO_SIZE
    // bytes.
    memcpy(info, handle->db->contents.header.info, VINFO_SIZE);
    return 0;
  });
}

// Changes only the header in memory and marks the database as changed; CloseDatabase then saves
// it.
extern "C" VSTATUS WriteDatabaseInfo(DBHANDLE db, const char *info) {
  Call call("WriteDatabaseInfo");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Info(info);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    // The terminator must lie within the first VINFO_SIZE bytes, which limits the text to
    // VINFO_SIZE - 1 characters and keeps the strcpy below inside canonical.
    if (!info || !memchr(info, 0, VINFO_SIZE)) return VERR_BAD_ARGUMENT;
    // Kept as the text and zeros after it, so that the file has one form.
    char canonical[VINFO_SIZE] = {};
    strcpy(canonical, info);
    OpenedDatabase &opened = *handle->db;
    // Writing the text that is already there does not mark the database as changed, so it causes
    // no save.
    if (memcmp(opened.contents.header.info, canonical, VINFO_SIZE) != 0) {
      memcpy(opened.contents.header.info, canonical, VINFO_SIZE);
      opened.changed = true;
    }
    return 0;
  });
}

// Entries are read by position: a caller counts index up from 0 until VERR_NOT_FOUND. SetAclEntry
// adds at the end and so does not shift the earlier positions, but CopyDatabaseAcl can replace the
// whole list between two calls.
extern "C" VSTATUS GetAclEntry(DBHANDLE db, uint32_t index, char *name, uint16_t nameSize,
                               uint16_t *level) {
  Call call("GetAclEntry");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Number(index).Number(nameSize);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (!name || nameSize == 0 || !level) return VERR_BAD_ARGUMENT;
    const std::vector<AclEntry> &acl = handle->db->contents.acl;
    if (index >= acl.size()) return VERR_NOT_FOUND;
    // The terminator needs a byte too: a name of 5 characters fits a nameSize of 6 but not of 5.
    // When it does not fit, neither name nor level is written.
    if (acl[index].name.size() >= nameSize) return VERR_TOO_SMALL;
    memcpy(name, acl[index].name.data(), acl[index].name.size());
    name[acl[index].name.size()] = '\0';
    *level = acl[index].level;
    return 0;
  });
}

extern "C" VSTATUS SetAclEntry(DBHANDLE db, const char *name, uint16_t level) {
  Call call("SetAclEntry");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Text(name).Number(level);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    // Levels are cut to 8 bits when stored below, so VACL_MANAGER has to stay at 255 or less.
    if (!name || !ValidName(name) || level > VACL_MANAGER) return VERR_BAD_ARGUMENT;
    OpenedDatabase &opened = *handle->db;
    for (AclEntry &entry : opened.contents.acl) {
      // A matching entry keeps its place and the name it was stored under; only its level can
      // change. This also keeps a name from being entered twice here.
      if (!SameName(entry.name, name)) continue;
      if (entry.level != level) {
        entry.level = static_cast<uint8_t>(level);
        opened.changed = true;
      }
      return 0;
    }
    opened.contents.acl.push_back(AclEntry{name, static_cast<uint8_t>(level)});
    opened.changed = true;
    return 0;
  });
}

// The target's list is replaced as a whole, not merged: entries that only the target had are lost.
extern "C" VSTATUS CopyDatabaseAcl(DBHANDLE source, DBHANDLE target) {
  Call call("CopyDatabaseAcl");
  return call.Run([&]() -> VSTATUS {
    call.Database(source).Database(target);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *from = FindDatabase(source), *to = FindDatabase(target);
    if (!from || !to) return VERR_BAD_HANDLE;
    // Copied so that the source keeps its list when this one is moved into the target.
    std::vector<AclEntry> acl = from->db->contents.acl;
    OpenedDatabase &opened = *to->db;
    // Order counts: the same entries in another sequence are taken as different and copied.
    // Unequal sizes end the comparison before it starts, so the index stays within both lists.
    bool same = acl.size() == opened.contents.acl.size();
    for (size_t i = 0; same && i < acl.size(); ++i)
      same = acl[i].name == opened.contents.acl[i].name && acl[i].level == opened.contents.acl[i].level;
    if (!same) {
      opened.contents.acl = std::move(acl);
      opened.changed = true;
    }
    return 0;
  });
}
