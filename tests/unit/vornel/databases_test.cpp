// Opening, creating and closing databases; handles shared by path; the
// database header: IDs, info buffer, access list.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "vornel_fixture.h"

namespace {

// These tests drive the library by database path and handle, then decode the file itself to see
// what was really kept. Make lays down a starting file, Start begins the runtime, and a change
// made through a handle is looked for in the file only after a CloseDatabase has saved it.
// CreateDatabase writes its file at once, so that file can be loaded with no open or close
// between. Refused calls are checked for their status and, in several tests, for having changed
// nothing.
class DatabasesTest : public VornelTest {};

TEST_F(DatabasesTest, OpenRefusesWhatIsNoDatabaseFile) {
  // The path exists but is a directory, so its row expects VERR_IO and not VERR_NO_SUCH_FILE.
  CreateDirectoryA(Path("DIR.VPL").c_str(), nullptr);
  Start();
  const struct {
    std::string path;
    VSTATUS status;
  } rows[] = {
      {Path("MISSING.VPL"), VERR_NO_SUCH_FILE},
      {Path("NO DIR\\MISSING.VPL"), VERR_NO_SUCH_FILE},
      {Path("DIR.VPL"), VERR_IO},
      {"", VERR_BAD_ARGUMENT},
  };
  for (const auto &row : rows) {
    // Set to 0 again for each row, so that a handle stored by a failing open would show.
    DBHANDLE db = 0;
    EXPECT_EQ(row.status, OpenDatabase(row.path.c_str(), &db)) << row.path;
    EXPECT_EQ(0u, db) << row.path;
  }
  DBHANDLE db = 0;
  EXPECT_EQ(VERR_BAD_ARGUMENT, OpenDatabase(nullptr, &db));
  // A file that does open, so the null handle pointer is the one thing left to refuse.
  Make("T.VPL", SampleDatabase());
  EXPECT_EQ(VERR_BAD_ARGUMENT, OpenDatabase(Path("T.VPL").c_str(), nullptr));
}

TEST_F(DatabasesTest, PathsOf259CharactersWorkAndLongerOnesAreRefused) {
  // A directory chain that leaves room for a file name to make 259 characters.
  std::string dir = dir_;
  // Each turn adds a backslash and up to 40 letters, ending at exactly 240: from 60 the lengths
  // are 101, 142, 183, 224, then 240. That stays below the 248 characters CreateDirectoryA takes.
  // From 239 only the backslash is added, which names a directory already there, hence
  // ERROR_ALREADY_EXISTS is accepted.
  while (dir.size() < 240) {
    dir += "\\" + std::string(std::min<size_t>(40, 240 - dir.size() - 1), 'd');
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  // With dir at 240 this is 240 + 1 + 14 + 4 = 259, which with its NUL fills MAX_PATH.
  std::string longest = dir + "\\" + std::string(259 - dir.size() - 5, 'f') + ".VDB";
  ASSERT_EQ(259u, longest.size());
  Start();
  ASSERT_EQ(0, CreateDatabase(longest.c_str(), 0xFF01, 0));
  DBHANDLE db = 0;
  ASSERT_EQ(0, OpenDatabase(longest.c_str(), &db));
  // Without a change the close would have nothing to save, and the long temporary name would not
  // be tried.
  ASSERT_EQ(0, WriteDatabaseInfo(db, "changed"));
  EXPECT_EQ(0, CloseDatabase(db));  // the save's temporary name is longer than 259
  // No such file exists, so an open that looked for it before checking the length would return
  // VERR_NO_SUCH_FILE.
  std::string tooLong = longest + "X";
  EXPECT_EQ(VERR_PATH_TOO_LONG, OpenDatabase(tooLong.c_str(), &db));
  EXPECT_EQ(VERR_PATH_TOO_LONG, CreateDatabase(tooLong.c_str(), 0xFF01, 1));
  Stop();
  std::string bytes = ReadBytes(longest);
  vornel::Database back;
  ASSERT_EQ(vornel::CodecStatus::kOk,
            vornel::DecodeDatabase(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), back));
  EXPECT_EQ("changed", vornel::InfoText(back.header.info));
}

TEST_F(DatabasesTest, CreateMakesAnEmptyDatabaseOfTheClass) {
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 0));
  // Force is also accepted where there is no file to replace.
  ASSERT_EQ(0, CreateDatabase(Path("OTHER.VDB").c_str(), 0x1234, 1));
  Stop();
  vornel::Database a = Load("NEW.VDB"), b = Load("OTHER.VDB");
  EXPECT_EQ(0xFF01, a.header.dbClass);
  EXPECT_EQ(0x1234, b.header.dbClass);
  EXPECT_TRUE(a.notes.empty());
  EXPECT_TRUE(a.acl.empty());
  EXPECT_EQ("", vornel::InfoText(a.header.info));
  EXPECT_NE(0, memcmp(a.header.id, b.header.id, 8)) << "two creations, one database ID";
  EXPECT_NE(0, memcmp(a.header.replica, b.header.replica, 20));
  EXPECT_FALSE(FileExists(Path("NEW.VDB.vtmp")));
}

