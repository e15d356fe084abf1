// The database file image: CRC-32, strict decoding and encoding. Every read
// is checked against the bytes that remain; every allocation is bounded by
// the size of the image. The reader takes a file through a bounded buffer, in
// one pass; the in-memory decoders are that reader over memory.
#include "vornel/codec.h"

#include <string.h>

#include <algorithm>
#include <stdexcept>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace vornel {
namespace {

// Tables for taking eight bytes per step: t[0][i] is the register after byte i alone, and t[s][i]
// the register after i and then s zero bytes. That lets TableCrc look up eight bytes independently
// and XOR the results.
struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // Table s is derived from table s - 1 and from t[0], so t[0] has to be complete before this
    // loop starts.
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

// Numbers in the file are little-endian and put together byte by byte, so neither the alignment of
// `p` nor the machine's byte order matters.
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Add16(std::vector<uint8_t> &out, uint16_t v) {
  uint8_t b[2];
  Put16(b, v);
  out.insert(out.end(), b, b + 2);
}
void Add32(std::vector<uint8_t> &out, uint32_t v) {
  uint8_t b[4];
  Put32(b, v);
  out.insert(out.end(), b, b + 4);
}
void AddBytes(std::vector<uint8_t> &out, const void *p, size_t n) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  out.insert(out.end(), b, b + n);
}

// Folds ASCII letters and leaves bytes from 0x80 up alone, whatever the locale, so the same two
// names match on any machine.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The order has to agree with SameName: names that differ in case alone are equal here, so sorting
// brings them side by side for HasDuplicate. When one name begins the other, the shorter comes
// first.
bool NameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// The names of one note's items (or of an access list), kept in storage that
// is used again for the next note, to find two that are the same but for case.
class NameSet {
 public:
  void Clear() {
    bytes_.clear();
    spans_.clear();
  }
  // Keeps offsets, not views, because bytes_ may move as it grows; HasDuplicate makes the views
  // once the names are all in.
  void Add(std::string_view name) {
    spans_.emplace_back(bytes_.size(), name.size());
    bytes_.append(name.data(), name.size());
  }
  bool HasDuplicate() {
    const size_t n = spans_.size();
    // Sixteen names make at most 120 pairs and need no allocation. Longer lists are sorted first,
    // so that a note with thousands of items does not cost millions of comparisons.
    if (n <= 16) {  // the usual case: a few items, compared pairwise
      for (size_t i = 0; i < n; ++i)
        for (size_t k = i + 1; k < n; ++k)
          if (SameName(Name(i), Name(k))) return true;
      return false;
    }
    std::vector<std::string_view> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) names.push_back(Name(i));
    std::sort(names.begin(), names.end(), NameLess);
    for (size_t i = 1; i < n; ++i)
      if (SameName(names[i - 1], names[i])) return true;
    return false;
  }

 private:
  std::string_view Name(size_t i) const {
    return std::string_view(bytes_).substr(spans_[i].first, spans_[i].second);
  }
  std::string bytes_;
  std::vector<std::pair<size_t, size_t>> spans_;
};

// A position in a file read through a bounded buffer. Callers check Left()
// before they take bytes, so a failed Take or Pass means the reader failed.
// While a checksum runs, every byte consumed is added to it.
class Cursor {
 public:
  // The buffer holds `capacity` bytes (at least 512), or the whole file
  // when it is smaller.
  Cursor(ByteReader &in, uint64_t size, size_t capacity)
      : in_(in), size_(size),
        buffer_(std::max<size_t>(512, static_cast<size_t>(std::min<uint64_t>(capacity, size)))) {}
  uint64_t At() const { return start_ + pos_; }
  uint64_t Left() const { return size_ - At(); }

  // The next `n` bytes (at most 512, or the buffer's size), consumed.
  const uint8_t *Take(size_t n) {
    // The returned pointer leads into buffer_ and holds until the next refill moves the bytes.
    // Callers therefore copy out what they need before they consume more.
    if (have_ - pos_ < n && !Fill(n)) return nullptr;
    const uint8_t *p = buffer_.data() + pos_;
    pos_ += n;
    if (crcOn_) crc_ = Crc32(p, n, crc_);
    return p;
  }
  // Consumes `n` bytes of any length, appending them to `copy` when given.
  bool Pass(uint64_t n, std::string *copy = nullptr) {
    while (n > 0) {
      // Refills when the buffer is used up, and Fill reads as much as fits, so a text longer than
      // the buffer goes through in pieces.
      if (have_ == pos_ && !Fill(1)) return false;
      size_t step = static_cast<size_t>(std::min<uint64_t>(have_ - pos_, n));
      const uint8_t *p = buffer_.data() + pos_;
      if (crcOn_) crc_ = Crc32(p, step, crc_);
      if (copy) copy->append(reinterpret_cast<const char *>(p), step);
      pos_ += step;
      n -= step;
    }
    return true;
  }
  // The next `n` bytes (at most the buffer's size and Left()) in one piece,
  // not consumed.
  const uint8_t *Peek(size_t n) {
    if (have_ - pos_ < n && !Fill(n)) return nullptr;
    return buffer_.data() + pos_;
  }
  // Leaves the running checksum alone, as Peek does; ReadRecord computes the checksum of a peeked
  // body itself.
  void Skip(size_t n) { pos_ += n; }  // after a Peek of at least `n`
  size_t capacity() const { return buffer_.size(); }
  void StartCrc() {
    crc_ = 0;
    crcOn_ = true;
  }
  uint32_t EndCrc() {
    crcOn_ = false;
    return crc_;
  }

