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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image = samples::FuzzedImage(
      data, size, vornel::EncodeDatabase(samples::SmallDatabase()), samples::Reseal);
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
