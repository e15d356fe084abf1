// Database creation from a template: the copy, every failing step, and the
// path lengths.
#include "design/create_from_template.h"

#include "core/fatal.h"
#include "design_fixture.h"

namespace {

// Runs CreateDatabaseFromTemplate on real database files and checks both the traced library calls
// and the files it leaves. SetUp makes the template and names a target that does not exist yet.
// Create reads both path members when its body runs, so a test may change them first. Run returns
// the calls, the message boxes and the exit, and the files are then decoded without the runtime.
// Failure tests inject an error into one call and compare the closes, the new file and the
// untouched template.
class CreateFromTemplateTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    MakeDatabase("KRLOG.VPL", "KRLOG-template.txt");
    templatePath_ = Path("KRLOG.VPL");
    databasePath_ = Path("NEW.VDB");
  }
  RunResult Create(const std::string& failSpec = "") {
    return Run([&] { CreateDatabaseFromTemplate(templatePath_, databasePath_); }, failSpec);
  }
  std::string templatePath_, databasePath_;
};

TEST_F(CreateFromTemplateTest, CopiesAccessListAndEveryNoteAndClosesBoth) {
  // Taken before the run so that the template can be compared byte for byte, which is stricter
  // than comparing its decoded notes.
  const std::string templateBefore = Bytes("KRLOG.VPL");
  const RunResult run = Create();

  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_TRUE(run.runtimeActiveAfter) << "the runtime must still run";
  std::vector<std::string> lines;
  for (const TracedCall& call : run.calls) lines.push_back(call.line);
  const std::string t = templatePath_, d = databasePath_;
  // The whole list is compared, so an added, missing or reordered call fails too. The failure rows
  // below rest on this order: the access list is copied before the notes, and the template is
  // closed before the database.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "OpenDatabase(\"" + t + "\") = 0",
                       "CreateDatabase(\"" + d + "\", 0xFF01, 1) = 0",
                       "OpenDatabase(\"" + d + "\") = 0",
                       "CopyDatabaseAcl([" + t + "], [" + d + "]) = 0",
                       "CopyNoteClasses([" + t + "], [" + d + "], 0xFFFFFFFF:0xFFFFFFFF, 0x7FFF) = 0",
                       "CloseDatabase([" + t + "]) = 0",
                       "CloseDatabase([" + d + "]) = 0",
                   }));

  const vornel::Database made = Load("NEW.VDB");
  const vornel::Database source = Load("KRLOG.VPL");
  EXPECT_EQ(made.header.dbClass, 0xFF01);
  EXPECT_TRUE(SameAcl(made, source));
  EXPECT_TRUE(SameNotes(made, source)) << Dump("NEW.VDB");
  // Guards the comparison above, which two empty databases would also pass.
  EXPECT_EQ(source.notes.size(), 5u) << "every class, documents and the icon note too";
  EXPECT_EQ(Bytes("KRLOG.VPL"), templateBefore);
}

TEST_F(CreateFromTemplateTest, ReplacesAnEarlierFileAtTheTarget) {
  // Built from another description; SameNotes compares the count too, so notes left over from this
  // file would show.
  MakeDatabase("NEW.VDB", "BOOK.txt");
  const RunResult run = Create();
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(SameNotes(Load("NEW.VDB"), Load("KRLOG.VPL"))) << Dump("NEW.VDB");
}

// What each failing step leaves: the message, the closes, and the new file.
struct StepFailure {
  // "#n" picks the nth call of the operation: OpenDatabase#1 opens the template, #2 the new
  // database.
  const char* failSpec;
  const char* messageKind;  // which message, with the paths filled in below
  // In the order of the calls, because EndsFatally compares them in sequence.
  std::vector<const char*> closed;  // "template", "database"
  bool databaseExists;
  bool aclCopied;
  bool notesCopied;
};

