// The answer file's encodings, its section's lines, and its text with the
// section written into it.
#include "app/answer_text.h"

namespace {

// Turns the bytes of an answer file into UTF-16 code units and back, and finds or rewrites one
// section in between. AnswerTextOf picks an encoding with DetectAnswerEncoding, then either widens
// the bytes one for one or decodes them. SectionLines, AnswerTextFault and WithSection work on
// those units through SplitLines and KindOf, so reading, checking and writing agree on what a line
// and a header are. EncodeAnswerText needs the encoding that AnswerTextOf reported and, for UTF-8,
// the answer of HasUtf8Mark on the same bytes. No state is kept between calls.
bool StartsWith(const std::string& bytes, const char* prefix, std::size_t size) {
  return bytes.size() >= size && bytes.compare(0, size, prefix, size) == 0;
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is
// malformed (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(const std::string& bytes, std::size_t at, char32_t* point) {
  // `at` must lie inside `bytes`: the first byte is read before any length check.
  const unsigned char first = static_cast<unsigned char>(bytes[at]);
  std::size_t size;
  char32_t value, least;
  if (first < 0x80) {
    *point = first;
    return 1;
  } else if ((first & 0xE0) == 0xC0) {
    size = 2, value = first & 0x1F, least = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    size = 3, value = first & 0x0F, least = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    size = 4, value = first & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the bytes is refused here, before the loop reads its
  // continuation bytes.
  if (at + size > bytes.size()) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the value goes 0x02, 0x82, 0x20AC, the
    // euro sign.
    value = (value << 6) | (next & 0x3F);
  }
  // `least` catches overlong forms: C0 80 gives 0, below the 0x80 a two-byte sequence must reach,
  // and is refused.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *point = value;
  return size;
}

bool IsLineBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string TrimmedLine(const std::u16string& line) {
  std::size_t first = 0, last = line.size();
  while (first < last && IsLineBlank(line[first])) ++first;
  while (last > first && IsLineBlank(line[last - 1])) --last;
  return line.substr(first, last - first);
}

// A line of a text: its characters from `start` to `end`, then its line end
// (CR LF, LF or CR) up to `next`; the text's last line may have none.
struct TextLine {
  std::size_t start, end, next;
};

// The offsets cover the text without gaps, since each line starts at the `next` of the one before;
// WithSection relies on this to copy untouched stretches. "a\r\nb" gives {0, 1, 3} and {3, 4, 4}.
// An empty text has no lines, and a line end at the very end of the text opens no further one.
std::vector<TextLine> SplitLines(const std::u16string& text) {
  std::vector<TextLine> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::size_t next = end < text.size() ? end + 1 : end;
    // CR LF counts as one line end. The test of `next` comes first, as on a last line without a
    // line end `end` is already past the text.
    if (next < text.size() && text[end] == u'\r' && text[next] == u'\n') ++next;
    lines.push_back({start, end, next});
    start = next;
  }
  return lines;
}

// Folds only a to z, on both sides, so the result does not depend on a locale. Both must end
// together: a mere prefix is no match.
bool SameName(const std::u16string& text, const char* name) {
  std::size_t i = 0;
  for (; i < text.size() && name[i] != '\0'; ++i) {
    char16_t a = text[i], b = static_cast<unsigned char>(name[i]);
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - u'a' + u'A');
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - u'a' + u'A');
    if (a != b) return false;
  }
  return i == text.size() && name[i] == '\0';
}

enum class LineKind {
  Blank,
  Section,  // a header of another section
  Named,    // the header of the section named
  Comment,
  Other,    // an entry, or what the reader takes for one
};

// What a trimmed line is; a header's name runs from its '[' to its first ']'
// (or to the line's end), blanks around it left out.
LineKind KindOf(const std::u16string& line, const char* name) {
  if (line.empty()) return LineKind::Blank;
  if (line.front() == u';') return LineKind::Comment;
  if (line.front() != u'[') return LineKind::Other;
  const std::size_t close = line.find(u']');
  const std::u16string section =
      close == std::u16string::npos ? line.substr(1) : line.substr(1, close - 1);
  // An empty `name` matches no header, not even "[]"; AnswerTextFault passes one to have each
  // header come out as Section.
  return *name != '\0' && SameName(TrimmedLine(section), name) ? LineKind::Named
                                                                 : LineKind::Section;
}

}  // namespace

