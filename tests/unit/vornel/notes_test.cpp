// Notes: copies by class mask and one by one, lookups by name, deletion,
// and the icon note opened, changed and written back.
#include <string.h>

#include "vornel_fixture.h"

namespace {

// Checks the note calls on small databases that are written to disk before the runtime starts, and
// mostly judges them by the file Load decodes after a close or a stop. The fixture writes T.VPL,
// the sample, as the source and D.VDB as a target whose IDs partly collide with it; each test
// starts the runtime itself. Some tests return with the runtime running and rely on the base
// TearDown to stop it. kAll, with both words all ones, is the since time that CopyNoteClasses
// accepts.
const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};

class NotesTest : public VornelTest {
 protected:
  // The base SetUp has to run first, because Make writes into the directory it creates. The
  // target's 0x08 collides with a sample note, while 0x04 and 0x0C are free in it; the ID checks
  // below depend on that.
  void SetUp() override {
    VornelTest::SetUp();
    Make("T.VPL", SampleDatabase());
    vornel::Database target;
    target.header.dbClass = 0xFF01;
    // The texts are exactly 8 and 20 characters, so no terminating zero is copied. They must
    // differ from the sample's, or the mismatch rows of the CopyNote test would match.
    memcpy(target.header.id, "TARGET01", 8);
    memcpy(target.header.replica, "TARGET-REPLICA-INFO!", 20);
    target.notes = {{0x00000008, 0x0008, {{"$TITLE", "Own View"}}},
                    {0x00000030, vornel::kIconClass, {{"$TITLE", "Target Icon"}}}};
    Make("D.VDB", target);
  }
};

// Keeps the order of db.notes and keeps duplicates, so the lists compared below show order and
// number as well as classes.
std::vector<uint32_t> ClassesOf(const vornel::Database &db) {
  std::vector<uint32_t> classes;
  for (const vornel::Note &note : db.notes) classes.push_back(note.noteClass);
  return classes;
}

// A note is copied when its class shares a bit with the mask: 0x020C is 0x0200 | 0x0008 | 0x0004
// and takes five of the sample's seven notes. A mask of 0 is no error; it succeeds and copies
// nothing.
TEST_F(NotesTest, CopyNoteClassesCopiesTheClassesOfTheMask) {
  const struct {
    uint16_t mask;
    std::vector<uint32_t> classes;  // of the new database's notes, in ID order
  } rows[] = {
      {0x7FFF, {0x0010, 0x0008, 0x0008, 0x0004, 0x0004, 0x0200, 0x0001}},
      {0x020C, {0x0008, 0x0008, 0x0004, 0x0004, 0x0200}},
      {0x0004, {0x0004, 0x0004}},
      {0x0010, {0x0010}},
      {0x0000, {}},
  };
  // The rows share the name NEW.VDB, so CreateDatabase must replace the file of the row before;
  // notes left over from it would show up in the class list.
  for (const auto &row : rows) {
    Start();
    ASSERT_EQ(0, CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 1));
    DBHANDLE source = Open("T.VPL"), target = Open("NEW.VDB");
    EXPECT_EQ(0, CopyNoteClasses(source, target, kAll, row.mask)) << "mask " << row.mask;
    EXPECT_EQ(0, CloseDatabase(target));
    EXPECT_EQ(0, CloseDatabase(source));
    Stop();
    vornel::Database back = Load("NEW.VDB");
    EXPECT_EQ(row.classes, ClassesOf(back)) << "mask " << row.mask;
  }
  // With every class, the copy is the template's notes exactly, IDs and all.
  vornel::Database sample = SampleDatabase(), back = Load("NEW.VDB");
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 1));
  DBHANDLE source = Open("T.VPL"), target = Open("NEW.VDB");
  ASSERT_EQ(0, CopyNoteClasses(source, target, kAll, 0x7FFF));
  // Neither handle was closed here, so the notes reach the file through StopRuntime, unlike in the
  // rows above.
  Stop();
  back = Load("NEW.VDB");
  // The size checks are ASSERTs because the loops index both vectors with the sample's bounds.
  ASSERT_EQ(sample.notes.size(), back.notes.size());
  for (size_t i = 0; i < sample.notes.size(); ++i) {
    EXPECT_EQ(sample.notes[i].id, back.notes[i].id) << "note " << i;
    ASSERT_EQ(sample.notes[i].items.size(), back.notes[i].items.size()) << "note " << i;
    for (size_t k = 0; k < sample.notes[i].items.size(); ++k)
      EXPECT_EQ(sample.notes[i].items[k].text, back.notes[i].items[k].text) << "note " << i;
  }
}

