// Saves replace a file whole: an interrupted save (stopped before its rename,
// as a killed process would be) leaves the old file as it was, and a
// temporary file left behind disturbs nothing.
#include "vornel_fixture.h"

namespace {

class AtomicSaveTest : public VornelTest {};

TEST_F(AtomicSaveTest, SaveStoppedBeforeTheRenameLeavesTheOldFile) {
  Make("T.VPL", SampleDatabase());
  const std::string old = ReadBytes(Path("T.VPL"));
  const std::string rule = "ReplaceFile@" + Path("T.VPL");
  const struct {
    const char *name;
    void (*save)(DBHANDLE db);
  } rows[] = {
      {"CloseDatabase", [](DBHANDLE db) { EXPECT_EQ(VERR_INJECTED, CloseDatabase(db)); }},
      {"StopRuntime", [](DBHANDLE) { EXPECT_EQ(VERR_INJECTED, StopRuntime()); }},
  };
  for (const auto &row : rows) {
    DeleteFileA(Path("T.VPL.vtmp").c_str());
    Start(rule);
    DBHANDLE db = Open("T.VPL");
    ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
    row.save(db);
    StopRuntime();
    EXPECT_EQ(old, ReadBytes(Path("T.VPL"))) << row.name << ": the old file is whole";
    // The temporary file is complete: the new content, flushed.
    std::string temp = ReadBytes(Path("T.VPL.vtmp"));
    vornel::Database saved;
    ASSERT_EQ(vornel::CodecStatus::kOk,
              vornel::DecodeDatabase(reinterpret_cast<const uint8_t *>(temp.data()), temp.size(), saved))
        << row.name;
    EXPECT_EQ(nullptr, NoteOf(saved, 0x08)) << row.name;
  }
}

TEST_F(AtomicSaveTest, CreateStoppedBeforeTheRenameLeavesTheOldFile) {
  Make("OLD.VDB", SampleDatabase());
  const std::string old = ReadBytes(Path("OLD.VDB"));
  Start("ReplaceFile");
  EXPECT_EQ(VERR_INJECTED, CreateDatabase(Path("OLD.VDB").c_str(), 0xFF01, 1));
  EXPECT_EQ(VERR_INJECTED, CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 1));
  Stop();
  EXPECT_EQ(old, ReadBytes(Path("OLD.VDB")));
  EXPECT_FALSE(FileExists(Path("NEW.VDB")));
}

TEST_F(AtomicSaveTest, LeftoverTemporaryFileDisturbsNothing) {
  Make("T.VPL", SampleDatabase());
  WriteBytes(Path("T.VPL.vtmp"), "half a file from a killed process");
  Start();
  DBHANDLE db = Open("T.VPL");
  EXPECT_EQ(7u, Load("T.VPL").notes.size());
  ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
  ASSERT_EQ(0, CloseDatabase(db));
  Stop();
  EXPECT_EQ(6u, Load("T.VPL").notes.size());
  EXPECT_FALSE(FileExists(Path("T.VPL.vtmp")));
}

TEST_F(AtomicSaveTest, FailedSaveKeepsTheOldFile) {
  Make("T.VPL", SampleDatabase());
  const std::string old = ReadBytes(Path("T.VPL"));
  Start();
  DBHANDLE db = Open("T.VPL");
  ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
  // A directory where the temporary file would go: the save cannot start.
  ASSERT_TRUE(CreateDirectoryA(Path("T.VPL.vtmp").c_str(), nullptr));
  EXPECT_EQ(VERR_IO, CloseDatabase(db));
  EXPECT_EQ(VERR_BAD_HANDLE, CloseDatabase(db)) << "a failed save still closes the handle";
  EXPECT_EQ(old, ReadBytes(Path("T.VPL")));
}

