// Mail template view installation: first installation, reinstallation,
// backups, a view missing from the product's design, and every failure.
#include "design/mail_views.h"

#include "core/install_params.h"
#include "design_fixture.h"

namespace {

// The id strings fill two arguments each in a traced CopyNote line, so the comma and space between
// the two numbers must stay as the trace prints them.
const char kKrmailId[] = "4B524D41494C0001, 4B524D41494C00010000000000000000000000AA";
const char kMailId[] = "4D41494C30340001, 4D41494C303400010000000000000000000000BB";
const char kMailboxId[] = "4D41494C424F5801, 4D41494C424F58010000000000000000000000CC";

// Gives every test a source and two target templates in their first-installation state. A test
// that needs other contents makes the database again under the same name before it calls Install.
class MailViewsTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    MakeDatabase("KRMAIL.VPL", "KRMAIL.txt");
    MakeDatabase("MAIL04.VPL", "MAIL.txt");
    MakeDatabase("MAILBOX.VPL", "MAILBOX.txt");
    // Full paths are kept because the traced calls and the error messages carry them in this form.
    s_ = Path("KRMAIL.VPL");
    m_ = Path("MAIL04.VPL");
    mb_ = Path("MAILBOX.VPL");
  }
  // An empty failSpec lets the run go through undisturbed. Otherwise it names an operation, then
  // optionally "@" with a path and "#" with a count: "CopyNote#2" fails the second CopyNote of the
  // run.
  RunResult Install(const std::string& failSpec = "") {
    return Run([] { InstallMailTemplateViews(); }, failSpec);
  }
  std::string s_, m_, mb_;
};

// The views of a template by name, with the formula they carry.
std::vector<std::string> Views(const vornel::Database& db) {
  std::vector<std::string> views;
  // Note order is kept, so comparing the result also checks where a new view was put. A view
  // without a formula still gets the joining space, hence "Inbox " in the expectations.
  for (const vornel::Note& note : db.notes)
    if (note.noteClass == VNOTE_CLASS_VIEW)
      views.push_back(ItemText(note, "$TITLE") + " " + ItemText(note, "$Formula"));
  return views;
}

// The full trace of one backup. It opens the source by itself although the installer already holds
// it open, so each target is opened and closed twice in a run; the "#1" and "#2" counts in the
// failure table depend on this.
std::vector<std::string> BackupCalls(const std::string& from, const std::string& to) {
  return {
      "OpenDatabase(\"" + from + "\") = 0",
      "CreateDatabase(\"" + to + "\", 0xFF01, 1) = 0",
      "OpenDatabase(\"" + to + "\") = 0",
      "CopyDatabaseAcl([" + from + "], [" + to + "]) = 0",
      "CopyNoteClasses([" + from + "], [" + to + "], 0xFFFFFFFF:0xFFFFFFFF, 0x7FFF) = 0",
      "CloseDatabase([" + from + "]) = 0",
      "CloseDatabase([" + to + "]) = 0",
  };
}

TEST_F(MailViewsTest, FirstInstallationCopiesAllThreeViews) {
  // Both targets are loaded before the run, because afterwards only the backups still hold these
  // contents.
  const vornel::Database mailBefore = Load("MAIL04.VPL");
  const vornel::Database mailboxBefore = Load("MAILBOX.VPL");
  const std::string sourceBefore = Bytes("KRMAIL.VPL");

  const RunResult run = Install();
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(run.messages.empty());

  // Source and mail template are both open before the backup starts; the mailbox template is not
  // touched until the mail template is finished.
  std::vector<std::string> expected = {"OpenDatabase(\"" + s_ + "\") = 0",
                                       "OpenDatabase(\"" + m_ + "\") = 0"};
  auto add = [&expected](const std::vector<std::string>& more) {
    expected.insert(expected.end(), more.begin(), more.end());
  };
  // The calls for one view on a first installation. The lookup in the target gives 265, so no
  // DeleteNote follows, and the copy is made from the note found in the source. noteId is the
  // note's id in the source, targetId the id pair of the target.
  auto pass = [&](const std::string& target, const char* view, const char* noteId,
                  const char* targetId) {
    const std::string name = std::string("\"") + view + "\"";
    add({"FindDesignNote([" + target + "], " + name + ", 0x7FFF) = 265",
         "FindDesignNote([" + s_ + "], " + name + ", 0x7FFF) = 0",
         "GetReplicaInfo([" + s_ + "]) = 0", "GetReplicaInfo([" + target + "]) = 0",
         "CopyNote([" + s_ + "], " + kKrmailId + ", " + noteId + ", [" + target + "], " + targetId +
             ", NULL) = 0"});
  };
  add(BackupCalls(m_, Path("MAILVPL.BAK")));
  // The source's database id is read once, here, and serves the mailbox copy too; that is why only
  // the mailbox id is expected further down.
  add({"GetDatabaseId([" + s_ + "]) = 0", "GetDatabaseId([" + m_ + "]) = 0"});
  pass(m_, "KRN CMC", "0x00000002", kMailId);
  pass(m_, "KRN User Filter", "0x00000003", kMailId);
  // The mail template is closed before the mailbox template is opened, while the source stays open
  // for the third view.
  add({"CloseDatabase([" + m_ + "]) = 0", "OpenDatabase(\"" + mb_ + "\") = 0"});
  add(BackupCalls(mb_, Path("MAILBVPL.BAK")));
  add({"GetDatabaseId([" + mb_ + "]) = 0"});
  pass(mb_, "KRN CMC Gateway", "0x00000004", kMailboxId);
  add({"CloseDatabase([" + s_ + "]) = 0", "CloseDatabase([" + mb_ + "]) = 0"});
  std::vector<std::string> lines;
  for (const TracedCall& call : run.calls) lines.push_back(call.line);
  // Comparing the whole list makes an extra, missing or reordered call fail, not just a wrong
  // argument.
  EXPECT_EQ(lines, expected);

  EXPECT_EQ(Views(Load("MAIL04.VPL")),
            (std::vector<std::string>{"Inbox ", "KRN CMC SELECT Form = \"Call\" (new)",
                                      "KRN User Filter SELECT Form = \"Filter\" (new)"}));
  EXPECT_EQ(Views(Load("MAILBOX.VPL")),
            (std::vector<std::string>{"Mailbox ", "KRN CMC Gateway SELECT Form = \"Gateway\" (new)"}));
  // Two more notes than before: the two views and nothing else came along with them.
  EXPECT_EQ(Load("MAIL04.VPL").notes.size(), mailBefore.notes.size() + 2);
  EXPECT_EQ(Bytes("KRMAIL.VPL"), sourceBefore) << "the source is never changed";
  EXPECT_TRUE(SameNotes(Load("MAILVPL.BAK"), mailBefore));
  EXPECT_TRUE(SameAcl(Load("MAILVPL.BAK"), mailBefore));
  EXPECT_TRUE(SameNotes(Load("MAILBVPL.BAK"), mailboxBefore));
  EXPECT_TRUE(SameAcl(Load("MAILBVPL.BAK"), mailboxBefore));
}

