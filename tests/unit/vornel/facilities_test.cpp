// The test facilities: fault rules by operation, path and count, and the
// trace line of every call in its documented form.
#include <string.h>

#include <functional>

#include "vornel_fixture.h"

namespace {

// Drives the library through scripts of calls and compares what comes back: statuses for the fault
// rules, text lines for the trace. Each test starts from two sample databases that SetUp writes,
// and brings the runtime up itself, because the rules and some traced calls concern the start. The
// rule tests hand a rule string to Start or put it in the environment, then check which calls are
// refused and that a refused call has no effect. The trace tests make calls in a fixed order and
// read the lines back, so adding or moving a call there changes the expected list too.
const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};

// A.VPL and B.VPL are made from the same sample, so when a rule refuses a call on one and lets the
// other through, only the path can have made the difference.
class FacilitiesTest : public VornelTest {
 protected:
  void SetUp() override {
    VornelTest::SetUp();
    Make("A.VPL", SampleDatabase());
    Make("B.VPL", SampleDatabase());
  }
  // Gives the status instead of asserting it, since a refusal is often the expected result. On a
  // refusal the caller's handle becomes 0, as `h` starts at 0 and a refused open writes nothing.
  // Without `db` the handle is dropped and stays open until the runtime stops.
  VSTATUS OpenStatus(const std::string &path, DBHANDLE *db = nullptr) {
    DBHANDLE h = 0;
    VSTATUS status = OpenDatabase(path.c_str(), &h);
    if (db) *db = h;
    return status;
  }
};