// Mask 0x0018 is 0x0010 | 0x0008 and picks the sample's notes 0x04, 0x08 and 0x0C.
TEST_F(NotesTest, CopiedNotesTakeNewIdsWhereTheirsAreTaken) {
  Start();
  DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(source, target, kAll, 0x0018));
  ASSERT_EQ(0, CloseDatabase(target));
  Stop();
  vornel::Database back = Load("D.VDB");
  // The copied icon note 0x04 takes the place of the target's icon note
  // 0x30; 0x08 is the target's own view, so the copied 0x08 becomes 0x09
  // (the highest ID then + 1); 0x0C keeps its ID.
  ASSERT_NE(nullptr, NoteOf(back, 0x08));
  EXPECT_EQ("Own View", ItemOf(*NoteOf(back, 0x08), "$TITLE"));
  ASSERT_NE(nullptr, NoteOf(back, 0x0C));
  EXPECT_EQ("KRN User Filter", ItemOf(*NoteOf(back, 0x0C), "$TITLE"));
  ASSERT_NE(nullptr, NoteOf(back, 0x04));
  EXPECT_EQ("Sample Template", ItemOf(*NoteOf(back, 0x04), "$TITLE"));
  EXPECT_EQ(nullptr, NoteOf(back, 0x30));
  // In ID order the notes are now 0x04, 0x08, 0x09 and 0x0C, so index 2 is the renumbered copy.
  ASSERT_EQ(4u, back.notes.size());
  EXPECT_EQ("KRN CMC", ItemOf(back.notes[2], "$TITLE"));
  EXPECT_EQ(0x09u, back.notes[2].id);
}

// Source and target are two handles on one file. The mask matches 0x18 alone, and its copy gets
// 0x1C + 1 = 0x1D. That copy matches the mask too, so a walk that also visited new notes would
// copy it again; 7 + 1 = 8 notes show that it does not.
TEST_F(NotesTest, CopyIntoTheSameDatabaseCopiesEachNoteOnce) {
  Start();
  DBHANDLE a = Open("T.VPL"), b = Open("T.VPL");
  ASSERT_EQ(0, CopyNoteClasses(a, b, kAll, 0x0200));
  Stop();
  vornel::Database back = Load("T.VPL");
  EXPECT_EQ(8u, back.notes.size());
  EXPECT_EQ("KRN Agent", ItemOf(back.notes.back(), "$TITLE"));
  EXPECT_EQ(0x1Du, back.notes.back().id);
}

// Both words of the time must be all ones; one of them is not enough. The refused calls leave the
// target's two notes as they were.
TEST_F(NotesTest, CopyNoteClassesTakesOnlyEveryNoteSinceTime) {
  Start();
  DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
  EXPECT_EQ(VERR_BAD_ARGUMENT, CopyNoteClasses(source, target, VTIMEDATE{{0, 0}}, 0x7FFF));
  EXPECT_EQ(VERR_BAD_ARGUMENT,
            CopyNoteClasses(source, target, VTIMEDATE{{0xFFFFFFFF, 0}}, 0x7FFF));
  ASSERT_EQ(0, CloseDatabase(target));
  EXPECT_EQ(2u, Load("D.VDB").notes.size());
}

