// The design installation: the standard-file check, both administration
// branches, the closing notice and every failure of the driver.
#include "design/install_designs.h"

#include <algorithm>
#include <cstring>

#include "core/fatal.h"
#include "core/install_params.h"
#include "design_fixture.h"

namespace {

// Runs InstallDatabaseDesigns on a directory of small standard files and checks the calls,
// messages and files of each way through it. Choice 1 leads to the separate administration
// database and choice 0 to the address-book template, as long as the administration flag is "1".
// Install runs the driver, then Completed judges a run that reached its closing notice and
// EndsFatally one that stopped. A run changes and deletes its input files, so the tests that loop
// over rows rebuild them each time.
std::string ViewsCopiedNotice(const std::string& mailTemplate) {
  return "KRN views have been copied into " + mailTemplate +
         ".  If some KRN users are not using " + mailTemplate +
         " as their mail template, please copy KRN views to their mail template manually.";
}

// The closing notice starts with one of these three texts or with nothing, followed by the views
// notice. It is compared exactly, so the space before the line breaks matters; the text for the
// address book alone has none.
const char kRefreshLogAndBook[] =
    "When the install utility is done, refresh the design of the KRN Error & Event Log and "
    "Address Book databases. \n\n";
const char kRefreshLog[] =
    "When the install utility is done, refresh the design of the KRN Error & Event Log "
    "database. \n\n";
const char kRefreshBook[] =
    "When the install utility is done, refresh the design of the Address Book database.\n\n";

// The sixteen names removed from the address-book template, in table order.
const std::vector<std::string> kRemovedNames = {
    "IMServers",      "IMSynchronizers",    "IMGateways",      "IMUsersBySync",
    "IMGatewaysBySync", "IMUsersByVMS",     "IMUsersByEMS",    "IMEmailSystems",
    "IMVoiceMailSystems", "IMVornelSystems", "IMServer",       "IMSynchronizer",
    "IMGateway",      "$IntegratedMessagingPersonFormSubform", "KRN Upgrade",
    "Configuration Lists"};

class InstallDesignsTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    MakeStandardFiles("MAIL04.VPL");
  }
  // Overwrites the eight input files, so it also undoes what an earlier run did to them. Files
  // that only a run creates, such as KRLOG.VDB, KRNAMES.VDB and the backups, stay and must be
  // deleted by the test.
  void MakeStandardFiles(const std::string& mailTemplate) {
    // The driver finds the mail template through this parameter, so it has to name the file made
    // in the next line.
    installParams.mailTemplateName = mailTemplate;
    MakeDatabase(mailTemplate, "MAIL.txt");
    MakeDatabase("MAILBOX.VPL", "MAILBOX.txt");
    MakeDatabase("book.vdb", "BOOK.txt");
    MakeDatabase("PUBNAMES.VPL", "PUBNAMES.txt");
    MakeDatabase("KRMAIL.VPL", "KRMAIL.txt");
    MakeDatabase("KRLOG.VPL", "KRLOG-template.txt");
    MakeDatabase("KRNAMESI.VPL", "KRNAMESI.txt");
    MakeDatabase("KRNAMES.VPL", "KRNAMES-template.txt");
  }
  RunResult Install(int adminChoice, const std::string& failSpec = "") {
    return Run([adminChoice] { InstallDatabaseDesigns(adminChoice); }, failSpec);
  }
  // The run went through to the closing notice, which is its only message.
  ::testing::AssertionResult Completed(const RunResult& run, const std::string& notice) {
    // The exit is checked first so that a stopped run reports its own message instead of a wrong
    // notice.
    if (run.exited) {
      return ::testing::AssertionFailure()
             << "ended with " << run.exitCode << ": "
             << (run.messages.empty() ? "" : run.messages[0].text);
    }
    if (run.messages.size() != 1 || run.messages[0].text != notice)
      return ::testing::AssertionFailure()
             << run.messages.size() << " messages, first \""
             << (run.messages.empty() ? "" : run.messages[0].text) << "\"";
    // The driver leaves the runtime running when it succeeds; only the fatal path stops it.
    if (!run.runtimeActiveAfter) return ::testing::AssertionFailure() << "runtime stopped";
    return ::testing::AssertionSuccess();
  }
  // Names MAIL04.VPL outright, so it fits only tests using that mail template. The text does not
  // mention PUBNAMES.VPL, even when that is the missing file.
  std::string StandardFilesMessage() const {
    return "The Vornel data directory does not contain all the standard Vornel files required "
           "by KRN. Close the Install program, check that the data directory contains book.vdb, "
           "MAILBOX.VPL MAIL04.VPL and restart Install";
  }
};

