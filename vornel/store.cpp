// Open databases: reading one from its file (or from the index kept of it
// while it was closed), saving it (whole and atomically, or by appending a
// committed segment), and the notes with their name index.
#include <string.h>

#include <stdint.h>

#include <algorithm>
#include <stdexcept>

#include "vornel/state.h"

namespace vornel {
namespace {

// Smaller files are always rewritten whole: it costs little, and keeps them
// in format 1.
constexpr uint64_t kAppendFrom = 1 << 20;
// Segments a file takes before a save rewrites it: each costs its reader a
// pass over the notes it deletes from.
constexpr uint32_t kMaxSegments = 32;
// A file written this shortly (100 ns units) before its identity was read
// could be written again with the same time stamp (file systems keep times in
// steps, up to FAT's two seconds): its index is not kept.
constexpr uint64_t kSameTimeStamp = 2 * 10000000ull;
constexpr size_t kCopyChunk = 1 << 20;

VSTATUS FromCodec(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return 0;
    case CodecStatus::kNewerVersion: return VERR_NEWER_VERSION;
    case CodecStatus::kUnreadable: return VERR_IO;
    default: return VERR_DAMAGED_FILE;
  }
}

VSTATUS FromFile(FileResult result) {
  switch (result) {
    case FileResult::kOk: return 0;
    case FileResult::kMissing: return VERR_NO_SUCH_FILE;
    case FileResult::kNoMemory: return VERR_NO_MEMORY;
    default: return VERR_IO;
  }
}

class FileReader : public ByteReader {
 public:
  explicit FileReader(const DataFile &file) : file_(file) {}
  bool Read(uint64_t offset, uint8_t *out, size_t size) override {
    return file_.ReadAt(offset, out, size);
  }

 private:
  const DataFile &file_;
};

std::shared_ptr<Source> FileSource(std::unique_ptr<DataFile> file) {
  auto source = std::make_shared<Source>();
  source->file = std::move(file);
  TheRuntime().files[source->key()] = source;
  return source;
}

// The file at `path`, held open: the handle already held when other
// databases still use its bytes and it is still the file at the path, else a
// new one. A held file cannot have changed, since nobody may write it; but it
// is shared for deletion, so another program may have renamed it away and put
// another file in its place.
VSTATUS HeldFile(const char *path, const std::string &key, std::shared_ptr<Source> &out) {
  const std::wstring longPath = LongPath(path);
  auto held = TheRuntime().files.find(key);
  if (held != TheRuntime().files.end()) {
    out = held->second.lock();
    uint64_t fileId = 0;
    if (out && FileIdAt(longPath, fileId) && fileId == out->file->identity().fileId) return 0;
    out.reset();
  }
  uint64_t size = 0;
  const bool large = FileSize(longPath, size) && size >= kAppendFrom;
  std::unique_ptr<DataFile> file;
  VSTATUS status = FromFile(DataFile::Open(longPath, key, large, file));
  if (status) return status;
  out = FileSource(std::move(file));
  return 0;
}

DataFile *OwnFile(const OpenedDatabase &db) {
  return db.sources.empty() || !db.sources[0] ? nullptr : db.sources[0]->file.get();
}

// The note is the record of its ID in the database's own file, as read or
// last saved there.
bool OwnCommitted(const OpenedDatabase &db, const NoteRef &note) {
  return note.source == 0 && note.recordId == note.id && OwnFile(db);
}

uint16_t SlotFor(OpenedDatabase &db, const std::shared_ptr<Source> &source) {
  for (size_t i = 0; i < db.sources.size(); ++i)
    if (db.sources[i] == source) return static_cast<uint16_t>(i);
  db.sources.push_back(source);
  return static_cast<uint16_t>(db.sources.size() - 1);
}

uint16_t MemorySlot(OpenedDatabase &db) {
  if (db.memory == kNoSource) db.memory = SlotFor(db, std::make_shared<Source>());
  return db.memory;
}

// A length that is to lie in memory: one that no vector can take (a record
// of 4 GB in a 32-bit process) is memory that cannot be had.
size_t MemoryLength(uint64_t length) {
  if (length > SIZE_MAX / 2) throw std::length_error("longer than memory can hold");
  return static_cast<size_t>(length);
}

std::vector<NoteRef>::iterator Find(std::vector<NoteRef> &notes, NOTEID id) {
  auto it = std::lower_bound(notes.begin(), notes.end(), id,
                             [](const NoteRef &n, NOTEID value) { return n.id < value; });
  return it != notes.end() && it->id == id ? it : notes.end();
}

std::vector<NoteRef>::const_iterator Find(const std::vector<NoteRef> &notes, NOTEID id) {
  return Find(const_cast<std::vector<NoteRef> &>(notes), id);
}

void Unindex(Contents &c, const NoteRef &note) {
  if (note.title == kNoTitle) return;
  auto range = c.names.equal_range(NameHash(c.titles[note.title]));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == note.id) {
      c.names.erase(it);
      return;
    }
  }
}