TEST_F(AtomicSaveTest, EveryChangeIsInTheFileAfterTheClose) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  ASSERT_EQ(0, WriteDatabaseInfo(db, "Renamed"));
  ASSERT_EQ(0, DeleteNote(db, 0x10, 0));
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, 0x0C, 0, &note));
  ASSERT_EQ(0, SetTextItem(note, "Extra", "value", VTEXT_TO_NUL));
  ASSERT_EQ(0, UpdateNote(note, 0));
  ASSERT_EQ(0, CloseNote(note));
  ASSERT_EQ(0, CloseDatabase(db));
  // Read back while the runtime still runs: the close alone put it there.
  vornel::Database back = Load("T.VPL");
  EXPECT_EQ("Renamed", vornel::InfoText(back.header.info));
  EXPECT_EQ(nullptr, NoteOf(back, 0x10));
  ASSERT_NE(nullptr, NoteOf(back, 0x0C));
  EXPECT_EQ("value", ItemOf(*NoteOf(back, 0x0C), "Extra"));
  EXPECT_EQ("KRN User Filter", ItemOf(*NoteOf(back, 0x0C), "$TITLE"));
}

}  // namespace

namespace {

const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};

class SharedBytesTest : public VornelTest {};

// Copied notes share the source file's bytes; the source file is still free
// to be deleted once its database is closed.
TEST_F(SharedBytesTest, ClosedSourceCanBeDeletedWhileItsCopiesLiveOn) {
  Make("T.VPL", SampleDatabase());
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(source, target, kAll, 0x7FFF));
  ASSERT_EQ(0, CloseDatabase(source));
  EXPECT_TRUE(DeleteFileA(Path("T.VPL").c_str())) << GetLastError();
  ASSERT_EQ(0, CloseDatabase(target));
  Stop();
  EXPECT_FALSE(FileExists(Path("T.VPL")));
  vornel::Database back = Load("D.VDB");
  ASSERT_EQ(SampleDatabase().notes.size(), back.notes.size());
  EXPECT_EQ("the form of that name", ItemOf(*NoteOf(back, 0x14), "$Body"));
}

// A database saved over its own file while another holds copies of its notes:
// the copies keep the notes as they were copied.
TEST_F(SharedBytesTest, CopiesKeepTheirNotesWhenTheSourceIsRewritten) {
  Make("T.VPL", SampleDatabase());
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(source, target, kAll, 0x7FFF));
  for (NOTEID id : {0x08u, 0x0Cu, 0x10u, 0x14u}) ASSERT_EQ(0, DeleteNote(source, id, 0));
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(source, 0x18, 0, &note));
  ASSERT_EQ(0, SetTextItem(note, "$TITLE", "Renamed Agent", VTEXT_TO_NUL));
  ASSERT_EQ(0, UpdateNote(note, 0));
  ASSERT_EQ(0, CloseDatabase(source));
  ASSERT_EQ(0, CloseDatabase(target));
  Stop();
  vornel::Database copy = Load("D.VDB"), sample = SampleDatabase();
  ASSERT_EQ(sample.notes.size(), copy.notes.size());
  for (size_t i = 0; i < sample.notes.size(); ++i)
    EXPECT_EQ(ItemOf(sample.notes[i], "$TITLE"), ItemOf(copy.notes[i], "$TITLE")) << "note " << i;
  EXPECT_EQ(3u, Load("T.VPL").notes.size());
  EXPECT_EQ("Renamed Agent", ItemOf(*NoteOf(Load("T.VPL"), 0x18), "$TITLE"));
}

// Saved twice through two handles: the second save reads what the first wrote.
TEST_F(SharedBytesTest, SecondSaveBuildsOnTheFirst) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE first = Open("T.VPL"), second = Open("T.VPL");
  ASSERT_EQ(0, DeleteNote(first, 0x08, 0));
  ASSERT_EQ(0, CloseDatabase(first));
  ASSERT_EQ(0, DeleteNote(second, 0x10, 0));
  ASSERT_EQ(0, CloseDatabase(second));
  Stop();
  vornel::Database back = Load("T.VPL");
  EXPECT_EQ(5u, back.notes.size());
  EXPECT_EQ(nullptr, NoteOf(back, 0x08));
  EXPECT_EQ(nullptr, NoteOf(back, 0x10));
  EXPECT_EQ("KRN Agent", ItemOf(*NoteOf(back, 0x18), "$TITLE"));
}

}  // namespace
