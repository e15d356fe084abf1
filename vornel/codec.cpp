// The database file image: CRC-32, strict decoding and encoding. Every read
// is checked against the bytes that remain; every allocation is bounded by
// the size of the image.
#include "vornel/codec.h"

#include <string.h>

#include <algorithm>

namespace vornel {
namespace {

struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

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

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// True when two of the names are the same but for case.
bool HasDuplicate(std::vector<std::string_view> &names) {
  std::sort(names.begin(), names.end(), NameLess);
  for (size_t i = 1; i < names.size(); ++i)
    if (SameName(names[i - 1], names[i])) return true;
  return false;
}

// Walks the items of one note body; reports the "$TITLE" item's place.
CodecStatus WalkItems(const uint8_t *body, size_t size, uint32_t count, std::vector<Item> *items,
                      NoteView *view) {
  if (count > size / 7) return CodecStatus::kDamaged;  // an item takes 7 bytes at least
  std::vector<std::string_view> names;
  names.reserve(count);
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 6) return CodecStatus::kDamaged;
    uint16_t nameLength = Get16(body + at);
    uint32_t textLength = Get32(body + at + 2);
    at += 6;
    if (nameLength > size - at || textLength > size - at - nameLength) return CodecStatus::kDamaged;
    std::string_view name(reinterpret_cast<const char *>(body + at), nameLength);
    if (!ValidName(name)) return CodecStatus::kDamaged;
    names.push_back(name);
    if (view && SameName(name, "$TITLE")) {
      view->hasTitle = true;
      view->titleOffset = at + nameLength;
      view->titleLength = textLength;
    }
    if (items)
      items->push_back(Item{std::string(name),
                            std::string(reinterpret_cast<const char *>(body + at + nameLength),
                                        textLength)});
    at += nameLength + static_cast<size_t>(textLength);
  }
  if (at != size) return CodecStatus::kDamaged;
  return HasDuplicate(names) ? CodecStatus::kDamaged : CodecStatus::kOk;
}

CodecStatus DecodeAcl(const uint8_t *p, size_t size, uint32_t count, std::vector<AclEntry> &acl) {
  if (count > size / 3) return CodecStatus::kDamaged;
  acl.reserve(count);
  std::vector<std::string_view> names;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 2) return CodecStatus::kDamaged;
    uint8_t level = p[at], length = p[at + 1];
    at += 2;
    if (length > size - at || level > kMaxAccessLevel) return CodecStatus::kDamaged;
    std::string_view name(reinterpret_cast<const char *>(p + at), length);
    if (!ValidName(name)) return CodecStatus::kDamaged;
    names.push_back(name);
    acl.push_back(AclEntry{std::string(name), level});
    at += length;
  }
  if (at != size) return CodecStatus::kDamaged;
  return HasDuplicate(names) ? CodecStatus::kDamaged : CodecStatus::kOk;
}

}  // namespace

const char *CodecStatusText(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return "ok";
    case CodecStatus::kTruncated: return "truncated database file";
    case CodecStatus::kDamaged: return "damaged database file";
    case CodecStatus::kForeign: return "not a database file";
    case CodecStatus::kNewerVersion: return "database file of a newer format version";
  }
  return "unknown status";
}

uint32_t Crc32(const void *data, size_t size, uint32_t crc) {
  static const CrcTables tables;
  const uint32_t(*t)[256] = tables.t;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  crc = ~crc;
  while (size >= 8) {
    uint32_t a = Get32(p) ^ crc, b = Get32(p + 4);
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char &c : key) c = Lower(c);
  return key;
}

uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 16777619u;
  return hash;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
}

bool ValidNoteId(uint32_t id) { return id != 0 && id <= kMaxNoteId; }

bool ValidInfo(const char *info) {
  const char *end = static_cast<const char *>(memchr(info, 0, kInfoSize));
  if (!end) return false;
  for (const char *p = end; p < info + kInfoSize; ++p)
    if (*p) return false;
  return true;
}