TEST_F(CreateFromTemplateTest, EachFailingStepEndsTheRunAsItsRowSays) {
  // Each row fails one call later than the row before, so the flags turn true one after another.
  // For example, a failing CopyNoteClasses is the fifth call: the file exists and has its access
  // list, but no notes, and both handles are closed.
  const std::vector<StepFailure> rows = {
      {"OpenDatabase#1", "open template", {}, false, false, false},
      {"CreateDatabase", "create", {"template"}, false, false, false},
      {"OpenDatabase#2", "open database", {"template"}, true, false, false},
      {"CopyDatabaseAcl", "acl", {"template", "database"}, true, false, false},
      {"CopyNoteClasses", "notes", {"template", "database"}, true, true, false},
      // A failed close leaves that handle open; the runtime stop saves it.
      {"CloseDatabase#1", "close template", {"database"}, true, true, true},
      {"CloseDatabase#2", "close database", {}, true, true, true},
  };
  for (const StepFailure& row : rows) {
    SCOPED_TRACE(row.failSpec);
    // Removes what the previous row left; otherwise an old file could satisfy or spoil the
    // existence check. On the first pass there is nothing to delete, and the result is ignored.
    DeleteFileA(databasePath_.c_str());
    const std::string templateBefore = Bytes("KRLOG.VPL");
    const std::string t = templatePath_, d = databasePath_;
    const std::string kind = row.messageKind;
    const std::string message =
        kind == "open template"    ? "Error opening " + t
        : kind == "create"         ? "Error creating " + d
        : kind == "open database"  ? "Error opening " + d
        : kind == "acl"            ? "Error copying ACL from " + t + " to " + d
        : kind == "notes"          ? "Error copying views, forms from " + t + " to " + d
        : kind == "close template" ? "Error closing " + t
                                   : "Error closing " + d;
    std::vector<std::string> closed;
    // The conversion to std::string compares the characters; comparing two const char* would
    // compare addresses.
    for (const char* which : row.closed) closed.push_back(std::string(which) == "template" ? t : d);

    const RunResult run = Create(row.failSpec);
    EXPECT_TRUE(EndsFatally(run, message, closed));
    const TracedCall* failing = FailingCall(run);
    ASSERT_NE(failing, nullptr);
    // Shows that the injected error ended the run, not some other failure of the same call.
    EXPECT_EQ(failing->status, VERR_INJECTED) << failing->line;

    EXPECT_EQ(Bytes("KRLOG.VPL"), templateBefore);
    EXPECT_EQ(Exists("NEW.VDB"), row.databaseExists);
    if (!row.databaseExists) continue;
    const vornel::Database made = Load("NEW.VDB");
    const vornel::Database source = Load("KRLOG.VPL");
    EXPECT_EQ(SameAcl(made, source), row.aclCopied);
    // SameAcl alone would also be false for a partial copy; this requires that nothing at all was
    // copied. The notes are checked the same way below.
    EXPECT_EQ(made.acl.empty(), !row.aclCopied);
    EXPECT_EQ(SameNotes(made, source), row.notesCopied);
    EXPECT_EQ(made.notes.empty(), !row.notesCopied);
  }
}

TEST_F(CreateFromTemplateTest, MissingTemplateCreatesNothing) {
  templatePath_ = Path("ABSENT.VPL");
  const RunResult run = Create();
  // Nothing was opened, so no close may follow the message, only the runtime stop.
  EXPECT_TRUE(EndsFatally(run, "Error opening " + templatePath_, {}));
  EXPECT_FALSE(Exists("NEW.VDB"));
}

TEST_F(CreateFromTemplateTest, LeavesTheCallersOwnHandleOnTheTemplateAlone) {
  const RunResult run = Run([&] {
    DBHANDLE own = 0;
    // The handle needs a running runtime, so it is opened inside the body. On failure ASSERT_EQ
    // returns from this lambda only, and Run still finishes its own cleanup.
    ASSERT_EQ(OpenDatabase(templatePath_.c_str(), &own), 0);
    CreateDatabaseFromTemplate(templatePath_, databasePath_);
    VDBID id;
    EXPECT_EQ(GetDatabaseId(own, &id), 0) << "the caller's handle still works";
    EXPECT_EQ(CloseDatabase(own), 0);
  });
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(SameNotes(Load("NEW.VDB"), Load("KRLOG.VPL")));
}

// A full path of exactly `length` characters in the data directory.
std::string PathOfLength(const std::string& dataDir, std::size_t length, const char* extension) {
  // Counts the directory, the backslash and the extension; the rest is filled with 'N'. With a
  // directory of 40 characters, a length of 259 and ".VDB", fixed is 45 and the name gets 214
  // letters. The length must not be below fixed, because the unsigned subtraction would wrap.
  const std::size_t fixed = dataDir.size() + 1 + std::string(extension).size();
  return dataDir + "\\" + std::string(length - fixed, 'N') + extension;
}

TEST_F(CreateFromTemplateTest, PathsOf259CharactersAreAccepted) {
  databasePath_ = PathOfLength(dataDir_, kMaxPath, ".VDB");
  ASSERT_EQ(databasePath_.size(), 259u);
  const RunResult run = Create();
  std::string calls;
  for (const TracedCall& call : run.calls) calls += call.line + "\n";
  EXPECT_FALSE(run.exited) << calls;
  // Load takes a name inside the data directory, so the directory and its backslash are cut off.
  EXPECT_TRUE(SameNotes(Load(databasePath_.substr(dataDir_.size() + 1)), Load("KRLOG.VPL")));
}

TEST_F(CreateFromTemplateTest, LongerPathsAreRefusedBeforeAnyStep) {
  for (const char* which : {"template", "database"}) {
    SCOPED_TRACE(which);
    // One path at a time is too long while the other stays usable, so each has its own check
    // proved. Only the length matters, hence the same extension for both.
    const std::string tooLong = PathOfLength(dataDir_, kMaxPath + 1, ".VPL");
    templatePath_ = std::string(which) == "template" ? tooLong : Path("KRLOG.VPL");
    databasePath_ = std::string(which) == "database" ? tooLong : Path("NEW.VDB");
    const RunResult run = Create();
    EXPECT_TRUE(EndsFatally(run, kPathTooLongPrefix + tooLong, {}));
    // With no message the value is 1, which fails the check without indexing an empty list. Run
    // has already taken the runtime start out of callsBefore, so 0 means no call by the body.
    EXPECT_EQ(run.messages.empty() ? 1u : run.messages[0].callsBefore, 0u)
        << "no platform call before the refusal";
    EXPECT_FALSE(Exists("NEW.VDB"));
  }
}

}  // namespace
