// The database file codec: round trips, and every kind of damaged image
// refused with its own status, without reading past the buffer (ASan).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec_samples.h"
#include "vornel/codec.h"

namespace {

using vornel::CodecStatus;

vornel::CodecStatus Decode(const std::vector<uint8_t> &image) {
  // A copy of exactly the image's size, so ASan sees any read past its end.
  std::vector<uint8_t> exact(image);
  vornel::ImageView view;
  return vornel::DecodeImage(exact.data(), exact.size(), view);
}

// The order of entries, notes and items counts. Each ASSERT on a size guards the indexing into `b`
// after it; when one fails it leaves only this function, and the calling test goes on.
void ExpectSameDatabase(const vornel::Database &a, const vornel::Database &b) {
  EXPECT_EQ(a.header.dbClass, b.header.dbClass);
  EXPECT_EQ(0, memcmp(a.header.id, b.header.id, sizeof a.header.id));
  EXPECT_EQ(0, memcmp(a.header.replica, b.header.replica, sizeof a.header.replica));
  EXPECT_EQ(0, memcmp(a.header.info, b.header.info, sizeof a.header.info));
  ASSERT_EQ(a.acl.size(), b.acl.size());
  for (size_t i = 0; i < a.acl.size(); ++i) {
    EXPECT_EQ(a.acl[i].name, b.acl[i].name) << "ACL entry " << i;
    EXPECT_EQ(a.acl[i].level, b.acl[i].level) << "ACL entry " << i;
  }
  ASSERT_EQ(a.notes.size(), b.notes.size());
  for (size_t i = 0; i < a.notes.size(); ++i) {
    EXPECT_EQ(a.notes[i].id, b.notes[i].id) << "note " << i;
    EXPECT_EQ(a.notes[i].noteClass, b.notes[i].noteClass) << "note " << i;
    ASSERT_EQ(a.notes[i].items.size(), b.notes[i].items.size()) << "note " << i;
    for (size_t k = 0; k < a.notes[i].items.size(); ++k) {
      EXPECT_EQ(a.notes[i].items[k].name, b.notes[i].items[k].name) << "note " << i << " item " << k;
      EXPECT_EQ(a.notes[i].items[k].text, b.notes[i].items[k].text) << "note " << i << " item " << k;
    }
  }
}

TEST(CodecTest, Crc32IsTheCommonOne) {
  // This is the well-known check value of the usual CRC-32 for these nine digits.
  EXPECT_EQ(0xCBF43926u, vornel::Crc32("123456789", 9));
  EXPECT_EQ(0u, vornel::Crc32("", 0));
  // Fed in pieces, the same as in one go (the 8-byte steps and the tail).
  const char text[] = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(0x414FA339u, vornel::Crc32(text, sizeof text - 1));
  // `sizeof` counts the NUL, so the text is 44 - 1 = 43 bytes: 13 in the first call and 44 - 14 =
  // 30 in the second, which starts from the first one's result.
  EXPECT_EQ(0x414FA339u, vornel::Crc32(text + 13, sizeof text - 14, vornel::Crc32(text, 13)));
}

TEST(CodecTest, DatabaseRoundTripsAndEncodesOneWay) {
  vornel::Database db = samples::SmallDatabase();
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::Database back;
  ASSERT_EQ(CodecStatus::kOk, vornel::DecodeDatabase(image.data(), image.size(), back));
  ExpectSameDatabase(db, back);
  // Encoding what was decoded must give the same bytes again, which a comparison of the fields
  // alone could not show.
  EXPECT_EQ(image, vornel::EncodeDatabase(back));
}

TEST(CodecTest, EmptyDatabaseRoundTrips) {
  vornel::Database db;
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  // With no access list entries and no notes, nothing follows the header.
  EXPECT_EQ(vornel::kHeaderSize, image.size());
  vornel::Database back;
  ASSERT_EQ(CodecStatus::kOk, vornel::DecodeDatabase(image.data(), image.size(), back));
  ExpectSameDatabase(db, back);
}

TEST(CodecTest, ViewPointsAtRecordsAndTitles) {
  vornel::Database db = samples::SmallDatabase();
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::ImageView view;
  ASSERT_EQ(CodecStatus::kOk, vornel::DecodeImage(image.data(), image.size(), view));
  ASSERT_EQ(4u, view.notes.size());
  const char *const titles[] = {"KRN Names", "KRN CMC", "Person", nullptr};
  for (size_t i = 0; i < view.notes.size(); ++i) {
    const vornel::NoteView &v = view.notes[i];
    // The offsets count from the start of the image, and a record begins with its ID. A title has
    // no NUL after it in the image, so it is read below by its length.
    EXPECT_EQ(db.notes[i].id, samples::Get32(image, v.recordOffset)) << "note " << i;
    EXPECT_EQ(titles[i] != nullptr, v.hasTitle) << "note " << i;
    if (titles[i])
      EXPECT_EQ(titles[i], std::string(reinterpret_cast<const char *>(image.data() + v.titleOffset),
                                       v.titleLength))
          << "note " << i;
  }
}

TEST(CodecTest, RenumberedHeaderKeepsTheBody) {
  vornel::Database db = samples::SmallDatabase();
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::ImageView view;
  ASSERT_EQ(CodecStatus::kOk, vornel::DecodeImage(image.data(), image.size(), view));
  const vornel::NoteView &second = view.notes[1];
  // The database again, its note 2 now stored as note 0x77.
  vornel::Database moved = db;
  // Taking out note 2 and putting 0x77 last keeps the IDs ascending: 1, 5, 9, 0x77. The new entry
  // only holds its place and has no items, as the loop below encodes just the first three notes.
  moved.notes.erase(moved.notes.begin() + 1);
  moved.notes.push_back(vornel::Note{0x77, 0x0008, {}});
  std::vector<uint8_t> rebuilt;
  // The count of 4 includes the record put together by hand below; with 3 that record would be
  // bytes after the last note, which is damage.
  vornel::AppendHeader(rebuilt, moved.header, moved.acl, 4);
  for (size_t i = 0; i < 3; ++i) vornel::AppendNote(rebuilt, moved.notes[i]);
  // Only the record header is written anew. Its own checksum covers the ID and so must change,
  // while the body's checksum still fits because the body bytes are copied unchanged from the old
  // image.
  vornel::AppendRenumberedHeader(rebuilt, image.data() + second.recordOffset, 0x77);
  const uint8_t *body = image.data() + second.recordOffset + vornel::kNoteHeaderSize;
  rebuilt.insert(rebuilt.end(), body, body + second.bodyLength);
  vornel::Database back;
  ASSERT_EQ(CodecStatus::kOk, vornel::DecodeDatabase(rebuilt.data(), rebuilt.size(), back));
  EXPECT_EQ(0x77u, back.notes[3].id);
  ASSERT_EQ(2u, back.notes[3].items.size());
  EXPECT_EQ("KRN CMC", back.notes[3].items[0].text);
}

TEST(CodecTest, EveryCutOfTheImageIsRefused) {
  std::vector<uint8_t> image = vornel::EncodeDatabase(samples::SmallDatabase());
  for (size_t length = 0; length < image.size(); ++length) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + length);
    CodecStatus status = Decode(cut);
    EXPECT_NE(CodecStatus::kOk, status) << "cut at " << length;
    // From this length on the header is whole and says that more should follow, so the status must
    // be kTruncated. Shorter cuts need only be refused.
    if (length >= vornel::kHeaderSize)
      EXPECT_EQ(CodecStatus::kTruncated, status) << "cut at " << length;
  }
}