// A byte-order mark decides before the content is looked at. Without one, a single malformed
// sequence makes the whole text Ansi, and so does pure ASCII. The bytes 47 72 C3 B6 are Utf8,
// while 47 72 F6 is Ansi, because F6 cannot begin a sequence.
AnswerEncoding DetectAnswerEncoding(const std::string& bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) return AnswerEncoding::Utf8;
  if (StartsWith(bytes, "\xFF\xFE", 2)) return AnswerEncoding::Utf16LE;
  if (StartsWith(bytes, "\xFE\xFF", 2)) return AnswerEncoding::Utf16BE;
  bool beyondAscii = false;
  char32_t point;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = Utf8Sequence(bytes, at, &point);
    if (size == 0) return AnswerEncoding::Ansi;
    beyondAscii = beyondAscii || size > 1;
    at += size;
  }
  return beyondAscii ? AnswerEncoding::Utf8 : AnswerEncoding::Ansi;
}

bool DecodeAnswerText(const std::string& bytes, AnswerEncoding encoding, std::u16string* text) {
  text->clear();
  switch (encoding) {
    case AnswerEncoding::Ansi:
      return false;
    case AnswerEncoding::Utf8: {
      std::size_t at = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
      char32_t point;
      while (at < bytes.size()) {
        const std::size_t size = Utf8Sequence(bytes, at, &point);
        if (size == 0) return false;
        // Code points past U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
        // gives D83D and DE00.
        if (point >= 0x10000) {
          point -= 0x10000;
          text->push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
          text->push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
          text->push_back(static_cast<char16_t>(point));
        }
        at += size;
      }
      return true;
    }
    case AnswerEncoding::Utf16LE:
    case AnswerEncoding::Utf16BE: {
      if (bytes.size() % 2 != 0) return false;
      const bool little = encoding == AnswerEncoding::Utf16LE;
      // Starts behind the two bytes of the mark without checking them, so the encoding must come
      // from DetectAnswerEncoding, which reports UTF-16 only when the mark is there.
      for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[at]);
        const unsigned char b = static_cast<unsigned char>(bytes[at + 1]);
        text->push_back(static_cast<char16_t>(little ? (b << 8) | a : (a << 8) | b));
      }
      return true;
    }
  }
  return false;
}

bool SectionLines(const std::u16string& text, const char* name,
                  std::vector<std::u16string>* lines, std::string* fault) {
  lines->clear();
  if (text.find(u'\0') != std::u16string::npos) {
    *fault = "holds a NUL character";
    return false;
  }
  bool inSection = false, seen = false;
  for (const TextLine& at : SplitLines(text)) {
    const std::u16string line = TrimmedLine(text.substr(at.start, at.end - at.start));
    const LineKind kind = KindOf(line, name);
    if (kind == LineKind::Blank) continue;
    if (kind == LineKind::Section || kind == LineKind::Named) {
      // Any header switches the state, so lines before the first header or under another section
      // are dropped.
      inSection = kind == LineKind::Named;
      // `seen` is set by the header itself, so a repeated section is refused even when the first
      // one was empty.
      if (inSection && seen) {
        *fault = std::string("has two [") + name + "] sections";
        return false;
      }
      seen = seen || inSection;
      continue;
    }
    // Comment lines of the section are handed over too; only blank lines and headers are held
    // back.
    if (inSection) lines->push_back(line);
  }
  return true;
}

bool AnswerTextOf(const std::string& bytes, AnswerEncoding* encoding, std::u16string* text,
                  std::string* fault) {
  *encoding = DetectAnswerEncoding(bytes);
  if (*encoding == AnswerEncoding::Ansi) {
    *text = BytesAsUnits(bytes);
    return true;
  }
  if (DecodeAnswerText(bytes, *encoding, text)) return true;
  *fault = std::string("is not valid ") + (*encoding == AnswerEncoding::Utf8 ? "UTF-8" : "UTF-16") +
           " text";
  return false;
}

// AnswerEncoding::Utf8 stands for text with and without a mark, so a caller that writes the file
// back has to ask for the mark separately.
bool HasUtf8Mark(const std::string& bytes) { return StartsWith(bytes, "\xEF\xBB\xBF", 3); }

std::string EncodeAnswerText(const std::u16string& text, AnswerEncoding encoding, bool mark) {
  std::string bytes;
  switch (encoding) {
    case AnswerEncoding::Ansi:
      return UnitsAsBytes(text);
    case AnswerEncoding::Utf8:
      if (mark) bytes = "\xEF\xBB\xBF";
      for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        // A high surrogate followed by a low one is joined into one code point, and `++i` below
        // steps over the second unit. D83D DE00 becomes U+1F600, written as F0 9F 98 80.
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
          point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (point < 0x80) {
          bytes += static_cast<char>(point);
        } else if (point < 0x800) {
          bytes += static_cast<char>(0xC0 | (point >> 6));
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
          bytes += static_cast<char>(0xE0 | (point >> 12));
          bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        } else {
          bytes += static_cast<char>(0xF0 | (point >> 18));
          bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
          bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
          bytes += static_cast<char>(0x80 | (point & 0x3F));
        }
      }
      return bytes;
    case AnswerEncoding::Utf16LE:
    case AnswerEncoding::Utf16BE: {
      const bool little = encoding == AnswerEncoding::Utf16LE;
      bytes = little ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
      }
      return bytes;
    }
  }
  return bytes;
}