// What a note leaving the database takes with it.
void Drop(OpenedDatabase &db, const NoteRef &note) {
  if (OwnCommitted(db, note)) db.dropped.push_back(note.id);
  Unindex(db.contents, note);
  if (db.contents.iconId == note.id) db.contents.iconId = 0;
}

// Should memory run out here, the database stays whole: at worst the note
// is there but cannot be found by its name (a title without a note is never
// looked at).
void PutNote(OpenedDatabase &db, NoteRef note, const std::string *title) {
  Contents &c = db.contents;
  note.title = kNoTitle;
  if (title) {
    c.titles.push_back(*title);
    note.title = static_cast<uint32_t>(c.titles.size() - 1);
  }
  // Copies into a new database arrive in ascending order: added at the end.
  if (c.notes.empty() || c.notes.back().id < note.id) {
    c.notes.push_back(note);
  } else {
    auto at = std::lower_bound(c.notes.begin(), c.notes.end(), note.id,
                               [](const NoteRef &n, NOTEID value) { return n.id < value; });
    if (at->id == note.id) {
      Drop(db, *at);
      *at = note;
    } else {
      c.notes.insert(at, note);
    }
  }
  db.changed = true;
  if (note.noteClass == kIconClass) c.iconId = note.id;
  if (title) c.names.emplace(NameHash(*title), note.id);
}

Contents FromIndex(FileIndex &index) {
  Contents c;
  c.header = index.header;
  c.acl = std::move(index.acl);
  c.notes = std::move(index.notes);
  c.titles = std::move(index.titles);
  c.layout = index.layout;
  for (const NoteRef &note : c.notes) {
    if (note.title != kNoTitle) c.names.emplace(NameHash(c.titles[note.title]), note.id);
    if (note.noteClass == kIconClass) c.iconId = note.id;
  }
  return c;
}

void DropKept(Runtime &rt, const std::string &key) {
  auto it = rt.kept.find(key);
  if (it == rt.kept.end()) return;
  rt.keptNotes -= it->second.notes;  // counted when kept: its contents may have been taken
  rt.keptOrder.erase(it->second.use);
  rt.kept.erase(it);
}

// Writes note records in file order, each copied from wherever it lies;
// adjacent records of one source go out as one run. Tells where each record
// lands.
class RecordWriter {
 public:
  RecordWriter(const OpenedDatabase &db, BufferedWriter &out, uint64_t at)
      : db_(db), out_(out), at_(at) {}

  // The record of `note` under its ID; false when it could not be written.
  bool Add(const NoteRef &note, uint64_t &offset) {
    offset = at_;
    at_ += note.RecordLength();
    if (note.recordId == note.id) return Run(note.source, note.offset, note.RecordLength());
    // A renumbered copy: a header of its own, then the body as it is.
    uint8_t record[kNoteHeaderSize];
    if (!Flush() || !Source(note.source).Read(note.offset, record, sizeof record)) return false;
    piece_.clear();
    AppendRenumberedHeader(piece_, record, note.id);
    return out_.Write(piece_.data(), piece_.size()) &&
           Run(note.source, note.offset + kNoteHeaderSize, note.bodyLength);
  }

