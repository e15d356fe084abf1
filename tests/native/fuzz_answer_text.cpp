// Fuzz target: the answer file's reader on any bytes. It must never crash or
// read past its input; text it takes for UTF-8 must decode, and every line
// of the section must be a part of the text, without a line end.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/answer_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const AnswerEncoding encoding = DetectAnswerEncoding(bytes);
  std::u16string text;
  if (encoding == AnswerEncoding::Ansi) {
    text = BytesAsUnits(bytes);
    if (UnitsAsBytes(text) != bytes) abort();
  } else if (!DecodeAnswerText(bytes, encoding, &text)) {
    // Only a byte-order mark can promise what the bytes do not keep.
    if (bytes.size() < 2) abort();
    return 0;
  }
  std::vector<std::u16string> lines;
  std::string fault;
  if (!SectionLines(text, "Configuration", &lines, &fault)) {
    if (fault.empty()) abort();
    return 0;
  }
  for (const std::u16string &line : lines) {
    if (line.empty() || line.find_first_of(u"\r\n") != std::u16string::npos) abort();
    if (text.find(line) == std::u16string::npos) abort();
    EntryKey(line);
  }
  return 0;
}
