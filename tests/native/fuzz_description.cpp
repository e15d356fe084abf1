// Fuzz target: the description parser on any text. It must never crash; a
// description it accepts must encode to an image that decodes, and print as
// a text that parses to the same image.
#include <stdint.h>
#include <stdlib.h>

#include <string_view>

#include "vornel/codec.h"
#include "vornel/description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  vornel::Database db;
  vornel::DescriptionError error;
  if (!vornel::ParseDescription(text, db, error)) {
    if (error.line == 0 || error.message.empty()) abort();
    return 0;
  }
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::Database decoded;
  if (vornel::DecodeDatabase(image.data(), image.size(), decoded) != vornel::CodecStatus::kOk) abort();
  vornel::Database again;
  if (!vornel::ParseDescription(vornel::PrintDescription(decoded), again, error)) abort();
  if (vornel::EncodeDatabase(again) != image) abort();
  return 0;
}