 private:
  bool Fill(size_t n) {
    // Moves the unread bytes to the front and fills the space behind them. With a 512-byte buffer
    // read up to position 500, a Take of 24 keeps 12 bytes, moves start_ on by 500 and reads up to
    // 500 more.
    const size_t kept = have_ - pos_;
    memmove(buffer_.data(), buffer_.data() + pos_, kept);
    start_ += pos_;
    pos_ = 0;
    have_ = kept;
    const uint64_t left = size_ - (start_ + have_);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - have_, left));
    // Fails before reading when the file ends too soon or the buffer is too small for `n` bytes in
    // one piece.
    if (have_ + want < n) return false;
    if (want > 0 && !in_.Read(start_ + have_, buffer_.data() + have_, want)) return false;
    have_ += want;
    return true;
  }

  ByteReader &in_;
  uint64_t size_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;  // the file offset of buffer_[0]
  size_t pos_ = 0, have_ = 0;
  bool crcOn_ = false;
  uint32_t crc_ = 0;
};

// What a walk of a note body reports.
struct BodyFacts {
  bool hasTitle = false;
  uint64_t titleAt = 0;             // where the "$TITLE" text starts
  uint32_t titleLength = 0;
  // Goes unfilled when `items` is given as well: the text is then copied to the item alone.
  std::string *title = nullptr;     // gets that text, when given
  std::vector<Item> *items = nullptr;  // gets every item, when given
};