// ------------------------------------------------------ standard-file check

struct StandardFilesRow {
  std::vector<const char*> missing;
  int adminChoice;
  // False means that the run must end with the standard-files message.
  bool passes;
};

TEST_F(InstallDesignsTest, StandardFileCheckAsItsRowSays) {
  // PUBNAMES.VPL is required only for choice 0, as the second and third rows show; the other three
  // files are needed whatever the choice.
  const std::vector<StandardFilesRow> rows = {
      {{}, 0, true},
      {{"PUBNAMES.VPL"}, 1, true},
      {{"PUBNAMES.VPL"}, 0, false},
      {{"MAILBOX.VPL"}, 1, false},
      {{"book.vdb"}, 0, false},
      {{"MAIL04.VPL", "book.vdb"}, 1, false},
  };
  for (const StandardFilesRow& row : rows) {
    std::string name;
    for (const char* file : row.missing) name += std::string(file) + " ";
    SCOPED_TRACE("missing " + name + "choice " + std::to_string(row.adminChoice));
    MakeStandardFiles("MAIL04.VPL");
    // A backup from an earlier passing row would break the check below that a refused run makes
    // none.
    DeleteFileA(Path("MAILVPL.BAK").c_str());
    for (const char* file : row.missing) DeleteFileA(Path(file).c_str());

    const RunResult run = Install(row.adminChoice);

    // All four opens are made; the files that opened are closed, in order.
    const std::string paths[4] = {Path("MAIL04.VPL"), Path("MAILBOX.VPL"), Path("book.vdb"),
                                  Path("PUBNAMES.VPL")};
    // Tells whether a path ends in none of the missing names. The size is compared first because
    // the subtraction would wrap for a path shorter than the name.
    auto present = [&row](const std::string& path) {
      for (const char* file : row.missing)
        if (path.size() >= std::strlen(file) &&
            path.compare(path.size() - std::strlen(file), std::string::npos, file) == 0)
          return false;
      return true;
    };
    std::vector<std::string> expected;
    // The first three opens all happen even if one fails, then those that opened are closed, then
    // PUBNAMES.VPL is handled alone. With MAILBOX.VPL missing, the opens give 0, 260 and 0, two
    // closes follow, then the open and close of PUBNAMES.VPL: seven lines.
    for (int i = 0; i < 3; ++i)
      expected.push_back("OpenDatabase(\"" + paths[i] + "\") = " + (present(paths[i]) ? "0" : "260"));
    for (int i = 0; i < 3; ++i)
      if (present(paths[i])) expected.push_back("CloseDatabase([" + paths[i] + "]) = 0");
    // Opened for choice 1 as well, where its absence is accepted.
    expected.push_back("OpenDatabase(\"" + paths[3] + "\") = " + (present(paths[3]) ? "0" : "260"));
    if (present(paths[3])) expected.push_back("CloseDatabase([" + paths[3] + "]) = 0");
    std::vector<std::string> seen;
    // A passing run makes many more calls, so only as many as expected are compared. A run with
    // fewer gives a shorter list and fails.
    for (std::size_t i = 0; i < run.calls.size() && i < expected.size(); ++i)
      seen.push_back(run.calls[i].line);
    EXPECT_EQ(seen, expected);

    if (row.passes) {
      EXPECT_FALSE(run.exited) << (run.messages.empty() ? "" : run.messages[0].text);
    } else {
      // No closes are expected after the message, because the check has already closed what it
      // opened.
      EXPECT_TRUE(EndsFatally(run, StandardFilesMessage(), {}));
      EXPECT_EQ(run.messages.empty() ? 0u : run.messages[0].callsBefore, expected.size())
          << "nothing after the check";
      EXPECT_FALSE(Exists("MAILVPL.BAK"));
    }
  }
}

// ----------------------------------------------------------- separate branch