TEST_F(DatabasesTest, CreateOverAnExistingFileNeedsForce) {
  Make("OLD.VDB", SampleDatabase());
  std::string old = ReadBytes(Path("OLD.VDB"));
  Start();
  EXPECT_EQ(VERR_FILE_EXISTS, CreateDatabase(Path("OLD.VDB").c_str(), 0xFF01, 0));
  // A refused create must leave every byte of the old file as it was.
  EXPECT_EQ(old, ReadBytes(Path("OLD.VDB")));
  EXPECT_EQ(0, CreateDatabase(Path("OLD.VDB").c_str(), 0xFF01, 1));
  EXPECT_TRUE(Load("OLD.VDB").notes.empty());
  CreateDirectoryA(Path("DIR.VDB").c_str(), nullptr);
  EXPECT_EQ(VERR_IO, CreateDatabase(Path("DIR.VDB").c_str(), 0xFF01, 1));
  // A missing directory is VERR_IO here, while OpenDatabase reports VERR_NO_SUCH_FILE for it.
  EXPECT_EQ(VERR_IO, CreateDatabase(Path("NO DIR\\X.VDB").c_str(), 0xFF01, 1));
  EXPECT_EQ(VERR_BAD_ARGUMENT, CreateDatabase(nullptr, 0xFF01, 1));
}

TEST_F(DatabasesTest, CreateOverAnOpenDatabaseIsRefused) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  // Force is given, so only the open handle can be the reason; the lower-case path must still
  // match it.
  EXPECT_EQ(VERR_IN_USE, CreateDatabase(Path("t.vpl").c_str(), 0xFF01, 1));
  EXPECT_EQ(0, CloseDatabase(db));
  EXPECT_EQ(0, CreateDatabase(Path("T.VPL").c_str(), 0xFF01, 1));
}

TEST_F(DatabasesTest, HandlesOnOnePathShareTheDatabase) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE first = Open("T.VPL");
  DBHANDLE second = 0;
  // Another spelling of the same file.
  std::string other = dir_ + "\\.\\t.vpl";
  ASSERT_EQ(0, OpenDatabase(other.c_str(), &second));
  EXPECT_NE(first, second);
  ASSERT_EQ(0, DeleteNote(first, 0x08, 0));
  EXPECT_EQ(VERR_NOT_FOUND, DeleteNote(second, 0x08, 0)) << "the other handle sees the deletion";
  NOTEID id = 0;
  // The first close saves the change; the second handle goes on working.
  EXPECT_EQ(0, CloseDatabase(first));
  // Read while the second handle is still open: the save does not wait for the last close.
  EXPECT_EQ(nullptr, NoteOf(Load("T.VPL"), 0x08));
  EXPECT_EQ(0, FindDesignNote(second, "KRN User Filter", 0x7FFF, &id));
  EXPECT_EQ(0x0Cu, id);
  // A change after the first save must mark the shared database as changed again, or the last
  // close would lose it.
  EXPECT_EQ(0, DeleteNote(second, 0x0C, 0));
  EXPECT_EQ(0, CloseDatabase(second));
  EXPECT_EQ(nullptr, NoteOf(Load("T.VPL"), 0x0C));
  EXPECT_EQ(VERR_BAD_HANDLE, CloseDatabase(second));
}

TEST_F(DatabasesTest, AnUnchangedDatabaseIsNotRewritten) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  // Set after the open, so that only a save can run into it.
  ASSERT_TRUE(SetFileAttributesA(Path("T.VPL").c_str(), FILE_ATTRIBUTE_READONLY));
  // A save would have to replace the read-only file and fail.
  NOTEID id = 0;
  EXPECT_EQ(0, FindDesignNote(db, "Person", 0x7FFF, &id));
  EXPECT_EQ(0, CloseDatabase(db));
  SetFileAttributesA(Path("T.VPL").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DatabasesTest, IdsAreTheFilesOwn) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  VDBID id;
  VREPLICAINFO replica;
  ASSERT_EQ(0, GetDatabaseId(db, &id));
  ASSERT_EQ(0, GetReplicaInfo(db, &replica));
  // The IDs are plain bytes with no NUL after them, so exactly 8 and 20 are compared.
  EXPECT_EQ(0, memcmp(id.bytes, "SAMPLE01", 8));
  EXPECT_EQ(0, memcmp(replica.bytes, "SAMPLE-REPLICA-INFO!", 20));
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetDatabaseId(db, nullptr));
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetReplicaInfo(db, nullptr));
}