  bool Flush() {
    if (length_ == 0) return true;
    const uint64_t start = start_, length = length_;
    length_ = 0;
    const vornel::Source &source = Source(slot_);
    if (!source.file) {
      if (start > source.memory.size() || length > source.memory.size() - start) return false;
      return out_.Write(source.memory.data() + start, static_cast<size_t>(length));
    }
    // No larger than the run: most saves of small files copy a few bytes.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, kCopyChunk));
    if (buffer_.size() < want) buffer_.resize(want);
    for (uint64_t done = 0; done < length;) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(length - done, kCopyChunk));
      if (!source.file->ReadAt(start + done, buffer_.data(), step) ||
          !out_.Write(buffer_.data(), step))
        return false;
      done += step;
    }
    return true;
  }

 private:
  const vornel::Source &Source(uint16_t slot) const { return *db_.sources[slot]; }

  bool Run(uint16_t slot, uint64_t offset, uint64_t length) {
    bool ok = true;
    if (length_ == 0 || slot != slot_ || offset != start_ + length_) {
      ok = Flush();
      slot_ = slot;
      start_ = offset;
    }
    length_ += length;
    return ok;
  }

  const OpenedDatabase &db_;
  BufferedWriter &out_;
  uint64_t at_;
  uint16_t slot_ = 0;
  uint64_t start_ = 0, length_ = 0;
  std::vector<uint8_t> piece_, buffer_;
};

// Before the file at `key` is replaced, the notes of other databases that
// still point into its old bytes get copies of their own: nothing may hold
// the old file open while it is replaced.
bool DetachFrom(const std::string &key, const OpenedDatabase &saving) {
  for (auto &entry : TheRuntime().byPath) {
    OpenedDatabase &db = *entry.second;
    if (&db == &saving) continue;
    for (size_t slot = 0; slot < db.sources.size(); ++slot) {
      std::shared_ptr<Source> old = db.sources[slot];
      if (!old || !old->file || old->key() != key) continue;
      const uint16_t own = MemorySlot(db);
      std::vector<uint8_t> &memory = db.sources[own]->memory;
      for (NoteRef &note : db.contents.notes) {
        if (note.source != slot) continue;
        const size_t at = memory.size(), length = MemoryLength(note.RecordLength());
        memory.resize(MemoryLength(uint64_t(at) + length));
        if (!old->Read(note.offset, memory.data() + at, length)) return false;
        note.source = own;
        note.offset = at;
      }
      db.sources[slot].reset();
    }
  }
  return true;
}

void Repoint(NoteRef &note, uint64_t offset) {
  note.source = 0;
  note.offset = offset;
  note.recordId = note.id;
}

// After a save every note lies in the own file: the other sources go.
void KeepOnlyOwnFile(OpenedDatabase &db) {
  db.sources.resize(1);
  db.memory = kNoSource;
  db.dropped.clear();
}

// A replace that failed leaves the database as it was before the save: its
// notes read from the file they came from again, and the change stays
// unsaved. Should that file no longer be the one it was, its notes read from
// what the save wrote (`written`, at `offsets`), whose file is gone once its
// handle closes, so that the database's later saves fail too rather than
// write over a file they never read.
void KeepUnsaved(OpenedDatabase &db, const std::wstring &longPath,
                 const std::shared_ptr<Source> &written, const std::vector<uint64_t> &offsets) {
  DataFile *own = OwnFile(db);
  if (!own || own->Reopen(longPath)) return;
  db.sources[0].reset();
  db.sources.push_back(written);  // room was reserved
  const uint16_t slot = static_cast<uint16_t>(db.sources.size() - 1);
  Contents &c = db.contents;
  for (size_t i = 0; i < c.notes.size(); ++i) {
    Repoint(c.notes[i], offsets[i]);
    c.notes[i].source = slot;
  }
}