TEST_F(InstallDesignsTest, SeparateDatabaseIsCreatedFromItsTemplate) {
  const RunResult run = Install(1);
  EXPECT_TRUE(Completed(run, ViewsCopiedNotice("MAIL04.VPL")));

  const vornel::Database made = Load("KRNAMES.VDB");
  const vornel::Database templateDb = Load("KRNAMES.VPL");
  EXPECT_TRUE(SameAcl(made, templateDb));
  // Only the count is compared, since the icon note's title is rewritten after the copy and
  // SameNotes would fail.
  ASSERT_EQ(made.notes.size(), templateDb.notes.size());
  // The fields are separated by newlines and counted from 0. The template's "KRN
  // Administration\n\nkrnames" has "krnames" as field 2, and the three newlines here put it into
  // field 3.
  EXPECT_EQ(InfoOf(made), "\n\n\nkrnames") << "field 2 cleared, field 3 from the template's 2";
  // The icon note's title is set to the whole info text, so the note can be found by it.
  const auto icons = Named(made, "\n\n\nkrnames");
  ASSERT_EQ(icons.size(), 1u) << Dump("KRNAMES.VDB");
  EXPECT_EQ(icons[0]->noteClass, VNOTE_CLASS_ICON);

  const std::string vdb = Path("KRNAMES.VDB"), vpl = Path("KRNAMES.VPL");
  std::vector<std::string> tail;
  bool started = false;
  // Keeps the calls from the first successful open of the new database on. The earlier probe fails
  // because the file does not exist yet, so it does not match. Calls on a note show "{note 1}" and
  // no path, so they are picked by the operation's name.
  for (const TracedCall& call : run.calls) {
    if (call.line == "OpenDatabase(\"" + vdb + "\") = 0" && !started) started = true;
    if (started && (call.args.find("KRNAMES") != std::string::npos ||
                    call.operation.find("Info") != std::string::npos ||
                    call.operation.find("Note") != std::string::npos ||
                    call.operation.find("Item") != std::string::npos))
      tail.push_back(call.line);
  }
  // The info of both databases is read before anything is written. GetInfoField returns the length
  // of "krnames", 7. The same text then goes into the info buffer and into the icon's title, and
  // the new database is closed before its template.
  const std::vector<std::string> expected = {
      "OpenDatabase(\"" + vdb + "\") = 0",
      "OpenDatabase(\"" + vpl + "\") = 0",
      "ReadDatabaseInfo([" + vpl + "]) = 0",
      "ReadDatabaseInfo([" + vdb + "]) = 0",
      "GetInfoField(\"KRN Administration\\x0A\\x0Akrnames\", 2, 127) = 7",
      "SetInfoField(\"\", 2, NULL) = 0",
      "SetInfoField(\"\", 3, \"krnames\") = 0",
      "WriteDatabaseInfo([" + vdb + "], \"\\x0A\\x0A\\x0Akrnames\") = 0",
      "OpenNote([" + vdb + "], 0xFFFF0010, 0) = 0",
      "SetTextItem({note 1}, \"$TITLE\", \"\\x0A\\x0A\\x0Akrnames\", 65535) = 0",
      "UpdateNote({note 1}, 0) = 0",
      "CloseNote({note 1}) = 0",
      "CloseDatabase([" + vdb + "]) = 0",
      "CloseDatabase([" + vpl + "]) = 0",
  };
  // The creation's own calls come before; what follows it is exact.
  ASSERT_GE(tail.size(), expected.size());
  // Compares only the last 14 calls kept; the size check above keeps the iterator from going
  // before the start.
  EXPECT_EQ(std::vector<std::string>(tail.end() - expected.size(), tail.end()), expected);

  // This branch deletes the design file meant for the address book, keeps its own template and
  // leaves the address-book template without a backup.
  EXPECT_FALSE(Exists("KRNAMESI.VPL"));
  EXPECT_TRUE(Exists("KRNAMES.VPL"));
  EXPECT_FALSE(Exists("PUBVPL.BAK"));
}