TEST_F(DatabasesTest, InfoBufferIsReadAndWrittenWhole) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  char info[VINFO_SIZE];
  // Filled first, so that the zero in the last byte proves the read wrote the whole buffer.
  memset(info, 'x', sizeof info);
  ASSERT_EQ(0, ReadDatabaseInfo(db, info));
  EXPECT_STREQ("Sample Template\n\nsample", info);
  EXPECT_EQ(0, info[VINFO_SIZE - 1]);
  // What follows the NUL is not kept: the file holds zeros there.
  char written[VINFO_SIZE];
  memset(written, 'y', sizeof written);
  strcpy(written, "New Title");
  ASSERT_EQ(0, WriteDatabaseInfo(db, written));
  // Text with no NUL within the buffer is refused, and the title written before it must survive,
  // as the file shows below.
  char noNul[VINFO_SIZE];
  memset(noNul, 'z', sizeof noNul);
  EXPECT_EQ(VERR_BAD_ARGUMENT, WriteDatabaseInfo(db, noNul));
  EXPECT_EQ(VERR_BAD_ARGUMENT, WriteDatabaseInfo(db, nullptr));
  EXPECT_EQ(VERR_BAD_ARGUMENT, ReadDatabaseInfo(db, nullptr));
  ASSERT_EQ(0, CloseDatabase(db));
  vornel::Database back = Load("T.VPL");
  char expected[VINFO_SIZE] = "New Title";
  EXPECT_EQ(0, memcmp(expected, back.header.info, VINFO_SIZE));
}

TEST_F(DatabasesTest, AclCopyReplacesTheTargetsList) {
  Make("T.VPL", SampleDatabase());
  vornel::Database target = SampleDatabase();
  // One entry the source lacks: a merge would leave four entries, a replacement leaves the
  // source's three.
  target.acl = {{"Someone Else", 4}};
  Make("D.VDB", target);
  Start();
  DBHANDLE source = Open("T.VPL"), db = Open("D.VDB");
  ASSERT_EQ(0, CopyDatabaseAcl(source, db));
  ASSERT_EQ(0, CloseDatabase(db));
  ASSERT_EQ(0, CloseDatabase(source));
  vornel::Database back = Load("D.VDB");
  ASSERT_EQ(3u, back.acl.size());
  EXPECT_EQ("-Default-", back.acl[0].name);
  EXPECT_EQ(6, back.acl[1].level);
  EXPECT_EQ("Anonymous", back.acl[2].name);
}

TEST_F(DatabasesTest, AclEntriesAreReadOneByOneAndSetWithoutTouchingTheOthers) {
  Make("D.VDB", SampleDatabase());
  Start();
  DBHANDLE db = Open("D.VDB");
  std::vector<std::pair<std::string, int>> read;
  char name[256];
  uint16_t level = 0;
  // Entries count from 0 and the first status other than 0 ends the loop, here at index 3.
  for (uint32_t i = 0; GetAclEntry(db, i, name, sizeof name, &level) == 0; ++i)
    read.emplace_back(name, level);
  EXPECT_EQ(read, (std::vector<std::pair<std::string, int>>{
                      {"-Default-", 2}, {"Administrators", 6}, {"Anonymous", 0}}));
  EXPECT_EQ(VERR_NOT_FOUND, GetAclEntry(db, 3, name, sizeof name, &level));
  // "Administrators" needs 15 bytes with its NUL; the call must refuse and not cut the name.
  char small[4];
  EXPECT_EQ(VERR_TOO_SMALL, GetAclEntry(db, 1, small, sizeof small, &level));
  // An entry of a name (in any case) takes the level; a new name is added.
  ASSERT_EQ(0, SetAclEntry(db, "anonymous", VACL_READER));
  ASSERT_EQ(0, SetAclEntry(db, "KRN Servers", VACL_MANAGER));
  // Manager, 6, is the highest level, so 7 is the first one refused.
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetAclEntry(db, "Too High", 7));
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetAclEntry(db, "", VACL_READER));
  ASSERT_EQ(0, CloseDatabase(db));
  Stop();
  vornel::Database back = Load("D.VDB");
  // The sample's three and "KRN Servers": the two refused calls added nothing.
  ASSERT_EQ(4u, back.acl.size());
  EXPECT_EQ("-Default-", back.acl[0].name);
  EXPECT_EQ(2, back.acl[0].level);
  EXPECT_EQ("Anonymous", back.acl[2].name);
  EXPECT_EQ(2, back.acl[2].level);
  EXPECT_EQ("KRN Servers", back.acl[3].name);
  EXPECT_EQ(6, back.acl[3].level);
}

}  // namespace