VSTATUS Rewrite(OpenedDatabase &db) {
  Contents &c = db.contents;
  AtomicFile out;
  if (!out.Begin(db.path.c_str())) return VERR_IO;
  std::vector<uint8_t> head;
  AppendHeader(head, c.header, c.acl, c.notes.size());
  bool ok = out.Write(head.data(), head.size());
  RecordWriter records(db, out.writer(), head.size());
  std::vector<uint64_t> offsets(c.notes.size());
  for (size_t i = 0; ok && i < c.notes.size(); ++i) ok = records.Add(c.notes[i], offsets[i]);
  const uint64_t end = c.notes.empty() ? head.size() : offsets.back() + c.notes.back().RecordLength();
  ok = ok && records.Flush() && out.Finish();
  if (!ok) return VERR_IO;
  if (Injected("ReplaceFile", &db.path)) {  // as if the process ended here
    out.Leave();
    return VERR_INJECTED;
  }
  // After the replace the notes point into the new file.
  auto written = std::make_shared<Source>();
  VSTATUS status = FromFile(out.OpenWritten(db.key, end >= kAppendFrom, written->file));
  if (status) return status;
  if (!DetachFrom(db.key, db)) return VERR_IO;
  // What the steps after the rename need is had before it, so that nothing
  // there can fail for memory.
  std::weak_ptr<Source> &held = TheRuntime().files[db.key];
  db.sources.reserve(db.sources.size() + 1);
  const std::wstring longPath = LongPath(db.path.c_str());
  // A file open anywhere cannot be replaced: the old one is let go meanwhile.
  if (DataFile *own = OwnFile(db)) own->Release();
  if (!out.Replace()) {
    KeepUnsaved(db, longPath, written, offsets);
    return VERR_IO;
  }
  for (size_t i = 0; i < c.notes.size(); ++i) Repoint(c.notes[i], offsets[i]);
  c.layout = FileLayout();
  memcpy(c.layout.header, head.data(), kHeaderSize);
  c.layout.baseEnd = c.layout.committedEnd = end;
  held = written;
  db.sources.assign(1, written);
  KeepOnlyOwnFile(db);
  if (!OwnFile(db)->Identify()) return VERR_IO;
  db.changed = false;
  return 0;
}

// What a save that appends writes: the segment's length, the notes it
// deletes and the notes whose records it holds.
struct Segment {
  uint64_t length = 0;
  std::vector<NOTEID> deleted;
  std::vector<size_t> written;  // indexes into the notes
};

// True when the save appends `segment` to the database's own file: a file
// large enough, open for writing, that stays mostly live bytes.
bool PlanAppend(OpenedDatabase &db, Segment &segment) {
  const DataFile *file = OwnFile(db);
  const Contents &c = db.contents;
  if (!file || !file->writable() || c.layout.baseEnd < kAppendFrom ||
      c.layout.segments >= kMaxSegments)
    return false;
  std::sort(db.dropped.begin(), db.dropped.end());
  db.dropped.erase(std::unique(db.dropped.begin(), db.dropped.end()), db.dropped.end());
  for (NOTEID id : db.dropped)
    if (Find(c.notes, id) == c.notes.end()) segment.deleted.push_back(id);
  uint64_t live = SegmentHeadLength(c.acl, 0) - kSegmentHeaderSize + kHeaderSize;
  uint64_t records = 0;
  for (size_t i = 0; i < c.notes.size(); ++i) {
    live += c.notes[i].RecordLength();
    if (OwnCommitted(db, c.notes[i])) continue;
    segment.written.push_back(i);
    records += c.notes[i].RecordLength();
  }
  segment.length = SegmentHeadLength(c.acl, segment.deleted.size()) + records;
  const uint64_t end = c.layout.committedEnd + segment.length;
  return end - c.layout.baseEnd <= 0xFFFFFFFFu && end <= live + live / 4;
}

