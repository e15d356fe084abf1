// Fuzz target: the answer file's reader and writer on any bytes. They must
// never crash or read past their input; text the reader takes for UTF-8 must
// decode, every line of the section must be a part of the text, without a
// line end, and the bytes it read encode back as they were. Where the text
// can be an answer file, what the writer makes of it can be one too, is
// read back in the same encoding with the section holding the entries
// written, and written again stays the same.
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

  const bool mark = HasUtf8Mark(bytes);
  if (EncodeAnswerText(text, encoding, mark) != bytes) abort();
  if (!AnswerTextFault(text).empty()) return 0;
  // A value the ANSI code page holds: its byte in an ANSI file, its
  // character in the others.
  const std::vector<std::u16string> entries = {
      encoding == AnswerEncoding::Ansi ? BytesAsUnits("TempDir=D:\\Caf\xE9")
                                       : std::u16string(u"TempDir=D:\\Caf\u00E9"),
      u"MaxConnections=9"};
  const std::u16string written = WithSection(text, "Configuration", entries);
  const std::string saved = EncodeAnswerText(written, encoding, mark);
  AnswerEncoding again;
  std::u16string read;
  if (!AnswerTextOf(saved, &again, &read, &fault) || again != encoding || read != written) abort();
  if (!AnswerTextFault(read).empty()) abort();
  if (!SectionLines(read, "Configuration", &lines, &fault)) abort();
  std::vector<std::u16string> values;
  for (const std::u16string &line : lines)
    if (line.front() != u';') values.push_back(line);
  if (values != entries) abort();
  if (WithSection(written, "Configuration", entries) != written) abort();
  return 0;
}