// The close of the separate database made now saves the info fields and the
// icon's title written into it. A failed save is told, with the database's
// path, and the run goes on as a run whose save succeeds: the same calls, the
// template closed, the product's other design file deleted, the closing
// notice shown.
TEST_F(InstallDesignsTest, SeparateDatabaseWhoseSaveFailsIsToldAndTheRunGoesOn) {
  const std::string vdb = Path("KRNAMES.VDB");
  // A run without failures supplies the reference list of calls for both rows.
  const RunResult clean = Install(1);
  ASSERT_TRUE(Completed(clean, ViewsCopiedNotice("MAIL04.VPL")));
  // The creation from the template closes it once and saves it twice.
  const struct {
    const char *how;
    // With a path after "@", "#n" counts only the calls on that file. So #2 passes over the
    // creation's close and #3 over its two saves, and both rows hit the final close.
    std::string failRule;  // VORNEL_FAIL
  } rows[] = {
      {"the close refused", "CloseDatabase@" + vdb + "#2"},
      {"the save stopped before its replace", "ReplaceFile@" + vdb + "#3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    // Both databases must be absent again; otherwise the run would not create them and its calls
    // would differ from the reference.
    DeleteFileA(Path("KRLOG.VDB").c_str());
    DeleteFileA(vdb.c_str());
    MakeStandardFiles("MAIL04.VPL");

    const RunResult run = Install(1, row.failRule);
    EXPECT_FALSE(run.exited) << "ended with " << run.exitCode;
    // Must stop the test here, since both messages are indexed below.
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].text, "Error saving " + vdb);
    EXPECT_EQ(run.messages[0].caption, "Kestrune Install");
    EXPECT_EQ(run.messages[0].flags, 0x2030u);
    EXPECT_EQ(run.messages[1].text, ViewsCopiedNotice("MAIL04.VPL"));
    const TracedCall* failing = FailingCall(run);
    ASSERT_NE(failing, nullptr);
    // Both rows show the same close with the same status: the replace is part of the close and has
    // no trace line before the message.
    EXPECT_EQ(failing->line, "CloseDatabase([" + vdb + "]) = 267");

    std::vector<std::string> expected, seen;
    for (const TracedCall& call : clean.calls) expected.push_back(call.line);
    for (const TracedCall& call : run.calls) seen.push_back(call.line);
    // Searches from the end, because the creation has closed the same database successfully
    // earlier. That one line is then exchanged for the failed close, and the rest of the reference
    // must match unchanged.
    const auto saved = std::find(expected.rbegin(), expected.rend(), "CloseDatabase([" + vdb + "]) = 0");
    ASSERT_NE(saved, expected.rend());
    *saved = failing->line;
    EXPECT_EQ(seen, expected) << "the calls of a run whose save succeeds";
    EXPECT_FALSE(Exists("KRNAMESI.VPL"));
    EXPECT_TRUE(Exists("KRNAMES.VPL"));
  }
  // Checks the file of the last row: it still decodes, but without the new info text.
  EXPECT_NE(InfoOf(Load("KRNAMES.VDB")), "\n\n\nkrnames") << "the last save did not reach the file";
}

TEST_F(InstallDesignsTest, SeparateDatabaseAlreadyThereIsLeftAlone) {
  MakeDatabase("KRNAMES.VDB", "KRNAMES-existing.txt");
  const std::string before = Bytes("KRNAMES.VDB");
  const RunResult run = Install(1);
  // The database existed before the run, so the notice asks for a refresh of its design.
  EXPECT_TRUE(Completed(run, kRefreshBook + ViewsCopiedNotice("MAIL04.VPL")));
  EXPECT_EQ(Bytes("KRNAMES.VDB"), before);
  EXPECT_FALSE(Exists("KRNAMESI.VPL"));
  EXPECT_TRUE(Exists("KRNAMES.VPL"));
  // No note is opened, so the icon's title is not touched either.
  EXPECT_EQ(CallsOf(run, "OpenNote").size(), 0u);
  // The template must not even be opened. Calls on KRNAMESI.VPL do not contain this text, so they
  // are no false match.
  for (const TracedCall& call : run.calls)
    EXPECT_EQ(call.args.find("KRNAMES.VPL"), std::string::npos) << call.line;
}

// A separate database that is there but does not open is never created over.
TEST_F(InstallDesignsTest, SeparateDatabaseThatDoesNotOpenEndsTheRunAndStays) {
  MakeDatabase("KRNAMES.VDB", "KRNAMES-existing.txt");
  // Cut to 100 bytes, so the file is there but cannot be opened as a database.
  const std::string damaged = Bytes("KRNAMES.VDB").substr(0, 100);
  WriteBytes("KRNAMES.VDB", damaged);
  const RunResult run = Install(1);
  EXPECT_TRUE(EndsFatally(run, "Error opening " + Path("KRNAMES.VDB"), {}));
  EXPECT_EQ(Bytes("KRNAMES.VDB"), damaged);
  EXPECT_EQ(CallsOf(run, "CreateDatabase").size(), 3u) << "the backups and the log only";
  // The design files are deleted only by a run that succeeds.
  EXPECT_TRUE(Exists("KRNAMESI.VPL"));
}