// The mask limits which notes are considered, and the lowest ID among the matches wins. "KRN CMC"
// is the title of both 0x08 and 0x14, so the mask decides which of them is returned.
TEST_F(NotesTest, FindDesignNoteByNameAndClass) {
  Start();
  DBHANDLE db = Open("T.VPL");
  const struct {
    const char *name;
    uint16_t mask;
    VSTATUS status;
    NOTEID id;
  } rows[] = {
      {"KRN CMC", 0x7FFF, 0, 0x08},           // the lowest ID of the name
      {"KRN CMC", 0x0004, 0, 0x14},           // the form of that name
      {"krn cmc", 0x0008, 0, 0x08},           // case does not matter
      {"KRN User Filter", 0x0004, VERR_NOT_FOUND, 0},
      {"KRN Agent", 0x020C, 0, 0x18},
      {"Sample Template", 0x7FFF, 0, 0x04},   // the icon note has a name too
      {"KRN", 0x7FFF, VERR_NOT_FOUND, 0},     // whole names only
      {"KRN CMC ", 0x7FFF, VERR_NOT_FOUND, 0},
      {"", 0x7FFF, VERR_NOT_FOUND, 0},
      {"a document, no design", 0x7FFF, VERR_NOT_FOUND, 0},  // not its $TITLE
  };
  for (const auto &row : rows) {
    // 0xBAD is the ID of no sample note, so a lookup that reports success without storing an ID
    // fails the check below.
    NOTEID id = 0xBAD;
    EXPECT_EQ(row.status, FindDesignNote(db, row.name, row.mask, &id))
        << "\"" << row.name << "\" in " << row.mask;
    if (row.status == 0) {
      EXPECT_EQ(row.id, id) << "\"" << row.name << "\" in " << row.mask;
    }
  }
  NOTEID id = 0;
  EXPECT_EQ(VERR_BAD_ARGUMENT, FindDesignNote(db, nullptr, 0x7FFF, &id));
  EXPECT_EQ(VERR_BAD_ARGUMENT, FindDesignNote(db, "KRN CMC", 0x7FFF, nullptr));
}

// Three notes of one title are deleted through repeated lookups, the way a caller clears out
// duplicates.
TEST_F(NotesTest, DeletedNotesAreNotFoundAgain) {
  vornel::Database many = SampleDatabase();
  for (uint32_t i = 0; i < 3; ++i)
    many.notes.push_back({0x100 + i, 0x0004, {{"$TITLE", "KRN Configuration Group"}}});
  Make("MANY.VPL", many);
  Start();
  DBHANDLE db = Open("MANY.VPL");
  int lookups = 0;
  NOTEID id = 0;
  // The lookups yield 0x100, 0x101 and 0x102, since the lowest ID left is found each time, and the
  // fourth fails. The bound of 10 ends the loop should deleted notes still be found.
  while (FindDesignNote(db, "KRN Configuration Group", 4, &id) == 0 && lookups < 10) {
    ++lookups;
    EXPECT_EQ(0x100u + lookups - 1, id);
    ASSERT_EQ(0, DeleteNote(db, id, 0));
  }
  EXPECT_EQ(3, lookups);
  EXPECT_EQ(VERR_NOT_FOUND, DeleteNote(db, 0x100, 0));
  EXPECT_EQ(VERR_NOT_FOUND, DeleteNote(db, 0x999, 0));
  // Note 0x08 exists, so the refusal comes from the nonzero last argument.
  EXPECT_EQ(VERR_BAD_ARGUMENT, DeleteNote(db, 0x08, 1));
  // VNOTE_ID_ICON stands for the icon note whatever its real ID is, here 0x04.
  ASSERT_EQ(0, DeleteNote(db, VNOTE_ID_ICON, 0));
  NOTEHANDLE note = 0;
  EXPECT_EQ(VERR_NOT_FOUND, OpenNote(db, VNOTE_ID_ICON, 0, &note));
  ASSERT_EQ(0, CloseDatabase(db));
  vornel::Database back = Load("MANY.VPL");
  // 7 sample notes + 3 added - 3 deleted - the icon note = 6.
  EXPECT_EQ(6u, back.notes.size());
  EXPECT_EQ(nullptr, NoteOf(back, 0x04));
}

