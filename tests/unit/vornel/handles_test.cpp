// Wrong, closed and foreign handles get VERR_BAD_HANDLE from every
// operation that takes one, and nothing happens.
#include <functional>

#include "vornel_fixture.h"

namespace {

// Crosses two tables of calls, one for database handles and one for note handles, with lists of
// handles that must not work. Each table entry wraps one operation so that the handle under test
// is its only wrong argument, and the tests loop over handles and calls expecting the same
// refusal. A valid handle stays open throughout, both to fill the other arguments and to show
// afterwards that nothing was closed or changed. An operation with two database handles has one
// entry for each position.
class HandlesTest : public VornelTest {};

// Each operation that takes a database handle, called with `db`.
const struct {
  const char *name;
  // `db` is the handle under test. `good` is an open one for the other side of a two-handle call;
  // the single-handle entries ignore it.
  std::function<VSTATUS(DBHANDLE db, DBHANDLE good)> call;
} kDatabaseCalls[] = {
    {"CloseDatabase", [](DBHANDLE db, DBHANDLE) { return CloseDatabase(db); }},
    {"GetBuildVersion", [](DBHANDLE db, DBHANDLE) { uint16_t b; return GetBuildVersion(db, &b); }},
    {"CopyDatabaseAcl source", [](DBHANDLE db, DBHANDLE g) { return CopyDatabaseAcl(db, g); }},
    {"CopyDatabaseAcl target", [](DBHANDLE db, DBHANDLE g) { return CopyDatabaseAcl(g, db); }},
    {"CopyNoteClasses source",
     [](DBHANDLE db, DBHANDLE g) {
       return CopyNoteClasses(db, g, VTIMEDATE{{0xFFFFFFFF, 0xFFFFFFFF}}, 0x7FFF);
     }},
    {"CopyNoteClasses target",
     [](DBHANDLE db, DBHANDLE g) {
       // Here the source is valid, so the refusal has to come from checking the target as well.
       return CopyNoteClasses(g, db, VTIMEDATE{{0xFFFFFFFF, 0xFFFFFFFF}}, 0x7FFF);
     }},
    {"ReadDatabaseInfo", [](DBHANDLE db, DBHANDLE) { char i[VINFO_SIZE]; return ReadDatabaseInfo(db, i); }},
    {"WriteDatabaseInfo", [](DBHANDLE db, DBHANDLE) { return WriteDatabaseInfo(db, "x"); }},
    {"GetDatabaseId", [](DBHANDLE db, DBHANDLE) { VDBID id; return GetDatabaseId(db, &id); }},
    {"GetReplicaInfo", [](DBHANDLE db, DBHANDLE) { VREPLICAINFO r; return GetReplicaInfo(db, &r); }},
    {"FindDesignNote",
     [](DBHANDLE db, DBHANDLE) { NOTEID id; return FindDesignNote(db, "KRN CMC", 0x7FFF, &id); }},
    {"DeleteNote", [](DBHANDLE db, DBHANDLE) { return DeleteNote(db, 0x08, 0); }},
    {"CopyNote source",
     [](DBHANDLE db, DBHANDLE g) {
       // Ids and replica data are read from the good database for both sides, so they cannot be
       // the cause of the refusal.
       VDBID id;
       VREPLICAINFO r;
       GetDatabaseId(g, &id);
       GetReplicaInfo(g, &r);
       return CopyNote(db, &id, &r, 0x08, g, &id, &r, nullptr, nullptr);
     }},
    {"CopyNote target",
     [](DBHANDLE db, DBHANDLE g) {
       VDBID id;
       VREPLICAINFO r;
       GetDatabaseId(g, &id);
       GetReplicaInfo(g, &r);
       return CopyNote(g, &id, &r, 0x08, db, &id, &r, nullptr, nullptr);
     }},
    {"OpenNote", [](DBHANDLE db, DBHANDLE) { NOTEHANDLE n; return OpenNote(db, VNOTE_ID_ICON, 0, &n); }},
};

const struct {
  const char *name;
  std::function<VSTATUS(NOTEHANDLE note)> call;
} kNoteCalls[] = {
    {"SetTextItem", [](NOTEHANDLE n) { return SetTextItem(n, "$TITLE", "x", VTEXT_TO_NUL); }},
    {"UpdateNote", [](NOTEHANDLE n) { return UpdateNote(n, 0); }},
    {"CloseNote", [](NOTEHANDLE n) { return CloseNote(n); }},
};

TEST_F(HandlesTest, BadDatabaseHandlesAreRefused) {
  Make("T.VPL", SampleDatabase());
  Make("CLOSED.VPL", SampleDatabase());
  // Taken before the runtime starts, as the reference for the comparison at the end.
  std::string before = ReadBytes(Path("T.VPL"));
  Start();
  DBHANDLE good = Open("T.VPL");
  // A separate file, so that closing it does not disturb `good`. The variable keeps the old
  // number, which must stay refused while other handles are open.
  DBHANDLE closed = Open("CLOSED.VPL");
  ASSERT_EQ(0, CloseDatabase(closed));
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(good, VNOTE_ID_ICON, 0, &note));
  // The note handle is live, but of the wrong kind: a database operation must not accept it, nor
  // may CloseDatabase close the note with it.
  const struct {
    const char *name;
    DBHANDLE handle;
  } handles[] = {{"0", 0}, {"foreign", 0xDEADBEEF}, {"closed", closed}, {"note handle", note},
                 {"good + 1", good + 1000}};
  for (const auto &h : handles)
    for (const auto &call : kDatabaseCalls)
      EXPECT_EQ(VERR_BAD_HANDLE, call.call(h.handle, good)) << call.name << " with a " << h.name << " handle";
  // Both closes succeeding shows that the refused calls left the real handles open. They and the
  // stop come before the file is compared, so a change held only in memory would have been saved
  // by then.
  ASSERT_EQ(0, CloseNote(note));
  ASSERT_EQ(0, CloseDatabase(good));
  Stop();
  EXPECT_EQ(before, ReadBytes(Path("T.VPL")));
}

TEST_F(HandlesTest, BadNoteHandlesAreRefused) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  NOTEHANDLE closed = 0, orphan = 0;
  ASSERT_EQ(0, OpenNote(db, VNOTE_ID_ICON, 0, &closed));
  ASSERT_EQ(0, CloseNote(closed));
  // A note handle goes with the database handle it was opened through.
  DBHANDLE other = Open("T.VPL");
  // `other` is a second handle on a file that `db` keeps open. Closing it must end the note handle
  // even though the database itself is still in use, so `orphan` is refused although its note
  // still exists.
  ASSERT_EQ(0, OpenNote(other, 0x08, 0, &orphan));
  ASSERT_EQ(0, CloseDatabase(other));
  const struct {
    const char *name;
    NOTEHANDLE handle;
  } handles[] = {{"0", 0}, {"foreign", 0x12345678}, {"closed", closed},
                 {"of a closed database handle", orphan}, {"database handle", db}};
  // CloseNote is among the calls, so the live database handle is also passed to it; the close
  // after the loop shows that it survived.
  for (const auto &h : handles)
    for (const auto &call : kNoteCalls)
      EXPECT_EQ(VERR_BAD_HANDLE, call.call(h.handle)) << call.name << " with a " << h.name << " handle";
  EXPECT_EQ(0, CloseDatabase(db)) << "the database handle still works";
}

}  // namespace