// ------------------------------------------------------- address-book branch

TEST_F(InstallDesignsTest, AddressBookBranchRemovesTheListedElementsAndCopiesTheDesign) {
  // Replaces the standard fixture with one that holds all sixteen names and several groups, so
  // that every lookup by name succeeds.
  MakeDatabase("PUBNAMES.VPL", "PUBNAMES-all.txt");
  const vornel::Database before = Load("PUBNAMES.VPL");
  const std::string pub = Path("PUBNAMES.VPL"), src = Path("KRNAMESI.VPL");

  const RunResult run = Install(0);
  EXPECT_TRUE(Completed(run, kRefreshBook + ViewsCopiedNotice("MAIL04.VPL")));

  // One lookup per name, in table order; then the group until none is left.
  std::vector<std::string> lookups;
  // rfind with position 0 tests for a prefix. It leaves out lookups in other databases, such as
  // the source.
  for (const TracedCall& call : run.calls)
    if (call.operation == "FindDesignNote" && call.args.rfind("[" + pub + "]", 0) == 0)
      lookups.push_back(call.args + " = " + std::to_string(call.status));
  std::vector<std::string> expected;
  // Every name is looked up once, in any class (0x7FFF), and found.
  for (const std::string& name : kRemovedNames)
    expected.push_back("[" + pub + "], \"" + name + "\", 0x7FFF = 0");
  // The group is looked up again after each deletion. Three are found and deleted, and the fourth
  // lookup returns 265 and ends the loop.
  for (const char* status : {"0", "0", "0", "265"})
    expected.push_back("[" + pub + "], \"KRN Configuration Group\", 0x0004 = " + status);
  EXPECT_EQ(lookups, expected);
  // The sixteen names, the three groups and one more: the Person note in the source, removed there
  // so that the copy does not bring it along.
  EXPECT_EQ(CallsOf(run, "DeleteNote").size(), 16u + 3u + 1u);
  // Only the classes in the mask 0x020C are copied. It includes 0x0004, the class the group is
  // looked up with.
  EXPECT_EQ(CallsOf(run, "CopyNoteClasses").back(),
            "[" + src + "], [" + pub + "], 0xFFFFFFFF:0xFFFFFFFF, 0x020C = 0");
  const std::vector<std::string> closes = CallsOf(run, "CloseDatabase");
  ASSERT_GE(closes.size(), 2u);
  // The target is closed before the source.
  EXPECT_EQ(std::vector<std::string>(closes.end() - 2, closes.end()),
            (std::vector<std::string>{"[" + pub + "] = 0", "[" + src + "] = 0"}));

  const vornel::Database after = Load("PUBNAMES.VPL");
  std::vector<std::string> names;
  for (const vornel::Note& note : after.notes) names.push_back(ItemText(note, "$TITLE"));
  std::sort(names.begin(), names.end());
  // IMServer, IMServers and KRN Upgrade were on the removal list but are back, because the source
  // supplies them. Each title appears once, which shows that the old notes went before the copy.
  EXPECT_EQ(names, (std::vector<std::string>{"IMServer", "IMServers", "KRN Configuration Group",
                                             "KRN Upgrade", "People", "Person"}))
      << Dump("PUBNAMES.VPL");
  EXPECT_EQ(ItemText(*Named(after, "Person")[0], "$Body"), "")
      << "the template keeps its own Person";
  EXPECT_EQ(ItemText(*Named(after, "KRN Configuration Group")[0], "$Body"), "new");
  // The backup equals the template as it was before the run, so it was made before the first
  // deletion.
  EXPECT_TRUE(SameNotes(Load("PUBVPL.BAK"), before));
  EXPECT_FALSE(Exists("KRNAMESI.VPL"));
  // Unlike the separate branch, this one deletes both administration design files.
  EXPECT_FALSE(Exists("KRNAMES.VPL"));
}

