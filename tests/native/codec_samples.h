// Sample databases and image surgery shared by the codec and description
// tests: a small database of every part, and resealing of checksums so that
// a changed field reaches the checks behind them.
#ifndef KRN_TESTS_NATIVE_CODEC_SAMPLES_H
#define KRN_TESTS_NATIVE_CODEC_SAMPLES_H

#include <string.h>

#include <utility>
#include <vector>

#include "vornel/codec.h"

namespace samples {

inline vornel::Database SmallDatabase() {
  vornel::Database db;
  db.header.dbClass = 0xFF01;
  for (int i = 0; i < 8; ++i) db.header.id[i] = static_cast<uint8_t>(0x10 + i);
  for (int i = 0; i < 20; ++i) db.header.replica[i] = static_cast<uint8_t>(0xA0 + i);
  strcpy(db.header.info, "KRN Names\n\nkrnames");
  db.acl = {{"-Default-", 2}, {"Administrators", 6}};
  db.notes = {
      {0x00000001, vornel::kIconClass, {{"$TITLE", "KRN Names"}}},
      {0x00000002, 0x0008, {{"$TITLE", "KRN CMC"}, {"$Formula", "SELECT \"x\""}}},
      {0x00000005, 0x0004, {{"$TITLE", "Person"}, {"Body", std::string("a\0b", 3)}}},
      {0x00000009, 0x0200, {}},
  };
  return db;
}

inline uint32_t Get32(const std::vector<uint8_t> &image, size_t at) {
  return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
         (static_cast<uint32_t>(image[at + 3]) << 24);
}

inline void Put32(std::vector<uint8_t> &image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Recomputes every checksum the layout can still be followed to, so that a
// test (or the fuzzer) reaches the field checks behind them.
inline void Reseal(std::vector<uint8_t> &image) {
  if (image.size() < vornel::kHeaderSize) return;
  size_t aclBytes = Get32(image, 172);
  if (aclBytes <= image.size() - vornel::kHeaderSize)
    Put32(image, 184, vornel::Crc32(image.data() + vornel::kHeaderSize, aclBytes));
  Put32(image, 188, vornel::Crc32(image.data(), vornel::kHeaderSize - 4));
  if (aclBytes > image.size() - vornel::kHeaderSize) return;
  size_t at = vornel::kHeaderSize + aclBytes;
  uint32_t count = Get32(image, 176);
  for (uint32_t i = 0; i < count && image.size() - at >= vornel::kNoteHeaderSize; ++i) {
    size_t body = Get32(image, at + 12);
    if (body <= image.size() - at - vornel::kNoteHeaderSize)
      Put32(image, at + 16, vornel::Crc32(image.data() + at + vornel::kNoteHeaderSize, body));
    Put32(image, at + 20, vornel::Crc32(image.data() + at, vornel::kNoteHeaderSize - 4));
    if (body > image.size() - at - vornel::kNoteHeaderSize) return;
    at += vornel::kNoteHeaderSize + body;
  }
}

// Reseal for a file of format 3: the image as above, then each committed
// segment's two checksums and its records'.
inline void ResealAppended(std::vector<uint8_t> &image) {
  Reseal(image);
  if (image.size() < vornel::kHeaderSize) return;
  size_t at = vornel::kHeaderSize;
  const size_t aclBytes = Get32(image, 172);
  if (aclBytes > image.size() - at) return;
  at += aclBytes;
  for (uint32_t i = 0, count = Get32(image, 176); i < count; ++i) {
    if (image.size() - at < vornel::kNoteHeaderSize) return;
    const size_t body = Get32(image, at + 12);
    if (body > image.size() - at - vornel::kNoteHeaderSize) return;
    at += vornel::kNoteHeaderSize + body;
  }
  const size_t appended = Get32(image, 180);
  const size_t end = appended <= image.size() - at ? at + appended : image.size();
  while (end - at >= vornel::kSegmentHeaderSize) {
    const size_t length = Get32(image, at + 8);
    const size_t lists = Get32(image, at + 174) + 4 * size_t(Get32(image, at + 178));
    const size_t head = vornel::kSegmentHeaderSize + lists;
    if (lists <= end - at - vornel::kSegmentHeaderSize)
      Put32(image, at + 188, vornel::Crc32(image.data() + at + vornel::kSegmentHeaderSize, lists));
    Put32(image, at + 196, vornel::Crc32(image.data() + at, vornel::kSegmentHeaderSize - 4));
    if (length < head || length > end - at) return;
    for (size_t r = at + head; r + vornel::kNoteHeaderSize <= at + length;) {
      const size_t body = Get32(image, r + 12);
      if (body > at + length - r - vornel::kNoteHeaderSize) break;
      Put32(image, r + 16, vornel::Crc32(image.data() + r + vornel::kNoteHeaderSize, body));
      Put32(image, r + 20, vornel::Crc32(image.data() + r, vornel::kNoteHeaderSize - 4));
      r += vornel::kNoteHeaderSize + body;
    }
    at += length;
  }
}

// The small database changed in every way a segment carries: a note
// deleted, one rewritten, one added, the info and the access list changed.
inline vornel::Database ChangedDatabase() {
  vornel::Database db = SmallDatabase();
  db.notes.erase(db.notes.begin() + 2);               // 0x05 deleted
  db.notes[1].items[1].text = "SELECT \"y\"";        // 0x02 rewritten
  db.notes.push_back({0x00000020, 0x0008, {{"$TITLE", "New View"}, {"$Body", "added"}}});
  memset(db.header.info, 0, sizeof db.header.info);
  strcpy(db.header.info, "Changed\n\nkrnames");
  db.acl.push_back({"Readers", 2});
  return db;
}

// The small database's image with one committed segment that makes it
// ChangedDatabase().
inline std::vector<uint8_t> AppendedImage() {
  std::vector<uint8_t> image = vornel::EncodeDatabase(SmallDatabase());
  vornel::AppendSegment(image, ChangedDatabase());
  return image;
}

// What a fuzz target reads, picked by the input's first byte: the bytes as
// they are; the bytes resealed (checksums recomputed, so that the field
// checks behind them are reached); or `sample` with the input's edits
// (offset, xor; a last odd byte cuts it) applied and resealed.
inline std::vector<uint8_t> FuzzedImage(const uint8_t *data, size_t size,
                                        std::vector<uint8_t> sample,
                                        void (*reseal)(std::vector<uint8_t> &)) {
  std::vector<uint8_t> image(data + 1, data + size);
  if (data[0] % 3 == 0) return image;
  if (data[0] % 3 == 2) {
    const uint8_t *edits = data + 1;
    const size_t count = size - 1;
    image = std::move(sample);
    for (size_t i = 0; i + 3 <= count; i += 3) {
      size_t at = (edits[i] | (edits[i + 1] << 8)) % (image.size() + 1);
      if (at == image.size())
        image.push_back(edits[i + 2]);
      else
        image[at] ^= edits[i + 2];
    }
    if (count % 3 == 1) image.resize(image.size() * edits[count - 1] / 256);
  }
  reseal(image);
  return image;
}

}  // namespace samples

#endif
