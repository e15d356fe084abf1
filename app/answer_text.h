// The answer file's bytes as editors save them: the encoding (UTF-8 with or
// without a byte-order mark, UTF-16 with one, or the ANSI code page), the
// lines of its [Configuration] section, whether a file can be an answer file
// at all, and the file's text with that section written into it, every other
// line kept as it was. The profile API cannot tell the encodings apart, so
// the bytes are read and written here. No Win32 here: this also builds for
// the host, under the sanitizers and the fuzzer.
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

// The text of an answer file's bytes, and the encoding it was saved in: the
// ANSI code page's bytes come as code units one for one (BytesAsUnits), for
// the caller to widen with the code page. False, with what is wrong in
// `fault` ("is not valid UTF-8 text"), when a byte-order mark or UTF-8
// promises what the bytes do not keep.
bool AnswerTextOf(const std::string& bytes, AnswerEncoding* encoding, std::u16string* text,
                  std::string* fault);

// The bytes of `text` in `encoding`: UTF-8 with a byte-order mark when
// `mark`, UTF-16 always with one, the ANSI code page's units one for one.
// AnswerTextOf of bytes and EncodeAnswerText of its result give the bytes
// back as they were.
std::string EncodeAnswerText(const std::u16string& text, AnswerEncoding encoding, bool mark);
// Whether the bytes begin with UTF-8's byte-order mark.
bool HasUtf8Mark(const std::string& bytes);

// What keeps `text` from being an answer file; "" when it can be one: no
// NUL, and every line that is not blank a section ("[name]"), a comment
// (";" first) or an entry (a key, then "=" and its value). "it holds a NUL
// character", "line 3 is no section, entry or comment".
std::string AnswerTextFault(const std::u16string& text);

// `text` with the section `name` holding `entries`, one a line: the lines
// after the section's header up to its last entry are replaced (the blank
// lines and comments after that entry stay, as they stand before what
// follows); a second section of that name loses its header and entries, so
// that one remains; a missing section is appended at the end. Every other
// line and line end stays as it was; new lines end as the text's first line
// does (CR LF in a text without one). The entries hold no line end.
std::u16string WithSection(const std::u16string& text, const char* name,
                           const std::vector<std::u16string>& entries);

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
