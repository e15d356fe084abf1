// The answer file's bytes as editors save them: the encoding (UTF-8 with or
// without a byte-order mark, UTF-16 with one, or the ANSI code page) and the
// lines of its [Configuration] section. The profile API cannot tell these
// apart, so the bytes are read here. No Win32 here: this also builds for the
// host, under the sanitizers and the fuzzer.
#ifndef KRN_APP_ANSWER_TEXT_H
#define KRN_APP_ANSWER_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

enum class AnswerEncoding {
  Ansi,     // no byte-order mark, and no valid UTF-8 beyond ASCII
  Utf8,     // a byte-order mark, or valid UTF-8 that is not plain ASCII
  Utf16LE,  // a byte-order mark FF FE
  Utf16BE,  // a byte-order mark FE FF
};

AnswerEncoding DetectAnswerEncoding(const std::string& bytes);

// The text of `bytes` in UTF-16 code units, without its byte-order mark;
// false when it is no valid text in `encoding` (not for Ansi, which the
// caller widens with the code page).
bool DecodeAnswerText(const std::string& bytes, AnswerEncoding encoding, std::u16string* text);

// The lines of the section `name` of an INI text (names compared ignoring
// ASCII case), without their blanks at either end, empty lines left out.
// False, with what is wrong in `fault` ("holds a NUL character", "has two
// [Configuration] sections"), when the text holds a NUL or the section
// stands twice. No section gives no lines.
bool SectionLines(const std::u16string& text, const char* name,
                  std::vector<std::u16string>* lines, std::string* fault);

// The bytes of an ANSI text as UTF-16 code units one for one, and back: for
// a text whose only use is to be split into lines.
std::u16string BytesAsUnits(const std::string& bytes);
std::string UnitsAsBytes(const std::u16string& units);

// The key of an entry line ("StateDir=..." gives "StateDir"), ASCII only,
// for a message.
std::string EntryKey(const std::u16string& line);

#endif
