// The database file image (docs/vornel-format.md): checksums, strict
// decoding that never reads past the buffer, and encoding. No Win32 here.
#ifndef KRN_VORNEL_CODEC_H
#define KRN_VORNEL_CODEC_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace vornel {

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'E', 'L', 'D', 'B'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 192;
constexpr size_t kNoteHeaderSize = 24;
constexpr size_t kInfoSize = 128;
constexpr size_t kMaxNameLength = 255;      // item names and ACL names
constexpr uint32_t kMaxNoteId = 0xFFFEFFFF;  // IDs 0xFFFFxxxx name special notes
constexpr uint16_t kIconClass = 0x0010;
constexpr uint8_t kMaxAccessLevel = 6;       // manager

enum class CodecStatus {
  kOk,
  kTruncated,     // the image ends before its last part
  kDamaged,       // a checksum or a field is wrong
  kForeign,       // not a database image at all (magic)
  kNewerVersion,  // a format version this code does not know
};
const char *CodecStatusText(CodecStatus status);

struct DatabaseHeader {
  uint16_t dbClass = 0;
  uint8_t id[8] = {};
  uint8_t replica[20] = {};
  char info[kInfoSize] = {};  // text, NUL, then zeros
};

struct AclEntry {
  std::string name;
  uint8_t level = 0;  // 0 no access ... 6 manager
};

struct Item {
  std::string name;
  std::string text;  // any bytes
};

struct Note {
  uint32_t id = 0;
  uint16_t noteClass = 0;
  std::vector<Item> items;
};

struct Database {
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  std::vector<Note> notes;  // ascending note IDs
};

// A decoded note that still lives in the image: its record starts at
// `recordOffset` (the 24-byte note header, then `bodyLength` bytes of items).
struct NoteView {
  uint32_t id = 0;
  uint16_t noteClass = 0;
  uint32_t itemCount = 0;
  size_t recordOffset = 0;
  uint32_t bodyLength = 0;
  bool hasTitle = false;  // the note has a "$TITLE" item
  size_t titleOffset = 0;
  uint32_t titleLength = 0;
};

struct ImageView {
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  std::vector<NoteView> notes;
};

uint32_t Crc32(const void *data, size_t size, uint32_t crc = 0);

// ASCII case-insensitive comparison, as names are compared.
bool SameName(std::string_view a, std::string_view b);
std::string NameKey(std::string_view name);  // lower-cased
uint32_t NameHash(std::string_view name);    // FNV-1a of the lower-cased name

// Rules every image obeys; the description parser and the library check
// them before anything is encoded.
bool ValidName(std::string_view name);          // 1..255 bytes, no NUL
bool ValidNoteId(uint32_t id);                  // 1..kMaxNoteId
bool ValidInfo(const char *info);               // text, NUL, zeros, in 128 bytes
std::string InfoText(const char *info);         // up to the NUL

// Decodes and checks the whole image; `out` refers into `data` by offsets.
CodecStatus DecodeImage(const uint8_t *data, size_t size, ImageView &out);
// Checks one note body and finds its "$TITLE" text (the offset counted from
// the body's start).
CodecStatus CheckNoteBody(const uint8_t *body, size_t size, uint32_t count, NoteView &view);
// Decodes the items of one checked note body.
CodecStatus DecodeItems(const uint8_t *body, size_t size, uint32_t count, std::vector<Item> &items);
CodecStatus DecodeDatabase(const uint8_t *data, size_t size, Database &out);

// The pieces of an image, for writers that stream: the header with the
// access list, then each note record (its header, then its body).
void AppendHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                  const std::vector<AclEntry> &acl, uint32_t noteCount);
void AppendItems(std::vector<uint8_t> &out, const std::vector<Item> &items);
void AppendNoteHeader(std::vector<uint8_t> &out, uint32_t id, uint16_t noteClass,
                      uint32_t itemCount, const uint8_t *body, size_t bodyLength);
// The header of the note record at `record` under another note ID; the body
// and its checksum stay as they are.
void AppendRenumberedHeader(std::vector<uint8_t> &out, const uint8_t *record, uint32_t id);
void AppendNote(std::vector<uint8_t> &out, const Note &note);
std::vector<uint8_t> EncodeDatabase(const Database &db);

}  // namespace vornel

#endif
