// JSON, read.
#include "core/json.h"

const char* JsonKindName(Json::Kind kind) {
  switch (kind) {
    case Json::Null: return "null";
    case Json::Boolean: return "a boolean";
    case Json::Number: return "a number";
    case Json::String: return "a string";
    case Json::Array: return "an array";
    case Json::Object: return "an object";
  }
  return "";
}

namespace {

// A strict reader of RFC 8259 JSON: no comments, no trailing commas, no
// lone surrogates; nesting kept shallow.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Read(Json* value, std::string* error) {
    if (!Value(value, 0)) {
      *error = error_ + " (at byte " + std::to_string(at_) + ")";
      return false;
    }
    Blanks();
    if (at_ != text_.size()) {
      *error = "the text is not one JSON value: more follows at byte " + std::to_string(at_);
      return false;
    }
    return true;
  }

 private:
  static constexpr int kDeepest = 16;

  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  bool Word(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  bool Value(Json* value, int depth) {
    if (depth > kDeepest) return Fail("the JSON nests deeper than 16");
    Blanks();
    if (at_ >= text_.size()) return Fail("the text ends where a value belongs");
    const char c = text_[at_];
    if (c == '{') return ObjectValue(value, depth);
    if (c == '[') return ArrayValue(value, depth);
    if (c == '"') {
      value->kind = Json::String;
      return StringValue(&value->text);
    }
    for (const bool truth : {true, false})
      if (Word(truth ? "true" : "false")) {
        value->kind = Json::Boolean;
        value->boolean = truth;
        return true;
      }
    if (Word("null")) {
      value->kind = Json::Null;
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return NumberValue(value);
    return Fail("no JSON value begins here");
  }

  bool ObjectValue(Json* value, int depth) {
    value->kind = Json::Object;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Blanks();
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("a property name belongs here");
      std::string name;
      if (!StringValue(&name)) return false;
      Blanks();
      if (at_ >= text_.size() || text_[at_] != ':') return Fail("a ':' belongs here");
      ++at_;
      Json member;
      if (!Value(&member, depth + 1)) return false;
      for (const JsonProperty& earlier : value->members)
        if (earlier.name == name) return Fail("the property " + name + " is given twice");
      value->members.push_back({name, std::move(member)});
      Blanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      }
      return Fail("a ',' or '}' belongs here");
    }
  }

  bool ArrayValue(Json* value, int depth) {
    value->kind = Json::Array;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      Json item;
      if (!Value(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
      Blanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      }
      return Fail("a ',' or ']' belongs here");
    }
  }

  bool NumberValue(Json* value) {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > first;
    };
    if (text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') ++at_;
    else if (!digits()) return Fail("a number needs a digit");
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return Fail("a number's fraction needs a digit");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return Fail("a number's exponent needs a digit");
    }
    value->kind = Json::Number;
    value->text = text_.substr(start, at_ - start);
    return true;
  }

  bool Hex4(unsigned* unit) {
    if (at_ + 4 > text_.size()) return Fail("a \\u escape needs four hex digits");
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      *unit <<= 4;
      if (c >= '0' && c <= '9') *unit |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') *unit |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') *unit |= static_cast<unsigned>(c - 'A' + 10);
      else return Fail("a \\u escape needs four hex digits");
    }
    return true;
  }

  static void PutUtf8(unsigned point, std::string* out) {
    if (point < 0x80) {
      *out += static_cast<char>(point);
    } else if (point < 0x800) {
      *out += static_cast<char>(0xC0 | (point >> 6));
      *out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      *out += static_cast<char>(0xE0 | (point >> 12));
      *out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (point >> 18));
      *out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  // One UTF-8 sequence, checked, copied whole.
  bool Utf8Sequence(std::string* out) {
    const unsigned char lead = static_cast<unsigned char>(text_[at_]);
    int more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (lead >= 0xF5 || more < 0) return Fail("the text is not UTF-8");
    if (at_ + static_cast<std::size_t>(more) >= text_.size()) return Fail("the text is not UTF-8");
    unsigned point = lead & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
      const unsigned char next = static_cast<unsigned char>(text_[at_ + static_cast<std::size_t>(i)]);
      if ((next & 0xC0) != 0x80) return Fail("the text is not UTF-8");
      point = (point << 6) | (next & 0x3F);
    }
    const unsigned least[] = {0, 0x80, 0x800, 0x10000};
    if (point < least[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return Fail("the text is not UTF-8");
    out->append(text_, at_, static_cast<std::size_t>(more) + 1);
    at_ += static_cast<std::size_t>(more) + 1;
    return true;
  }

  bool StringValue(std::string* out) {
    ++at_;  // the opening mark
    for (;;) {
      if (at_ >= text_.size()) return Fail("a string is not closed");
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("a control character stands in a string unescaped");
      if (c >= 0x80) {
        if (!Utf8Sequence(out)) return false;
        continue;
      }
      ++at_;
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return Fail("a string is not closed");
      const char e = text_[at_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!Hex4(&unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("a lone surrogate stands in a string");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (!Word("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF)
              return Fail("a lone surrogate stands in a string");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          PutUtf8(unit, out);
          break;
        }
        default: return Fail(std::string("the escape \\") + e + " is not JSON's");
      }
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

bool ReadJson(const std::string& text, Json* value, std::string* error) {
  return Reader(text).Read(value, error);
}

const Json* JsonMember(const Json& value, const std::string& name) {
  for (const JsonProperty& member : value.members)
    if (member.name == name) return &member.value;
  return nullptr;
}
