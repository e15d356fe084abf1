// The answer file's bytes: the encodings editors save, the lines of its
// section, and the files that are refused (a NUL, the section twice, text
// that is not what its byte-order mark says); what can be an answer file to
// write, and the section written into a file with every other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/answer_text.h"

namespace {

// Gives each encoding a readable word, so a failed comparison prints "UTF-8" rather than a number.
// The tests wrap one side in std::string, which makes EXPECT_EQ compare the characters and not the
// two pointers.
const char* Name(AnswerEncoding encoding) {
  switch (encoding) {
    case AnswerEncoding::Ansi: return "ANSI";
    case AnswerEncoding::Utf8: return "UTF-8";
    case AnswerEncoding::Utf16LE: return "UTF-16LE";
    case AnswerEncoding::Utf16BE: return "UTF-16BE";
  }
  // Reached only for a value outside the four cases. A new enumerator needs its own case, since
  // two unnamed values would both give "?" and compare as equal.
  return "?";
}

// "StateDir=D:\Café" as each editor saves it.
std::string Utf16(const std::u16string& text, bool little) {
  // The byte-order mark is U+FEFF in the chosen order, FF FE for little endian and FE FF for big
  // endian.
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    // U+00E9 goes out as E9 00 in little endian and 00 E9 in big endian. The braces build a
    // two-character string, so the zero byte is kept; appending through a char pointer would stop
    // at it.
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// All four rows hold the same text, so a single expected string serves them all. It has no U+FEFF
// at its front: decoding must drop the mark.
TEST(AnswerText, EachEncodingIsToldAndDecoded) {
  const std::u16string cafe = u"[Configuration]\r\nStateDir=D:\\Caf\u00E9\r\n";
  const struct {
    const char* name;
    std::string bytes;
    AnswerEncoding encoding;
  } rows[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Configuration]\r\nStateDir=D:\\Caf\xC3\xA9\r\n",
       AnswerEncoding::Utf8},
      {"UTF-8 without one", "[Configuration]\r\nStateDir=D:\\Caf\xC3\xA9\r\n", AnswerEncoding::Utf8},
      {"UTF-16LE", Utf16(cafe, true), AnswerEncoding::Utf16LE},
      {"UTF-16BE", Utf16(cafe, false), AnswerEncoding::Utf16BE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Name(DetectAnswerEncoding(row.bytes)), std::string(Name(row.encoding)));
    std::u16string text;
    // A failed decode ends the test here, as the text compared next would mean nothing.
    ASSERT_TRUE(DecodeAnswerText(row.bytes, row.encoding, &text));
    EXPECT_TRUE(text == cafe);
  }
  // Four bytes of UTF-8 come as a surrogate pair.
  std::u16string text;
  // U+1F600 lies beyond 16 bits, so it must decode to the two units D83D DE00.
  ASSERT_TRUE(DecodeAnswerText("\xF0\x9F\x98\x80", AnswerEncoding::Utf8, &text));
  EXPECT_TRUE(text == u"\U0001F600");
}

// Without a mark, text counts as UTF-8 only if it is valid and holds something beyond ASCII; plain
// ASCII and the empty file stay ANSI. The limits are exact: F4 8F BF BF is U+10FFFF and passes,
// while F4 90 80 80 would be U+110000 and does not. ED A0 80 would be the surrogate U+D800, and C0
// AF spells a slash in two bytes where one is enough.
TEST(AnswerText, TextThatIsNoValidUtf8IsTheCodePages) {
  const struct {
    const char* name;
    std::string bytes;
    AnswerEncoding encoding;
  } rows[] = {
      {"plain ASCII", "[Configuration]\r\nTempDir=C:\\T\r\n", AnswerEncoding::Ansi},
      {"an ANSI e acute", "StateDir=D:\\Caf\xE9", AnswerEncoding::Ansi},
      {"a cut sequence", "Caf\xC3", AnswerEncoding::Ansi},
      {"an overlong slash", "\xC0\xAF", AnswerEncoding::Ansi},
      {"a surrogate", "\xED\xA0\x80", AnswerEncoding::Ansi},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", AnswerEncoding::Ansi},
      {"empty", "", AnswerEncoding::Ansi},
      {"the largest code point", "\xF4\x8F\xBF\xBF", AnswerEncoding::Utf8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Name(DetectAnswerEncoding(row.bytes)), std::string(Name(row.encoding)));
  }
  std::u16string text;
  // With the encoding given as UTF-8, a bad byte makes decoding fail; it does not fall back to the
  // code page. The literal is split because C, a and f are hex digits and would otherwise be read
  // as part of the \xBF escape.
  EXPECT_FALSE(DecodeAnswerText("\xEF\xBB\xBF" "Caf\xE9", AnswerEncoding::Utf8, &text));
  // One byte after the mark is only half a UTF-16 unit, so this must fail too.
  EXPECT_FALSE(DecodeAnswerText("\xFF\xFE" "a", AnswerEncoding::Utf16LE, &text));
  // Bytes from 0x80 up must survive the way to units and back, because ANSI files are carried
  // through the section code in that form.
  EXPECT_TRUE(UnitsAsBytes(BytesAsUnits("Caf\xE9\x80")) == "Caf\xE9\x80");
}