TEST(CodecTest, EveryFlippedByteIsRefused) {
  std::vector<uint8_t> image = vornel::EncodeDatabase(samples::SmallDatabase());
  for (size_t at = 0; at < image.size(); ++at) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> flipped(image);
      flipped[at] ^= mask;
      // The checksums stay as they were, so the status depends on which check meets the changed
      // byte first, and only a refusal is asked for.
      EXPECT_NE(CodecStatus::kOk, Decode(flipped)) << "byte " << at << " ^ " << int(mask);
    }
  }
}

// A change to a field that is then resealed, so that the field's own check
// must catch it.
struct DamageRow {
  const char *name;
  void (*change)(std::vector<uint8_t> &image);
  CodecStatus expected;
};

// Offsets in the sample image: header 192, then the ACL (2 + 9 and 2 + 14
// bytes), then the first note record.
constexpr size_t kFirstNote = vornel::kHeaderSize + 11 + 16;

// The plain numbers are offsets in the file header: 8 is the version, low byte first, 40 the info,
// 168 and 172 the access list's entry count and byte count, 176 the note count, 180 a word that
// must be 0 in format 1. A count of five notes where four are stored runs past the end, a
// truncation; a count of three leaves a record over, which is damage. ID 3 on the first note is
// out of order because the second note has ID 2.
const DamageRow kDamageRows[] = {
    {"empty file", [](std::vector<uint8_t> &i) { i.clear(); }, CodecStatus::kTruncated},
    {"other magic", [](std::vector<uint8_t> &i) { i[0] = 'X'; }, CodecStatus::kForeign},
    {"text file", [](std::vector<uint8_t> &i) { i.assign({'h', 'e', 'l', 'l', 'o'}); },
     CodecStatus::kForeign},
    {"magic prefix only", [](std::vector<uint8_t> &i) { i.resize(5); }, CodecStatus::kTruncated},
    {"version 2", [](std::vector<uint8_t> &i) { i[8] = 2; }, CodecStatus::kNewerVersion},
    {"version 0x0100", [](std::vector<uint8_t> &i) { i[9] = 1; }, CodecStatus::kNewerVersion},
    {"version 0", [](std::vector<uint8_t> &i) { i[8] = 0; }, CodecStatus::kDamaged},
    {"reserved header word", [](std::vector<uint8_t> &i) { i[180] = 1; }, CodecStatus::kDamaged},
    {"info without NUL", [](std::vector<uint8_t> &i) { memset(&i[40], 'x', 128); },
     CodecStatus::kDamaged},
    {"bytes after the info's NUL", [](std::vector<uint8_t> &i) { i[40 + 120] = 'x'; },
     CodecStatus::kDamaged},
    {"ACL count too high", [](std::vector<uint8_t> &i) { i[168] = 3; }, CodecStatus::kDamaged},
    {"ACL count huge", [](std::vector<uint8_t> &i) { samples::Put32(i, 168, 0xFFFFFFFF); },
     CodecStatus::kDamaged},
    {"ACL bytes beyond the file",
     [](std::vector<uint8_t> &i) { samples::Put32(i, 172, 0x7FFFFFFF); }, CodecStatus::kTruncated},
    {"ACL level 7", [](std::vector<uint8_t> &i) { i[vornel::kHeaderSize] = 7; },
     CodecStatus::kDamaged},
    {"ACL names the same but for case",
     [](std::vector<uint8_t> &i) {
       // "Administrators" (14 bytes) becomes "-DEFAULT-" and 5 bytes of a renamed entry.
       i[vornel::kHeaderSize + 11 + 1] = 9;
       // The length byte, 14 before, now says 9, so the name equals the first entry's "-Default-"
       // but for case. The five bytes left of the old name must go, or they would be a second
       // reason for refusal.
       memcpy(&i[vornel::kHeaderSize + 11 + 2], "-DEFAULT-", 9);
       i.erase(i.begin() + vornel::kHeaderSize + 11 + 2 + 9,
               i.begin() + vornel::kHeaderSize + 11 + 2 + 14);
       // Two entries of 11 bytes make 22, not the 27 of before. Reseal finds the first note by
       // this length, so it must be right before the checksums are recomputed.
       samples::Put32(i, 172, 11 + 11);
     },
     CodecStatus::kDamaged},
    {"note count too high", [](std::vector<uint8_t> &i) { i[176] = 5; }, CodecStatus::kTruncated},
    {"note count huge", [](std::vector<uint8_t> &i) { samples::Put32(i, 176, 0xFFFFFFFF); },
     CodecStatus::kTruncated},
    {"note count too low", [](std::vector<uint8_t> &i) { i[176] = 3; }, CodecStatus::kDamaged},
    {"note ID 0", [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote, 0); },
     CodecStatus::kDamaged},
    {"note ID of a special note",
     [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote, 0xFFFF0010); },
     CodecStatus::kDamaged},
    {"note IDs out of order", [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote, 3); },
     CodecStatus::kDamaged},
    {"note class 0", [](std::vector<uint8_t> &i) { i[kFirstNote + 4] = 0; }, CodecStatus::kDamaged},
    {"second icon note",
     [](std::vector<uint8_t> &i) {
       // The second note (a view) becomes an icon note too.
       size_t second = kFirstNote + vornel::kNoteHeaderSize + samples::Get32(i, kFirstNote + 12);
       // The class is a two-byte field at offset 4 of the record. This view's 0x0008 has a zero
       // high byte, so writing the low byte is enough to make it 0x0010.
       i[second + 4] = 0x10;
     },
     CodecStatus::kDamaged},
    {"reserved note word", [](std::vector<uint8_t> &i) { i[kFirstNote + 6] = 1; },
     CodecStatus::kDamaged},
    {"item count too high", [](std::vector<uint8_t> &i) { i[kFirstNote + 8] = 2; },
     CodecStatus::kDamaged},
    {"item count huge",
     [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote + 8, 0xFFFFFFFF); },
     CodecStatus::kDamaged},
    {"body length beyond the file",
     [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote + 12, 0xFFFFFFF0); },
     CodecStatus::kTruncated},
    {"item name length past the body",
     [](std::vector<uint8_t> &i) { i[kFirstNote + vornel::kNoteHeaderSize] = 200; },
     CodecStatus::kDamaged},
    {"item text length past the body",
     [](std::vector<uint8_t> &i) { samples::Put32(i, kFirstNote + vornel::kNoteHeaderSize + 2, 0xFFFFFFFF); },
     CodecStatus::kDamaged},
    {"empty item name",
     [](std::vector<uint8_t> &i) {
       // "$TITLE" of the icon note becomes a 0-byte name and 6 more bytes of text.
       size_t item = kFirstNote + vornel::kNoteHeaderSize;
       // An item is a 2-byte name length, a 4-byte text length, the name and the text. With
       // lengths 0 and 6 + 9 = 15 it still takes 21 bytes, so the body adds up and only the empty
       // name is left to refuse.
       i[item] = 0;
       samples::Put32(i, item + 2, 6 + 9);
     },
     CodecStatus::kDamaged},
    {"item name with a NUL",
     [](std::vector<uint8_t> &i) { i[kFirstNote + vornel::kNoteHeaderSize + 6 + 1] = 0; },
     CodecStatus::kDamaged},
    {"byte after the last note", [](std::vector<uint8_t> &i) { i.push_back(0); },
     CodecStatus::kDamaged},
};

