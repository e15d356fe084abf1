// The answer file's bytes: the encodings editors save, the lines of its
// section, and the files that are refused (a NUL, the section twice, text
// that is not what its byte-order mark says).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/answer_text.h"

namespace {

const char* Name(AnswerEncoding encoding) {
  switch (encoding) {
    case AnswerEncoding::Ansi: return "ANSI";
    case AnswerEncoding::Utf8: return "UTF-8";
    case AnswerEncoding::Utf16LE: return "UTF-16LE";
    case AnswerEncoding::Utf16BE: return "UTF-16BE";
  }
  return "?";
}

// "StateDir=D:\Café" as each editor saves it.
std::string Utf16(const std::u16string& text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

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
    ASSERT_TRUE(DecodeAnswerText(row.bytes, row.encoding, &text));
    EXPECT_TRUE(text == cafe);
  }
  // Four bytes of UTF-8 come as a surrogate pair.
  std::u16string text;
  ASSERT_TRUE(DecodeAnswerText("\xF0\x9F\x98\x80", AnswerEncoding::Utf8, &text));
  EXPECT_TRUE(text == u"\U0001F600");
}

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
  EXPECT_FALSE(DecodeAnswerText("\xEF\xBB\xBF" "Caf\xE9", AnswerEncoding::Utf8, &text));
  EXPECT_FALSE(DecodeAnswerText("\xFF\xFE" "a", AnswerEncoding::Utf16LE, &text));
  EXPECT_TRUE(UnitsAsBytes(BytesAsUnits("Caf\xE9\x80")) == "Caf\xE9\x80");
}

TEST(SectionLines, TheSectionsLinesAndWhatIsRefused) {
  const struct {
    const char* name;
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
    if (row.accepted) EXPECT_TRUE(lines == row.lines) << lines.size() << " lines";
  }
  EXPECT_EQ(EntryKey(u"StateDir =D:\\\u03A9"), "StateDir");
}

}  // namespace
