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

// Another program holds the file open without sharing its deletion, so the
// rename that ends a rewrite really fails. The save says so and leaves the
// database as it was before it: its notes read from their file again, the
// change unsaved. The next save then succeeds for real once the file is
// free, or fails again while it is held; it never reports a save it did not
// make. Should the file the notes came from have changed meanwhile (here its
// write time), they read from what the failed save wrote, and the later
// saves fail rather than write over a file they never read.
TEST_F(AtomicSaveTest, ARenameThatReallyFailsLeavesTheChangeUnsaved) {
  const struct {
    const char *name;
    uint32_t documents;  // LargeDatabase(documents); 0: the sample
    uint32_t deleted;    // the first documents deleted (the sample: its view 0x08)
    DWORD share;         // the holder's share mode
    bool retouched;      // the holder sets the file's write time before the save
    bool released;       // the holder lets the file go before the second save
    bool byStop;         // the second save is StopRuntime's
    VSTATUS second;      // what the second save returns
  } rows[] = {
      {"small file, freed", 0, 1, FILE_SHARE_READ, false, true, false, 0},
      {"small file, still held", 0, 1, FILE_SHARE_READ, false, false, false, VERR_IO},
      {"large file, freed", 2200, 700, FILE_SHARE_READ | FILE_SHARE_WRITE, false, true, false, 0},
      {"large file, still held", 2200, 700, FILE_SHARE_READ, false, false, false, VERR_IO},
      {"large file, freed, saved by the stop", 2200, 700, FILE_SHARE_READ, false, true, true, 0},
      {"large file, changed meanwhile", 2200, 700, FILE_SHARE_READ | FILE_SHARE_WRITE, true, true,
       false, VERR_IO},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const vornel::Database made = row.documents ? LargeDatabase(row.documents) : SampleDatabase();
    vornel::Database changed = made;
    const size_t from = row.documents ? SampleDatabase().notes.size() : 1;
    changed.notes.erase(changed.notes.begin() + from, changed.notes.begin() + from + row.deleted);
    Make("T.VPL", made);
    const std::string old = ReadBytes(Path("T.VPL"));
    // Held from before the library opens it, as a program that reads it would.
    HANDLE holder = CreateFileA(Path("T.VPL").c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                row.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    Start();
    DBHANDLE saving = Open("T.VPL"), other = Open("T.VPL");
    for (uint32_t i = 0; i < row.deleted; ++i)
      ASSERT_EQ(0, DeleteNote(saving, made.notes[from + i].id, 0));
    if (row.retouched) {
      const FILETIME longAgo = {0, 30000000};
      ASSERT_TRUE(SetFileTime(holder, nullptr, nullptr, &longAgo));
    }
    EXPECT_EQ(VERR_IO, CloseDatabase(saving)) << "the rename was refused";
    EXPECT_EQ(old, ReadBytes(Path("T.VPL"))) << "the file as it was";
    if (!row.retouched) {
      EXPECT_FALSE(FileExists(Path("T.VPL.vtmp")));
    }
    NOTEHANDLE note = 0;
    EXPECT_EQ(VERR_NOT_FOUND, OpenNote(other, made.notes[from].id, 0, &note))
        << "the change is still there, unsaved";
    EXPECT_EQ(0, OpenNote(other, 0x0C, 0, &note)) << "the notes still read";
    if (row.released) CloseHandle(holder);
    EXPECT_EQ(row.second, row.byStop ? StopRuntime() : CloseDatabase(other));
    if (!row.released) CloseHandle(holder);
    StopRuntime();
    const vornel::Database &expected = row.second == 0 ? changed : made, back = Load("T.VPL");
    EXPECT_EQ(expected.notes.size(), back.notes.size());
    EXPECT_TRUE(NotesText(expected) == NotesText(back)) << "the notes differ";
    DeleteFileA(Path("T.VPL.vtmp").c_str());
  }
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

// Copies of its notes keep a closed file held, and it is shared for
// deletion, so another program can rename it away and put another file at
// its path. The next open reads the file now at the path, and a save of it
// builds on that file; the copies keep the notes of the file they came from.
TEST_F(SharedBytesTest, TheFileAtThePathIsReadWhenTheHeldOneWasRenamedAway) {
  vornel::Database replacement = SampleDatabase();
  replacement.notes[1].items[0].text = "KRN Replacement";  // the view 0x08
  const struct {
    const char *name;
    bool replaced;   // another file is put at the path
    VSTATUS reopen;  // the next open of the path
  } rows[] = {
      {"replaced", true, 0},
      {"renamed away", false, VERR_NO_SUCH_FILE},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Make("T.VPL", SampleDatabase());
    DeleteFileA(Path("D.VDB").c_str());
    Start();
    ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
    DBHANDLE source = Open("T.VPL"), target = Open("D.VDB");
    ASSERT_EQ(0, CopyNoteClasses(source, target, kAll, 0x7FFF));
    ASSERT_EQ(0, CloseDatabase(source));
    ASSERT_TRUE(MoveFileExA(Path("T.VPL").c_str(), Path("T.OLD").c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    if (row.replaced) {
      Make("T.NEW", replacement);
      ASSERT_TRUE(MoveFileExA(Path("T.NEW").c_str(), Path("T.VPL").c_str(), 0)) << GetLastError();
    }
    EXPECT_EQ(row.reopen, OpenDatabase(Path("T.VPL").c_str(), &source));
    if (row.reopen == 0) {
      NOTEID id = 0;
      EXPECT_EQ(0, FindDesignNote(source, "KRN Replacement", 0x0008, &id));
      EXPECT_EQ(VERR_NOT_FOUND, FindDesignNote(source, "KRN CMC", 0x0008, &id));
      ASSERT_EQ(0, DeleteNote(source, 0x0C, 0));
      ASSERT_EQ(0, CloseDatabase(source));
    }
    ASSERT_EQ(0, CloseDatabase(target));
    Stop();
    EXPECT_EQ(NotesText(SampleDatabase()), NotesText(Load("D.VDB"))) << "the copies as copied";
    EXPECT_EQ(NotesText(SampleDatabase()), NotesText(Load("T.OLD"))) << "the old file untouched";
    if (row.replaced) {
      replacement.notes.erase(replacement.notes.begin() + 2);  // 0x0C
      EXPECT_EQ(NotesText(replacement), NotesText(Load("T.VPL")));
    }
    DeleteFileA(Path("T.OLD").c_str());
  }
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
