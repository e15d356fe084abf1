// Format 3, an image followed by committed segments: segments applied in
// order, damage in them refused with its status, the remains of an
// interrupted save never read, format-1 readers refusing it; the streaming
// reader giving the same answer whatever its buffer; the folded CRC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_samples.h"
#include "vornel/codec.h"
#include "vornel/description.h"

namespace {

using vornel::CodecStatus;

// The decoded database is copied to `out` whatever the status, so callers look at the status
// first. Each call decodes into a fresh `db`, so nothing of an earlier image shows in the result.
CodecStatus DecodeFile(const std::vector<uint8_t> &image, vornel::Database *out = nullptr) {
  std::vector<uint8_t> exact(image);  // exactly its size, so ASan sees reads past the end
  vornel::Database db;
  CodecStatus status = vornel::DecodeFile(exact.data(), exact.size(), db);
  if (out) *out = db;
  return status;
}

// Databases compared as their descriptions, which name every field.
std::string Described(const vornel::Database &db) { return vornel::PrintDescription(db); }

// Finds where the first segment starts. A failed read is reported with EXPECT because gtest's
// ASSERT macros can't be used in a function that returns a value.
size_t BaseEnd(const std::vector<uint8_t> &image) {
  vornel::MemoryReader in(image.data(), image.size());
  vornel::FileIndex index;
  EXPECT_EQ(CodecStatus::kOk, vornel::ReadIndex(in, image.size(), index));
  return static_cast<size_t>(index.layout.baseEnd);
}

TEST(AppendedTest, SegmentsApplyInOrderAfterAnUntouchedImage) {
  const std::vector<uint8_t> first = vornel::EncodeDatabase(samples::SmallDatabase());
  std::vector<uint8_t> image = samples::AppendedImage();
  vornel::Database back;
  ASSERT_EQ(CodecStatus::kOk, DecodeFile(image, &back));
  EXPECT_EQ(Described(samples::ChangedDatabase()), Described(back));
  EXPECT_EQ(vornel::kAppendedVersion, image[8] | (image[9] << 8));
  // The header is left out because appending changes it: the version at 8, the committed length at
  // 180 and the header's own checksum at 188.
  EXPECT_EQ(std::vector<uint8_t>(first.begin() + vornel::kHeaderSize, first.end()),
            std::vector<uint8_t>(image.begin() + vornel::kHeaderSize, image.begin() + first.size()))
      << "the image after the header stays as it was";

  // A second segment on the first: the deleted note back with other items,
  // the added one deleted again, the icon note replaced by another.
  vornel::Database again = samples::ChangedDatabase();
  // Index 3 is the added note 0x20. With it gone, 0x05 goes in at index 2, between 0x02 and 0x09,
  // because note IDs must ascend.
  again.notes.erase(again.notes.begin() + 3);
  again.notes.insert(again.notes.begin() + 2, {0x00000005, 0x0004, {{"$TITLE", "Back"}}});
  again.notes[0].items[0].text = "Another Icon";
  ASSERT_TRUE(vornel::AppendSegment(image, again));
  ASSERT_EQ(CodecStatus::kOk, DecodeFile(image, &back));
  EXPECT_EQ(Described(again), Described(back));
  // And one that empties the database.
  vornel::Database empty;
  ASSERT_TRUE(vornel::AppendSegment(image, empty));
  ASSERT_EQ(CodecStatus::kOk, DecodeFile(image, &back));
  EXPECT_EQ(Described(empty), Described(back));
}

TEST(AppendedTest, FormatOneReadersRefuseItAndVersionTwoStaysUnknown) {
  const std::vector<uint8_t> image = samples::AppendedImage();
  vornel::Database db;
  vornel::ImageView view;
  EXPECT_EQ(CodecStatus::kNewerVersion, vornel::DecodeDatabase(image.data(), image.size(), db));
  EXPECT_EQ(CodecStatus::kNewerVersion, vornel::DecodeImage(image.data(), image.size(), view));
  std::vector<uint8_t> two = vornel::EncodeDatabase(samples::SmallDatabase());
  // Resealed after the edit, or the stale header checksum could be the reason for a refusal and
  // the test would say nothing about version 2.
  two[8] = 2;
  samples::Reseal(two);
  EXPECT_EQ(CodecStatus::kNewerVersion, DecodeFile(two));
  // A format-1 file is read by both.
  const std::vector<uint8_t> one = vornel::EncodeDatabase(samples::SmallDatabase());
  EXPECT_EQ(CodecStatus::kOk, DecodeFile(one, &db));
  EXPECT_EQ(Described(samples::SmallDatabase()), Described(db));
}

TEST(AppendedTest, WhatFollowsTheCommittedEndIsNeverRead) {
  const std::vector<uint8_t> committed = samples::AppendedImage();
  // The rest of a save stopped before its commit: part of a segment.
  std::vector<uint8_t> stopped = committed;
  // Appending also updates the header, so the stopped save takes three steps: append a whole
  // second segment, keep only its first half, then put the old header back, which still gives the
  // committed length of the first segment alone.
  vornel::AppendSegment(stopped, samples::SmallDatabase());
  stopped.resize(committed.size() + (stopped.size() - committed.size()) / 2);
  std::copy(committed.begin(), committed.begin() + vornel::kHeaderSize, stopped.begin());
  const struct {
    const char *name;
    std::vector<uint8_t> tail;
  } rows[] = {
      {"nothing", {}},
      {"one byte", {0x00}},
      {"a segment's magic and no more", {'V', 'O', 'R', 'N', 'E', 'L', 'S', 'G'}},
      {"half of a segment", std::vector<uint8_t>(stopped.begin() + committed.size(), stopped.end())},
  };
  for (const auto &row : rows) {
    std::vector<uint8_t> image = committed;
    image.insert(image.end(), row.tail.begin(), row.tail.end());
    vornel::Database back;
    ASSERT_EQ(CodecStatus::kOk, DecodeFile(image, &back)) << row.name;
    EXPECT_EQ(Described(samples::ChangedDatabase()), Described(back)) << row.name;
  }
  // In format 1 the same byte is damage.
  std::vector<uint8_t> one = vornel::EncodeDatabase(samples::SmallDatabase());
  one.push_back(0);
  EXPECT_EQ(CodecStatus::kDamaged, DecodeFile(one));
}

// A change at an offset from the segment's start, resealed, so that the
// field's own check must catch it.
struct SegmentRow {
  const char *name;
  // `segment` is the segment's offset in the image. The rows that change the committed length at
  // 180 in the file header ignore it.
  void (*change)(std::vector<uint8_t> &image, size_t segment);
  CodecStatus expected;
};

// The sample segment: 200 bytes of header, the access list (three entries,
// 11 + 16 + 9 bytes), one deleted ID (0x05), then the records of 0x02 and 0x20.
constexpr size_t kLists = vornel::kSegmentHeaderSize;
// An access list entry is a level byte, a length byte and the name, so "Readers" takes 2 + 7
// bytes. The deleted ID then lies at 200 + 36 = 236 and the first record at 240.
constexpr size_t kDeleted = kLists + 11 + 16 + 9;
constexpr size_t kFirstRecord = kDeleted + 4;

// The body length lies 12 bytes into a record header. Record 0x02 has a body of 19 + 24 = 43
// bytes, so the second record starts 240 + 24 + 43 = 307 bytes into the segment. The first
// record's length must still be intact when this is called.
size_t SecondRecord(const std::vector<uint8_t> &i, size_t s) {
  return s + kFirstRecord + vornel::kNoteHeaderSize + samples::Get32(i, s + kFirstRecord + 12);
}

// The committed length raised by one passes the end of the file, a truncation; lowered by one it
// cuts into a segment that still claims its full length, which is damage. A record ID of 0x01 + 1
// equals the first record's 0x02, so equal IDs count as out of order too. Deleting 0x02 clashes
// with the record that rewrites it, and a second icon class clashes with note 0x01 of the image.
const SegmentRow kSegmentRows[] = {
    {"other magic", [](std::vector<uint8_t> &i, size_t s) { i[s] = 'X'; }, CodecStatus::kDamaged},
    {"segment longer than what is committed",
     [](std::vector<uint8_t> &i, size_t s) { samples::Put32(i, s + 8, samples::Get32(i, s + 8) + 1); },
     CodecStatus::kDamaged},
    {"segment shorter than its parts",
     [](std::vector<uint8_t> &i, size_t s) { samples::Put32(i, s + 8, samples::Get32(i, s + 8) - 1); },
     CodecStatus::kDamaged},
    {"committed length beyond the file",
     [](std::vector<uint8_t> &i, size_t) { samples::Put32(i, 180, samples::Get32(i, 180) + 1); },
     CodecStatus::kTruncated},
    {"committed length inside the segment",
     [](std::vector<uint8_t> &i, size_t) { samples::Put32(i, 180, samples::Get32(i, 180) - 1); },
     CodecStatus::kDamaged},
    {"committed length inside its header",
     [](std::vector<uint8_t> &i, size_t) { samples::Put32(i, 180, 100); }, CodecStatus::kDamaged},
    {"reserved segment word", [](std::vector<uint8_t> &i, size_t s) { i[s + 186] = 1; },
     CodecStatus::kDamaged},
    {"second reserved segment word", [](std::vector<uint8_t> &i, size_t s) { i[s + 192] = 1; },
     CodecStatus::kDamaged},
    {"info without NUL",
     [](std::vector<uint8_t> &i, size_t s) { memset(&i[s + 42], 'x', vornel::kInfoSize); },
     CodecStatus::kDamaged},
    {"ACL level 7", [](std::vector<uint8_t> &i, size_t s) { i[s + kLists] = 7; },
     CodecStatus::kDamaged},
    {"deleted ID that is not there",
     [](std::vector<uint8_t> &i, size_t s) { samples::Put32(i, s + kDeleted, 0x06); },
     CodecStatus::kDamaged},
    {"deleted ID that a record brings back",
     [](std::vector<uint8_t> &i, size_t s) { samples::Put32(i, s + kDeleted, 0x02); },
     CodecStatus::kDamaged},
    {"record IDs out of order",
     [](std::vector<uint8_t> &i, size_t s) { samples::Put32(i, SecondRecord(i, s), 0x01 + 1); },
     CodecStatus::kDamaged},
    {"second icon note",
     [](std::vector<uint8_t> &i, size_t s) { i[SecondRecord(i, s) + 4] = vornel::kIconClass; },
     CodecStatus::kDamaged},
    {"record class 0", [](std::vector<uint8_t> &i, size_t s) { i[s + kFirstRecord + 4] = 0; },
     CodecStatus::kDamaged},
    {"record body length past the segment",
     [](std::vector<uint8_t> &i, size_t s) {
       // The second record is the last one and its body ends exactly where the segment does, so
       // one byte more is enough to pass the end.
       samples::Put32(i, SecondRecord(i, s) + 12, samples::Get32(i, SecondRecord(i, s) + 12) + 1);
     },
     CodecStatus::kDamaged},
    {"item name length past the body",
     [](std::vector<uint8_t> &i, size_t s) { i[s + kFirstRecord + vornel::kNoteHeaderSize] = 200; },
     CodecStatus::kDamaged},
};

TEST(AppendedTest, DamageInASegmentIsRefusedWithItsStatus) {
  const std::vector<uint8_t> image = samples::AppendedImage();
  const size_t segment = BaseEnd(image);
  // The offsets above are worked out by hand. If the sample changed, rows would hit other fields
  // and could still be refused, but for the wrong reason.
  ASSERT_EQ(0x05u, samples::Get32(image, segment + kDeleted)) << "the sample's layout";
  ASSERT_EQ(0x02u, samples::Get32(image, segment + kFirstRecord)) << "the sample's layout";
  for (const SegmentRow &row : kSegmentRows) {
    std::vector<uint8_t> changed(image);
    row.change(changed, segment);
    // Without this a checksum could catch the edit first, and the row would not show that the
    // field's own check works.
    samples::ResealAppended(changed);
    EXPECT_EQ(row.expected, DecodeFile(changed))
        << row.name << ": expected " << vornel::CodecStatusText(row.expected);
  }
}

TEST(AppendedTest, EveryFlippedByteAndEveryCutBeforeTheCommittedEndIsRefused) {
  const std::vector<uint8_t> image = samples::AppendedImage();
  for (size_t at = 0; at < image.size(); ++at) {
    for (uint8_t mask : {0x01, 0x80}) {
      std::vector<uint8_t> flipped(image);
      flipped[at] ^= mask;
      // Nothing is resealed here, so the status depends on which check meets the byte first, and
      // only a refusal is asked for.
      EXPECT_NE(CodecStatus::kOk, DecodeFile(flipped)) << "byte " << at << " ^ " << int(mask);
    }
  }
  // The first cut leaves no segment at all, yet the header still promises one, so it is as
  // truncated as a cut inside the segment.
  for (size_t length = BaseEnd(image); length < image.size(); ++length) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + length);
    EXPECT_EQ(CodecStatus::kTruncated, DecodeFile(cut)) << "cut at " << length;
  }
}

