// The text description of a database: canonical round trips through the
// parser, the printer and the file image, and bad lines named by number.
#include <gtest/gtest.h>

#include <string>

#include "codec_samples.h"
#include "vornel/description.h"

namespace {

// Moves a database between text, memory and file image and compares the results, so that a loss in
// the parser, the printer or the codec shows as a difference. This constant serves the first two
// tests and is already in the printer's own form: info fields, access list, then notes in
// ascending order, with a blank line before each note and upper-case hex. Other tests start from
// Header(), from a sample database or from raw header bytes. The last test runs a table of refused
// texts and checks both the line and the message.
const char kCanonical[] =
    "vornel-database 1\n"
    "class 0xFF01\n"
    "id 4B524D41494C0001\n"
    "replica 4B524D41494C00010000000000000000000000AA\n"
    "info 0 \"KRN Mail Design\"\n"
    "info 2 \"krmail\"\n"
    "acl \"-Default-\" reader\n"
    "acl \"Administrators\" manager\n"
    "\n"
    "note 0x00000001 class 0x0010\n"
    "  item \"$TITLE\" \"KRN Mail Design\"\n"
    "\n"
    "note 0x00000002 class 0x0008\n"
    "  item \"$TITLE\" \"KRN CMC\"\n"
    "  item \"$Formula\" \"SELECT Form = \\\"Call\\\" \\\\ done\"\n"
    "\n"
    "note 0x00000003 class 0x0004\n"
    "  item \"$TITLE\" \"Person\"\n"
    "  item \"$Body\" \"first\\nsecond\\x09\\x00\\x7F\\xFF\"\n"
    "\n"
    "note 0xFFFEFFFF class 0x0200\n";

// The shortest header the parser accepts, with no info, access list or notes. The line numbers
// expected in BadDescriptionsNameTheLine count on its four lines and on its final line feed.
std::string Header() {
  return "vornel-database 1\nclass 0xFF01\nid 0011223344556677\n"
         "replica 00112233445566778899AABBCCDDEEFF00112233\n";
}

TEST(DescriptionTest, CanonicalTextRoundTripsThroughTheImage) {
  vornel::Database db;
  vornel::DescriptionError error;
  ASSERT_TRUE(vornel::ParseDescription(kCanonical, db, error))
      << "line " << error.line << ": " << error.message;
  // Exact equality holds only while the constant keeps the printer's spelling: a tab written as \t
  // instead of \x09, for example, would already be refused by the parser.
  EXPECT_EQ(kCanonical, vornel::PrintDescription(db));
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::Database back;
  ASSERT_EQ(vornel::CodecStatus::kOk, vornel::DecodeDatabase(image.data(), image.size(), back));
  // Printing the decoded database compares all that a description can express, without a
  // field-by-field comparison of the two databases.
  EXPECT_EQ(kCanonical, vornel::PrintDescription(back));
}

TEST(DescriptionTest, ParsedValuesAreTheWrittenOnes) {
  vornel::Database db;
  vornel::DescriptionError error;
  ASSERT_TRUE(vornel::ParseDescription(kCanonical, db, error)) << error.message;
  EXPECT_EQ(0xFF01, db.header.dbClass);
  // Hex digits fill the array from the left: the first pair, 4B, is id[0] and the last pair, 01,
  // is id[7].
  EXPECT_EQ(0x4B, db.header.id[0]);
  EXPECT_EQ(0x01, db.header.id[7]);
  EXPECT_EQ(0xAA, db.header.replica[19]);
  // The info number is the count of line feeds before the field. Fields 0 and 2 are given, so the
  // absent field 1 leaves two line feeds in a row.
  EXPECT_EQ("KRN Mail Design\n\nkrmail", vornel::InfoText(db.header.info));
  ASSERT_EQ(2u, db.acl.size());
  EXPECT_EQ(2, db.acl[0].level);
  EXPECT_EQ(6, db.acl[1].level);
  ASSERT_EQ(4u, db.notes.size());
  EXPECT_EQ(0xFFFEFFFFu, db.notes[3].id);
  EXPECT_EQ(0x0200, db.notes[3].noteClass);
  EXPECT_EQ("SELECT Form = \"Call\" \\ done", db.notes[1].items[1].text);
  // The explicit length is needed because the text holds a NUL: 5 + 1 + 6 characters for the two
  // words and the line feed, then four single bytes, make 16.
  EXPECT_EQ(std::string("first\nsecond\t\0\x7F\xFF", 16), db.notes[2].items[1].text);
}

TEST(DescriptionTest, CommentsAndBlankLinesAreDropped) {
  // The comment between the note and its item must not end the note, or the item after it would be
  // refused as belonging to none.
  std::string text = "# a fixture\n\n" + Header() + "\n# notes follow\nnote 0x00000004 class 0x0008\n"
                     "#  item \"x\" \"y\"\n  item \"$TITLE\" \"V\"\n\n";
  vornel::Database db;
  vornel::DescriptionError error;
  ASSERT_TRUE(vornel::ParseDescription(text, db, error)) << error.message;
  EXPECT_EQ(Header() + "\nnote 0x00000004 class 0x0008\n  item \"$TITLE\" \"V\"\n",
            vornel::PrintDescription(db));
}

TEST(DescriptionTest, EveryByteOfATextRoundTrips) {
  vornel::Database db = samples::SmallDatabase();
  std::string all;
  // The counter is an int because a char cannot reach 256, and the loop would not end.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  db.notes[2].items[1].text = all;
  std::string text = vornel::PrintDescription(db);
  // The printed text stays within printable ASCII and line feeds. Where char is signed, a byte
  // from 0x80 up is negative and fails the lower bound, so it is caught as well.
  for (char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << int(c);
  vornel::Database back;
  vornel::DescriptionError error;
  ASSERT_TRUE(vornel::ParseDescription(text, back, error)) << error.line << ": " << error.message;
  EXPECT_EQ(all, back.notes[2].items[1].text);
  EXPECT_EQ(text, vornel::PrintDescription(back));
}

TEST(DescriptionTest, InfoTextsKeepTheirFieldsExactly) {
  // Leading, doubled and trailing line feeds are separators of empty fields, so their number must
  // survive. The last entry is only a marker, replaced below by 127 characters, the longest info
  // allowed.
  const char *const infos[] = {"", "T", "T\n\nx", "T\n\n", "\n", "\n\n\nlast", "a\nb\nc\nd",
                               "127 bytes"};
  for (const char *given : infos) {
    std::string info = strcmp(given, "127 bytes") ? given : std::string(127, 'x');
    vornel::Database db;
    // No terminator is copied: the end of the text rests on what a new Database holds in the bytes
    // behind it.
    memcpy(db.header.info, info.data(), info.size());
    std::string text = vornel::PrintDescription(db);
    vornel::Database back;
    vornel::DescriptionError error;
    ASSERT_TRUE(vornel::ParseDescription(text, back, error))
        << "info \"" << info << "\": line " << error.line << ": " << error.message;
    EXPECT_EQ(info, vornel::InfoText(back.header.info)) << "info \"" << info << "\"";
    EXPECT_EQ(text, vornel::PrintDescription(back)) << "info \"" << info << "\"";
  }
}

struct BadRow {
  std::string text;
  // Counted from 1. A text that ends too early is reported one past its last line, so three good
  // header lines give 4.
  size_t line;
  const char *message;  // a part of the expected message
};

TEST(DescriptionTest, BadDescriptionsNameTheLine) {
  const std::string h = Header();  // four lines
  const BadRow rows[] = {
      {"", 1, "ends before 'vornel-database 1'"},
      {"vornel-database 2\n", 1, "first statement"},
      {"vornel-database 1\nclass 0xff01\n", 2, "class 0xHHHH"},
      {"vornel-database 1\nclass 0xFF01\nid 0011\n", 3, "16 upper-case hex digits"},
      {"vornel-database 1\nclass 0xFF01\nid 0011223344556677\n", 4, "ends before 'replica'"},
      {"vornel-database 1\r\n", 1, "carriage return"},
      {h + "info 0 \"a\"\ninfo 0 \"b\"\n", 6, "must ascend"},
      {h + "info 0 \"\"\n", 5, "leave out an empty"},
      {h + "info 1 \"\"\ninfo 2 \"x\"\n", 6, "only be the last"},
      {h + "info 01 \"x\"\n", 5, "without leading zeros"},
      {h + "info 0 \"a\\nb\"\n", 5, "line feed"},
      {h + "info 0 \"" + std::string(128, 'x') + "\"\n", 5, "exceed 127 bytes"},
      {h + "info 100 \"" + std::string(28, 'x') + "\"\n", 5, "exceed 127 bytes"},
      {h + "info 100 \"" + std::string(27, 'x') + "\"\nnote 0x1\n", 6, "0xHHHHHHHH"},
      {h + "info 0 \"unterminated\n", 5, "no closing double quote"},
      {h + "info 0 \"tab\there\"\n", 5, "\\xHH"},
      {h + "info 0 \"\\x41\"\n", 5, "write this byte as itself"},
      {h + "info 0 \"\\x0A\"\n", 5, "as \\n"},
      {h + "info 0 \"\\x0a\"\n", 5, "upper-case hex"},
      {h + "info 0 \"\\t\"\n", 5, "unknown escape"},
      {h + "acl \"A\" boss\n", 5, "access level"},
      {h + "acl \"A\" reader\nacl \"a\" editor\n", 6, "twice"},
      {h + "acl \"\" reader\n", 5, "1 to 255 bytes"},
      {h + "note 0x00000001 class 0x0008\nacl \"A\" reader\n", 6, "before the notes"},
      {h + "note 0x00000001 class 0x0008\ninfo 0 \"x\"\n", 6, "before the access list"},
      {h + "  item \"a\" \"b\"\n", 5, "belongs to a note"},
      {h + "note 0x1 class 0x0008\n", 5, "0xHHHHHHHH"},
      {h + "note 0x00000000 class 0x0008\n", 5, "run from 0x00000001"},
      {h + "note 0xFFFF0010 class 0x0010\n", 5, "run from 0x00000001"},
      {h + "note 0x00000002 class 0x0008\nnote 0x00000002 class 0x0008\n", 6, "must ascend"},
      {h + "note 0x00000002 class 0x0000\n", 5, "cannot be 0"},
      {h + "note 0x00000001 class 0x0010\nnote 0x00000002 class 0x0010\n", 6, "one icon note"},
      {h + "note 0x00000001 class 0x0008\n  item \"a\" \"1\"\n  item \"A\" \"2\"\n", 7, "already"},
      {h + "note 0x00000001 class 0x0008\n  item \"a\\x00\" \"1\"\n", 6, "no NUL"},
      {h + "note 0x00000001 class 0x0008\n item \"a\" \"1\"\n", 6, "two spaces"},
      {h + "note 0x00000001 class 0x0008\n  item \"a\"  \"1\"\n", 6, "expected a string"},
      {h + "note 0x00000001 class 0x0008 \n", 5, "0xHHHHHHHH"},
      {h + "note 0x00000001 class 0x0008\n  item \"a\" \"1\" x\n", 6, "after the item's text"},
      {h + "view \"x\"\n", 5, "unknown statement"},
      {h + std::string("info 0 \"a\0b\"\n", 12), 5, "NUL byte"},
  };
  for (const BadRow &row : rows) {
    vornel::Database db;
    vornel::DescriptionError error;
    EXPECT_FALSE(vornel::ParseDescription(row.text, db, error)) << row.text;
    EXPECT_EQ(row.line, error.line) << row.text << "\nmessage: " << error.message;
    // Only a part of the message is compared, so its wording around that part can change freely.
    EXPECT_NE(std::string::npos, error.message.find(row.message))
        << row.text << "\nexpected a message with: " << row.message << "\ngot: " << error.message;
  }
}

}  // namespace