// Bytes in one piece, taken as a Cursor takes them (no checksum).
class Span {
 public:
  // `at` is the offset reported for the first byte: the body's place in the file for ReadRecord, 0
  // for WalkMemoryBody. No bounds are checked here; WalkBody compares each length with what is
  // left before it takes the bytes.
  Span(const uint8_t *data, uint64_t at) : data_(data), at_(at) {}
  uint64_t At() const { return at_ + pos_; }
  const uint8_t *Take(size_t n) {
    const uint8_t *p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool Pass(uint64_t n, std::string *copy = nullptr) {
    if (copy) copy->append(reinterpret_cast<const char *>(data_ + pos_), static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return true;
  }

 private:
  const uint8_t *data_;
  uint64_t at_;
  size_t pos_ = 0;
};

// Walks the `count` items of a note body of `size` bytes, from a Cursor (a
// body longer than its buffer) or a Span (a body in one piece).
template <typename Bytes>
CodecStatus WalkBody(Bytes &in, uint32_t size, uint32_t count, NameSet &names,
                     BodyFacts &facts) {
  facts.hasTitle = false;
  // Six bytes of lengths and a name of at least one. A body of 20 bytes can hold two items at
  // most, so a count of 3 is refused before it can size the reserve below.
  if (count > size / 7) return CodecStatus::kDamaged;  // an item takes 7 bytes at least
  names.Clear();
  if (facts.items) facts.items->reserve(count);
  uint64_t left = size;
  for (uint32_t i = 0; i < count; ++i) {
    if (left < 6) return CodecStatus::kDamaged;
    const uint8_t *p = in.Take(6);
    if (!p) return CodecStatus::kUnreadable;
    const uint16_t nameLength = Get16(p);
    const uint32_t textLength = Get32(p + 2);
    left -= 6;
    // Compared by subtraction, the name first, so that a huge textLength can neither overflow a
    // sum nor make `left - nameLength` wrap.
    if (nameLength > left || textLength > left - nameLength) return CodecStatus::kDamaged;
    if (nameLength == 0 || nameLength > kMaxNameLength) return CodecStatus::kDamaged;
    // `name` points into the reader's buffer, so it is used up, title test included, before Pass
    // may refill that buffer.
    p = in.Take(nameLength);
    if (!p) return CodecStatus::kUnreadable;
    const std::string_view name(reinterpret_cast<const char *>(p), nameLength);
    if (!ValidName(name)) return CodecStatus::kDamaged;
    names.Add(name);
    std::string *copy = nullptr;
    if (facts.items) {
      facts.items->push_back(Item{std::string(name), std::string()});
      copy = &facts.items->back().text;
    }
    if (SameName(name, "$TITLE")) {
      facts.hasTitle = true;
      // The name has been consumed by now, so the position is that of the text's first byte.
      facts.titleAt = in.At();
      facts.titleLength = textLength;
      if (facts.title && !copy) {
        facts.title->clear();
        copy = facts.title;
      }
    }
    if (!in.Pass(textLength, copy)) return CodecStatus::kUnreadable;
    left -= nameLength + static_cast<uint64_t>(textLength);
  }
  // The items must fill the body exactly. ReadRecord relies on this for long bodies: kOk means
  // that each byte of the body went through the checksum.
  if (left != 0) return CodecStatus::kDamaged;
  return names.HasDuplicate() ? CodecStatus::kDamaged : CodecStatus::kOk;
}

// A walk of a body that lies in memory.
CodecStatus WalkMemoryBody(const uint8_t *body, size_t size, uint32_t count, BodyFacts &facts) {
  // Where size_t has 64 bits, a larger size would be cut by the cast below and another length
  // walked.
  if (static_cast<uint32_t>(size) != size) return CodecStatus::kDamaged;  // no record holds it
  Span in(body, 0);
  NameSet names;
  return WalkBody(in, static_cast<uint32_t>(size), count, names, facts);
}

// An access list of `bytes` bytes and `count` entries at the cursor.
CodecStatus ReadAcl(Cursor &cur, uint32_t bytes, uint32_t count, NameSet &names,
                    std::vector<AclEntry> &acl) {
  // An entry is a level byte, a length byte and a name of at least one byte, so the count is
  // bounded before memory is reserved for it. The caller runs the checksum around this function.
  if (count > bytes / 3) return CodecStatus::kDamaged;
  acl.clear();
  acl.reserve(count);
  names.Clear();
  uint64_t left = bytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (left < 2) return CodecStatus::kDamaged;
    const uint8_t *p = cur.Take(2);
    if (!p) return CodecStatus::kUnreadable;
    // Both bytes are copied out here because the next Take may move the buffer under `p`.
    const uint8_t level = p[0], length = p[1];
    left -= 2;
    if (length > left || level > kMaxAccessLevel) return CodecStatus::kDamaged;
    p = cur.Take(length);
    if (!p) return CodecStatus::kUnreadable;
    const std::string_view name(reinterpret_cast<const char *>(p), length);
    if (!ValidName(name)) return CodecStatus::kDamaged;
    names.Add(name);
    acl.push_back(AclEntry{std::string(name), level});
    left -= length;
  }
  if (left != 0) return CodecStatus::kDamaged;
  return names.HasDuplicate() ? CodecStatus::kDamaged : CodecStatus::kOk;
}

// One note record at the cursor, at most `limit` bytes long, its ID above
// `previous`; `truncated` is what a record cut short is (the image's last
// bytes are missing, or a committed segment is wrong). In the image, a second
// icon note is found before the body is read (`icons` counts them).
CodecStatus ReadRecord(Cursor &cur, uint64_t limit, CodecStatus truncated, uint32_t previous,
                       int *icons, NameSet &names, NoteRef &note, BodyFacts &facts) {
  if (limit < kNoteHeaderSize) return truncated;
  note.offset = cur.At();
  const uint8_t *r = cur.Take(kNoteHeaderSize);
  if (!r) return CodecStatus::kUnreadable;
  // The header has its own checksum in its last four bytes. It is checked first, so that a damaged
  // length is reported as damage and not taken for a file cut short.
  if (Crc32(r, kNoteHeaderSize - 4) != Get32(r + 20)) return CodecStatus::kDamaged;
  note.id = note.recordId = Get32(r);
  note.noteClass = Get16(r + 4);
  note.itemCount = Get32(r + 8);
  note.bodyLength = Get32(r + 12);
  // Read out now, since the Peek below may refill the buffer that `r` points into.
  const uint32_t bodyCrc = Get32(r + 16);
  // IDs must rise strictly. That rules out two notes with one ID and keeps the list sorted for the
  // binary searches in ReadSegment.
  if (!ValidNoteId(note.id) || note.id <= previous || note.noteClass == 0 || Get16(r + 6) != 0)
    return CodecStatus::kDamaged;
  if (icons && note.noteClass == kIconClass && ++*icons > 1) return CodecStatus::kDamaged;
  if (note.bodyLength > limit - kNoteHeaderSize) return truncated;
  if (note.bodyLength <= cur.capacity()) {
    // The usual case: the body in one piece, its checksum in one run.
    const uint8_t *body = cur.Peek(note.bodyLength);
    if (!body) return CodecStatus::kUnreadable;
    // Starting the Span at the cursor's offset makes the title position a file offset, the same as
    // in the long path below.
    Span in(body, cur.At());
    CodecStatus status = WalkBody(in, note.bodyLength, note.itemCount, names, facts);
    if (status != CodecStatus::kOk) return status;
    // The walk comes before the checksum and copes with damaged bytes, because it checks each
    // length itself. A body has to pass both.
    if (Crc32(body, note.bodyLength) != bodyCrc) return CodecStatus::kDamaged;
    cur.Skip(note.bodyLength);
    return CodecStatus::kOk;
  }
  cur.StartCrc();
  CodecStatus status = WalkBody(cur, note.bodyLength, note.itemCount, names, facts);
  // Ended before the status is looked at, so that a failed walk does not leave the checksum
  // running.
  const uint32_t crc = cur.EndCrc();
  if (status != CodecStatus::kOk) return status;
  return crc == bodyCrc ? CodecStatus::kOk : CodecStatus::kDamaged;
}

// `p` points at the class field, which lies at offset 10 of the file header and at 12 of a segment
// header; from there the two share one layout.
void ReadHeaderFields(const uint8_t *p, DatabaseHeader &h) {
  h.dbClass = Get16(p);
  memcpy(h.id, p + 2, sizeof h.id);
  memcpy(h.replica, p + 10, sizeof h.replica);
  memcpy(h.info, p + 30, sizeof h.info);
}

// Titles are appended and not removed, so indexes handed out earlier stay right. When a segment
// replaces a note, its old title stays in the list with no note referring to it.
uint32_t AddTitle(FileIndex &out, const BodyFacts &facts, std::string &title) {
  if (!facts.hasTitle) return kNoTitle;
  out.titles.push_back(std::move(title));
  title = std::string();
  return static_cast<uint32_t>(out.titles.size() - 1);
}

bool ById(const NoteRef &a, uint32_t id) { return a.id < id; }

// One committed segment at the cursor, which ends at `end`, applied to `out`.
CodecStatus ReadSegment(Cursor &cur, uint64_t end, NameSet &names, int &icons, FileIndex &out) {
  // Applies one save to the index: checks the header, reads the access list and the deleted IDs,
  // then takes the changed notes, and last removes and merges. Notes are replaced in place along
  // the way, so after a failing status `out` may hold half a segment and must not be used.
  const uint64_t start = cur.At();
  if (end - start < kSegmentHeaderSize) return CodecStatus::kDamaged;
  const uint8_t *h = cur.Take(kSegmentHeaderSize);
  if (!h) return CodecStatus::kUnreadable;
  // The checksum covers the first 196 bytes of the segment header, and the lengths below are used
  // after it has matched.
  if (memcmp(h, kSegmentMagic, sizeof kSegmentMagic) != 0 ||
      Crc32(h, kSegmentHeaderSize - 4) != Get32(h + 196))
    return CodecStatus::kDamaged;
  const uint32_t length = Get32(h + 8), aclCount = Get32(h + 170), aclBytes = Get32(h + 174);
  const uint32_t deleteCount = Get32(h + 178), noteCount = Get32(h + 182);
  const uint32_t listsCrc = Get32(h + 188);
  DatabaseHeader header;
  ReadHeaderFields(h + 12, header);
  if (Get16(h + 186) != 0 || Get32(h + 192) != 0 || !ValidInfo(header.info))
    return CodecStatus::kDamaged;
  // Computed in 64 bits: a deleteCount of 0x40000000 times 4 would wrap to 0 in 32 bits and pass
  // the test below.
  const uint64_t lists = aclBytes + 4 * uint64_t(deleteCount);
  // The order matters: each test makes sure that the subtraction in the next one cannot go below
  // zero. Together they bound the reserve for the deleted IDs and the number of records by the
  // segment's length.
  if (length < kSegmentHeaderSize || length > end - start ||
      lists > length - kSegmentHeaderSize ||
      noteCount > (length - kSegmentHeaderSize - lists) / kNoteHeaderSize)
    return CodecStatus::kDamaged;
  const uint64_t segmentEnd = start + length;

  std::vector<AclEntry> acl;
  // One checksum runs over the access list and the deleted IDs together, as AppendSegmentHeader
  // writes it.
  cur.StartCrc();
  CodecStatus status = ReadAcl(cur, aclBytes, aclCount, names, acl);
  std::vector<uint32_t> deleted;
  deleted.reserve(deleteCount);
  for (uint32_t i = 0; status == CodecStatus::kOk && i < deleteCount; ++i) {
    const uint8_t *p = cur.Take(4);
    if (!p) status = CodecStatus::kUnreadable;
    else deleted.push_back(Get32(p));
  }
  const uint32_t crc = cur.EndCrc();
  if (status != CodecStatus::kOk) return status;
  if (crc != listsCrc) return CodecStatus::kDamaged;
  // Each deleted ID names a note of the state before, in ascending order.
  std::vector<NoteRef> &notes = out.notes;
  for (size_t i = 0; i < deleted.size(); ++i) {
    auto it = std::lower_bound(notes.begin(), notes.end(), deleted[i], ById);
    // Strictly rising IDs rule out deleting a note twice, which would count its icon off twice,
    // and let the binary searches below work on `deleted`.
    if ((i > 0 && deleted[i] <= deleted[i - 1]) || it == notes.end() || it->id != deleted[i])
      return CodecStatus::kDamaged;
    // The notes themselves stay in the list until the end; here the icon count alone is brought up
    // to date.
    if (it->noteClass == kIconClass) --icons;
  }

  std::vector<NoteRef> added;
  std::string title;
  BodyFacts facts;
  facts.title = &title;
  uint32_t last = 0;
  for (uint32_t i = 0; i < noteCount; ++i) {
    NoteRef note;
    // A record that runs past the segment is damage, not truncation, because the file header has
    // declared these bytes complete. The icon count is not passed on, since it depends on whether
    // the record replaces an older icon note.
    status = ReadRecord(cur, segmentEnd - cur.At(), CodecStatus::kDamaged, last, nullptr, names,
                        note, facts);
    if (status != CodecStatus::kOk) return status;
    // A note cannot be deleted and written in one segment; the removal below would drop the new
    // version too.
    if (std::binary_search(deleted.begin(), deleted.end(), note.id)) return CodecStatus::kDamaged;
    last = note.id;
    note.title = AddTitle(out, facts, title);
    if (note.noteClass == kIconClass) ++icons;
    auto it = std::lower_bound(notes.begin(), notes.end(), note.id, ById);
    if (it != notes.end() && it->id == note.id) {  // a new version of a note
      if (it->noteClass == kIconClass) --icons;
      *it = note;
    } else {
      // New notes are gathered apart, so the list being searched stays sorted and no insertion
      // shifts its tail once per note.
      added.push_back(note);
    }
  }
  // Icons are judged at the end because the count may pass through 2. If note 3 becomes the icon
  // and note 7, the old icon, becomes a form, the count goes 1, 2, 1.
  if (cur.At() != segmentEnd || icons > 1) return CodecStatus::kDamaged;

  if (!deleted.empty())
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [&deleted](const NoteRef &n) {
                                 return std::binary_search(deleted.begin(), deleted.end(), n.id);
                               }),
                notes.end());
  if (!added.empty()) {
    // Both runs are sorted and share no ID. The merge is skipped when the new notes all come after
    // the old ones, as when 0x111 follows a last ID of 0x110.
    const size_t kept = notes.size();
    notes.insert(notes.end(), added.begin(), added.end());
    if (kept > 0 && notes[kept - 1].id > added.front().id)
      std::inplace_merge(notes.begin(), notes.begin() + kept, notes.end(),
                         [](const NoteRef &a, const NoteRef &b) { return a.id < b.id; });
  }
  // A segment carries the whole header and access list, so those of the last segment are the ones
  // that count.
  out.header = header;
  out.acl = std::move(acl);
  return CodecStatus::kOk;
}