// CopyNote compares the IDs and replica infos passed in with those of the two open databases, and
// refuses the copy if one differs.
TEST_F(NotesTest, CopyNoteNeedsTheDatabasesOwnIds) {
  Start();
  DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
  VDBID sid, tid;
  VREPLICAINFO sri, tri;
  ASSERT_EQ(0, GetDatabaseId(source, &sid));
  ASSERT_EQ(0, GetDatabaseId(target, &tid));
  ASSERT_EQ(0, GetReplicaInfo(source, &sri));
  ASSERT_EQ(0, GetReplicaInfo(target, &tri));
  const struct {
    const char *name;
    const VDBID *sourceId, *targetId;
    const VREPLICAINFO *sourceReplica, *targetReplica;
    VSTATUS status;
  } rows[] = {
      {"source and target swapped", &tid, &sid, &sri, &tri, VERR_MISMATCH},
      {"source replica of the target", &sid, &tid, &tri, &tri, VERR_MISMATCH},
      {"target replica of the source", &sid, &tid, &sri, &sri, VERR_MISMATCH},
      {"null source ID", nullptr, &tid, &sri, &tri, VERR_BAD_ARGUMENT},
      {"null target replica", &sid, &tid, &sri, nullptr, VERR_BAD_ARGUMENT},
  };
  // All rows ask for note 0x0C. Had one of them copied it after all, 0x0C would be taken in the
  // target and the later check that the copy keeps its ID would fail.
  for (const auto &row : rows)
    EXPECT_EQ(row.status, CopyNote(source, row.sourceId, row.sourceReplica, 0x0C, target,
                                   row.targetId, row.targetReplica, nullptr, nullptr))
        << row.name;
  int reserved = 0;
  EXPECT_EQ(VERR_BAD_ARGUMENT, CopyNote(source, &sid, &sri, 0x0C, target, &tid, &tri, nullptr, &reserved));
  EXPECT_EQ(VERR_NOT_FOUND, CopyNote(source, &sid, &sri, 0x99, target, &tid, &tri, nullptr, nullptr));
  NOTEID newId = 0;
  ASSERT_EQ(0, CopyNote(source, &sid, &sri, 0x0C, target, &tid, &tri, &newId, nullptr));
  EXPECT_EQ(0x0Cu, newId);
  // 0x08 is taken by the target's own note and the highest ID is 0x30, so the copy gets 0x31.
  ASSERT_EQ(0, CopyNote(source, &sid, &sri, 0x08, target, &tid, &tri, &newId, nullptr));
  EXPECT_EQ(0x31u, newId);  // its own ID is taken in the target
  // The pointer for the new ID may be null. This second copy of 0x08 also gets an ID above 0x31,
  // as the lookup below still finds 0x31 as the lowest.
  ASSERT_EQ(0, CopyNote(source, &sid, &sri, 0x08, target, &tid, &tri, nullptr, nullptr));
  NOTEID found = 0;
  ASSERT_EQ(0, FindDesignNote(target, "KRN CMC", 0x7FFF, &found));
  EXPECT_EQ(0x31u, found);
  ASSERT_EQ(0, CloseDatabase(target));
  vornel::Database back = Load("D.VDB");
  // The target's 2 notes + 3 successful copies = 5.
  EXPECT_EQ(5u, back.notes.size());
  EXPECT_EQ("KRN User Filter", ItemOf(*NoteOf(back, 0x0C), "$TITLE"));
  EXPECT_EQ("SELECT Form = \"Call\"", ItemOf(*NoteOf(back, 0x31), "$Formula"));
}

TEST_F(NotesTest, IconNoteTitleIsSetAndWrittenBack) {
  Start();
  DBHANDLE db = Open("D.VDB");
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, VNOTE_ID_ICON, 0, &note));
  EXPECT_NE(0u, note);
  std::string info = "KRN Names\n\n\nkrnames";
  ASSERT_EQ(0, SetTextItem(note, "$TITLE", info.c_str(), VTEXT_TO_NUL));
  // A length of 3 takes "123" from the text. The next call finds the item although the case
  // differs, and replaces both its text and the spelling of its name, as the checks at the end
  // show.
  ASSERT_EQ(0, SetTextItem(note, "Count", "12345", 3));
  ASSERT_EQ(0, SetTextItem(note, "count", "9", VTEXT_TO_NUL));  // the same item
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetTextItem(note, "", "x", VTEXT_TO_NUL));
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetTextItem(note, nullptr, "x", VTEXT_TO_NUL));
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetTextItem(note, "x", nullptr, VTEXT_TO_NUL));
  NOTEID id = 0;
  // SetTextItem changes the open note; the database that lookups search sees the change at
  // UpdateNote.
  EXPECT_EQ(VERR_NOT_FOUND, FindDesignNote(db, "KRN Names", 0x7FFF, &id)) << "not before UpdateNote";
  ASSERT_EQ(0, UpdateNote(note, 0));
  // Tried while the note is still open, so that the refusal is due to the argument and not to a
  // closed handle.
  EXPECT_EQ(VERR_BAD_ARGUMENT, UpdateNote(note, 1));
  ASSERT_EQ(0, CloseNote(note));
  // The name looked up is the whole title, line breaks included.
  EXPECT_EQ(0, FindDesignNote(db, info.c_str(), 0x0010, &id));
  EXPECT_EQ(0x30u, id);
  EXPECT_EQ(VERR_NOT_FOUND, FindDesignNote(db, "Target Icon", 0x7FFF, &id)) << "the old name is gone";
  ASSERT_EQ(0, CloseDatabase(db));
  vornel::Database back = Load("D.VDB");
  const vornel::Note *icon = NoteOf(back, 0x30);
  ASSERT_NE(nullptr, icon);
  EXPECT_EQ(info, ItemOf(*icon, "$TITLE"));
  // The target's icon note had one item, its title; the two calls for the count added just one
  // more.
  ASSERT_EQ(2u, icon->items.size());
  EXPECT_EQ("count", icon->items[1].name);
  EXPECT_EQ("9", icon->items[1].text);
}

