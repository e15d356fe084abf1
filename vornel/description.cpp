// The text description of a database: one statement a line, in a fixed
// order, each in exactly one spelling, so that printing what was parsed gives
// the same text back. Blank lines and '#' comment lines are the only freedom.
#include "vornel/description.h"

#include <string.h>

#include <set>

namespace vornel {
namespace {

// The position is the stored level, from 0 for noaccess to 6 for manager; parser and printer both
// index by it, so the order is fixed by the file format.
const char *const kLevels[] = {"noaccess", "depositor", "reader", "author",
                               "editor",   "designer",  "manager"};
const char kHeaderLine[] = "vornel-database 1";
const char kHex[] = "0123456789ABCDEF";

// Reads one line from left to right; every step either matches or fails.
struct Cursor {
  std::string_view s;
  size_t at = 0;

  // A failed match leaves `at` where it was, so callers can try one word after another. `at` never
  // passes the end of `s`, which substr relies on.
  bool Literal(std::string_view word) {
    if (s.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }
  bool AtEnd() const { return at == s.size(); }
  // `bytes` needs room for count / 2 bytes. On failure `at` stays put, but the digits before the
  // bad one have already been stored.
  bool HexDigits(size_t count, uint8_t *bytes) {  // count even; upper case only
    for (size_t i = 0; i < count; ++i) {
      // strchr also finds the terminating NUL of kHex when the input byte is 0; the test of `*d`
      // refuses that case.
      const char *d = at + i < s.size() ? strchr(kHex, s[at + i]) : nullptr;
      if (!d || !*d) return false;
      uint8_t v = static_cast<uint8_t>(d - kHex);
      // The high digit comes first and overwrites the old byte: "A7" gives 0xA0, then 0xA7.
      bytes[i / 2] = static_cast<uint8_t>((i % 2) ? (bytes[i / 2] | v) : (v << 4));
    }
    at += count;
    return true;
  }
  // `digits` must be even and at most 8, the room in `bytes`. The first byte is the most
  // significant: "0x0010" gives 00 and 10, hence 16.
  bool HexNumber(size_t digits, uint32_t &value) {  // 0x and `digits` digits
    uint8_t bytes[4] = {};
    if (!Literal("0x") || !HexDigits(digits, bytes)) return false;
    value = 0;
    for (size_t i = 0; i < digits / 2; ++i) value = (value << 8) | bytes[i];
    return true;
  }
  // Stops taking digits once the value reaches 100000, so it cannot overflow. Of "1234567" it
  // takes 123456 and leaves the 7, on which the caller's next match fails.
  bool Decimal(uint32_t &value) {  // no leading zeros
    size_t start = at;
    value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && value < 100000)
      value = value * 10 + static_cast<uint32_t>(s[at++] - '0');
    if (at == start) return false;
    return !(s[start] == '0' && at - start > 1);
  }
  // A quoted string; on failure `error` says what is wrong with it.
  bool Quoted(std::string &out, std::string &error) {
    out.clear();
    if (!Literal("\"")) {
      error = "expected a string in double quotes";
      return false;
    }
    while (at < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      // Bytes of UTF-8 sequences and tabs fall under this too; in the text they appear only as
      // escapes.
      if (c < 0x20 || c > 0x7E) {
        error = "a string holds a byte that must be written as \\xHH";
        return false;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at;
        continue;
      }
      // With the backslash consumed, the escapes are tried in turn. If the line ends here, none
      // matches and it is reported as an unknown escape.
      ++at;
      if (Literal("\\")) {
        out += '\\';
      } else if (Literal("\"")) {
        out += '"';
      } else if (Literal("n")) {
        out += '\n';
      } else if (Literal("x")) {
        uint8_t b = 0;
        if (!HexDigits(2, &b)) {
          error = "\\x must be followed by two upper-case hex digits";
          return false;
        }
        // Keeps one spelling for each byte: \x41 is refused because it is a plain A, while \x0D
        // and \xC3 are taken.
        if (b == '\n' || (b >= 0x20 && b <= 0x7E)) {
          error = "write this byte as itself (a line feed as \\n), not as \\x";
          return false;
        }
        out += static_cast<char>(b);
      } else {
        error = "unknown escape; use \\\\, \\\", \\n or \\xHH";
        return false;
      }
    }
    error = "the string has no closing double quote";
    return false;
  }
};

// The inverse of Cursor::Quoted, and it must choose the one spelling accepted there. The loop
// takes unsigned chars, since a negative value would index outside kHex.
void PrintQuoted(std::string &out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c > 0x7E) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Prints the lowest `digits` hex digits, the highest of them first; anything above them is
// dropped.
void PrintHex(std::string &out, uint32_t value, int digits) {
  out += "0x";
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 15];
}

void PrintBytes(std::string &out, const uint8_t *bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
}

// The last statement taken. The order carries meaning: Info and Acl compare stages to refuse late
// lines, and Finish uses the stage as an index into its table of missing statements.
enum Stage { kStart, kHeader, kClass, kId, kReplica, kInfo, kAcl, kNotes };

// Parses the statements after the header line one by one.
class Parser {
 public:
  explicit Parser(Database &db) : db_(db) {}