// The reader of both formats; `appended` false takes format 1 only.
CodecStatus Read(ByteReader &in, uint64_t size, FileIndex &out, size_t bufferSize,
                 bool appended) {
  out = FileIndex();
  if (size == 0) return CodecStatus::kTruncated;
  Cursor cur(in, size, bufferSize);
  // A short file is still compared with as much of the magic as it has: five matching bytes make a
  // truncated database, five others a foreign file.
  const size_t first = static_cast<size_t>(std::min<uint64_t>(size, kHeaderSize));
  const uint8_t *data = cur.Take(first);
  if (!data) return CodecStatus::kUnreadable;
  if (memcmp(data, kMagic, std::min(first, sizeof kMagic)) != 0) return CodecStatus::kForeign;
  if (size < 10) return CodecStatus::kTruncated;
  // The version is judged before the full header size and the checksum, so that a newer format is
  // named as such even if its header differs.
  const uint16_t version = Get16(data + 8);
  if (version == 0) return CodecStatus::kDamaged;
  if (version != kFormatVersion && !(appended && version == kAppendedVersion))
    return CodecStatus::kNewerVersion;
  if (size < kHeaderSize) return CodecStatus::kTruncated;
  if (Crc32(data, kHeaderSize - 4) != Get32(data + 188)) return CodecStatus::kDamaged;
  // The raw header bytes and the numbers below are taken out now, before reading on can refill the
  // buffer under `data`.
  memcpy(out.layout.header, data, kHeaderSize);
  out.layout.version = version;
  ReadHeaderFields(data + 10, out.header);
  const uint32_t aclCount = Get32(data + 168), aclBytes = Get32(data + 172);
  const uint32_t noteCount = Get32(data + 176), appendedBytes = Get32(data + 180);
  const uint32_t aclCrc = Get32(data + 184);
  // Format 1 has no segments, so a nonzero length for them contradicts the version.
  if ((version == kFormatVersion && appendedBytes != 0) || !ValidInfo(out.header.info))
    return CodecStatus::kDamaged;

  NameSet names;
  if (aclBytes > cur.Left()) return CodecStatus::kTruncated;
  cur.StartCrc();
  CodecStatus status = ReadAcl(cur, aclBytes, aclCount, names, out.acl);
  const uint32_t crc = cur.EndCrc();
  if (status != CodecStatus::kOk) return status;
  if (crc != aclCrc) return CodecStatus::kDamaged;

  // A record takes at least its 24-byte header, so 240 bytes left can hold ten notes. A larger
  // count means the file is cut short, and it is refused before memory is reserved for it.
  if (noteCount > cur.Left() / kNoteHeaderSize) return CodecStatus::kTruncated;
  out.notes.reserve(noteCount);
  int icons = 0;
  std::string title;
  BodyFacts facts;
  facts.title = &title;
  for (uint32_t i = 0; i < noteCount; ++i) {
    NoteRef note;
    const uint32_t previous = out.notes.empty() ? 0 : out.notes.back().id;
    status = ReadRecord(cur, cur.Left(), CodecStatus::kTruncated, previous, &icons, names, note,
                        facts);
    if (status != CodecStatus::kOk) return status;
    note.title = AddTitle(out, facts, title);
    out.notes.push_back(note);
  }
  out.layout.baseEnd = cur.At();
  if (version == kFormatVersion) {
    out.layout.committedEnd = cur.At();
    // In format 1 the last record must end the file; there is no interrupted save to explain extra
    // bytes.
    return cur.Left() == 0 ? CodecStatus::kOk : CodecStatus::kDamaged;
  }
  // What follows the committed segments is the rest of an interrupted save.
  if (appendedBytes > cur.Left()) return CodecStatus::kTruncated;
  const uint64_t end = cur.At() + appendedBytes;
  // ReadSegment either fails or ends exactly at its declared length, which is at least the size of
  // a segment header, so the loop moves on and cannot pass `end`.
  while (cur.At() < end) {
    status = ReadSegment(cur, end, names, icons, out);
    if (status != CodecStatus::kOk) return status;
    ++out.layout.segments;
  }
  out.layout.committedEnd = end;
  return CodecStatus::kOk;
}
}  // namespace