TEST_F(InstallDesignsTest, AddressBookBranchPassesOverAbsentNames) {
  // The standard fixture lacks some of the listed names; a lookup that finds nothing is passed
  // over and the run goes on.
  const RunResult run = Install(0);
  EXPECT_TRUE(Completed(run, kRefreshBook + ViewsCopiedNotice("MAIL04.VPL")));
  const vornel::Database after = Load("PUBNAMES.VPL");
  // A second Person would mean that the source's form had been copied as well.
  ASSERT_EQ(Named(after, "Person").size(), 1u);
  EXPECT_EQ(ItemText(*Named(after, "Person")[0], "$Body"), "the platform's own person form");
  EXPECT_EQ(Named(after, "KRN Configuration Group").size(), 1u);
  EXPECT_EQ(Named(after, "IMServers").size(), 1u);
  // The text comes from the source, so the copy supplied this view.
  EXPECT_EQ(ItemText(*Named(after, "IMServers")[0], "$Formula"), "new");
  EXPECT_EQ(Named(after, "People").size(), 1u);
  EXPECT_EQ(Named(after, "KRN Names Design").size(), 0u) << "icon notes are not copied";
}

TEST_F(InstallDesignsTest, AddressBookBranchWithoutPersonInTheSource) {
  MakeDatabase("KRNAMESI.VPL", "KRNAMESI-noperson.txt");
  const std::string src = Path("KRNAMESI.VPL");
  const RunResult run = Install(0);
  EXPECT_TRUE(Completed(run, kRefreshBook + ViewsCopiedNotice("MAIL04.VPL")));
  // With no Person in the source there is nothing to delete there.
  for (const std::string& call : CallsOf(run, "DeleteNote"))
    EXPECT_EQ(call.find(src), std::string::npos) << call;
  EXPECT_EQ(ItemText(*Named(Load("PUBNAMES.VPL"), "Person")[0], "$Body"),
            "the platform's own person form");
}

TEST_F(InstallDesignsTest, DeletionThatNeverTakesEffectStopsAt10000Lookups) {
  const std::string pub = Path("PUBNAMES.VPL");
  // Every deletion in the template fails, so the group lookup keeps finding the same note. The
  // limit ends the loop, and the run still completes without an error message.
  const RunResult run = Install(0, "DeleteNote@" + pub);
  EXPECT_TRUE(Completed(run, kRefreshBook + ViewsCopiedNotice("MAIL04.VPL")));
  std::size_t groupLookups = 0;
  // The class is part of the match, so only the repeated group lookups are counted.
  for (const std::string& call : CallsOf(run, "FindDesignNote"))
    if (call.find("\"KRN Configuration Group\", 0x0004") != std::string::npos) ++groupLookups;
  // The bound's lookups in the address book.
  EXPECT_EQ(groupLookups, 10000u);
}

// ------------------------------------------------------------ neither branch

TEST_F(InstallDesignsTest, AdministrationDesignOnlyWhenTheFlagIsExactlyOne) {
  // The values with spaces and "11" would pass a numeric conversion or a test of the first
  // character; only an exact comparison turns them all down.
  for (const char* flag : {"0", "", " 1", "1 ", "11"}) {
    SCOPED_TRACE(std::string("flag \"") + flag + "\"");
    MakeStandardFiles("MAIL04.VPL");
    // A log database left by the previous flag would add the refresh text to the notice.
    DeleteFileA(Path("KRLOG.VDB").c_str());
    installParams.adminTemplatesFlag = flag;
    const RunResult run = Install(1);
    EXPECT_TRUE(Completed(run, ViewsCopiedNotice("MAIL04.VPL")));
    EXPECT_TRUE(Exists("KRNAMESI.VPL"));
    EXPECT_FALSE(Exists("KRNAMES.VDB"));
    // "KRNAMES" is also part of KRNAMESI.VPL, so this rules out calls on either design file.
    for (const TracedCall& call : run.calls)
      EXPECT_EQ(call.args.find("KRNAMES"), std::string::npos) << call.line;
    // The flag governs only the administration design; the log database and the mailbox backup are
    // still made.
    EXPECT_TRUE(Exists("KRLOG.VDB"));
    EXPECT_TRUE(Exists("MAILBVPL.BAK"));
  }
}

// ------------------------------------------------------------ closing notice

struct NoticeRow {
  // Whether KRLOG.VDB exists before the run.
  bool logPresent;
  const char* flag;
  int adminChoice;
  // Whether KRNAMES.VDB exists before the run.
  bool separatePresent;
  const char* mailTemplate;
  std::string firstText;
};

