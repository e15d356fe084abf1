// Saves of a large file append their changes as a committed segment instead
// of rewriting the file: the bytes before stay as they were, the file is of
// format 3 and reads back as saved. A save stopped before its commit leaves
// the file reading as before; damage in a segment fails the open; a file
// that has become mostly old segments is rewritten whole again.
#include <algorithm>

#include "vornel_fixture.h"

namespace {

const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};

class AppendedSavesTest : public VornelTest {
 protected:
  // A few changes of every kind to the large file BIG.VPL, in one save.
  void ChangeBig() {
    DBHANDLE db = Open("BIG.VPL"), small = Open("T.VPL");
    ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
    NOTEHANDLE note = 0;
    ASSERT_EQ(0, OpenNote(db, 0x0C, 0, &note));
    ASSERT_EQ(0, SetTextItem(note, "Extra", "value", VTEXT_TO_NUL));
    ASSERT_EQ(0, UpdateNote(note, 0));
    ASSERT_EQ(0, CloseNote(note));
    ASSERT_EQ(0, CopyNoteClasses(small, db, kAll, VNOTE_CLASS_FILTER));  // the agent, renumbered
    ASSERT_EQ(0, WriteDatabaseInfo(db, "Changed big"));
    ASSERT_EQ(0, CloseDatabase(small));
    ASSERT_EQ(0, CloseDatabase(db));
  }
  // What ChangeBig makes of LargeDatabase().
  static vornel::Database ChangedBig() {
    vornel::Database db = LargeDatabase();
    memset(db.header.info, 0, sizeof db.header.info);
    strcpy(db.header.info, "Changed big");
    db.notes.erase(db.notes.begin() + 1);  // 0x08
    db.notes[1].items.push_back({"Extra", "value"});  // 0x0C
    db.notes.push_back({db.notes.back().id + 1, 0x0200, {{"$TITLE", "KRN Agent"}}});
    return db;
  }
  void SetUp() override {
    VornelTest::SetUp();
    Make("BIG.VPL", LargeDatabase());
    Make("T.VPL", SampleDatabase());
  }
};

std::string Described(const vornel::Database &db) {
  return vornel::InfoText(db.header.info) + "\n" + NotesText(db);
}

TEST_F(AppendedSavesTest, ChangesGoAfterTheBytesThatStay) {
  const std::string before = ReadBytes(Path("BIG.VPL"));
  ASSERT_GT(before.size(), 1u << 20);
  Start();
  ChangeBig();
  std::string after = ReadBytes(Path("BIG.VPL"));
  EXPECT_GT(after.size(), before.size());
  EXPECT_LT(after.size(), before.size() + 4096) << "only the changes are written";
  EXPECT_EQ(before.substr(vornel::kHeaderSize), after.substr(vornel::kHeaderSize, before.size() - vornel::kHeaderSize));
  EXPECT_EQ(vornel::kAppendedVersion, static_cast<uint8_t>(after[8]));
  EXPECT_FALSE(FileExists(Path("BIG.VPL.vtmp")));
  EXPECT_EQ(Described(ChangedBig()), Described(LoadFile("BIG.VPL")));
  // A second save appends again, onto the first.
  DBHANDLE db = Open("BIG.VPL");
  ASSERT_EQ(0, DeleteNote(db, 0x100, 0));
  ASSERT_EQ(0, CloseDatabase(db));
  Stop();
  const std::string twice = ReadBytes(Path("BIG.VPL"));
  EXPECT_EQ(after.substr(vornel::kHeaderSize), twice.substr(vornel::kHeaderSize, after.size() - vornel::kHeaderSize));
  vornel::Database expected = ChangedBig();
  expected.notes.erase(std::find_if(expected.notes.begin(), expected.notes.end(),
                                    [](const vornel::Note &n) { return n.id == 0x100; }));
  EXPECT_EQ(Described(expected), Described(LoadFile("BIG.VPL")));

  // Read back by the library in a run of its own, and by vdb's reader.
  Start();
  db = Open("BIG.VPL");
  NOTEID id = 0;
  EXPECT_EQ(0, FindDesignNote(db, "KRN CMC", 0x7FFF, &id));
  EXPECT_EQ(0x14u, id) << "the view is gone, the form of that name stays";
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, 0x0C, 0, &note));
  ASSERT_EQ(0, CloseNote(note));
  EXPECT_EQ(0, FindDesignNote(db, "KRN Agent", VNOTE_CLASS_FILTER, &id));
  Stop();
}