TEST(SectionLines, TheSectionsLinesAndWhatIsRefused) {
  const struct {
    const char* name;
    // Held as a string object because one row has a NUL inside it. That NUL is appended as a
    // character, since building from a literal stops at the first NUL and would lose the rest.
    std::u16string text;
    bool accepted;
    std::vector<std::u16string> lines;
    const char* fault;
  } rows[] = {
      {"lines trimmed, other sections passed over",
       u"[Other]\r\nStateDir=X\r\n[ configuration ]\r\n  StateDir = D:\\S \r\n\r\n; note\n"
       u"TempDir=E:\\T\r[Last]\r\nTempDir=F:\\",
       true, {u"StateDir = D:\\S", u"; note", u"TempDir=E:\\T"}, ""},
      {"no section", u"StateDir=D:\\S\r\n", true, {}, ""},
      {"an empty section", u"[Configuration]\r\n", true, {}, ""},
      {"the section twice", u"[Configuration]\r\nStateDir=D:\\A\r\n[Other]\r\n[CONFIGURATION]\r\n",
       false, {}, "has two [Configuration] sections"},
      {"a NUL", std::u16string(u"[Configuration]\r\nStateDir=D:\\A") + u'\0' + u"B\r\n", false,
       {}, "holds a NUL character"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::u16string> lines;
    std::string fault;
    EXPECT_EQ(SectionLines(row.text, "Configuration", &lines, &fault), row.accepted);
    EXPECT_EQ(fault, row.fault);
    // The lines are compared only for accepted text; after a refusal the test expects nothing of
    // them.
    if (row.accepted) EXPECT_TRUE(lines == row.lines) << lines.size() << " lines";
  }
  // The blank before the equals sign is not part of the key, and a value that does not fit in one
  // byte, here U+03A9, does not disturb it.
  EXPECT_EQ(EntryKey(u"StateDir =D:\\\u03A9"), "StateDir");
}

TEST(AnswerText, WhatCanBeAnAnswerFileToWrite) {
  const struct {
    const char* name;
    std::u16string text;
    // An empty fault means the text can be an answer file.
    const char* fault;
  } rows[] = {
      {"empty", u"", ""},
      {"sections, entries, comments and blank lines",
       u"; answers\r\n[Configuration]\r\n  TempDir = C:\\T \r\n\t\r\n[Site] ; ours\nName=\nA=b=c", ""},
      {"an entry before any section", u"Key=Value\r\n[Configuration]\r\n", ""},
      {"a line that is none of them", u"[Configuration]\r\nTempDir=C:\\T\r\nexit code 0\r\n",
       "line 3 is no section, entry or comment"},
      {"an entry without its key", u"=C:\\T", "line 1 is no section, entry or comment"},
      {"a header not closed", u"[Site]\r\n[Configuration\r\n",
       "line 2 is no section, entry or comment"},
      {"lines counted at CR alone", u"[Site]\rA=1\rB\r", "line 3 is no section, entry or comment"},
      {"a NUL", std::u16string(u"[Site]\r\nA=") + u'\0' + u"\r\n", "it holds a NUL character"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AnswerTextFault(row.text), row.fault);
  }
}

// New entries take the place of everything from the header to the section's last entry, so
// comments between old entries go while blank lines and comments after the last one stay. Inserted
// lines use the file's first line end, or CRLF in a new file. In the lone CR row the last entry
// ends in CRLF instead, because a CR there would join the blank line's LF and swallow that line.
TEST(WithSection, TheSectionIsReplacedAndEveryOtherLineKept) {
  const std::vector<std::u16string> entries = {u"TempDir=D:\\T", u"MaxConnections=9"};
  const struct {
    const char* name;
    std::u16string text, written;
  } rows[] = {
      {"a new file", u"", u"[Configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9\r\n"},
      {"missing, appended with the file's line ends", u"[Site]\nA=1\n",
       u"[Site]\nA=1\n[Configuration]\nTempDir=D:\\T\nMaxConnections=9\n"},
      {"missing from a file with no final line end", u"[Site]\r\nA=1",
       u"[Site]\r\nA=1\r\n[Configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9\r\n"},
      {"a section of a longer name is another", u"[ConfigurationOld]\r\nTempDir=C:\\Z\r\n",
       u"[ConfigurationOld]\r\nTempDir=C:\\Z\r\n[Configuration]\r\nTempDir=D:\\T\r\n"
       u"MaxConnections=9\r\n"},
      {"first, a key this run did not use dropped",
       u"[Configuration]\r\nTempDir=C:\\Old\r\nStateDir=C:\\S\r\n[Site]\r\nA=1\r\n",
       u"[Configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9\r\n[Site]\r\nA=1\r\n"},
      {"last, with no final line end", u"[Site]\r\nA=1\r\n[configuration]\r\nTempDir=C:\\Old",
       u"[Site]\r\nA=1\r\n[configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9"},
      {"comments: those after the last entry stay, the header as written",
       u"; head\r\n [ Configuration ] \r\n; old values\r\nTempDir=C:\\Old\r\n\r\n; the site's\r\n"
       u"[Site]\r\nName=x\r\n",
       u"; head\r\n [ Configuration ] \r\nTempDir=D:\\T\r\nMaxConnections=9\r\n\r\n; the site's\r\n"
       u"[Site]\r\nName=x\r\n"},
      {"an empty section", u"[Configuration]\r\n\r\n[Site]\r\n",
       u"[Configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9\r\n\r\n[Site]\r\n"},
      {"a header that ends the file", u"[Site]\nA=1\n[Configuration]",
       u"[Site]\nA=1\n[Configuration]\nTempDir=D:\\T\nMaxConnections=9\n"},
      // As the profile API leaves a file whose byte-order mark it did not know.
      {"two sections become one, in the first's place",
       u"[Configuration]\r\nTempDir=C:\\A\r\n[Site]\r\nA=1\r\n[Configuration]\r\n"
       u"TempDir=C:\\B\r\n; end\r\n",
       u"[Configuration]\r\nTempDir=D:\\T\r\nMaxConnections=9\r\n[Site]\r\nA=1\r\n; end\r\n"},
      {"CR line ends", u"[Configuration]\rTempDir=C:\\A\r",
       u"[Configuration]\rTempDir=D:\\T\rMaxConnections=9\r"},
      {"mixed line ends: each kept, new ones as the first line's",
       u"[Site]\nA=1\r\n[Configuration]\r\nX=1\r\n[End]\r\n",
       u"[Site]\nA=1\r\n[Configuration]\r\nTempDir=D:\\T\nMaxConnections=9\n[End]\r\n"},
      // The fuzzer's find: a lone CR and an LF after it would be one line end.
      {"a lone CR before a blank line's LF", u"; \r[Configuration]\n\n",
       u"; \r[Configuration]\nTempDir=D:\\T\rMaxConnections=9\r\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::u16string written = WithSection(row.text, "Configuration", entries);
    // The message narrows each unit to one char, which loses nothing here because the rows are all
    // ASCII.
    EXPECT_TRUE(written == row.written) << std::string(written.begin(), written.end());
    // What is written reads back as the entries, and writing it again changes nothing.
    std::vector<std::u16string> lines;
    std::string fault;
    // This also proves that two sections were merged, since SectionLines refuses a text that has
    // the section twice.
    ASSERT_TRUE(SectionLines(written, "Configuration", &lines, &fault)) << fault;
    std::vector<std::u16string> read;
    // Comments kept after the last entry come back as lines of the section, as "; the site's"
    // does, and must be left out before comparing. Calling front() needs a non-empty line, which
    // holds because SectionLines drops blank ones.
    for (const std::u16string& line : lines)
      if (line.front() != u';') read.push_back(line);
    EXPECT_TRUE(read == entries) << read.size() << " entries";
    EXPECT_TRUE(WithSection(written, "Configuration", entries) == written);
  }
}

// Follows a whole rewrite from bytes to bytes: AnswerTextOf detects and decodes, WithSection
// replaces the entries, and EncodeAnswerText writes the result in the encoding found.
TEST(WithSection, TheFileIsWrittenInTheEncodingItWasReadIn) {
  // A comment of another section that the ANSI code page cannot hold, and a
  // value it can.
  const std::u16string before = u"; \u03A9mega\r\n[Configuration]\r\nTempDir=C:\\A\r\n";
  const std::u16string after = u"; \u03A9mega\r\n[Configuration]\r\nTempDir=D:\\Caf\u00E9\r\n";
  const struct {
    const char* name;
    std::string bytes, written;
  } rows[] = {
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF; \xCE\xA9mega\r\n[Configuration]\r\nTempDir=C:\\A\r\n",
       "\xEF\xBB\xBF; \xCE\xA9mega\r\n[Configuration]\r\nTempDir=D:\\Caf\xC3\xA9\r\n"},
      {"UTF-8 without one", "; \xCE\xA9mega\r\n[Configuration]\r\nTempDir=C:\\A\r\n",
       "; \xCE\xA9mega\r\n[Configuration]\r\nTempDir=D:\\Caf\xC3\xA9\r\n"},
      {"UTF-16LE", Utf16(before, true), Utf16(after, true)},
      {"UTF-16BE", Utf16(before, false), Utf16(after, false)},
      {"the ANSI code page", "; Caf\xE9\r\n[Configuration]\r\nTempDir=C:\\A\r\n",
       "; Caf\xE9\r\n[Configuration]\r\nTempDir=D:\\Caf\xE9\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Has no value until AnswerTextOf sets it, so the assertion must come before any use.
    AnswerEncoding encoding;
    std::u16string text;
    std::string fault;
    ASSERT_TRUE(AnswerTextOf(row.bytes, &encoding, &text, &fault)) << fault;
    // Unchanged text must encode to the very bytes it came from. AnswerEncoding::Utf8 stands for
    // files with and without a mark, so the mark is asked of the original bytes and passed along
    // separately.
    EXPECT_TRUE(EncodeAnswerText(text, encoding, HasUtf8Mark(row.bytes)) == row.bytes);
    // The value as the caller gives it: widened from the code page, or its
    // bytes one for one in an ANSI file.
    const std::u16string value = encoding == AnswerEncoding::Ansi
                                     ? BytesAsUnits("TempDir=D:\\Caf\xE9")
                                     : std::u16string(u"TempDir=D:\\Caf\u00E9");
    const std::string written = EncodeAnswerText(WithSection(text, "Configuration", {value}),
                                                 encoding, HasUtf8Mark(row.bytes));
    EXPECT_TRUE(written == row.written);
    // The next run must detect the same encoding. In the ANSI row the lone E9 before a CR is not
    // valid UTF-8, so the file still reads as ANSI.
    EXPECT_EQ(Name(DetectAnswerEncoding(written)), std::string(Name(encoding)));
  }
  // A character beyond the 16-bit units comes back as its four bytes.
  EXPECT_EQ(EncodeAnswerText(u"\U0001F600", AnswerEncoding::Utf8, false), "\xF0\x9F\x98\x80");
  std::string fault;
  AnswerEncoding encoding;
  std::u16string text;
  // The mark promises big-endian UTF-16 but a single byte follows, so the file is refused with a
  // reason rather than read as ANSI.
  EXPECT_FALSE(AnswerTextOf("\xFE\xFF" "a", &encoding, &text, &fault));
  EXPECT_EQ(fault, "is not valid UTF-16 text");
}

}  // namespace
