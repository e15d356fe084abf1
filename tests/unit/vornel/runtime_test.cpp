// The runtime's start and stop: nothing works before or after it, the test
// settings it reads, and what StopRuntime closes and saves.
#include <string.h>

#include <functional>

#include "vornel_fixture.h"

namespace {

// Checks the bounds of a run: calls made after a stop fail and change no file, handles end with
// their run, settings are taken from the environment at the start, and a stop saves what changed.
// An OperationRow pairs a call with its name, so that one loop can try a whole list and report
// which call went wrong. The databases come from the fixture's Make, which needs no running
// runtime.
struct OperationRow {
  const char *name;
  std::function<VSTATUS()> call;
};

// Every operation but StartRuntime, with arguments that would work.
std::vector<OperationRow> EveryOperation(const std::string &path, DBHANDLE db, NOTEHANDLE note) {
  // Static because the lambdas run after this function has returned and use these three without
  // capturing them; automatic variables would be gone by then.
  static char info[VINFO_SIZE];
  static VDBID id;
  static VREPLICAINFO replica;
  VTIMEDATE all = {{0xFFFFFFFF, 0xFFFFFFFF}};
  return {
      {"StopRuntime", [] { return StopRuntime(); }},
      {"OpenDatabase", [path] { DBHANDLE h = 0; return OpenDatabase(path.c_str(), &h); }},
      {"CloseDatabase", [db] { return CloseDatabase(db); }},
      {"CreateDatabase", [path] { return CreateDatabase((path + "2").c_str(), 0xFF01, 1); }},
      {"GetBuildVersion", [db] { uint16_t b = 0; return GetBuildVersion(db, &b); }},
      {"CopyDatabaseAcl", [db] { return CopyDatabaseAcl(db, db); }},
      {"CopyNoteClasses", [db, all] { return CopyNoteClasses(db, db, all, 0x0008); }},
      {"ReadDatabaseInfo", [db] { return ReadDatabaseInfo(db, info); }},
      {"WriteDatabaseInfo", [db] { return WriteDatabaseInfo(db, "x"); }},
      {"SetInfoField", [] { return SetInfoField(info, 0, "x"); }},
      {"GetDatabaseId", [db] { return GetDatabaseId(db, &id); }},
      {"GetReplicaInfo", [db] { return GetReplicaInfo(db, &replica); }},
      {"FindDesignNote", [db] { NOTEID n = 0; return FindDesignNote(db, "KRN CMC", 0x7FFF, &n); }},
      {"DeleteNote", [db] { return DeleteNote(db, 0x0C, 0); }},
      {"CopyNote",
       [db] { return CopyNote(db, &id, &replica, 0x08, db, &id, &replica, nullptr, nullptr); }},
      {"OpenNote", [db] { NOTEHANDLE n = 0; return OpenNote(db, VNOTE_ID_ICON, 0, &n); }},
      {"SetTextItem", [note] { return SetTextItem(note, "$TITLE", "x", VTEXT_TO_NUL); }},
      {"UpdateNote", [note] { return UpdateNote(note, 0); }},
      {"CloseNote", [note] { return CloseNote(note); }},
      {"GetEnvironmentValue",
       [] { char v[8]; uint32_t n = 0; return GetEnvironmentValue("NAME", v, sizeof v, &n); }},
      {"SetEnvironmentValue", [] { return SetEnvironmentValue("NAME", "value"); }},
  };
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class RuntimeTest : public VornelTest {};

TEST_F(RuntimeTest, NothingWorksBeforeTheStartOrAfterTheStop) {
  Make("T.VPL", SampleDatabase());
  // Handles of a run that has ended, so that the calls would work otherwise.
  Start();
  DBHANDLE db = Open("T.VPL");
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(db, VNOTE_ID_ICON, 0, &note));
  Stop();
  // Several calls in the list, such as DeleteNote and WriteDatabaseInfo, would change the file if
  // they went through, so its bytes are kept for comparison.
  std::string before = ReadBytes(Path("T.VPL"));
  for (const OperationRow &row : EveryOperation(Path("T.VPL"), db, note))
    EXPECT_EQ(VERR_NO_RUNTIME, row.call()) << row.name << " after StopRuntime";
  // GetInfoField is not in the list because it reports 0 even without a runtime. The text "old"
  // shows that it does write the buffer, making it empty.
  char text[8] = "old";
  EXPECT_EQ(0, GetInfoField("Title", 0, text, 7));
  EXPECT_STREQ("", text);
  EXPECT_EQ(before, ReadBytes(Path("T.VPL")));
  // T.VPL2 is the path the CreateDatabase call of the list would have made.
  EXPECT_FALSE(FileExists(Path("T.VPL2")));
  EXPECT_FALSE(FileExists(settingsPath_));
}

// Both runs open the same file first, yet the handles must differ. Otherwise a handle kept from
// the first run would quietly reach a database of the second.
TEST_F(RuntimeTest, HandlesOfAnEarlierRunAreBad) {
  Make("T.VPL", SampleDatabase());
  Start();
  DBHANDLE db = Open("T.VPL");
  Stop();
  Start();
  DBHANDLE again = Open("T.VPL");
  EXPECT_NE(db, again);
  uint16_t build = 0;
  EXPECT_EQ(VERR_BAD_HANDLE, GetBuildVersion(db, &build));
  EXPECT_EQ(VERR_BAD_HANDLE, CloseDatabase(db));
  EXPECT_EQ(0, CloseDatabase(again));
}

TEST_F(RuntimeTest, StartsOnceAndStopsOnce) {
  Start();
  // The refused second start is not counted: one StopRuntime ends the run, and the next one finds
  // none.
  EXPECT_EQ(VERR_ALREADY_STARTED, StartRuntime(0, nullptr));
  EXPECT_EQ(0, StopRuntime());
  EXPECT_EQ(VERR_NO_RUNTIME, StopRuntime());
  EXPECT_EQ(0, StartRuntime(0, nullptr));
  EXPECT_EQ(0, StopRuntime());
}

// An empty setting makes Start remove the variable, which gives the default of 166. 0 and 65535
// are the ends of the uint16_t range and are both accepted.
TEST_F(RuntimeTest, BuildNumberIsTheDefaultOrTheSetOne) {
  Make("T.VPL", SampleDatabase());
  const struct {
    const char *setting;
    uint16_t build;
  } rows[] = {{"", 166}, {"140", 140}, {"139", 139}, {"0", 0}, {"65535", 65535}};
  for (const auto &row : rows) {
    Start("", row.setting);
    DBHANDLE db = Open("T.VPL");
    // No row expects 1, so a build number that was not stored is noticed.
    uint16_t build = 1;
    EXPECT_EQ(0, GetBuildVersion(db, &build)) << "VORNEL_BUILD=" << row.setting;
    EXPECT_EQ(row.build, build) << "VORNEL_BUILD=" << row.setting;
    EXPECT_EQ(VERR_BAD_ARGUMENT, GetBuildVersion(db, nullptr));
    Stop();
  }
}

// 65536 is one more than uint16_t holds, "OpenDataBase" differs from a real call name in case
// alone, and "CloseDatabase,Open" shows that one good entry does not save a list with a bad one.
TEST_F(RuntimeTest, MalformedTestSettingsStopTheStart) {
  const struct {
    const char *variable, *value;
  } rows[] = {
      {"VORNEL_BUILD", "abc"},          {"VORNEL_BUILD", "65536"},
      {"VORNEL_BUILD", "-1"},           {"VORNEL_BUILD", "14 0"},
      {"VORNEL_FAIL", "OpenDataBase"},  {"VORNEL_FAIL", "NoSuchCall"},
      {"VORNEL_FAIL", "OpenDatabase#0"}, {"VORNEL_FAIL", "OpenDatabase@"},
      {"VORNEL_FAIL", "OpenDatabase#x"}, {"VORNEL_FAIL", "CloseDatabase,Open"},
  };
  for (const auto &row : rows) {
    // Sets the variable directly, because the fixture's Start asserts success.
    SetEnvironmentVariableA(row.variable, row.value);
    EXPECT_EQ(VERR_BAD_ARGUMENT, StartRuntime(0, nullptr)) << row.variable << "=" << row.value;
    // A failed start must leave no run behind, or the start in the next row would report
    // VERR_ALREADY_STARTED.
    EXPECT_EQ(VERR_NO_RUNTIME, StopRuntime()) << row.variable << "=" << row.value;
    // Removed again so that the next row fails through its own value alone.
    SetEnvironmentVariableA(row.variable, nullptr);
  }
  SetEnvironmentVariableA("VORNEL_TRACE", Path("no such dir\\trace.txt").c_str());
  EXPECT_EQ(VERR_IO, StartRuntime(0, nullptr));
  EXPECT_EQ(VERR_NO_RUNTIME, StopRuntime());
}

// Neither database is closed by the test. A has lost a note and must be saved; B was given the
// info it already had, so its bytes must stay as they were.
TEST_F(RuntimeTest, StopSavesChangedDatabasesAndClosesEverything) {
  Make("A.VPL", SampleDatabase());
  Make("B.VPL", SampleDatabase());
  std::string untouched = ReadBytes(Path("B.VPL"));
  Start();
  DBHANDLE a = Open("A.VPL"), b = Open("B.VPL");
  ASSERT_EQ(0, DeleteNote(a, 0x08, 0));
  char info[VINFO_SIZE];
  ASSERT_EQ(0, ReadDatabaseInfo(b, info));
  ASSERT_EQ(0, WriteDatabaseInfo(b, info));  // the same info: no change
  Stop();
  EXPECT_EQ(nullptr, NoteOf(Load("A.VPL"), 0x08));
  EXPECT_EQ(6u, Load("A.VPL").notes.size());
  EXPECT_EQ(untouched, ReadBytes(Path("B.VPL")));
  // No temporary file may be left beside the database once it is saved.
  EXPECT_FALSE(FileExists(Path("A.VPL.vtmp")));
}

}  // namespace