TEST(CodecTest, DamagedFieldsAreRefusedWithTheirStatus) {
  const std::vector<uint8_t> image = vornel::EncodeDatabase(samples::SmallDatabase());
  // If the untouched sample were refused, rows that expect kDamaged could pass without their
  // change having any effect.
  ASSERT_EQ(CodecStatus::kOk, Decode(image));
  for (const DamageRow &row : kDamageRows) {
    std::vector<uint8_t> changed(image);
    row.change(changed);
    samples::Reseal(changed);
    EXPECT_EQ(row.expected, Decode(changed))
        << row.name << ": expected " << vornel::CodecStatusText(row.expected);
  }
}

TEST(CodecTest, DuplicateItemNamesAreRefused) {
  vornel::Database db = samples::SmallDatabase();
  // This differs from the note's "$Formula" only in case. The encoder writes both items, and it is
  // the decoder that refuses them.
  db.notes[1].items.push_back({"$formula", "again"});
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  EXPECT_EQ(CodecStatus::kDamaged, Decode(image));
}

TEST(CodecTest, NamesCompareIgnoringAsciiCase) {
  EXPECT_TRUE(vornel::SameName("KRN CMC", "krn cmc"));
  EXPECT_FALSE(vornel::SameName("KRN CMC", "KRN CMC "));
  EXPECT_FALSE(vornel::SameName("\xC4", "\xE4"));  // only ASCII letters fold
  EXPECT_EQ("krn user filter", vornel::NameKey("KRN User Filter"));
}