TEST_F(InstallDesignsTest, ClosingNoticeAsItsRowSays) {
  // The log is mentioned if it was there before. The address book is mentioned if the flag is "1"
  // and either the choice is 0 or the separate database already existed. In the third row the
  // separate database is made during the run, so only the log needs a refresh.
  const std::vector<NoticeRow> rows = {
      {true, "1", 1, true, "MAIL04.VPL", kRefreshLogAndBook},
      {true, "1", 0, false, "MAIL04.VPL", kRefreshLogAndBook},
      {true, "1", 1, false, "MAIL04.VPL", kRefreshLog},
      {true, "0", 1, false, "MAIL04.VPL", kRefreshLog},
      {false, "1", 0, false, "MAIL04.VPL", kRefreshBook},
      {false, "1", 1, true, "MAIL04.VPL", kRefreshBook},
      {false, "0", 1, false, "MAIL04.VPL", ""},
      {false, "1", 1, false, "MAIL12.VPL", ""},
  };
  for (const NoticeRow& row : rows) {
    SCOPED_TRACE(std::string("log ") + (row.logPresent ? "present" : "absent") + ", flag " +
                 row.flag + ", choice " + std::to_string(row.adminChoice) + ", " + row.mailTemplate);
    // The previous row may have created both databases, so they are deleted first and made again
    // only where the row asks for them.
    DeleteFileA(Path("KRLOG.VDB").c_str());
    DeleteFileA(Path("KRNAMES.VDB").c_str());
    MakeStandardFiles(row.mailTemplate);
    if (row.logPresent) MakeDatabase("KRLOG.VDB", "KRLOG-existing.txt");
    if (row.separatePresent) MakeDatabase("KRNAMES.VDB", "KRNAMES-existing.txt");
    installParams.adminTemplatesFlag = row.flag;
    const RunResult run = Install(row.adminChoice);
    EXPECT_TRUE(Completed(run, row.firstText + ViewsCopiedNotice(row.mailTemplate)));
  }
}

// ---------------------------------------------------------------- failures

struct DriverFailure {
  int adminChoice;
  const char* failSpec;  // "@" followed by a file name stands for its path
  const char* message;   // file names after "@" likewise
  // The closes expected after the message, in call order.
  std::vector<const char*> closed;
};