TEST_F(MailViewsTest, ReinstallationReplacesTheOldViews) {
  MakeDatabase("MAIL04.VPL", "MAIL-reinstall.txt");
  MakeDatabase("MAILBOX.VPL", "MAILBOX-reinstall.txt");
  const vornel::Database mailBefore = Load("MAIL04.VPL");

  const RunResult run = Install();
  EXPECT_FALSE(run.exited);
  // The deleted ids belong to the targets, not to the source: the gateway view is 0x00000002 in
  // the mailbox template but 0x00000004 in the source.
  EXPECT_EQ(CallsOf(run, "DeleteNote"),
            (std::vector<std::string>{"[" + m_ + "], 0x00000002, 0 = 0",
                                      "[" + m_ + "], 0x00000003, 0 = 0",
                                      "[" + mb_ + "], 0x00000002, 0 = 0"}));
  // The same list as after a first installation, so no old copy is left beside the new one.
  EXPECT_EQ(Views(Load("MAIL04.VPL")),
            (std::vector<std::string>{"Inbox ", "KRN CMC SELECT Form = \"Call\" (new)",
                                      "KRN User Filter SELECT Form = \"Filter\" (new)"}));
  EXPECT_EQ(Views(Load("MAILBOX.VPL")),
            (std::vector<std::string>{"Mailbox ", "KRN CMC Gateway SELECT Form = \"Gateway\" (new)"}));
  EXPECT_TRUE(SameNotes(Load("MAILVPL.BAK"), mailBefore)) << "the backup holds the old views";
}

TEST_F(MailViewsTest, ViewMissingFromTheSourceEndsTheRunAfterTheTargetsCopyIsGone) {
  MakeDatabase("KRMAIL.VPL", "KRMAIL-nofilter.txt");
  MakeDatabase("MAIL04.VPL", "MAIL-reinstall.txt");
  const RunResult run = Install();
  // The mailbox template is not among the closed databases because the run ends before reaching
  // it.
  EXPECT_TRUE(EndsFatally(run, "Error getting note ID from a view inside krmail.vpl.", {s_, m_}));
  // "KRN CMC" was already replaced when the second view failed. Neither that change nor the
  // deletion is rolled back; the old views remain only in the backup.
  const vornel::Database mail = Load("MAIL04.VPL");
  EXPECT_EQ(Views(mail), (std::vector<std::string>{"Inbox ", "KRN CMC SELECT Form = \"Call\" (new)"}))
      << "the earlier \"KRN User Filter\" was deleted before the lookup failed";
}

TEST_F(MailViewsTest, BackupsAreMadeAnewOverEarlierOnes) {
  // Other contents stand under the backup names, so any note left over from them would show in the
  // comparison.
  MakeDatabase("MAILVPL.BAK", "BOOK.txt");
  MakeDatabase("MAILBVPL.BAK", "BOOK.txt");
  const vornel::Database mailBefore = Load("MAIL04.VPL");
  const vornel::Database mailboxBefore = Load("MAILBOX.VPL");
  const RunResult run = Install();
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(SameNotes(Load("MAILVPL.BAK"), mailBefore)) << Dump("MAILVPL.BAK");
  EXPECT_TRUE(SameAcl(Load("MAILVPL.BAK"), mailBefore));
  EXPECT_TRUE(SameNotes(Load("MAILBVPL.BAK"), mailboxBefore)) << Dump("MAILBVPL.BAK");
}