TEST(CodecTest, NameAndInfoRules) {
  EXPECT_FALSE(vornel::ValidName(""));
  // 255 is also the most that the one-byte name length of an access list entry can hold.
  EXPECT_TRUE(vornel::ValidName(std::string(255, 'a')));
  EXPECT_FALSE(vornel::ValidName(std::string(256, 'a')));
  EXPECT_FALSE(vornel::ValidName(std::string("a\0b", 3)));
  EXPECT_FALSE(vornel::ValidNoteId(0));
  EXPECT_TRUE(vornel::ValidNoteId(0xFFFEFFFF));
  EXPECT_FALSE(vornel::ValidNoteId(0xFFFF0010));
  char info[vornel::kInfoSize] = "title";
  EXPECT_TRUE(vornel::ValidInfo(info));
  // The initializer filled the rest of the array with zeros, so this is a stray byte after the NUL
  // at index 5. ValidInfo refuses it, while InfoText still stops at that NUL.
  info[100] = 'x';
  EXPECT_FALSE(vornel::ValidInfo(info));
  EXPECT_EQ("title", vornel::InfoText(info));
}

// A count or length beyond its 32-bit field is refused where it would be
// written, never cut to its low 32 bits: that would make a record or segment
// that lies about its length. The largest that fits is written as it is.
TEST(CodecTest, CountsAndLengthsBeyond32BitsAreRefused) {
  // The low 32 bits of this value are 0, so cut down it would be written as a count or length of
  // zero.
  const uint64_t over = 0x100000000ull;
  const vornel::DatabaseHeader header;
  const std::vector<vornel::AclEntry> acl;
  const std::vector<uint32_t> none;
  const uint8_t body[1] = {};
  const struct {
    const char *field;
    // The lambdas capture the header and the lists above by reference, so they can't be the plain
    // function pointers that DamageRow uses.
    std::function<void(std::vector<uint8_t> &out, uint64_t value)> encode;
    size_t at;  // where the field lies in what is written
  } rows[] = {
      {"the header's note count",
       [&](std::vector<uint8_t> &out, uint64_t n) { vornel::AppendHeader(out, header, acl, n); }, 176},
      {"a segment's note count",
       [&](std::vector<uint8_t> &out, uint64_t n) {
         vornel::AppendSegmentHeader(out, header, acl, none, n, 1000);
       },
       182},
      {"a segment's length",
       [&](std::vector<uint8_t> &out, uint64_t n) {
         vornel::AppendSegmentHeader(out, header, acl, none, 0, n);
       },
       8},
      {"a note's item count",
       [&](std::vector<uint8_t> &out, uint64_t n) { vornel::AppendNoteHeader(out, 1, 4, n, body, 0); },
       8},
  };
  for (const auto &row : rows) {
    std::vector<uint8_t> out;
    EXPECT_THROW(row.encode(out, over), std::length_error) << row.field;
    // Whatever the throwing call left in `out` must go, because `at` counts from the start of what
    // is written.
    out.clear();
    // The value is 0xFFFFFFFF, four 0xFF bytes at `at`. Only a header is written, so no data has
    // to stand behind so large a count.
    row.encode(out, over - 1);
    ASSERT_GE(out.size(), row.at + 4) << row.field;
    EXPECT_EQ(std::vector<uint8_t>(4, 0xFF), std::vector<uint8_t>(out.begin() + row.at, out.begin() + row.at + 4))
        << row.field;
  }
}

