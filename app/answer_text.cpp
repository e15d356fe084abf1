// The answer file's encodings and its section's lines.
#include "app/answer_text.h"

namespace {

bool StartsWith(const std::string& bytes, const char* prefix, std::size_t size) {
  return bytes.size() >= size && bytes.compare(0, size, prefix, size) == 0;
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is
// malformed (overlong, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Sequence(const std::string& bytes, std::size_t at, char32_t* point) {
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
  if (at + size > bytes.size()) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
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

}  // namespace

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
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = TrimmedLine(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      const std::u16string section =
          close == std::u16string::npos ? line.substr(1) : line.substr(1, close - 1);
      inSection = SameName(TrimmedLine(section), name);
      if (inSection && seen) {
        *fault = std::string("has two [") + name + "] sections";
        return false;
      }
      seen = seen || inSection;
      continue;
    }
    if (inSection) lines->push_back(line);
  }
  return true;
}

std::u16string BytesAsUnits(const std::string& bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

std::string UnitsAsBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size());
  for (char16_t c : units) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::string EntryKey(const std::u16string& line) {
  std::string key;
  for (char16_t c : line.substr(0, line.find(u'='))) key += c < 0x80 ? static_cast<char>(c) : '?';
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  return key;
}