struct ViewsFailure {
  const char* failSpec;  // "@s", "@m", "@mb", "@bk" stand for the paths
  const char* message;
  // Databases still to be closed once the message is out. When a close is itself the failing call,
  // its database is not listed again.
  std::vector<const char*> closed;
};

TEST_F(MailViewsTest, EachFailureEndsTheRunAsItsRowSays) {
  // Counts run over the calls that match the row. The source is searched once per view, so
  // "FindDesignNote@@s#3" fails at the gateway view, with the mailbox template open. CopyNote has
  // no path here and counts through the whole run: 1 and 2 go to the mail template, 3 to the
  // mailbox template.
  const std::vector<ViewsFailure> rows = {
      {"OpenDatabase@@s", "Error opening @s", {}},
      {"OpenDatabase@@m#1", "Error opening @m", {"@s"}},
      {"GetDatabaseId@@s", "Error getting ID from krmail.vpl database.", {"@s", "@m"}},
      {"GetDatabaseId@@m", "Error getting ID from mail.vpl database.", {"@s", "@m"}},
      // The first close of the mail template is the backup's own. The
      // message's "daatabase" is the setup program's own text, which
      // administrators and their scripts search for: kept as it stands.
      {"CloseDatabase@@m#2", "Error closing MAIL04.VPL daatabase.", {"@s"}},
      {"OpenDatabase@@mb#1", "Error opening @mb", {"@s"}},
      {"GetDatabaseId@@mb", "Error getting ID from mailbox.vpl database.", {"@s", "@mb"}},
      {"FindDesignNote@@s#1", "Error getting note ID from a view inside krmail.vpl.", {"@s", "@m"}},
      {"FindDesignNote@@s#3", "Error getting note ID from a view inside krmail.vpl.", {"@s", "@mb"}},
      {"GetReplicaInfo@@s#2", "Error getting the replica information for krmail.vpl.", {"@s", "@m"}},
      // The mail template's replica information names the mailbox template.
      {"GetReplicaInfo@@m#1", "Error getting the replica information for mailbox.vpl.", {"@s", "@m"}},
      {"GetReplicaInfo@@mb", "Error getting the replica information for mailbox.vpl.", {"@s", "@mb"}},
      {"CopyNote#1", "Error copying a view from krmail.vpl to mail.vpl.", {"@s", "@m"}},
      {"CopyNote#2", "Error copying a view from krmail.vpl to mail.vpl.", {"@s", "@m"}},
      {"CopyNote#3", "Error copying a view from krmail.vpl to mailbox.vpl.", {"@s", "@mb"}},
      {"CloseDatabase@@s", "Error closing krmail.vpl database.", {"@mb"}},
      {"CloseDatabase@@mb#2", "Error closing mailbox.vpl database.", {}},
      // A failing backup ends the run there, closing only what it opened.
      {"CreateDatabase@@bk", "Error creating @bk", {"@m"}},
  };
  // "@mb" must come before "@m": the shorter mark also matches the start of the longer one and
  // would leave a stray "b" behind the wrong path.
  const std::pair<std::string, std::string> marks[] = {
      {"@mb", mb_}, {"@bk", Path("MAILVPL.BAK")}, {"@s", s_}, {"@m", m_}};
  // Replaces every mark in a copy of the text. "OpenDatabase@@mb#1" becomes "OpenDatabase@", the
  // mailbox path and "#1"; the first "@" is the separator and stays. The search restarts at the
  // front each time, so a path must not contain its own mark.
  auto filled = [&marks](std::string text) {
    for (const auto& [mark, path] : marks)
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), path);
    return text;
  };
  for (const ViewsFailure& row : rows) {
    const std::string failSpec = filled(row.failSpec);
    SCOPED_TRACE(failSpec);
    // An earlier row may have copied views into the targets. Without fresh ones the lookups would
    // succeed, DeleteNote calls would appear and the row would test another course.
    MakeDatabase("MAIL04.VPL", "MAIL.txt");
    MakeDatabase("MAILBOX.VPL", "MAILBOX.txt");
    const std::string sourceBefore = Bytes("KRMAIL.VPL");
    std::vector<std::string> closed;
    for (const char* path : row.closed) closed.push_back(filled(path));

    const RunResult run = Install(failSpec);
    EXPECT_TRUE(EndsFatally(run, filled(row.message), closed));
    // Shows that the run ended on the injected fault and not on an error of its own. The pointer
    // is asserted first since the next line reads through it.
    const TracedCall* failing = FailingCall(run);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->status, VERR_INJECTED) << failing->line;
    EXPECT_EQ(Bytes("KRMAIL.VPL"), sourceBefore);
    // Even where a copy or a close failed, both targets must still open as databases.
    for (const char* name : {"MAIL04.VPL", "MAILBOX.VPL"}) EXPECT_TRUE(Opens(name)) << name;
  }
}

}  // namespace