TEST_F(InstallDesignsTest, EachFailureEndsTheRunAsItsRowSays) {
  // The numbers count calls on the named file. KRNAMES.VDB is opened by the probe, by the creation
  // and once more for its info fields. Failing #3 therefore leaves nothing to close, since the
  // creation has already closed both files.
  const std::vector<DriverFailure> rows = {
      // separate branch (the probe is the first open of the database)
      {1, "OpenDatabase@@KRNAMES.VDB#1", "Error opening @KRNAMES.VDB", {}},
      {1, "OpenDatabase@@KRNAMES.VDB#3", "Error opening @KRNAMES.VDB", {}},
      {1, "OpenDatabase@@KRNAMES.VPL#2", "Error opening @KRNAMES.VPL", {"@KRNAMES.VDB"}},
      {1, "ReadDatabaseInfo@@KRNAMES.VPL", "Error getting Source (template) info buffer.",
       {"@KRNAMES.VDB", "@KRNAMES.VPL"}},
      {1, "ReadDatabaseInfo@@KRNAMES.VDB", "Error getting Target info buffer.",
       {"@KRNAMES.VDB", "@KRNAMES.VPL"}},
      {1, "WriteDatabaseInfo@@KRNAMES.VDB", "Error setting database info buffer.",
       {"@KRNAMES.VDB", "@KRNAMES.VPL"}},
      {1, "OpenNote", "Error opening the Icon Note.", {"@KRNAMES.VDB", "@KRNAMES.VPL"}},
      {1, "CreateDatabase@@KRNAMES.VDB", "Error creating @KRNAMES.VDB", {"@KRNAMES.VPL"}},
      // address-book branch (the first open of PUBNAMES.VPL is the check's)
      {0, "OpenDatabase@@KRNAMESI.VPL", "Error opening @KRNAMESI.VPL", {}},
      {0, "OpenDatabase@@PUBNAMES.VPL#2", "Error opening @PUBNAMES.VPL", {"@KRNAMESI.VPL"}},
      {0, "CreateDatabase@@PUBVPL.BAK", "Error creating @PUBVPL.BAK", {"@PUBNAMES.VPL"}},
      {0, "CopyNoteClasses@@KRNAMESI.VPL", "Error copying views and forms to pubnames.vpl.",
       {"@KRNAMESI.VPL", "@PUBNAMES.VPL"}},
      // The check's close and the backup's come first.
      {0, "CloseDatabase@@PUBNAMES.VPL#3", "Error closing pubnames.vpl.", {"@KRNAMESI.VPL"}},
      {0, "CloseDatabase@@KRNAMESI.VPL", "Error closing krnamesi.vpl.", {}},
      // the views and the log database, reached through the driver
      {0, "OpenDatabase@@KRMAIL.VPL", "Error opening @KRMAIL.VPL", {}},
      {1, "CopyNoteClasses@@KRLOG.VPL", "Error copying views/forms from krlog.vpl to krlog.vdb.",
       {"@KRLOG.VPL", "@KRLOG.VDB"}},
  };
  auto filled = [this](std::string text) {
    // In "OpenDatabase@@KRNAMES.VDB#1" the first "@" is followed by another, so it is kept and
    // passed. The second one and the name after it are replaced by the full path, and "#1" stays
    // behind it.
    for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
      if (at + 1 < text.size() && text[at + 1] == '@') {  // "Operation@" then "@name"
        ++at;
        continue;
      }
      // A name ends at "#", a comma, a space or the end of the text. Names containing a space
      // could not be written in these rows.
      std::size_t end = text.find_first_of("#, ", at);
      if (end == std::string::npos) end = text.size();
      const std::string path = Path(text.substr(at + 1, end - at - 1));
      text.replace(at, end - at, path);
      // Continues after the inserted path, so an "@" in the directory's own name is not taken for
      // a marker.
      at += path.size();
    }
    return text;
  };
  for (const DriverFailure& row : rows) {
    const std::string failSpec = filled(row.failSpec);
    SCOPED_TRACE(failSpec + ", choice " + std::to_string(row.adminChoice));
    // An earlier row may have got far enough to create these files, and the calls of this row
    // would then differ.
    DeleteFileA(Path("KRLOG.VDB").c_str());
    DeleteFileA(Path("KRNAMES.VDB").c_str());
    DeleteFileA(Path("PUBVPL.BAK").c_str());
    MakeStandardFiles("MAIL04.VPL");
    std::vector<std::string> closed;
    for (const char* path : row.closed) closed.push_back(filled(path));

    const RunResult run = Install(row.adminChoice, failSpec);
    EXPECT_TRUE(EndsFatally(run, filled(row.message), closed));
    const TracedCall* failing = FailingCall(run);
    // Ends the whole test, not just this row, because the pointer is used next.
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->status, VERR_INJECTED) << failing->line;
    // This holds even for the rows where the last close fails, so the deletion comes after every
    // step that can end the run.
    EXPECT_TRUE(Exists("KRNAMESI.VPL")) << "nothing is deleted on a failed run";
    EXPECT_TRUE(Exists("KRNAMES.VPL"));
  }
}

TEST_F(InstallDesignsTest, OverlongPathsAreRefusedWithTheirName) {
  struct Row {
    // The length the data directory's path is padded to.
    std::size_t dataDirLength;
    const char* refused;  // the first path that does not fit
  };
  // The check builds its four paths before it opens anything.
  for (const Row& row : {Row{250, "\\MAIL04.VPL"}, Row{247, "\\PUBNAMES.VPL"}}) {
    SCOPED_TRACE(row.refused);
    // Only the parameter changes; dataDir_ still names the real directory, so TearDown can remove
    // it. The limit is 259. With 250 characters, "\MAIL04.VPL" adds 11 and gives 261. With 247,
    // the mail template gives 258, "\MAILBOX.VPL" exactly 259 and "\book.vdb" 256, so
    // "\PUBNAMES.VPL" with 260 is the first refused.
    installParams.dataDir = dataDir_ + std::string(row.dataDirLength - dataDir_.size(), 'd');
    const RunResult run = Install(1);
    EXPECT_TRUE(EndsFatally(run, kPathTooLongPrefix + installParams.dataDir + row.refused, {}));
    // Run has removed the start from the list, so the stop made by the fatal path is the only call
    // left.
    EXPECT_TRUE(run.calls.size() == 1 && run.calls[0].operation == "StopRuntime")
        << "no platform call before the refusal";
  }
}

}  // namespace