TEST_F(FacilitiesTest, RulesFailTheCallsTheyName) {
  const std::string a = Path("A.VPL"), b = Path("B.VPL");
  std::string lowerA = a;
  // The cast matters because tolower is undefined for a negative char, which a path with non-ASCII
  // letters can hold.
  for (char &c : lowerA) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  using Scenario = std::function<std::vector<VSTATUS>()>;
  // The scenarios list their calls inside braces, which C++ evaluates from left to right, so the
  // n-th status belongs to the n-th call and the counts in the rules can be relied on. Passing the
  // calls as ordinary function arguments would lose that order.
  const struct {
    std::string rules;
    Scenario run;
    std::vector<VSTATUS> statuses;
  } rows[] = {
      {"OpenDatabase#3",
       [&] {
         // Without a path the count runs over the opens of both files: the third call fails, and
         // the fourth passes because a count refuses one call, not those after it.
         return std::vector<VSTATUS>{OpenStatus(a), OpenStatus(b), OpenStatus(a), OpenStatus(b)};
       },
       {0, 0, VERR_INJECTED, 0}},
      {"OpenDatabase@" + a,
       [&] {
         // The path is compared without regard to case, so the lowercase spelling is refused as
         // well.
         return std::vector<VSTATUS>{OpenStatus(a), OpenStatus(b), OpenStatus(lowerA)};
       },
       {VERR_INJECTED, 0, VERR_INJECTED}},
      {"OpenDatabase@" + a + "#2",
       [&] {
         // With a path, only calls on that path are counted: the open of B in between does not
         // count, so the second open of A, third in the list, is the one refused.
         return std::vector<VSTATUS>{OpenStatus(a), OpenStatus(b), OpenStatus(a), OpenStatus(a)};
       },
       {0, 0, VERR_INJECTED, 0}},
      {" CloseDatabase@" + a + " , GetBuildVersion#2 ",
       [&] {
         // Spaces around the rules are ignored, and each rule keeps its own count. The close rule
         // has a path but no count, so it refuses the close of A both times. A rule's path is
         // matched to a handle through the file it was opened on.
         DBHANDLE ha = 0, hb = 0;
         OpenStatus(a, &ha);
         OpenStatus(b, &hb);
         uint16_t build = 0;
         // The refused close leaves the handle open.
         return std::vector<VSTATUS>{CloseDatabase(ha), GetBuildVersion(ha, &build),
                                     GetBuildVersion(ha, &build), CloseDatabase(hb),
                                     CloseDatabase(ha)};
       },
       {VERR_INJECTED, 0, VERR_INJECTED, 0, VERR_INJECTED}},
      {"CopyNoteClasses@" + a,
       [&] {
         // For a call with two database handles the path is matched against the source, the first
         // argument: copying from B to A passes, copying from A to B is refused.
         DBHANDLE ha = 0, hb = 0;
         OpenStatus(a, &ha);
         OpenStatus(b, &hb);
         return std::vector<VSTATUS>{CopyNoteClasses(hb, ha, kAll, 0x0008),
                                     CopyNoteClasses(ha, hb, kAll, 0x0008)};
       },
       {0, VERR_INJECTED}},
      {"SetTextItem@" + a + ",UpdateNote",
       [&] {
         DBHANDLE ha = 0, hb = 0;
         OpenStatus(a, &ha);
         OpenStatus(b, &hb);
         // A note handle is matched by the database it was opened through, so the same edit is
         // refused on A's note and accepted on B's. UpdateNote has no path and is refused on B
         // too.
         NOTEHANDLE na = 0, nb = 0;
         OpenNote(ha, VNOTE_ID_ICON, 0, &na);
         OpenNote(hb, VNOTE_ID_ICON, 0, &nb);
         return std::vector<VSTATUS>{SetTextItem(na, "$TITLE", "x", VTEXT_TO_NUL),
                                     SetTextItem(nb, "$TITLE", "x", VTEXT_TO_NUL),
                                     UpdateNote(nb, 0), CloseNote(na)};
       },
       {VERR_INJECTED, 0, VERR_INJECTED, 0}},
      {"DeleteNote,CreateDatabase",
       [&] {
         DBHANDLE ha = 0;
         OpenStatus(a, &ha);
         NOTEID id = 0;
         // The results are kept first and the effects checked afterwards. The last 0 in the
         // expected list is no status but FileExists giving false: the refused create left no
         // file.
         VSTATUS deleted = DeleteNote(ha, 0x08, 0);
         VSTATUS created = CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 1);
         // Neither did anything.
         return std::vector<VSTATUS>{deleted, FindDesignNote(ha, "KRN CMC", 0x0008, &id), created,
                                     static_cast<VSTATUS>(FileExists(Path("NEW.VDB")))};
       },
       {VERR_INJECTED, 0, VERR_INJECTED, 0}},
  };
  for (const auto &row : rows) {
    Start(row.rules);
    EXPECT_EQ(row.statuses, row.run()) << "VORNEL_FAIL=" << row.rules;
    StopRuntime();
  }
}

TEST_F(FacilitiesTest, RefusedCallsWriteNoOutput) {
  Start("OpenDatabase,GetInfoField,FindDesignNote");
  // An arbitrary value that must survive, showing that a refused open leaves the output handle
  // alone.
  DBHANDLE db = 0x77;
  EXPECT_EQ(VERR_INJECTED, OpenDatabase(Path("A.VPL").c_str(), &db));
  EXPECT_EQ(0x77u, db);
  char text[8] = "old";
  // GetInfoField returns a length and has no status to carry the refusal, so a refused call looks
  // like an empty field: length 0 and an emptied text.
  EXPECT_EQ(0, GetInfoField("Title", 0, text, 7));
  EXPECT_STREQ("", text);
  Stop();
}

TEST_F(FacilitiesTest, StartRuntimeCanBeMadeToFail) {
  SetEnvironmentVariableA("VORNEL_FAIL", "StartRuntime");
  EXPECT_EQ(VERR_INJECTED, StartRuntime(0, nullptr));
  DBHANDLE db = 0;
  // A refused start leaves the runtime down, so the open fails for want of a runtime.
  EXPECT_EQ(VERR_NO_RUNTIME, OpenDatabase(Path("A.VPL").c_str(), &db));
  // A null value removes the variable. The rule has no count and would refuse the next start as
  // well if it were still set.
  SetEnvironmentVariableA("VORNEL_FAIL", nullptr);
  EXPECT_EQ(0, StartRuntime(0, nullptr));
}