const char *CodecStatusText(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return "ok";
    case CodecStatus::kTruncated: return "truncated database file";
    case CodecStatus::kDamaged: return "damaged database file";
    case CodecStatus::kForeign: return "not a database file";
    case CodecStatus::kNewerVersion: return "database file of a newer format version";
    case CodecStatus::kUnreadable: return "database file cannot be read";
  }
  // Reached for a value outside the enumeration, so the caller gets a text and not a null pointer.
  return "unknown status";
}

namespace {

// The register of the table-driven CRC over `size` bytes, eight at a time.
uint32_t TableCrc(const uint8_t *p, size_t size, uint32_t crc) {
  static const CrcTables tables;
  const uint32_t(*t)[256] = tables.t;
  while (size >= 8) {
    // Takes and returns the bare register; the inversions belong to Crc32. The first byte has
    // seven more behind it in the step and so uses t[7], the last uses t[0].
    uint32_t a = Get32(p) ^ crc, b = Get32(p + 4);
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KRN_FOLDED_CRC 1

// x^n modulo the CRC's polynomial, in its plain (not reflected) form.
uint32_t PowerOfX(unsigned n) {
  uint64_t r = 1;
  // Multiplies by x and subtracts the polynomial when x^32 appears. For n = 31 the result is
  // 0x80000000, for n = 32 it is 0x04C11DB7.
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  return static_cast<uint32_t>(r);
}

// Turns bit 0 into bit 31 and so on: 0x04C11DB7 becomes 0xEDB88320, the form used by CrcTables.
// FoldConstant shifts that to 0x1DB710640, which needs 33 bits and hence the 64-bit type.
uint32_t Reflected(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// A folding constant as the carry-less product wants it: x^n mod P
// reflected, one bit up, so that the product of a 64-bit half and it lands
// aligned in the 128 bits it is added to.
long long FoldConstant(unsigned n) { return static_cast<long long>(uint64_t(Reflected(PowerOfX(n))) << 1); }

// 512 bits is the step of four lanes, 128 that of one. The low half of a block holds the earlier
// bytes, which stand for higher powers, so it takes the larger exponent.
struct FoldConstants {
  // For the low and the high half of a 128-bit block folded over `bits`:
  // x^(bits+32) and x^(bits-32).
  long long lo512 = FoldConstant(512 + 32), hi512 = FoldConstant(512 - 32);
  long long lo128 = FoldConstant(128 + 32), hi128 = FoldConstant(128 - 32);
};

#if defined(__i386__)
// A 32-bit caller may leave the stack aligned to four bytes, while spilled vector registers need
// sixteen.
#define KRN_ALIGNED_STACK __attribute__((force_align_arg_pointer))
#else
#define KRN_ALIGNED_STACK
#endif

// Enables the instructions for the marked functions alone, so the rest of the file still runs on a
// processor without them. FoldedCrc must be called after CanFold has said yes.
#define KRN_FOLDING __attribute__((target("pclmul,sse2")))

KRN_FOLDING __m128i Load(const uint8_t *at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// The block `x` carried over the distance the constants `by` are for, and
// added to the block there.
KRN_FOLDING __m128i Fold(__m128i x, __m128i by, __m128i next) {
  // 0x00 multiplies the two low halves, 0x11 the two high ones; the sum of both products is the
  // block moved on.
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, by, 0x00), _mm_clmulepi64_si128(x, by, 0x11)), next);
}

// The register after `size` bytes (at least 64), folded with carry-less
// multiplication: four 16-byte lanes move 64 bytes on per step, then one
// lane 16 bytes; the last block and the tail go through the table.
KRN_FOLDING KRN_ALIGNED_STACK uint32_t FoldedCrc(const uint8_t *p, size_t size, uint32_t crc) {
  static const FoldConstants k;
  const __m128i by512 = _mm_set_epi64x(k.hi512, k.lo512);
  const __m128i by128 = _mm_set_epi64x(k.hi128, k.lo128);
  // The register goes into the first four bytes: the same CRC as starting
  // from it.
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
  p += 64;
  size -= 64;
  // For 200 bytes, 64 are loaded above and two steps here take 128. The 8 left over are too few
  // for the 16-byte loop and go through the table.
  for (; size >= 64; p += 64, size -= 64) {
    x0 = Fold(x0, by512, Load(p));
    x1 = Fold(x1, by512, Load(p + 16));
    x2 = Fold(x2, by512, Load(p + 32));
    x3 = Fold(x3, by512, Load(p + 48));
  }
  // x0 holds the earliest bytes, so the lanes are folded forward in order, 16 bytes at a time,
  // until x3's place holds the sum.
  x0 = Fold(Fold(Fold(x0, by128, x1), by128, x2), by128, x3);
  for (; size >= 16; p += 16, size -= 16) x0 = Fold(x0, by128, Load(p));
  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(last), x0);
  // The folded block starts from a register of 0 because the incoming register was already mixed
  // into the first bytes.
  return TableCrc(p, size, TableCrc(last, sizeof last, 0));
}

bool CanFold() {
  // Asked once and kept, since Crc32 comes here for each piece of 64 bytes or more.
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  }();
  return can;
}
#endif

}  // namespace