// A body in memory longer than a record can say is damaged, not read as the
// body its low 32 bits of length would make (here a whole, valid one).
TEST(CodecTest, ABodyBeyond32BitsIsDamaged) {
  // There `size_t` would cut the length below to 7, which is the valid one.
  if (sizeof(size_t) <= 4) GTEST_SKIP() << "no such length in a 32-bit process";
  const uint8_t body[7] = {1, 0, 0, 0, 0, 0, 'A'};  // one item: name "A", empty text
  vornel::NoteView view;
  ASSERT_EQ(CodecStatus::kOk, vornel::CheckNoteBody(body, sizeof body, 1, view));
  // The low 32 bits are 7, the array's true size. Only those 7 bytes exist, so the length must be
  // refused before the body is walked, or the walk could leave the array.
  const size_t beyond = static_cast<size_t>(0x100000000ull + sizeof body);
  EXPECT_EQ(CodecStatus::kDamaged, vornel::CheckNoteBody(body, beyond, 1, view));
  std::vector<vornel::Item> items;
  // DecodeItems takes a body and its length directly, without CheckNoteBody before it, so it has
  // to refuse the length itself.
  EXPECT_EQ(CodecStatus::kDamaged, vornel::DecodeItems(body, beyond, 1, items));
}

}  // namespace
