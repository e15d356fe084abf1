// Sample databases and image surgery shared by the codec and description
// tests: a small database of every part, and resealing of checksums so that
// a changed field reaches the checks behind them.
#ifndef KRN_TESTS_NATIVE_CODEC_SAMPLES_H
#define KRN_TESTS_NATIVE_CODEC_SAMPLES_H

#include <string.h>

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

}  // namespace samples

#endif