uint32_t Crc32(const void *data, size_t size, uint32_t crc) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
#ifdef KRN_FOLDED_CRC
  // Inverting on the way in and out lets a result be passed back as `crc`: the checksum of A,
  // handed in with B, gives that of A followed by B. Cursor depends on this to sum a body piece by
  // piece. Both paths must give equal results, since files hold the values.
  if (size >= 64 && CanFold()) return ~FoldedCrc(p, size, ~crc);
#endif
  return ~TableCrc(p, size, ~crc);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Two names have equal keys exactly when SameName holds for them.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char &c : key) c = Lower(c);
  return key;
}

// FNV-1a over the folded bytes, so names that SameName calls equal hash alike. The product wraps
// at 32 bits by design of the hash.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 16777619u;
  return hash;
}

// A NUL inside would end the name early for anyone reading it as a C string.
bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
}

// With 0 ruled out, the readers can use 0 as the "previous ID" before the first record.
bool ValidNoteId(uint32_t id) { return id != 0 && id <= kMaxNoteId; }

bool ValidInfo(const char *info) {
  const char *end = static_cast<const char *>(memchr(info, 0, kInfoSize));
  if (!end) return false;
  // The bytes after the first NUL must be zero too: "AB" padded with zeros passes, "AB", NUL, "C"
  // does not. Equal texts therefore mean equal bytes.
  for (const char *p = end; p < info + kInfoSize; ++p)
    if (*p) return false;
  return true;
}

std::string InfoText(const char *info) {
  const char *end = static_cast<const char *>(memchr(info, 0, kInfoSize));
  // Without a NUL the whole field is the text, so nothing past its end is read.
  return std::string(info, end ? end : info + kInfoSize);
}

bool MemoryReader::Read(uint64_t offset, uint8_t *out, size_t size) {
  // Written with a subtraction so that a large offset plus size cannot overflow and pass.
  if (offset > size_ || size > size_ - offset) return false;
  memcpy(out, data_ + offset, size);
  return true;
}

CodecStatus ReadIndex(ByteReader &in, uint64_t size, FileIndex &out, size_t bufferSize) {
  return Read(in, size, out, bufferSize, true);
}

CodecStatus DecodeImage(const uint8_t *data, size_t size, ImageView &out) {
  out = ImageView();
  MemoryReader in(data, size);
  FileIndex index;
  // Takes format 1 alone; an image with appended segments comes back as kNewerVersion. `out` stays
  // empty on a failure.
  CodecStatus status = Read(in, size, index, kReadBuffer, false);
  if (status != CodecStatus::kOk) return status;
  out.header = index.header;
  out.acl = std::move(index.acl);
  out.notes.reserve(index.notes.size());
  for (const NoteRef &n : index.notes) {
    NoteView v;
    v.id = n.id;
    v.noteClass = n.noteClass;
    v.itemCount = n.itemCount;
    v.recordOffset = static_cast<size_t>(n.offset);
    v.bodyLength = n.bodyLength;
    if (n.title != kNoTitle) {
      // The index keeps a title's text but not its place, so the body is walked again to find it.
      // The status can be ignored because Read has already accepted this body.
      CheckNoteBody(data + v.recordOffset + kNoteHeaderSize, v.bodyLength, v.itemCount, v);
      // CheckNoteBody counts from the start of the body; this makes the offset one into the image.
      v.titleOffset += v.recordOffset + kNoteHeaderSize;
    }
    out.notes.push_back(v);
  }
  return CodecStatus::kOk;
}