TEST_F(FacilitiesTest, TraceShowsEveryCallInItsForm) {
  vornel::Database target = SampleDatabase();
  // The id and replica bytes of B are made distinct from A's, so that swapped arguments in the
  // CopyNote line would show. The ascending id also fixes the byte order of the trace: 01 02 03 is
  // written as 010203.
  memcpy(target.header.id, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  memset(target.header.replica, 0xAB, 20);
  Make("B.VPL", target);
  // Set before the first open, because a call made while no runtime is up must leave a line too.
  SetEnvironmentVariableA("VORNEL_TRACE", tracePath_.c_str());
  DBHANDLE early = 0;
  OpenDatabase(Path("A.VPL").c_str(), &early);  // before the start
  Start("", "150");
  const std::string a = Path("A.VPL"), b = Path("B.VPL"), c = Path("C.VDB");
  DBHANDLE ha = Open("A.VPL"), hb = 0;
  ASSERT_EQ(0, OpenDatabase(b.c_str(), &hb));
  uint16_t build = 0;
  GetBuildVersion(ha, &build);
  CreateDatabase(c.c_str(), 0xFF01, 1);
  CopyDatabaseAcl(ha, hb);
  CopyNoteClasses(ha, hb, kAll, 0x020C);
  char info[VINFO_SIZE] = {};
  ReadDatabaseInfo(ha, info);
  char text[VINFO_SIZE];
  GetInfoField(info, 2, text, 127);
  // The trace shows the buffer as it was before each call. Clearing field 2 also drops the
  // separators left at the end, so the next line shows the bare title; setting field 3 then puts
  // three line feeds back, as the WriteDatabaseInfo line shows.
  SetInfoField(info, 2, nullptr);
  SetInfoField(info, 3, "sample");
  WriteDatabaseInfo(hb, info);
  VDBID ida, idb;
  VREPLICAINFO ra, rb;
  GetDatabaseId(ha, &ida);
  GetDatabaseId(hb, &idb);
  GetReplicaInfo(ha, &ra);
  GetReplicaInfo(hb, &rb);
  NOTEID id = 0;
  FindDesignNote(hb, "KRN CMC", 0x7FFF, &id);
  // Uses the id just found, which the trace prints as eight hex digits. Deleting the note first
  // means the CopyNote below brings it in again from A.
  DeleteNote(hb, id, 0);
  FindDesignNote(hb, "No Such View", 0x0004, &id);
  CopyNote(ha, &ida, &ra, 0x08, hb, &idb, &rb, nullptr, nullptr);
  NOTEHANDLE note = 0;
  OpenNote(hb, VNOTE_ID_ICON, 0, &note);
  // The line feed is traced as \x0A, which keeps the call on one line, while the quotes inside the
  // text stay as they are.
  SetTextItem(note, "$TITLE", "Line 1\nLine \"2\"", VTEXT_TO_NUL);
  // Only the counted part is traced: length 3 turns "abcdef" into "abc".
  SetTextItem(note, "Short", "abcdef", 3);
  UpdateNote(note, 0);
  CloseNote(note);
  // The second close is deliberate: a handle no longer known is traced by its number after a #,
  // not as {note 1}. The closes of `hb` below do the same for a database.
  CloseNote(note);
  SetEnvironmentValue("EXTMGR_ADDINS", "krnaddin");
  CloseDatabase(hb);
  CloseDatabase(hb);
  CloseDatabase(ha);
  StopRuntime();
  StopRuntime();  // after the stop
  const std::string hexA = "53414D504C453031", hexB = "0102030405060708";
  const std::string replicaA = "53414D504C452D5245504C4943412D494E464F21";
  std::string rB;
  for (int i = 0; i < 20; ++i) rB += "AB";
  const std::vector<std::string> expected = {
      "OpenDatabase(\"" + a + "\") = 257",
      "StartRuntime(0, NULL) = 0",
      "OpenDatabase(\"" + a + "\") = 0",
      "OpenDatabase(\"" + b + "\") = 0",
      "GetBuildVersion([" + a + "]) = 0",
      "CreateDatabase(\"" + c + "\", 0xFF01, 1) = 0",
      "CopyDatabaseAcl([" + a + "], [" + b + "]) = 0",
      "CopyNoteClasses([" + a + "], [" + b + "], 0xFFFFFFFF:0xFFFFFFFF, 0x020C) = 0",
      "ReadDatabaseInfo([" + a + "]) = 0",
      "GetInfoField(\"Sample Template\\x0A\\x0Asample\", 2, 127) = 6",
      "SetInfoField(\"Sample Template\\x0A\\x0Asample\", 2, NULL) = 0",
      "SetInfoField(\"Sample Template\", 3, \"sample\") = 0",
      "WriteDatabaseInfo([" + b + "], \"Sample Template\\x0A\\x0A\\x0Asample\") = 0",
      "GetDatabaseId([" + a + "]) = 0",
      "GetDatabaseId([" + b + "]) = 0",
      "GetReplicaInfo([" + a + "]) = 0",
      "GetReplicaInfo([" + b + "]) = 0",
      "FindDesignNote([" + b + "], \"KRN CMC\", 0x7FFF) = 0",
      "DeleteNote([" + b + "], 0x00000008, 0) = 0",
      "FindDesignNote([" + b + "], \"No Such View\", 0x0004) = 265",
      "CopyNote([" + a + "], " + hexA + ", " + replicaA + ", 0x00000008, [" + b + "], " + hexB +
          ", " + rB + ", NULL) = 0",
      "OpenNote([" + b + "], 0xFFFF0010, 0) = 0",
      "SetTextItem({note 1}, \"$TITLE\", \"Line 1\\x0ALine \"2\"\", 65535) = 0",
      "SetTextItem({note 1}, \"Short\", \"abc\", 3) = 0",
      "UpdateNote({note 1}, 0) = 0",
      "CloseNote({note 1}) = 0",
      "CloseNote({#" + std::to_string(note) + "}) = 259",
      "SetEnvironmentValue(\"EXTMGR_ADDINS\", \"krnaddin\") = 0",
      "CloseDatabase([" + b + "]) = 0",
      "CloseDatabase([#" + std::to_string(hb) + "]) = 259",
      "CloseDatabase([" + a + "]) = 0",
      "StopRuntime() = 0",
      "StopRuntime() = 257",
  };
  std::vector<std::string> lines = Trace();
  // Runs to the longer of the two lists, with "(none)" standing in for the shorter, so a lost or
  // extra line is reported without reading past the end.
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
    EXPECT_EQ(i < expected.size() ? expected[i] : "(none)", i < lines.size() ? lines[i] : "(none)")
        << "trace line " << i + 1;
}

TEST_F(FacilitiesTest, TraceKeepsThePathAsEachHandleWasOpened) {
  Start();
  std::string lower = dir_ + "\\a.vpl";
  DBHANDLE first = Open("A.VPL"), second = 0;
  ASSERT_EQ(0, OpenDatabase(lower.c_str(), &second));
  CloseDatabase(second);
  CloseDatabase(first);
  std::vector<std::string> lines = Trace();
  // One line for the start, two for the opens and two for the closes, so the closes are at 3 and
  // 4. Both handles are on the same file, yet each close shows the spelling its own handle was
  // opened with.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("CloseDatabase([" + lower + "]) = 0", lines[3]);
  EXPECT_EQ("CloseDatabase([" + Path("A.VPL") + "]) = 0", lines[4]);
}

}  // namespace
