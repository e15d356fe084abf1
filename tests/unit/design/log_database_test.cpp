// Log database creation: absent, present, present but unreadable, and every
// failing step.
#include "design/log_database.h"

#include "design_fixture.h"

namespace {

// Drives CreateLogDatabase against real files and judges it by three things: the traced calls, the
// existed flag, and what is on disk afterwards. SetUp supplies the template but no log, so a test
// that needs an existing log makes KRLOG.VDB before it calls CreateLog. The code under test opens
// the template, probes the log, then either creates or keeps it, opens it again for the title, and
// closes the log before the template.
class LogDatabaseTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    MakeDatabase("KRLOG.VPL", "KRLOG-template.txt");
    vpl_ = Path("KRLOG.VPL");
    vdb_ = Path("KRLOG.VDB");
  }
  RunResult CreateLog(const std::string& failSpec = "") {
    // Reset to a value that is neither 0 nor 1, so a result left by an earlier run cannot satisfy
    // the next check.
    existed_ = -1;
    return Run([&] { CreateLogDatabase(&existed_); }, failSpec);
  }
  // Keeps call order, so a comparison with the full list also catches an extra, missing or moved
  // call.
  std::vector<std::string> Lines(const RunResult& run) {
    std::vector<std::string> lines;
    for (const TracedCall& call : run.calls) lines.push_back(call.line);
    return lines;
  }
  int existed_ = -1;
  std::string vpl_, vdb_;
};

TEST_F(LogDatabaseTest, AbsentLogIsCreatedFromTheTemplate) {
  const RunResult run = CreateLog();
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.runtimeActiveAfter);
  EXPECT_EQ(existed_, 0);
  // The 260 from the second open is the probe finding no log, and it is the result that leads to
  // creation. The new log is then opened by a call of its own before anything is written to it.
  EXPECT_EQ(Lines(run), (std::vector<std::string>{
                            "OpenDatabase(\"" + vpl_ + "\") = 0",
                            "OpenDatabase(\"" + vdb_ + "\") = 260",
                            "CreateDatabase(\"" + vdb_ + "\", 0xFF01, 1) = 0",
                            "OpenDatabase(\"" + vdb_ + "\") = 0",
                            "SetInfoField(\"\", 0, \"Kestrune Log File\") = 0",
                            "WriteDatabaseInfo([" + vdb_ + "], \"Kestrune Log File\") = 0",
                            "CopyDatabaseAcl([" + vpl_ + "], [" + vdb_ + "]) = 0",
                            "CopyNoteClasses([" + vpl_ + "], [" + vdb_ +
                                "], 0xFFFFFFFF:0xFFFFFFFF, 0x7FFF) = 0",
                            "CloseDatabase([" + vdb_ + "]) = 0",
                            "CloseDatabase([" + vpl_ + "]) = 0",
                        }));
  const vornel::Database log = Load("KRLOG.VDB");
  const vornel::Database templateDb = Load("KRLOG.VPL");
  EXPECT_EQ(log.header.dbClass, 0xFF01);
  EXPECT_EQ(InfoOf(log), "Kestrune Log File");
  EXPECT_TRUE(SameAcl(log, templateDb));
  EXPECT_TRUE(SameNotes(log, templateDb)) << Dump("KRLOG.VDB");
}

TEST_F(LogDatabaseTest, PresentLogIsOnlyRetitled) {
  MakeDatabase("KRLOG.VDB", "KRLOG-existing.txt");
  const vornel::Database before = Load("KRLOG.VDB");
  // The old info must hold more than a title, or the later check could not show that the other
  // lines are dropped.
  ASSERT_EQ(InfoOf(before), "Old Log Title\nkept?\n\nkrlog");

  const RunResult run = CreateLog();
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(existed_, 1);
  EXPECT_TRUE(CallsOf(run, "CreateDatabase").empty());
  EXPECT_TRUE(CallsOf(run, "CopyDatabaseAcl").empty());
  EXPECT_TRUE(CallsOf(run, "CopyNoteClasses").empty());
  // The log is closed twice because the probe's handle is released before the log is opened again
  // for the title.
  EXPECT_EQ(CallsOf(run, "CloseDatabase"),
            (std::vector<std::string>{"[" + vdb_ + "] = 0", "[" + vdb_ + "] = 0",
                                      "[" + vpl_ + "] = 0"}));

  const vornel::Database after = Load("KRLOG.VDB");
  EXPECT_EQ(InfoOf(after), "Kestrune Log File") << "the info holds the title alone";
  EXPECT_TRUE(SameAcl(after, before));
  EXPECT_TRUE(SameNotes(after, before)) << Dump("KRLOG.VDB");
}

// A log database that is there but does not open is never created over.
TEST_F(LogDatabaseTest, PresentButUnreadableLogEndsTheRunAndStaysAsItWas) {
  MakeDatabase("KRLOG.VDB", "KRLOG-existing.txt");
  const std::string whole = Bytes("KRLOG.VDB");
  struct Row {
    const char* name;
    std::string bytes;
  };
  // Each content makes the probe fail although the file exists, which must not be taken for an
  // absent log.
  const std::vector<Row> rows = {
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"not a database", "this is a text file, not a database\r\n"},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes("KRLOG.VDB", row.bytes);
    const RunResult run = CreateLog();
    EXPECT_TRUE(EndsFatally(run, "Error opening " + vdb_, {vpl_}));
    EXPECT_TRUE(CallsOf(run, "CreateDatabase").empty());
    EXPECT_EQ(Bytes("KRLOG.VDB"), row.bytes) << "the file must stay exactly as it was";
  }
}

