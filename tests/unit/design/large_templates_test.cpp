// The whole design installation on templates large enough that the library
// appends their changes: the backups hold the templates' notes exactly, the
// templates keep every document and gain the views; and a save interrupted
// at its last step, at each save of the run in turn, leaves every database
// whole, as it was or as the run made it.
#include <map>

#include "design/install_designs.h"
#include "design_fixture.h"
#include "vornel/description.h"

namespace {

constexpr uint32_t kDocuments = 1100;  // about 1.1 MB a template

class LargeTemplatesTest : public DesignTest, public ::testing::WithParamInterface<int> {
 protected:
  // A fixture with documents of about 1 KB after its own notes.
  void MakeLarge(const std::string& name, const std::string& fixture) {
    vornel::Database db;
    vornel::DescriptionError error;
    ASSERT_TRUE(vornel::ParseDescription(FixtureText(fixture), db, error)) << fixture;
    std::string body(960, ' ');
    for (uint32_t i = 0; i < kDocuments; ++i) {
      for (size_t k = 0; k < body.size(); k += 40) body[k] = static_cast<char>('a' + (i + k) % 26);
      db.notes.push_back({0x1000 + i, 0x0001, {{"Subject", "memo " + std::to_string(i)}, {"Body", body}}});
    }
    const std::vector<uint8_t> image = vornel::EncodeDatabase(db);
    WriteBytes(name, std::string(image.begin(), image.end()));
  }
  void MakeFiles() {
    for (const std::string& name : Files()) DeleteFileA(Path(name).c_str());
    MakeLarge("MAIL04.VPL", "MAIL-reinstall.txt");
    MakeLarge("MAILBOX.VPL", "MAILBOX-reinstall.txt");
    MakeLarge("PUBNAMES.VPL", "PUBNAMES.txt");
    MakeDatabase("book.vdb", "BOOK.txt");
    MakeDatabase("KRMAIL.VPL", "KRMAIL.txt");
    MakeDatabase("KRLOG.VPL", "KRLOG-template.txt");
    MakeDatabase("KRNAMESI.VPL", "KRNAMESI.txt");
    MakeDatabase("KRNAMES.VPL", "KRNAMES-template.txt");
  }
  RunResult Install(const std::string& failSpec = "") {
    const int adminChoice = GetParam();
    return Run([adminChoice] { InstallDatabaseDesigns(adminChoice); }, failSpec);
  }
  // A file of either format as its description; empty when it does not decode.
  std::string Described(const std::string& name) const {
    const std::string bytes = Bytes(name);
    vornel::Database db;
    if (vornel::DecodeFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), db) !=
        vornel::CodecStatus::kOk)
      return std::string();
    return vornel::PrintDescription(db);
  }
  // Every database of the data directory, described.
  std::map<std::string, std::string> DescribeAll() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : Files())
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".vtmp") != 0)
        all[name] = Described(name);
    return all;
  }
};

// The notes of a description, without its header lines.
std::string NotesOf(const std::string& description) {
  const size_t first = description.find("\nnote ");
  return first == std::string::npos ? std::string() : description.substr(first);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_P(LargeTemplatesTest, TheInstallationAppendsAndKeepsEveryDocument) {
  MakeFiles();
  const std::map<std::string, std::string> before = DescribeAll();
  const RunResult run = Install();
  ASSERT_FALSE(run.exited) << run.messages[0].text;
  const std::map<std::string, std::string> after = DescribeAll();
  EXPECT_EQ(NotesOf(before.at("MAIL04.VPL")), NotesOf(after.at("MAILVPL.BAK")));
  EXPECT_EQ(NotesOf(before.at("MAILBOX.VPL")), NotesOf(after.at("MAILBVPL.BAK")));
  for (const char* name : {"MAIL04.VPL", "MAILBOX.VPL"}) {
    EXPECT_EQ(vornel::kAppendedVersion, static_cast<uint8_t>(Bytes(name)[8])) << name;
    EXPECT_EQ(kDocuments, Count(after.at(name), "item \"Subject\" \"memo ")) << name;
  }
  // The old views replaced by the new ones.
  EXPECT_EQ(2u, Count(after.at("MAIL04.VPL"), " (new)\""));
  EXPECT_EQ(1u, Count(after.at("MAILBOX.VPL"), " (new)\""));
  EXPECT_EQ(0u, Count(after.at("MAIL04.VPL") + after.at("MAILBOX.VPL"), "\"old\""));
  if (GetParam() == 0) {
    EXPECT_EQ(NotesOf(before.at("PUBNAMES.VPL")), NotesOf(after.at("PUBVPL.BAK")));
    EXPECT_EQ(kDocuments, Count(after.at("PUBNAMES.VPL"), "item \"Subject\" \"memo "));
    EXPECT_EQ(vornel::kAppendedVersion, static_cast<uint8_t>(Bytes("PUBNAMES.VPL")[8]));
  } else {
    EXPECT_EQ(before.at("PUBNAMES.VPL"), after.at("PUBNAMES.VPL")) << "only read";
  }
}

TEST_P(LargeTemplatesTest, InterruptedSaveAtEverySaveLeavesEveryDatabaseWhole) {
  MakeFiles();
  const std::map<std::string, std::string> before = DescribeAll();
  ASSERT_FALSE(Install().exited);
  const std::map<std::string, std::string> done = DescribeAll();
  int injected = 0;
  for (int nth = 1; nth < 100; ++nth) {
    const std::string failSpec = "ReplaceFile#" + std::to_string(nth);
    SCOPED_TRACE(failSpec);
    MakeFiles();
    const RunResult run = Install(failSpec);
    bool hit = false;
    for (const TracedCall& call : run.calls) hit = hit || call.status == VERR_INJECTED;
    if (!hit) break;
    ++injected;
    const std::map<std::string, std::string> now = DescribeAll();
    for (const auto& file : now) {
      EXPECT_FALSE(file.second.empty()) << file.first << " is not whole";
      EXPECT_TRUE(Opens(file.first)) << file.first << " does not open";
    }
    // The templates, saved once each, are as they were or as the run made them.
    for (const char* name : {"MAIL04.VPL", "MAILBOX.VPL", "PUBNAMES.VPL"}) {
      ASSERT_TRUE(now.count(name)) << name << " is gone";
      EXPECT_TRUE(now.at(name) == before.at(name) || now.at(name) == done.at(name))
          << name << " is neither as it was nor as it became";
    }
  }
  EXPECT_GT(injected, 5);
}

INSTANTIATE_TEST_SUITE_P(BothBranches, LargeTemplatesTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("AddressBook")
                                                  : std::string("Separate");
                         });

}  // namespace