  // Returns an empty text when the line was taken, otherwise the message.
  std::string Line(std::string_view line) {
    Cursor c{line};
    std::string message;
    // The first four statements are required, once each and in this order. From kReplica on, the
    // word at the start of the line decides.
    switch (stage_) {
      case kStart:
        if (line != kHeaderLine) return "expected 'vornel-database 1' as the first statement";
        stage_ = kHeader;
        return "";
      case kHeader: {
        uint32_t v = 0;
        if (!c.Literal("class ") || !c.HexNumber(4, v) || !c.AtEnd())
          return "expected 'class 0xHHHH' (four upper-case hex digits)";
        db_.header.dbClass = static_cast<uint16_t>(v);
        stage_ = kClass;
        return "";
      }
      case kClass:
        if (!c.Literal("id ") || !c.HexDigits(16, db_.header.id) || !c.AtEnd())
          return "expected 'id' and 16 upper-case hex digits";
        stage_ = kId;
        return "";
      case kId:
        if (!c.Literal("replica ") || !c.HexDigits(40, db_.header.replica) || !c.AtEnd())
          return "expected 'replica' and 40 upper-case hex digits";
        stage_ = kReplica;
        return "";
      default:
        break;
    }
    if (c.Literal("info ")) return Info(c);
    if (c.Literal("acl ")) return Acl(c);
    if (c.Literal("note ")) return NoteLine(c);
    if (c.Literal("  item ")) return ItemLine(c);
    return "unknown statement; expected info, acl, note or '  item' (two spaces first)";
  }

  // The message for a description that ends too early, or empty.
  std::string Finish() {
    static const char *const missing[] = {"'vornel-database 1'", "'class'", "'id'", "'replica'"};
    if (stage_ < kReplica) return std::string("the description ends before ") + missing[stage_];
    std::string info;
    // Joins the fields with line feeds, skipped numbers being empty: fields 0 "Title" and 2 "x"
    // give "Title\n\nx". Info has held the length to 127 bytes, and the header was zeroed, so a
    // NUL follows.
    for (size_t i = 0; i < fields_.size(); ++i) info += (i ? "\n" : "") + fields_[i];
    memcpy(db_.header.info, info.data(), info.size());
    return "";
  }

 private:
  std::string Info(Cursor &c) {
    if (stage_ > kInfo) return "info fields come before the access list and the notes";
    stage_ = kInfo;
    uint32_t field = 0;
    std::string text, message;
    if (!c.Decimal(field) || !c.Literal(" "))
      return "expected 'info N \"text\"' with a field number without leading zeros";
    if (!c.Quoted(text, message)) return message;
    if (!c.AtEnd()) return "unexpected text after the info field";
    // The size of `fields_` is the highest number taken plus one, so this catches both repeated
    // and descending numbers.
    if (!fields_.empty() && field < fields_.size())
      return "info fields must ascend, each at most once";
    // An empty last field stands for a text that ends in a line feed. Anywhere else an empty field
    // is expressed by skipping its number, which keeps the spelling unique.
    if (!fields_.empty() && fields_.back().empty())
      return "an empty info field may only be the last one";
    if (text.empty() && field == 0) return "leave out an empty info";
    // A line feed would split the field in two when the text is printed again, and a NUL would end
    // the info early.
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos)
      return "an info field cannot hold a line feed or a NUL";
    // `field` is also the number of line feeds before this text: with "Title" as field 0, "x" as
    // field 2 makes 2 + 1 + 5 = 8 bytes. The check has to precede the resize, which would
    // otherwise grow with any number given.
    size_t length = field + text.size();
    for (const std::string &f : fields_) length += f.size();
    if (length >= kInfoSize) return "the info text would exceed 127 bytes";
    fields_.resize(field);
    fields_.push_back(text);
    return "";
  }

  std::string Acl(Cursor &c) {
    if (stage_ > kAcl) return "access list entries come before the notes";
    stage_ = kAcl;
    AclEntry entry;
    std::string message;
    if (!c.Quoted(entry.name, message)) return message;
    if (!ValidName(entry.name)) return "an access list name has 1 to 255 bytes and no NUL";
    if (!c.Literal(" ")) return "expected an access level after the name";
    // Ends at 7 when no name matches; the bound is tested first, so kLevels is not read past its
    // end. AtEnd then refuses a level name with more text behind it.
    size_t level = 0;
    while (level <= kMaxAccessLevel && !c.Literal(kLevels[level])) ++level;
    if (level > kMaxAccessLevel || !c.AtEnd())
      return "expected one access level: noaccess, depositor, reader, author, editor, "
             "designer or manager";
    entry.level = static_cast<uint8_t>(level);
    // The key is lower-cased, so "Ann" and "ANN" count as one name.
    if (!aclNames_.insert(NameKey(entry.name)).second)
      return "the access list names \"" + entry.name + "\" twice";
    db_.acl.push_back(entry);
    return "";
  }