// A database whose bodies and titles are longer than the smallest buffer, so
// that the reader walks them across refills.
vornel::Database LongNotes() {
  vornel::Database db = samples::SmallDatabase();
  db.notes[1].items.push_back({"$Body", std::string(3000, 'b')});
  db.notes[2].items[0].text = std::string(700, 't');
  // The subjects grow from 0 to 39 * 37 = 1443 bytes, so records start at many different places in
  // a buffer. IDs from 0x100 stay above the sample's 0x09.
  for (uint32_t i = 0; i < 40; ++i)
    db.notes.push_back({0x100 + i, 0x0001, {{"Subject", std::string(i * 37, 's')}}});
  return db;
}

std::string IndexText(const vornel::FileIndex &index) {
  std::string text;
  for (const vornel::NoteRef &n : index.notes)
    text += std::to_string(n.id) + " " + std::to_string(n.noteClass) + " " +
            std::to_string(n.offset) + " " + std::to_string(n.bodyLength) + " " +
            (n.title == vornel::kNoTitle ? "-" : index.titles[n.title]) + "\n";
  return text;
}

TEST(AppendedTest, StreamingReaderAnswersTheSameWhateverItsBuffer) {
  std::vector<uint8_t> appended = vornel::EncodeDatabase(LongNotes());
  vornel::Database changed = LongNotes();
  // Index 5 is note 0x101, after the four sample notes and 0x100; its subject grows from 37 to
  // 2000 bytes. Index 7, deleted next, is 0x103.
  changed.notes[5].items[0].text = std::string(2000, 'c');
  changed.notes.erase(changed.notes.begin() + 7);
  ASSERT_TRUE(vornel::AppendSegment(appended, changed));
  for (const std::vector<uint8_t> &whole : {vornel::EncodeDatabase(LongNotes()), appended}) {
    std::vector<std::vector<uint8_t>> images = {whole};
    for (size_t at = 0; at < whole.size(); at += 97) {
      images.push_back(std::vector<uint8_t>(whole.begin(), whole.begin() + at));
      images.push_back(whole);
      images.back()[at] ^= 0x04;
    }
    for (size_t k = 0; k < images.size(); ++k) {
      const std::vector<uint8_t> &image = images[k];
      vornel::MemoryReader in(image.data(), image.size());
      vornel::FileIndex big, small;
      // The default buffer sets the answer. Refusals must match in status too, so a refill must
      // not turn a truncated file into a damaged one.
      const CodecStatus expected = vornel::ReadIndex(in, image.size(), big);
      for (size_t buffer : {512, 600, 4096}) {
        EXPECT_EQ(expected, vornel::ReadIndex(in, image.size(), small, buffer))
            << "image " << k << ", buffer " << buffer;
        // `small` is reused for each buffer, so a reader that added to its old contents would fail
        // here.
        if (expected == CodecStatus::kOk)
          EXPECT_EQ(IndexText(big), IndexText(small)) << "image " << k << ", buffer " << buffer;
      }
    }
  }
}

// The CRC as its definition gives it, a bit at a time.
uint32_t BitwiseCrc(const uint8_t *p, size_t size, uint32_t crc) {
  // Inverting on the way in and out lets a returned CRC be passed as `crc` for the next piece;
  // size 0 gives `crc` back unchanged.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    // Bits are taken lowest first, hence the right shift and the reversed form of the CRC-32
    // polynomial.
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(AppendedTest, Crc32IsTheSameAtEveryLengthAndAlignment) {
  std::vector<uint8_t> bytes(1200);
  uint32_t seed = 12345;
  // The top byte is used because the low bits of such a sequence repeat quickly. The fixed seed
  // gives the same bytes in every run.
  for (uint8_t &b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (size_t length = 0; length <= 1100; ++length) {
    for (size_t offset : {0, 1, 3}) {
      const uint32_t start = length * 2654435761u;
      ASSERT_EQ(BitwiseCrc(bytes.data() + offset, length, start),
                vornel::Crc32(bytes.data() + offset, length, start))
          << "length " << length << " at offset " << offset;
    }
  }
}

}  // namespace