TEST_F(AppendedSavesTest, ASaveStoppedBeforeItsCommitLeavesTheFileAsItWas) {
  const struct {
    const char *name;
    bool appendedBefore;  // the file is of format 3 already
  } rows[] = {{"a file of format 1", false}, {"a file of format 3", true}};
  for (const auto &row : rows) {
    Make("BIG.VPL", LargeDatabase());
    vornel::Database was = LargeDatabase();
    if (row.appendedBefore) {
      Start();
      ChangeBig();
      Stop();
      was = ChangedBig();
    }
    Start("ReplaceFile@" + Path("BIG.VPL"));
    DBHANDLE db = Open("BIG.VPL");
    ASSERT_EQ(0, DeleteNote(db, 0x04, 0));
    ASSERT_EQ(0, DeleteNote(db, 0x101, 0));
    EXPECT_EQ(VERR_INJECTED, CloseDatabase(db)) << row.name;
    Stop();
    EXPECT_FALSE(FileExists(Path("BIG.VPL.vtmp"))) << row.name;
    EXPECT_EQ(Described(was), Described(LoadFile("BIG.VPL"))) << row.name;
    // The next save writes over what the stopped one left.
    Start();
    db = Open("BIG.VPL");
    NOTEHANDLE icon = 0;
    EXPECT_EQ(0, OpenNote(db, VNOTE_ID_ICON, 0, &icon)) << row.name << ": the icon note is still there";
    ASSERT_EQ(0, CloseNote(icon));
    ASSERT_EQ(0, DeleteNote(db, 0x101, 0));
    ASSERT_EQ(0, CloseDatabase(db)) << row.name;
    Stop();
    vornel::Database back = LoadFile("BIG.VPL");
    EXPECT_EQ(was.notes.size() - 1, back.notes.size()) << row.name;
    EXPECT_NE(nullptr, NoteOf(back, 0x04)) << row.name;
    EXPECT_EQ(nullptr, NoteOf(back, 0x101)) << row.name;
  }
}

TEST_F(AppendedSavesTest, DamageInTheAppendedPartFailsTheOpen) {
  Start();
  ChangeBig();
  Stop();
  const std::string whole = ReadBytes(Path("BIG.VPL"));
  // The image stays in front; the segment starts where it ends.
  const size_t segment = vornel::EncodeDatabase(LargeDatabase()).size();
  ASSERT_LT(segment + 300, whole.size());
  std::string flippedRecord = whole, flippedHeader = whole;
  flippedRecord[whole.size() - 3] ^= 0x01;  // in the last appended record
  flippedHeader[segment + 50] ^= 0x01;      // in the segment's header
  const struct {
    const char *name;
    std::string bytes;
    VSTATUS status;
  } rows[] = {
      {"flipped byte in an appended record", flippedRecord, VERR_DAMAGED_FILE},
      {"flipped byte in the segment", flippedHeader, VERR_DAMAGED_FILE},
      {"cut inside the segment", whole.substr(0, segment + 100), VERR_DAMAGED_FILE},
      {"cut inside its last record", whole.substr(0, whole.size() - 10), VERR_DAMAGED_FILE},
      {"bytes after the committed end", whole + "the rest of a stopped save", 0},
  };
  for (const auto &row : rows) {
    WriteBytes(Path("BIG.VPL"), row.bytes);
    Start();
    DBHANDLE db = 0;
    EXPECT_EQ(row.status, OpenDatabase(Path("BIG.VPL").c_str(), &db)) << row.name;
    Stop();
  }
}