  std::string NoteLine(Cursor &c) {
    stage_ = kNotes;
    uint32_t id = 0, cls = 0;
    if (!c.HexNumber(8, id) || !c.Literal(" class ") || !c.HexNumber(4, cls) || !c.AtEnd())
      return "expected 'note 0xHHHHHHHH class 0xHHHH' (upper-case hex digits)";
    if (!ValidNoteId(id)) return "note IDs run from 0x00000001 to 0xFFFEFFFF";
    // Strictly ascending, which rules out duplicates as well and gives the order Database::notes
    // requires.
    if (!db_.notes.empty() && id <= db_.notes.back().id) return "note IDs must ascend";
    if (cls == 0) return "a note's class cannot be 0";
    if (cls == kIconClass && haveIcon_) return "a database has one icon note (class 0x0010)";
    haveIcon_ = haveIcon_ || cls == kIconClass;
    db_.notes.push_back(Note{id, static_cast<uint16_t>(cls), {}});
    // Item names need to be unique only within their own note.
    itemNames_.clear();
    return "";
  }

  std::string ItemLine(Cursor &c) {
    // This stage implies a note to append to, because ParseDescription stops at the first error:
    // NoteLine sets the stage before it has checked its line.
    if (stage_ != kNotes) return "an item belongs to a note; put a note line before it";
    Item item;
    std::string message;
    if (!c.Quoted(item.name, message)) return message;
    if (!ValidName(item.name)) return "an item name has 1 to 255 bytes and no NUL";
    if (!c.Literal(" ")) return "expected the item's text after its name";
    if (!c.Quoted(item.text, message)) return message;
    if (!c.AtEnd()) return "unexpected text after the item's text";
    if (!itemNames_.insert(NameKey(item.name)).second)
      return "the note has an item \"" + item.name + "\" already";
    db_.notes.back().items.push_back(std::move(item));
    return "";
  }

  Database &db_;
  Stage stage_ = kStart;
  // Indexed by field number; an empty element is a number that was skipped, or an empty last
  // field.
  std::vector<std::string> fields_;
  std::set<std::string> aclNames_, itemNames_;
  bool haveIcon_ = false;
};

}  // namespace

// Stops at the first error and leaves in `db` whatever was parsed before it, so the contents count
// only when the result is true. Line numbers start at 1 and include blank and comment lines.
bool ParseDescription(std::string_view text, Database &db, DescriptionError &error) {
  db = Database();
  Parser parser(db);
  size_t lineNumber = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line feed; `at` then becomes size + 1 and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    std::string message;
    if (!line.empty() && line.back() == '\r')
      message = "the line ends in a carriage return; write line feeds only";
    else if (line.find('\0') != std::string_view::npos)
      message = "the line holds a NUL byte";
    else if (!line.empty() && line[0] != '#')
      message = parser.Line(line);
    if (!message.empty()) {
      error = DescriptionError{lineNumber, message};
      return false;
    }
  }
  std::string message = parser.Finish();
  if (!message.empty()) {
    error = DescriptionError{lineNumber + 1, message};
    return false;
  }
  return true;
}

// Prints the lists in stored order without checking them; the result parses again only if `db`
// keeps the rules the parser enforces.
std::string PrintDescription(const Database &db) {
  std::string out = std::string(kHeaderLine) + "\n";
  out += "class ";
  PrintHex(out, db.header.dbClass, 4);
  out += "\nid ";
  PrintBytes(out, db.header.id, sizeof db.header.id);
  out += "\nreplica ";
  PrintBytes(out, db.header.replica, sizeof db.header.replica);
  out += "\n";
  std::string info = InfoText(db.header.info);
  if (!info.empty()) {
    size_t field = 0, start = 0;
    for (;;) {
      size_t end = info.find('\n', start);
      bool last = end == std::string::npos;
      std::string_view text = std::string_view(info).substr(start, last ? std::string::npos : end - start);
      // Empty lines of the info are skipped but still counted, so the numbers show the gaps.
      // "Title\n\nx" prints fields 0 and 2; "Title\n" prints 0 and an empty 1.
      if (!text.empty() || last) {
        out += "info " + std::to_string(field) + " ";
        PrintQuoted(out, text);
        out += "\n";
      }
      if (last) break;
      start = end + 1;
      ++field;
    }
  }
  for (const AclEntry &e : db.acl) {
    out += "acl ";
    PrintQuoted(out, e.name);
    // A level above 6 has no name in the table and is printed as noaccess.
    out += std::string(" ") + kLevels[e.level <= kMaxAccessLevel ? e.level : 0] + "\n";
  }
  for (const Note &note : db.notes) {
    // The leading line feed puts a blank line before each note, which the parser passes over.
    out += "\nnote ";
    PrintHex(out, note.id, 8);
    out += " class ";
    PrintHex(out, note.noteClass, 4);
    out += "\n";
    for (const Item &item : note.items) {
      out += "  item ";
      PrintQuoted(out, item.name);
      out += " ";
      PrintQuoted(out, item.text);
      out += "\n";
    }
  }
  return out;
}

}  // namespace vornel