TEST_F(LogDatabaseTest, MissingTemplateEndsTheRunWithOrWithoutTheLog) {
  DeleteFileA(vpl_.c_str());
  // The absent case has to run first, because the log made for the second pass stays on disk.
  for (bool logPresent : {false, true}) {
    SCOPED_TRACE(logPresent ? "log present" : "log absent");
    if (logPresent) MakeDatabase("KRLOG.VDB", "KRLOG-existing.txt");
    const std::string before = Bytes("KRLOG.VDB");
    const RunResult run = CreateLog();
    EXPECT_TRUE(EndsFatally(run, "Error opening " + vpl_, {}));
    EXPECT_EQ(Exists("KRLOG.VDB"), logPresent);
    EXPECT_EQ(Bytes("KRLOG.VDB"), before);
  }
}

struct LogFailure {
  const char* failSpec;  // "@vpl" and "@vdb" stand for the two paths
  bool logPresent;
  const char* message;   // nullptr: the failure is ignored and the run goes on
  // Databases closed once the step has failed, in order. Closes made before the failure are not
  // listed: the row for the log's second close names only the template.
  std::vector<const char*> closed;
};

std::string Filled(std::string text, const std::string& vpl, const std::string& vdb) {
  // Replaces each mark until none is left, so a path must not contain a mark itself. Both marks
  // are 4 characters long, the length replaced. In "CloseDatabase@@vdb#2" the match starts at the
  // second "@", so the first stays in front of the path and "#2" after it.
  for (const auto& [mark, path] : {std::pair<std::string, std::string>{"@vpl", vpl}, {"@vdb", vdb}})
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 4, path);
  return text;
}

TEST_F(LogDatabaseTest, EachFailingStepEndsTheRunAsItsRowSays) {
  // The number after "#" picks the nth matching call. For OpenDatabase, 1 is the template, 2 the
  // probe of the log and 3 the open that precedes the title. With a log present, its close 1
  // belongs to the probe and is ignored, while close 2 ends the run.
  const std::vector<LogFailure> rows = {
      {"OpenDatabase#1", false, "Error opening @vpl", {}},
      {"CreateDatabase", false, "Error creating @vdb", {"@vpl"}},
      {"OpenDatabase#3", false, "Error opening @vdb", {"@vpl"}},
      {"OpenDatabase#3", true, "Error opening @vdb", {"@vpl"}},
      // The probe of a log that is absent fails otherwise than "no such file":
      // it is not created over.
      {"OpenDatabase#2", false, "Error opening @vdb", {"@vpl"}},
      {"WriteDatabaseInfo", false, "Error setting info buffer in krlog.vdb.", {"@vpl", "@vdb"}},
      {"WriteDatabaseInfo", true, "Error setting info buffer in krlog.vdb.", {"@vpl", "@vdb"}},
      {"CopyDatabaseAcl", false, "Error copying ACL from krlog.vpl to krlog.vdb.", {"@vpl", "@vdb"}},
      {"CopyNoteClasses", false, "Error copying views/forms from krlog.vpl to krlog.vdb.",
       {"@vpl", "@vdb"}},
      {"CloseDatabase@@vdb", false, "Error closing krlog.vdb.", {"@vpl"}},
      {"CloseDatabase@@vdb#2", true, "Error closing krlog.vdb.", {"@vpl"}},
      {"CloseDatabase@@vpl", false, "Error closing krlog.vpl.", {}},
      // Results that are not looked at.
      {"CloseDatabase@@vdb#1", true, nullptr, {}},
      {"SetInfoField", false, nullptr, {}},
  };
  for (const LogFailure& row : rows) {
    const std::string failSpec = Filled(row.failSpec, vpl_, vdb_);
    SCOPED_TRACE(failSpec + (row.logPresent ? ", log present" : ", log absent"));
    // An earlier row may have left a log, which would turn a "log absent" row into the other
    // branch.
    DeleteFileA(vdb_.c_str());
    if (row.logPresent) MakeDatabase("KRLOG.VDB", "KRLOG-existing.txt");
    const vornel::Database before = row.logPresent ? Load("KRLOG.VDB") : vornel::Database{};

    const RunResult run = CreateLog(failSpec);
    // An ignored failure must still leave the right flag and a log that opens; the checks for a
    // fatal end do not apply.
    if (row.message == nullptr) {
      EXPECT_FALSE(run.exited);
      EXPECT_TRUE(run.messages.empty());
      EXPECT_EQ(existed_, row.logPresent ? 1 : 0);
      EXPECT_TRUE(Opens("KRLOG.VDB"));
      continue;
    }
    std::vector<std::string> closed;
    for (const char* path : row.closed) closed.push_back(Filled(path, vpl_, vdb_));
    EXPECT_TRUE(EndsFatally(run, Filled(row.message, vpl_, vdb_), closed));
    const TracedCall* failing = FailingCall(run);
    ASSERT_NE(failing, nullptr);
    // Shows that the run ended on the injected failure and not on a real one with the same
    // message.
    EXPECT_EQ(failing->status, VERR_INJECTED) << failing->line;
    // Whatever stays on disk is whole; an earlier log keeps its access list
    // and notes.
    if (Exists("KRLOG.VDB")) {
      EXPECT_TRUE(Opens("KRLOG.VDB"));
    }
    // The info is left out of the comparison, since some rows fail before the title is written and
    // others after it.
    if (row.logPresent) {
      const vornel::Database after = Load("KRLOG.VDB");
      EXPECT_TRUE(SameAcl(after, before));
      EXPECT_TRUE(SameNotes(after, before));
    }
  }
}

}  // namespace