std::string InfoText(const char *info) {
  const char *end = static_cast<const char *>(memchr(info, 0, kInfoSize));
  return std::string(info, end ? end : info + kInfoSize);
}

CodecStatus DecodeImage(const uint8_t *data, size_t size, ImageView &out) {
  out = ImageView();
  if (size == 0) return CodecStatus::kTruncated;
  if (memcmp(data, kMagic, std::min(size, sizeof kMagic)) != 0) return CodecStatus::kForeign;
  if (size < 10) return CodecStatus::kTruncated;
  uint16_t version = Get16(data + 8);
  if (version > kFormatVersion) return CodecStatus::kNewerVersion;
  if (version == 0) return CodecStatus::kDamaged;
  if (size < kHeaderSize) return CodecStatus::kTruncated;
  if (Crc32(data, kHeaderSize - 4) != Get32(data + 188)) return CodecStatus::kDamaged;
  DatabaseHeader &h = out.header;
  h.dbClass = Get16(data + 10);
  memcpy(h.id, data + 12, sizeof h.id);
  memcpy(h.replica, data + 20, sizeof h.replica);
  memcpy(h.info, data + 40, sizeof h.info);
  uint32_t aclCount = Get32(data + 168), aclBytes = Get32(data + 172);
  uint32_t noteCount = Get32(data + 176);
  if (Get32(data + 180) != 0 || !ValidInfo(h.info)) return CodecStatus::kDamaged;

  size_t at = kHeaderSize;
  if (aclBytes > size - at) return CodecStatus::kTruncated;
  if (Crc32(data + at, aclBytes) != Get32(data + 184)) return CodecStatus::kDamaged;
  CodecStatus status = DecodeAcl(data + at, aclBytes, aclCount, out.acl);
  if (status != CodecStatus::kOk) return status;
  at += aclBytes;

  if (noteCount > (size - at) / kNoteHeaderSize) return CodecStatus::kTruncated;
  out.notes.reserve(noteCount);
  bool haveIcon = false;
  for (uint32_t i = 0; i < noteCount; ++i) {
    if (size - at < kNoteHeaderSize) return CodecStatus::kTruncated;
    const uint8_t *r = data + at;
    if (Crc32(r, kNoteHeaderSize - 4) != Get32(r + 20)) return CodecStatus::kDamaged;
    NoteView note;
    note.id = Get32(r);
    note.noteClass = Get16(r + 4);
    note.itemCount = Get32(r + 8);
    note.bodyLength = Get32(r + 12);
    note.recordOffset = at;
    bool ascending = out.notes.empty() || note.id > out.notes.back().id;
    if (!ValidNoteId(note.id) || !ascending || note.noteClass == 0 || Get16(r + 6) != 0)
      return CodecStatus::kDamaged;
    if (note.noteClass == kIconClass) {
      if (haveIcon) return CodecStatus::kDamaged;
      haveIcon = true;
    }
    at += kNoteHeaderSize;
    if (note.bodyLength > size - at) return CodecStatus::kTruncated;
    if (Crc32(data + at, note.bodyLength) != Get32(r + 16)) return CodecStatus::kDamaged;
    status = WalkItems(data + at, note.bodyLength, note.itemCount, nullptr, &note);
    if (status != CodecStatus::kOk) return status;
    note.titleOffset += at;
    at += note.bodyLength;
    out.notes.push_back(note);
  }
  return at == size ? CodecStatus::kOk : CodecStatus::kDamaged;
}

CodecStatus CheckNoteBody(const uint8_t *body, size_t size, uint32_t count, NoteView &view) {
  view.hasTitle = false;
  return WalkItems(body, size, count, nullptr, &view);
}

CodecStatus DecodeItems(const uint8_t *body, size_t size, uint32_t count, std::vector<Item> &items) {
  items.clear();
  return WalkItems(body, size, count, &items, nullptr);
}