TEST_F(AppendedSavesTest, AFileOfMostlyOldSegmentsIsRewrittenWhole) {
  const std::string big(50000, 'x');
  size_t largest = 0;
  bool rewritten = false;
  for (int save = 1; save <= 12 && !rewritten; ++save) {
    Start();
    DBHANDLE db = Open("BIG.VPL");
    NOTEHANDLE note = 0;
    ASSERT_EQ(0, OpenNote(db, 0x10, 0, &note));
    const std::string text = big + std::to_string(save);
    ASSERT_EQ(0, SetTextItem(note, "$Body", text.c_str(), VTEXT_TO_NUL));
    ASSERT_EQ(0, UpdateNote(note, 0));
    ASSERT_EQ(0, CloseNote(note));
    ASSERT_EQ(0, CloseDatabase(db));
    Stop();
    const std::string bytes = ReadBytes(Path("BIG.VPL"));
    rewritten = bytes[8] == vornel::kFormatVersion;
    if (!rewritten) largest = std::max(largest, bytes.size());
    vornel::Database back = LoadFile("BIG.VPL");
    ASSERT_NE(nullptr, NoteOf(back, 0x10));
    EXPECT_EQ(text, ItemOf(*NoteOf(back, 0x10), "$Body")) << "save " << save;
    if (rewritten) {
      EXPECT_GT(save, 2) << "small changes append";
      EXPECT_LT(bytes.size(), largest) << "the rewrite drops the old versions";
      EXPECT_EQ(bytes, std::string(reinterpret_cast<const char *>(vornel::EncodeDatabase(back).data()),
                                   vornel::EncodeDatabase(back).size()));
    }
  }
  EXPECT_TRUE(rewritten) << "no save rewrote the file";
}

// Saves of one small change each append, up to the file's 32nd segment; the
// next save rewrites it whole.
TEST_F(AppendedSavesTest, ManySmallSavesEndInARewrite) {
  vornel::Database expected = LargeDatabase();
  for (int save = 1; save <= 33; ++save) {
    Start();
    DBHANDLE db = Open("BIG.VPL");
    const NOTEID id = 0x100 + save;
    ASSERT_EQ(0, DeleteNote(db, id, 0)) << "save " << save;
    ASSERT_EQ(0, CloseDatabase(db)) << "save " << save;
    Stop();
    expected.notes.erase(std::find_if(expected.notes.begin(), expected.notes.end(),
                                      [id](const vornel::Note &n) { return n.id == id; }));
    const std::string bytes = ReadBytes(Path("BIG.VPL"));
    EXPECT_EQ(save <= 32 ? vornel::kAppendedVersion : vornel::kFormatVersion,
              static_cast<uint8_t>(bytes[8]))
        << "save " << save;
    EXPECT_EQ(Described(expected), Described(LoadFile("BIG.VPL"))) << "save " << save;
  }
}

// Notes copied out of a large file keep their bytes when the file's later
// saves append to it.
TEST_F(AppendedSavesTest, CopiesOutOfTheFileSurviveItsSaves) {
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE big = Open("BIG.VPL"), copy = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(big, copy, kAll, 0x7FFF));
  for (NOTEID id : {0x04u, 0x0Cu, 0x100u}) ASSERT_EQ(0, DeleteNote(big, id, 0));
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(big, 0x101, 0, &note));
  ASSERT_EQ(0, SetTextItem(note, "Subject", "changed", VTEXT_TO_NUL));
  ASSERT_EQ(0, UpdateNote(note, 0));
  ASSERT_EQ(0, CloseNote(note));
  ASSERT_EQ(0, CloseDatabase(big));
  ASSERT_EQ(0, CloseDatabase(copy));
  Stop();
  EXPECT_EQ(NotesText(LargeDatabase()), NotesText(Load("D.VDB")))
      << "the copy holds the notes as they were copied";
  vornel::Database back = LoadFile("BIG.VPL");
  EXPECT_EQ(LargeDatabase().notes.size() - 3, back.notes.size());
  EXPECT_EQ("changed", ItemOf(*NoteOf(back, 0x101), "Subject"));
}

}  // namespace

namespace {

// A large file is held open for writing while its notes are in use; opened
// again then (its own database closed, its notes still copied elsewhere), it
// is the same file, held once.
TEST_F(AppendedSavesTest, ReopenedWhileItsNotesAreInUseElsewhere) {
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE big = Open("BIG.VPL"), copy = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(big, copy, kAll, 0x7FFF));
  ASSERT_EQ(0, CloseDatabase(big));
  big = Open("BIG.VPL");
  ASSERT_EQ(0, DeleteNote(big, 0x100, 0));
  ASSERT_EQ(0, CloseDatabase(big));
  ASSERT_EQ(0, CloseDatabase(copy));
  Stop();
  EXPECT_EQ(NotesText(LargeDatabase()), NotesText(Load("D.VDB")));
  EXPECT_EQ(nullptr, NoteOf(LoadFile("BIG.VPL"), 0x100));
}

}  // namespace