// Appends the segment after the file's committed end, flushes it, then
// commits it by rewriting the file header in place (one write of 192 bytes,
// flushed). Until that write the file reads as before. A file of format 1
// first gets the header of format 3 that commits nothing, so that the
// appended bytes are never taken for damage.
VSTATUS Append(OpenedDatabase &db, const Segment &segment) {
  Contents &c = db.contents;
  DataFile &file = *OwnFile(db);
  FileLayout &layout = c.layout;
  uint8_t header[kHeaderSize];
  memcpy(header, layout.header, kHeaderSize);
  if (layout.version == kFormatVersion) {
    CommitHeader(header, 0);
    if (!file.WriteAt(0, header, kHeaderSize) || !file.Flush()) return VERR_IO;
    memcpy(layout.header, header, kHeaderSize);
    layout.version = kAppendedVersion;
  }
  // What an interrupted save left after the committed end goes first.
  if (!file.Identify() ||
      (file.size() > layout.committedEnd && !file.Truncate(layout.committedEnd)))
    return VERR_IO;
  BufferedWriter out;
  out.Start(file.handle(), layout.committedEnd);
  std::vector<uint8_t> head;
  AppendSegmentHeader(head, c.header, c.acl, segment.deleted, segment.written.size(),
                      segment.length);
  bool ok = out.Write(head.data(), head.size());
  RecordWriter records(db, out, layout.committedEnd + head.size());
  std::vector<uint64_t> offsets(segment.written.size());
  for (size_t i = 0; ok && i < segment.written.size(); ++i)
    ok = records.Add(c.notes[segment.written[i]], offsets[i]);
  ok = ok && records.Flush() && out.Drain() && file.Flush();
  if (!ok) return VERR_IO;
  if (Injected("ReplaceFile", &db.path)) return VERR_INJECTED;  // as if the process ended here
  // PlanAppend keeps what is appended within the header's 32-bit field.
  CommitHeader(header, Field32(layout.committedEnd + segment.length - layout.baseEnd));
  if (!file.WriteAt(0, header, kHeaderSize) || !file.Flush()) return VERR_IO;
  memcpy(layout.header, header, kHeaderSize);
  layout.committedEnd += segment.length;
  ++layout.segments;
  for (size_t i = 0; i < segment.written.size(); ++i)
    Repoint(c.notes[segment.written[i]], offsets[i]);
  KeepOnlyOwnFile(db);
  if (!file.Identify()) return VERR_IO;
  db.changed = false;
  return 0;
}

}  // namespace

bool Source::Read(uint64_t offset, void *out, size_t size) const {
  if (file) return file->ReadAt(offset, out, size);
  if (offset > memory.size() || size > memory.size() - offset) return false;
  memcpy(out, memory.data() + offset, size);
  return true;
}

const std::string &Source::key() const {
  static const std::string none;
  return file ? file->key() : none;
}

VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out) {
  const std::string key = PathKey(path);
  std::shared_ptr<Source> source;
  VSTATUS status = HeldFile(path, key, source);
  if (status) return status;
  const DataFile *file = source->file.get();
  auto db = std::make_shared<OpenedDatabase>();
  db->key = key;
  db->path = path;
  db->sources.push_back(source);
  Runtime &rt = TheRuntime();
  auto kept = rt.kept.find(key);
  if (kept != rt.kept.end() && kept->second.identity == file->identity()) {
    db->contents = std::move(kept->second.contents);
  } else {
    FileIndex index;
    FileReader reader(*file);
    status = FromCodec(ReadIndex(reader, file->size(), index));
    if (status) return status;
    db->contents = FromIndex(index);
  }
  DropKept(rt, key);
  out = db;
  return 0;
}

VSTATUS SaveDatabase(OpenedDatabase &db) {
  Segment segment;
  return PlanAppend(db, segment) ? Append(db, segment) : Rewrite(db);
}

void Retire(OpenedDatabase &db) {
  Runtime &rt = TheRuntime();
  DropKept(rt, db.key);
  const DataFile *file = OwnFile(db);
  Contents &c = db.contents;
  const size_t notes = c.notes.size();
  if (db.changed || !file || notes > kKeptNotesLimit ||
      file->identity().written + kSameTimeStamp > file->identifiedAt())
    return;
  for (const NoteRef &note : c.notes)
    if (note.source != 0) return;
  // The memory first: should it run out, nothing has changed.
  std::list<std::string> use(1, db.key);
  KeptIndex &kept = rt.kept[db.key];
  while (!rt.keptOrder.empty() && rt.keptNotes + notes > kKeptNotesLimit)
    DropKept(rt, rt.keptOrder.front());
  rt.keptOrder.splice(rt.keptOrder.end(), use);
  kept.use = std::prev(rt.keptOrder.end());
  kept.identity = file->identity();
  kept.notes = notes;
  rt.keptNotes += notes;
  kept.contents = std::move(c);
}

void ForgetKeptIndexes() {
  Runtime &rt = TheRuntime();
  rt.kept.clear();
  rt.keptOrder.clear();
  rt.keptNotes = 0;
}