CodecStatus CheckNoteBody(const uint8_t *body, size_t size, uint32_t count, NoteView &view) {
  BodyFacts facts;
  CodecStatus status = WalkMemoryBody(body, size, count, facts);
  view.hasTitle = facts.hasTitle;
  view.titleOffset = static_cast<size_t>(facts.titleAt);
  view.titleLength = facts.titleLength;
  return status;
}

CodecStatus DecodeItems(const uint8_t *body, size_t size, uint32_t count, std::vector<Item> &items) {
  // On a failure the items read before the damage remain in `items`, so the status decides whether
  // they may be used.
  items.clear();
  BodyFacts facts;
  facts.items = &items;
  return WalkMemoryBody(body, size, count, facts);
}

namespace {

// The notes of an index whose records lie in `data`, decoded.
CodecStatus DecodeNotes(const uint8_t *data, FileIndex &index, Database &out) {
  // Takes the access list out of `index`, which is spent afterwards. The offsets lead to the
  // newest record of each note, so superseded records are not decoded.
  out.header = index.header;
  out.acl = std::move(index.acl);
  out.notes.reserve(index.notes.size());
  for (const NoteRef &n : index.notes) {
    Note note;
    note.id = n.id;
    note.noteClass = n.noteClass;
    CodecStatus status =
        DecodeItems(data + n.offset + kNoteHeaderSize, n.bodyLength, n.itemCount, note.items);
    if (status != CodecStatus::kOk) return status;
    out.notes.push_back(std::move(note));
  }
  return CodecStatus::kOk;
}

}  // namespace

CodecStatus DecodeDatabase(const uint8_t *data, size_t size, Database &out) {
  out = Database();
  MemoryReader in(data, size);
  FileIndex index;
  CodecStatus status = Read(in, size, index, kReadBuffer, false);
  return status == CodecStatus::kOk ? DecodeNotes(data, index, out) : status;
}

CodecStatus DecodeFile(const uint8_t *data, size_t size, Database &out) {
  out = Database();
  MemoryReader in(data, size);
  FileIndex index;
  CodecStatus status = ReadIndex(in, size, index);
  return status == CodecStatus::kOk ? DecodeNotes(data, index, out) : status;
}

uint32_t Field32(uint64_t value) {
  // Throws rather than writing a shortened number, which would give a file with wrong lengths.
  // Call::Run catches this exception and turns it into a status.
  if (value > 0xFFFFFFFFu) throw std::length_error("beyond a 32-bit field of the format");
  return static_cast<uint32_t>(value);
}

void AppendHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                  const std::vector<AclEntry> &acl, uint64_t noteCount) {
  // Built first, because its length and checksum stand in the header ahead of the list itself.
  std::vector<uint8_t> aclBytes;
  for (const AclEntry &e : acl) {
    aclBytes.push_back(e.level);
    aclBytes.push_back(static_cast<uint8_t>(e.name.size()));
    AddBytes(aclBytes, e.name.data(), e.name.size());
  }
  // The header may follow other bytes in `out`, so its checksum starts here and not at the
  // beginning of the vector.
  size_t start = out.size();
  AddBytes(out, kMagic, sizeof kMagic);
  Add16(out, kFormatVersion);
  Add16(out, header.dbClass);
  AddBytes(out, header.id, sizeof header.id);
  AddBytes(out, header.replica, sizeof header.replica);
  AddBytes(out, header.info, sizeof header.info);
  Add32(out, Field32(acl.size()));
  Add32(out, Field32(aclBytes.size()));
  Add32(out, Field32(noteCount));
  // The length of appended segments, at offset 180: zero in format 1, and filled in by
  // CommitHeader later.
  Add32(out, 0);
  Add32(out, Crc32(aclBytes.data(), aclBytes.size()));
  Add32(out, Crc32(out.data() + start, kHeaderSize - 4));
  out.insert(out.end(), aclBytes.begin(), aclBytes.end());
}

void AppendItems(std::vector<uint8_t> &out, const std::vector<Item> &items) {
  for (const Item &item : items) {
    // The layout WalkBody reads: "$TITLE" with the text "Hi" takes 2 + 4 + 6 + 2 = 14 bytes.
    Add16(out, static_cast<uint16_t>(item.name.size()));
    Add32(out, Field32(item.text.size()));
    AddBytes(out, item.name.data(), item.name.size());
    AddBytes(out, item.text.data(), item.text.size());
  }
}

void AppendNoteHeader(std::vector<uint8_t> &out, uint32_t id, uint16_t noteClass,
                      uint64_t itemCount, const uint8_t *body, size_t bodyLength) {
  uint8_t r[kNoteHeaderSize];
  Put32(r, id);
  Put16(r + 4, noteClass);
  Put16(r + 6, 0);
  Put32(r + 8, Field32(itemCount));
  Put32(r + 12, Field32(bodyLength));
  // The body's checksum goes in before the header's, which covers it. The body itself is appended
  // by the caller.
  Put32(r + 16, Crc32(body, bodyLength));
  Put32(r + 20, Crc32(r, kNoteHeaderSize - 4));
  AddBytes(out, r, sizeof r);
}

void AppendRenumberedHeader(std::vector<uint8_t> &out, const uint8_t *record, uint32_t id) {
  uint8_t r[kNoteHeaderSize];
  memcpy(r, record, sizeof r);
  // Only the ID and the header's checksum change. The body's checksum does not cover the ID, so
  // the body bytes can follow exactly as they were.
  Put32(r, id);
  Put32(r + 20, Crc32(r, kNoteHeaderSize - 4));
  AddBytes(out, r, sizeof r);
}

