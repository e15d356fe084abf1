// Fuzz target: the file codec. It must never crash or read past the input,
// and every image it accepts must encode back to the same bytes and print as
// a description that parses back. The first byte picks what is decoded:
// the bytes as they are; the bytes resealed (checksums recomputed, so that
// the field checks behind them are reached); or a valid sample image with
// the input's edits (offset, xor) applied and resealed.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "codec_samples.h"
#include "vornel/codec.h"
#include "vornel/description.h"

namespace {

std::vector<uint8_t> EditedSample(const uint8_t *edits, size_t size) {
  std::vector<uint8_t> image = vornel::EncodeDatabase(samples::SmallDatabase());
  for (size_t i = 0; i + 3 <= size; i += 3) {
    size_t at = (edits[i] | (edits[i + 1] << 8)) % (image.size() + 1);
    if (at == image.size())
      image.push_back(edits[i + 2]);
    else
      image[at] ^= edits[i + 2];
  }
  if (size % 3 == 1) image.resize(image.size() * edits[size - 1] / 256);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image;
  switch (data[0] % 3) {
    case 0: image.assign(data + 1, data + size); break;
    case 1:
      image.assign(data + 1, data + size);
      samples::Reseal(image);
      break;
    default:
      image = EditedSample(data + 1, size - 1);
      samples::Reseal(image);
      break;
  }
  vornel::Database db;
  if (vornel::DecodeDatabase(image.data(), image.size(), db) != vornel::CodecStatus::kOk) return 0;
  if (vornel::EncodeDatabase(db) != image) abort();
  vornel::Database again;
  vornel::DescriptionError error;
  std::string text = vornel::PrintDescription(db);
  if (!vornel::ParseDescription(text, again, error)) abort();
  if (vornel::EncodeDatabase(again) != image) abort();
  return 0;
}