NOTEID ResolveNoteId(const OpenedDatabase &db, NOTEID id) {
  if (id == VNOTE_ID_ICON) return db.contents.iconId;
  return Find(db.contents.notes, id) != db.contents.notes.end() ? id : 0;
}

const NoteRef *FindStoredNote(const OpenedDatabase &db, NOTEID id) {
  auto it = Find(db.contents.notes, ResolveNoteId(db, id));
  return it == db.contents.notes.end() ? nullptr : &*it;
}

NOTEID FindNamedNote(const OpenedDatabase &db, std::string_view name, uint16_t mask) {
  const Contents &c = db.contents;
  NOTEID best = 0;
  auto range = c.names.equal_range(NameHash(name));
  for (auto it = range.first; it != range.second; ++it) {
    auto found = Find(c.notes, it->second);
    if (found == c.notes.end() || found->title == kNoTitle) continue;
    if ((found->noteClass & mask) && SameName(c.titles[found->title], name) &&
        (!best || it->second < best))
      best = it->second;
  }
  return best;
}

void RemoveNote(OpenedDatabase &db, NOTEID id) {
  auto it = Find(db.contents.notes, id);
  if (it == db.contents.notes.end()) return;
  Drop(db, *it);
  db.contents.notes.erase(it);
  db.changed = true;
}

VSTATUS CopyStoredNote(const OpenedDatabase &from, NoteRef note, NOTEID wanted,
                       OpenedDatabase &target, NOTEID *newId) {
  // Taken before the target changes: the target may be the source.
  const bool named = note.title != kNoTitle;
  const std::string title = named ? from.contents.titles[note.title] : std::string();
  const std::shared_ptr<Source> source = from.sources[note.source];
  // A database has one icon note: a copied one takes the place of the old.
  Contents &c = target.contents;
  if (note.noteClass == kIconClass && c.iconId) RemoveNote(target, c.iconId);
  const NOTEID last = c.notes.empty() ? 0 : c.notes.back().id;
  NOTEID id = wanted;
  if (!ValidNoteId(id) || (id <= last && Find(c.notes, id) != c.notes.end())) {
    id = last + 1;
    if (!ValidNoteId(id)) {
      // The highest ID is taken: look for a gap from the bottom.
      id = 1;
      for (auto it = c.notes.begin(); it != c.notes.end() && it->id == id; ++it) ++id;
      if (!ValidNoteId(id)) return VERR_NO_MEMORY;
    }
  }
  note.id = id;
  note.source = SlotFor(target, source);
  PutNote(target, note, named ? &title : nullptr);
  if (newId) *newId = id;
  return 0;
}

void ReserveNotes(OpenedDatabase &db, size_t more) {
  db.contents.notes.reserve(db.contents.notes.size() + more);
}

VSTATUS ReadItems(const OpenedDatabase &db, const NoteRef &note, std::vector<Item> &items) {
  std::vector<uint8_t> body(MemoryLength(note.bodyLength));
  if (!db.sources[note.source]->Read(note.offset + kNoteHeaderSize, body.data(), body.size()))
    return VERR_IO;
  return DecodeItems(body.data(), body.size(), note.itemCount, items) == CodecStatus::kOk
             ? 0
             : VERR_DAMAGED_FILE;
}

void RewriteNote(OpenedDatabase &db, NOTEID id, uint16_t noteClass, const std::vector<Item> &items) {
  std::vector<uint8_t> body;
  AppendItems(body, items);
  const uint16_t slot = MemorySlot(db);
  std::vector<uint8_t> &memory = db.sources[slot]->memory;
  NoteRef note;
  note.offset = memory.size();
  note.id = note.recordId = id;
  note.itemCount = Field32(items.size());
  note.bodyLength = Field32(body.size());
  note.noteClass = noteClass;
  note.source = slot;
  AppendNoteHeader(memory, id, noteClass, note.itemCount, body.data(), body.size());
  memory.insert(memory.end(), body.begin(), body.end());
  const std::string *title = nullptr;
  for (const Item &item : items) {
    if (SameName(item.name, "$TITLE")) {
      title = &item.text;
      break;
    }
  }
  PutNote(db, note, title);
}

}  // namespace vornel