std::string AnswerTextFault(const std::u16string& text) {
  if (text.find(u'\0') != std::u16string::npos) return "it holds a NUL character";
  std::size_t number = 0;
  for (const TextLine& at : SplitLines(text)) {
    // Blank lines count as well, so the number in the message is the one an editor shows, from 1.
    ++number;
    const std::u16string line = TrimmedLine(text.substr(at.start, at.end - at.start));
    const LineKind kind = KindOf(line, "");
    // Stricter than KindOf, which takes a header without its ']': here such a line is a fault, as
    // is an entry with nothing before its '='.
    const bool sound = kind == LineKind::Blank || kind == LineKind::Comment ||
                       (kind == LineKind::Section && line.find(u']') != std::u16string::npos) ||
                       (kind == LineKind::Other && line.front() != u'=' &&
                        line.find(u'=') != std::u16string::npos);
    if (!sound) return "line " + std::to_string(number) + " is no section, entry or comment";
  }
  return "";
}

std::u16string WithSection(const std::u16string& text, const char* name,
                           const std::vector<std::u16string>& entries) {
  const std::vector<TextLine> lines = SplitLines(text);
  std::u16string newline = u"\r\n";
  if (!lines.empty() && lines.front().next > lines.front().end)
    newline = text.substr(lines.front().end, lines.front().next - lines.front().end);
  std::u16string block;
  for (const std::u16string& entry : entries) block += entry + newline;
  // Classifies line `i` of the original text; `text` and `lines` stay unchanged while `written`
  // grows, so the offsets stay valid.
  const auto kindAt = [&](std::size_t i) {
    return KindOf(TrimmedLine(text.substr(lines[i].start, lines[i].end - lines[i].start)), name);
  };

  std::u16string written;
  std::size_t copied = 0;  // the text before this is in `written`
  bool placed = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kindAt(i) != LineKind::Named) continue;
    // The section runs to the next header; its entries end at its last line
    // that is neither blank nor a comment.
    std::size_t next = i + 1, last = i;
    for (; next < lines.size(); ++next) {
      const LineKind kind = kindAt(next);
      if (kind == LineKind::Section || kind == LineKind::Named) break;
      if (kind == LineKind::Other) last = next;
    }
    if (!placed) {
      // Copies up to and including the header, then puts the new entries in place of the old. With
      // "B=2" for "[Configuration]", "A=1", ";n", "[X]", `last` is the line "A=1", so the result
      // is "[Configuration]", "B=2", ";n", "[X]".
      written += text.substr(copied, lines[i].next - copied);
      if (lines[i].next == lines[i].end) written += newline;  // a header that ends the text
      written += block;
      // An entry that ended the text without a line end: so does the last one
      // written. A lone CR before the LF of a blank line that follows would
      // become one line end with it: that line ends CR LF.
      const std::size_t after = lines[last].next;
      if (last > i && after == lines[last].end && !block.empty())
        written.resize(written.size() - newline.size());
      else if (!block.empty() && newline == u"\r" && after < text.size() && text[after] == u'\n')
        written += u'\n';
      placed = true;
    } else {
      // For a repeated section, the text before its header is kept, and the header through its
      // last entry is skipped by moving `copied` past them. Comments between those entries go with
      // them.
      written += text.substr(copied, lines[i].start - copied);
    }
    copied = lines[last].next;
    // The loop's own increment then lands on the header that ended this section, so that one is
    // examined too.
    i = next - 1;
  }
  written += text.substr(copied);
  if (placed) return written;
  // Without this line end the new header would be glued to the text's last line and not be read as
  // a header.
  if (!written.empty() && written.back() != u'\n' && written.back() != u'\r') written += newline;
  written += u'[';
  for (const char* c = name; *c != '\0'; ++c) written += static_cast<unsigned char>(*c);
  return written + u']' + newline + block;
}

std::u16string BytesAsUnits(const std::string& bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  // The cast keeps bytes from 0x80 up in the range 0x80 to 0xFF; a signed char would be widened to
  // 0xFF80 and above, and the code page's character would be lost.
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

std::string UnitsAsBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size());
  // Keeps the low eight bits only, so it reverses BytesAsUnits but loses part of any unit above
  // 0xFF.
  for (char16_t c : units) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::string EntryKey(const std::u16string& line) {
  std::string key;
  for (char16_t c : line.substr(0, line.find(u'='))) key += c < 0x80 ? static_cast<char>(c) : '?';
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  return key;
}