CodecStatus DecodeDatabase(const uint8_t *data, size_t size, Database &out) {
  out = Database();
  ImageView view;
  CodecStatus status = DecodeImage(data, size, view);
  if (status != CodecStatus::kOk) return status;
  out.header = view.header;
  out.acl = std::move(view.acl);
  out.notes.reserve(view.notes.size());
  for (const NoteView &v : view.notes) {
    Note note;
    note.id = v.id;
    note.noteClass = v.noteClass;
    status = DecodeItems(data + v.recordOffset + kNoteHeaderSize, v.bodyLength, v.itemCount,
                         note.items);
    if (status != CodecStatus::kOk) return status;
    out.notes.push_back(std::move(note));
  }
  return CodecStatus::kOk;
}

void AppendHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                  const std::vector<AclEntry> &acl, uint32_t noteCount) {
  std::vector<uint8_t> aclBytes;
  for (const AclEntry &e : acl) {
    aclBytes.push_back(e.level);
    aclBytes.push_back(static_cast<uint8_t>(e.name.size()));
    AddBytes(aclBytes, e.name.data(), e.name.size());
  }
  size_t start = out.size();
  AddBytes(out, kMagic, sizeof kMagic);
  Add16(out, kFormatVersion);
  Add16(out, header.dbClass);
  AddBytes(out, header.id, sizeof header.id);
  AddBytes(out, header.replica, sizeof header.replica);
  AddBytes(out, header.info, sizeof header.info);
  Add32(out, static_cast<uint32_t>(acl.size()));
  Add32(out, static_cast<uint32_t>(aclBytes.size()));
  Add32(out, noteCount);
  Add32(out, 0);
  Add32(out, Crc32(aclBytes.data(), aclBytes.size()));
  Add32(out, Crc32(out.data() + start, kHeaderSize - 4));
  out.insert(out.end(), aclBytes.begin(), aclBytes.end());
}

void AppendItems(std::vector<uint8_t> &out, const std::vector<Item> &items) {
  for (const Item &item : items) {
    Add16(out, static_cast<uint16_t>(item.name.size()));
    Add32(out, static_cast<uint32_t>(item.text.size()));
    AddBytes(out, item.name.data(), item.name.size());
    AddBytes(out, item.text.data(), item.text.size());
  }
}

void AppendNoteHeader(std::vector<uint8_t> &out, uint32_t id, uint16_t noteClass,
                      uint32_t itemCount, const uint8_t *body, size_t bodyLength) {
  uint8_t r[kNoteHeaderSize];
  Put32(r, id);
  Put16(r + 4, noteClass);
  Put16(r + 6, 0);
  Put32(r + 8, itemCount);
  Put32(r + 12, static_cast<uint32_t>(bodyLength));
  Put32(r + 16, Crc32(body, bodyLength));
  Put32(r + 20, Crc32(r, kNoteHeaderSize - 4));
  AddBytes(out, r, sizeof r);
}

void AppendRenumberedHeader(std::vector<uint8_t> &out, const uint8_t *record, uint32_t id) {
  uint8_t r[kNoteHeaderSize];
  memcpy(r, record, sizeof r);
  Put32(r, id);
  Put32(r + 20, Crc32(r, kNoteHeaderSize - 4));
  AddBytes(out, r, sizeof r);
}

void AppendNote(std::vector<uint8_t> &out, const Note &note) {
  std::vector<uint8_t> body;
  AppendItems(body, note.items);
  AppendNoteHeader(out, note.id, note.noteClass, static_cast<uint32_t>(note.items.size()),
                   body.data(), body.size());
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> EncodeDatabase(const Database &db) {
  std::vector<uint8_t> out;
  AppendHeader(out, db.header, db.acl, static_cast<uint32_t>(db.notes.size()));
  for (const Note &note : db.notes) AppendNote(out, note);
  return out;
}

}  // namespace vornel
