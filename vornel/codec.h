// The database file image (docs/vornel-format.md): checksums, strict
// decoding that never reads past the bytes it has, and encoding. The reader
// streams: it holds a bounded buffer of the file, never the whole of it. No
// Win32 here.
#ifndef KRN_VORNEL_CODEC_H
#define KRN_VORNEL_CODEC_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace vornel {

constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'E', 'L', 'D', 'B'};
constexpr char kSegmentMagic[8] = {'V', 'O', 'R', 'N', 'E', 'L', 'S', 'G'};
constexpr uint16_t kFormatVersion = 1;    // a whole image, nothing after it
constexpr uint16_t kAppendedVersion = 3;  // an image followed by committed segments
constexpr size_t kHeaderSize = 192;
constexpr size_t kSegmentHeaderSize = 200;
constexpr size_t kNoteHeaderSize = 24;
constexpr size_t kInfoSize = 128;
constexpr size_t kMaxNameLength = 255;      // item names and ACL names
constexpr uint32_t kMaxNoteId = 0xFFFEFFFF;  // IDs 0xFFFFxxxx name special notes
constexpr uint16_t kIconClass = 0x0010;
constexpr uint8_t kMaxAccessLevel = 6;       // manager
constexpr size_t kReadBuffer = 1 << 20;      // what the reader holds of a file at once
constexpr uint32_t kNoTitle = 0xFFFFFFFF;

enum class CodecStatus {
  kOk,
  kTruncated,     // the image ends before its last part
  kDamaged,       // a checksum or a field is wrong
  kForeign,       // not a database image at all (magic)
  kNewerVersion,  // a format version this code does not know
  kUnreadable,    // the bytes could not be read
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

// A note as an index holds it: where its record lies, and what lookups and
// copies need without reading it. 32 bytes, so that the index of a file is a
// small part of the file.
struct NoteRef {
  uint64_t offset = 0;        // the record's start in its source
  uint32_t id = 0;            // the note's ID in the database
  uint32_t recordId = 0;      // the ID written in the record's header
  uint32_t itemCount = 0;
  uint32_t bodyLength = 0;
  uint32_t title = kNoTitle;  // its "$TITLE" text, in the index's titles
  uint16_t noteClass = 0;
  uint16_t source = 0;        // which bytes `offset` is in: 0 the file itself

  uint64_t RecordLength() const { return kNoteHeaderSize + uint64_t(bodyLength); }
};
// What the bound on kept indexes and the memory an index takes are counted in.
static_assert(sizeof(NoteRef) == 32, "an index holds 32 bytes a note");

// Where a file's parts end, as a save that appends needs them.
struct FileLayout {
  uint16_t version = kFormatVersion;
  uint8_t header[kHeaderSize] = {};  // the file's first bytes, as they are
  uint64_t baseEnd = 0;              // end of the image's last note record
  uint64_t committedEnd = 0;         // end of the last committed segment
  uint32_t segments = 0;             // committed segments
};

// The checked index of a file: its state with every committed segment
// applied, the notes as references to their records in the file.
struct FileIndex {
  DatabaseHeader header;
  std::vector<AclEntry> acl;
  std::vector<NoteRef> notes;  // ascending IDs
  std::vector<std::string> titles;
  FileLayout layout;
};

// Where the streaming reader gets the bytes of a file.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Exactly `size` bytes at `offset`; false when they cannot be read.
  virtual bool Read(uint64_t offset, uint8_t *out, size_t size) = 0;
};

class MemoryReader : public ByteReader {
 public:
  MemoryReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Read(uint64_t offset, uint8_t *out, size_t size) override;

 private:
  const uint8_t *data_;
  size_t size_;
};

uint32_t Crc32(const void *data, size_t size, uint32_t crc = 0);

// A count or length as a 32-bit field of the format holds it; one beyond the
// field throws std::length_error, since no file could hold it.
uint32_t Field32(uint64_t value);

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

// Reads and checks every byte of a file of `size` bytes, through a buffer of
// `bufferSize` bytes (at least 512), in format 1 or 3.
CodecStatus ReadIndex(ByteReader &in, uint64_t size, FileIndex &out,
                      size_t bufferSize = kReadBuffer);

// Decodes and checks a whole image of format 1; `out` refers into `data`
// by offsets.
CodecStatus DecodeImage(const uint8_t *data, size_t size, ImageView &out);
// Checks one note body and finds its "$TITLE" text (the offset counted from
// the body's start).
CodecStatus CheckNoteBody(const uint8_t *body, size_t size, uint32_t count, NoteView &view);
// Decodes the items of one checked note body.
CodecStatus DecodeItems(const uint8_t *body, size_t size, uint32_t count, std::vector<Item> &items);
// A whole image of format 1.
CodecStatus DecodeDatabase(const uint8_t *data, size_t size, Database &out);
// A file of either format: an image of format 1, or of format 3 with its
// segments applied.
CodecStatus DecodeFile(const uint8_t *data, size_t size, Database &out);

// The pieces of an image, for writers that stream: the header with the
// access list, then each note record (its header, then its body).
void AppendHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                  const std::vector<AclEntry> &acl, uint64_t noteCount);
void AppendItems(std::vector<uint8_t> &out, const std::vector<Item> &items);
void AppendNoteHeader(std::vector<uint8_t> &out, uint32_t id, uint16_t noteClass,
                      uint64_t itemCount, const uint8_t *body, size_t bodyLength);
// The header of the note record at `record` under another note ID; the body
// and its checksum stay as they are.
void AppendRenumberedHeader(std::vector<uint8_t> &out, const uint8_t *record, uint32_t id);
void AppendNote(std::vector<uint8_t> &out, const Note &note);
std::vector<uint8_t> EncodeDatabase(const Database &db);

// The pieces of a segment: its header with the state's header fields, the
// access list and the deleted note IDs (ascending); `length` is the whole
// segment's, its note records (ascending IDs) included. Then the records.
// The encoders take every count and length through Field32.
void AppendSegmentHeader(std::vector<uint8_t> &out, const DatabaseHeader &header,
                         const std::vector<AclEntry> &acl, const std::vector<uint32_t> &deleted,
                         uint64_t noteCount, uint64_t length);
uint64_t SegmentHeadLength(const std::vector<AclEntry> &acl, size_t deleted);
// The file header that commits `appended` bytes of segments after the image
// whose header is `header` (a file's first 192 bytes, of format 1 or 3).
void CommitHeader(uint8_t *header, uint32_t appended);
// Appends to `image` (a file of either format) the segment that turns its
// state into `db`, and commits it: for tests and tools.
bool AppendSegment(std::vector<uint8_t> &image, const Database &db);

}  // namespace vornel

#endif