void AppendNote(std::vector<uint8_t> &out, const Note &note) {
  std::vector<uint8_t> body;
  AppendItems(body, note.items);
  AppendNoteHeader(out, note.id, note.noteClass, note.items.size(), body.data(), body.size());
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> EncodeDatabase(const Database &db) {
  std::vector<uint8_t> out;
  AppendHeader(out, db.header, db.acl, db.notes.size());
  // Notes go out in the order given, and the reader refuses IDs that do not rise, so db.notes must
  // be sorted by ID.
  for (const Note &note : db.notes) AppendNote(out, note);
  return out;
}

}  // namespace vornel

namespace vornel {

namespace {

std::vector<uint8_t> AclBytes(const std::vector<AclEntry> &acl) {
  std::vector<uint8_t> bytes;
  for (const AclEntry &e : acl) {
    bytes.push_back(e.level);
    bytes.push_back(static_cast<uint8_t>(e.name.size()));
    AddBytes(bytes, e.name.data(), e.name.size());
  }
  return bytes;
}

bool SameItems(const std::vector<Item> &a, const std::vector<Item> &b) {
  // Exact on purpose, unlike SameName: a changed letter case or a new order of items counts as a
  // change, and AppendSegment writes the note again.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].text != b[i].text) return false;
  return true;
}

}  // namespace

uint64_t SegmentHeadLength(const std::vector<AclEntry> &acl, size_t deleted) {
  // Must match what AppendSegmentHeader writes, since the segment's length is built on it. One
  // entry with a five-letter name and two deleted IDs give 200 + 8 + 7 = 215 bytes.
  uint64_t length = kSegmentHeaderSize + 4 * uint64_t(deleted);
  for (const AclEntry &e : acl) length += 2 + e.name.size();
  return length;
}

void AppendSegmentHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                         const std::vector<AclEntry> &acl, const std::vector<uint32_t> &deleted,
                         uint64_t noteCount, uint64_t length) {
  std::vector<uint8_t> lists = AclBytes(acl);
  // Taken before the deleted IDs join the same buffer: the header states the access list's length
  // alone, while the checksum covers both. The IDs must come in ascending order, as ReadSegment
  // demands.
  const size_t aclBytes = lists.size();
  for (uint32_t id : deleted) Add32(lists, id);
  const size_t start = out.size();
  AddBytes(out, kSegmentMagic, sizeof kSegmentMagic);
  // The length of the whole segment, including the records that the caller appends after this
  // header.
  Add32(out, Field32(length));
  Add16(out, header.dbClass);
  AddBytes(out, header.id, sizeof header.id);
  AddBytes(out, header.replica, sizeof header.replica);
  AddBytes(out, header.info, sizeof header.info);
  Add32(out, Field32(acl.size()));
  Add32(out, Field32(aclBytes));
  Add32(out, Field32(deleted.size()));
  Add32(out, Field32(noteCount));
  Add16(out, 0);
  Add32(out, Crc32(lists.data(), lists.size()));
  Add32(out, 0);
  Add32(out, Crc32(out.data() + start, kSegmentHeaderSize - 4));
  out.insert(out.end(), lists.begin(), lists.end());
}

void CommitHeader(uint8_t *header, uint32_t appended) {
  Put16(header + 8, kAppendedVersion);
  Put32(header + 180, appended);
  // Last, because it covers the version and the length set above. The base's own counts and access
  // list checksum stay as they were, and the base is still read by them.
  Put32(header + 188, Crc32(header, kHeaderSize - 4));
}

bool AppendSegment(std::vector<uint8_t> &image, const Database &db) {
  // Compares `db` with the state the image holds and writes the difference as one segment. Both
  // note lists must be sorted by ID, for they are walked side by side. With nothing changed it
  // still adds a segment with the header and access list.
  Database was;
  FileIndex index;
  MemoryReader in(image.data(), image.size());
  if (ReadIndex(in, image.size(), index) != CodecStatus::kOk ||
      DecodeNotes(image.data(), index, was) != CodecStatus::kOk)
    return false;
  std::vector<uint32_t> deleted;
  std::vector<uint8_t> records;
  uint32_t changed = 0;
  size_t k = 0;
  for (const Note &old : was.notes) {
    while (k < db.notes.size() && db.notes[k].id < old.id) ++k;
    // Old notes 1, 2, 4 against new notes 1, 4, 5 put 2 on this list. It comes out ascending
    // without a sort.
    if (k == db.notes.size() || db.notes[k].id != old.id) deleted.push_back(old.id);
  }
  k = 0;
  for (const Note &note : db.notes) {
    while (k < was.notes.size() && was.notes[k].id < note.id) ++k;
    // In that example 5 has no old note and is written; 1 and 4 are written if their class or
    // items differ.
    const bool same = k < was.notes.size() && was.notes[k].id == note.id &&
                      was.notes[k].noteClass == note.noteClass &&
                      SameItems(was.notes[k].items, note.items);
    if (same) continue;
    AppendNote(records, note);
    ++changed;
  }
  const uint64_t length = SegmentHeadLength(db.acl, deleted.size()) + records.size();
  // The segments already committed plus this one. For an image of format 1 both ends are equal,
  // and the sum is just the new length.
  const uint64_t appended = index.layout.committedEnd - index.layout.baseEnd + length;
  // Tested before the image is touched, so a false return leaves it as it was.
  if (appended > 0xFFFFFFFFu) return false;
  // Drops what an interrupted save left behind the committed end; the new segment has to start
  // right there.
  image.resize(static_cast<size_t>(index.layout.committedEnd));
  AppendSegmentHeader(image, db.header, db.acl, deleted, changed, length);
  image.insert(image.end(), records.begin(), records.end());
  // Done once the segment is in place. Until the header states the new length, a reader stops at
  // the old committed end.
  CommitHeader(image.data(), static_cast<uint32_t>(appended));
  return true;
}

}  // namespace vornel