TEST_F(NotesTest, NoteChangesWithoutUpdateAreDropped) {
  Start();
  DBHANDLE db = Open("D.VDB");
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, 0x08, 0, &note));
  ASSERT_EQ(0, SetTextItem(note, "$TITLE", "Changed", VTEXT_TO_NUL));
  ASSERT_EQ(0, CloseNote(note));
  // Opened before the delete, so the handle is still good and UpdateNote fails because its note is
  // gone.
  NOTEHANDLE gone = 0;
  ASSERT_EQ(0, OpenNote(db, 0x08, 0, &gone));
  ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
  EXPECT_EQ(VERR_NOT_FOUND, UpdateNote(gone, 0)) << "the note was deleted meanwhile";
  EXPECT_EQ(VERR_NOT_FOUND, OpenNote(db, 0x08, 0, &note));
  // Uses 0x30, which still exists, so the status tells of the argument and not of a missing note.
  EXPECT_EQ(VERR_BAD_ARGUMENT, OpenNote(db, 0x30, 1, &note));
  EXPECT_EQ(VERR_BAD_ARGUMENT, OpenNote(db, 0x30, 0, nullptr));
  Stop();
  // The failed UpdateNote has not brought the note back, even though its handle was still open at
  // the stop.
  EXPECT_EQ(nullptr, NoteOf(Load("D.VDB"), 0x08));
}

TEST_F(NotesTest, NotesAreWalkedByClassAndTheirItemsRead) {
  Start();
  DBHANDLE db = Open("T.VPL");
  // Every design note, skipping the document and in ascending IDs.
  std::vector<std::pair<NOTEID, uint16_t>> walked;
  NOTEID id = 0;
  uint16_t noteClass = 0;
  while (NextNote(db, 0x7FFF & ~VNOTE_CLASS_DOCUMENT, id, &id, &noteClass) == 0)
    walked.emplace_back(id, noteClass);
  EXPECT_EQ(walked, (std::vector<std::pair<NOTEID, uint16_t>>{
                        {0x04, 0x0010}, {0x08, 0x0008}, {0x0C, 0x0008}, {0x10, 0x0004},
                        {0x14, 0x0004}, {0x18, 0x0200}}));
  EXPECT_EQ(0, NextNote(db, VNOTE_CLASS_FORM, 0x10, &id, nullptr));
  EXPECT_EQ(0x14u, id);
  EXPECT_EQ(VERR_NOT_FOUND, NextNote(db, VNOTE_CLASS_FORM, 0x14, &id, nullptr));

  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, 0x08, 0, &note));
  char name[256], text[64];
  uint32_t length = 0;
  ASSERT_EQ(0, GetNoteItem(note, 1, name, sizeof name, text, sizeof text, &length));
  EXPECT_EQ("$Formula", std::string(name));
  EXPECT_EQ("SELECT Form = \"Call\"", std::string(text, length));
  // A text that does not fit tells its length; past the last item, none.
  char small[4];
  EXPECT_EQ(VERR_TOO_SMALL, GetNoteItem(note, 1, name, sizeof name, small, sizeof small, &length));
  EXPECT_EQ(20u, length);
  EXPECT_EQ(VERR_NOT_FOUND, GetNoteItem(note, 2, name, sizeof name, text, sizeof text, &length));
  // The items as the handle holds them: a change not yet written is read.
  ASSERT_EQ(0, SetTextItem(note, "$Formula", "SELECT @All", VTEXT_TO_NUL));
  ASSERT_EQ(0, GetNoteItem(note, 1, name, sizeof name, text, sizeof text, &length));
  EXPECT_EQ("SELECT @All", std::string(text, length));
  EXPECT_EQ(0, CloseNote(note));
  EXPECT_EQ(VERR_BAD_HANDLE, GetNoteItem(note, 0, name, sizeof name, text, sizeof text, &length));
  EXPECT_EQ(0, CloseDatabase(db));
}

}  // namespace
