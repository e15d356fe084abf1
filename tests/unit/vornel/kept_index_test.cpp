// The checked index of a closed file is kept for its next open only while the
// file is the same one, of the same size and times: a file rewritten,
// replaced, damaged or deleted after its close is read again at its next
// open (and fails there when it is damaged); a file the library saved opens
// again as it was saved.
#include "vornel_fixture.h"

namespace {

class KeptIndexTest : public VornelTest {};

std::string Image(const vornel::Database &db) {
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  return std::string(image.begin(), image.end());
}

// The sample with its view "KRN CMC" named "KRN CMX": a file of the same size.
vornel::Database Renamed() {
  vornel::Database db = SampleDatabase();
  db.notes[1].items[0].text = "KRN CMX";
  return db;
}

FILETIME WriteTime(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// The change time the file system keeps for `path`: any change of the file
// sets it to the clock's current tick, and no call sets it otherwise.
LONGLONG ChangeTime(const std::string &path) {
  HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  FILE_BASIC_INFO basic = {};
  if (file != INVALID_HANDLE_VALUE) {
    GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
  }
  return basic.ChangeTime.QuadPart;
}

// Returns once a change of `path` made now would show a later change time
// than it shows: the clock moves on in ticks, so a file beside it is
// changed until its change time has passed that of `path`.
void AwaitLaterChangeTime(const std::string &path) {
  const LONGLONG last = ChangeTime(path);
  ASSERT_NE(0, last) << "no change time for " << path;
  const std::string probe = path + ".tick";
  for (int tries = 0;; ++tries) {
    WriteBytes(probe, std::to_string(tries));
    if (ChangeTime(probe) > last) break;
    ASSERT_LT(tries, 10000) << "the change time never passed that of " << path;
    Sleep(1);
  }
  EXPECT_TRUE(DeleteFileA(probe.c_str())) << probe;
}

NOTEID ViewNamed(DBHANDLE db, const char *name) {
  NOTEID id = 0;
  return FindDesignNote(db, name, VNOTE_CLASS_VIEW, &id) == 0 ? id : 0;
}

TEST_F(KeptIndexTest, AFileChangedAfterItsCloseIsReadAgainAtItsNextOpen) {
  ASSERT_EQ(Image(SampleDatabase()).size(), Image(Renamed()).size());
  const struct {
    const char *name;
    void (*change)(const std::string &path);
    VSTATUS status;    // of the next open
    const char *view;  // what the view 0x08 is called then
  } rows[] = {
      {"rewritten in place, its write time put back",
       [](const std::string &path) {
         const FILETIME time = WriteTime(path);
         WriteBytes(path, Image(Renamed()));
         SetWriteTime(path, time);
       },
       0, "KRN CMX"},
      {"replaced by a file of the same size",
       [](const std::string &path) {
         WriteBytes(path + ".new", Image(Renamed()));
         DateBack(path + ".new");
         EXPECT_TRUE(MoveFileExA((path + ".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       0, "KRN CMX"},
      {"rewritten with a note more",
       [](const std::string &path) {
         vornel::Database db = Renamed();
         db.notes.push_back({0x40, 0x0001, {{"Subject", "one more"}}});
         WriteBytes(path, Image(db));
       },
       0, "KRN CMX"},
      {"damaged in place, the same size",
       [](const std::string &path) {
         std::string bytes = ReadBytes(path);
         bytes[bytes.size() / 2] ^= 0x20;
         WriteBytes(path, bytes);
       },
       VERR_DAMAGED_FILE, nullptr},
      {"cut short",
       [](const std::string &path) { WriteBytes(path, ReadBytes(path).substr(0, 300)); },
       VERR_DAMAGED_FILE, nullptr},
      {"deleted", [](const std::string &path) { EXPECT_TRUE(DeleteFileA(path.c_str())); },
       VERR_NO_SUCH_FILE, nullptr},
  };
  for (const auto &row : rows) {
    Make("T.VPL", SampleDatabase());
    DateBack(Path("T.VPL"));
    Start();
    DBHANDLE db = Open("T.VPL");
    EXPECT_EQ(0x08u, ViewNamed(db, "KRN CMC")) << row.name;
    ASSERT_EQ(0, CloseDatabase(db));
    // A change in the tick the file was last changed in would leave its
    // change time as it was.
    AwaitLaterChangeTime(Path("T.VPL"));
    row.change(Path("T.VPL"));
    DBHANDLE again = 0;
    EXPECT_EQ(row.status, OpenDatabase(Path("T.VPL").c_str(), &again)) << row.name;
    if (row.view) {
      EXPECT_EQ(0x08u, ViewNamed(again, row.view)) << row.name;
      EXPECT_EQ(0u, ViewNamed(again, "KRN CMC")) << row.name;
      EXPECT_EQ(0, CloseDatabase(again)) << row.name;
    }
    Stop();
  }
}

// Reopened in the same run, a saved file shows what was saved, whether the
// save rewrote it whole or appended to it; and so does the file itself.
TEST_F(KeptIndexTest, ASavedFileOpensAgainAsItWasSaved) {
  for (const vornel::Database &made : {SampleDatabase(), LargeDatabase()}) {
    const std::string kind = made.notes.size() > 100 ? "appended to" : "rewritten";
    Make("T.VPL", made);
    DateBack(Path("T.VPL"));
    Start();
    DBHANDLE db = Open("T.VPL");
    ASSERT_EQ(0, DeleteNote(db, 0x08, 0)) << kind;
    NOTEHANDLE note = 0;
    ASSERT_EQ(0, OpenNote(db, 0x0C, 0, &note)) << kind;
    ASSERT_EQ(0, SetTextItem(note, "$TITLE", "KRN Renamed Filter", VTEXT_TO_NUL)) << kind;
    ASSERT_EQ(0, UpdateNote(note, 0)) << kind;
    ASSERT_EQ(0, CloseNote(note)) << kind;
    ASSERT_EQ(0, WriteDatabaseInfo(db, "Saved once")) << kind;
    ASSERT_EQ(0, CloseDatabase(db)) << kind;
    for (int open = 0; open < 2; ++open) {  // a second open finds the same
      db = Open("T.VPL");
      EXPECT_EQ(0u, ViewNamed(db, "KRN CMC")) << kind;
      EXPECT_EQ(0x0Cu, ViewNamed(db, "KRN Renamed Filter")) << kind;
      char info[VINFO_SIZE] = {};
      EXPECT_EQ(0, ReadDatabaseInfo(db, info)) << kind;
      EXPECT_STREQ("Saved once", info) << kind;
      ASSERT_EQ(0, OpenNote(db, 0x1C, 0, &note)) << kind;  // a note the save copied as it was
      ASSERT_EQ(0, CloseNote(note));
      EXPECT_EQ(0, CloseDatabase(db)) << kind;
    }
    Stop();
    vornel::Database back = LoadFile("T.VPL");
    EXPECT_EQ(made.notes.size() - 1, back.notes.size()) << kind;
    EXPECT_EQ(nullptr, NoteOf(back, 0x08)) << kind;
    ASSERT_NE(nullptr, NoteOf(back, 0x0C)) << kind;
    EXPECT_EQ("KRN Renamed Filter", ItemOf(*NoteOf(back, 0x0C), "$TITLE")) << kind;
    EXPECT_EQ("a document, no design", ItemOf(*NoteOf(back, 0x1C), "Subject")) << kind;
  }
}

}  // namespace
