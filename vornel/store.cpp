// Open databases in memory: reading one from its mapped file, saving it
// whole and atomically, and the notes with their name index.
#include <string.h>

#include "vornel/state.h"

namespace vornel {
namespace {

VSTATUS FromCodec(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return 0;
    case CodecStatus::kNewerVersion: return VERR_NEWER_VERSION;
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

void Unindex(OpenedDatabase &db, NOTEID id, const StoredNote &note) {
  if (!note.named) return;
  auto range = db.names.equal_range(note.nameHash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == id) {
      db.names.erase(it);
      return;
    }
  }
}

// Gathers adjacent records of the same bytes into a single write, and tells
// where in the new file each record starts.
class RunWriter {
 public:
  explicit RunWriter(AtomicFile &out, uint64_t written) : out_(out), written_(written) {}
  bool Add(const ImageBytes *bytes, size_t offset, size_t length) {
    bool ok = true;
    if (bytes != bytes_ || offset != end_) {
      ok = Flush();
      bytes_ = bytes;
      start_ = end_ = offset;
    }
    end_ += length;
    written_ += length;
    return ok;
  }
  bool Put(const std::vector<uint8_t> &piece) {
    bool ok = Flush() && out_.Write(piece.data(), piece.size());
    written_ += piece.size();
    return ok;
  }
  bool Flush() {
    bool ok = !bytes_ || out_.Write(bytes_->data() + start_, end_ - start_);
    bytes_ = nullptr;
    return ok;
  }
  uint64_t Written() const { return written_; }

 private:
  AtomicFile &out_;
  uint64_t written_;
  const ImageBytes *bytes_ = nullptr;
  size_t start_ = 0, end_ = 0;
};

// Before the file at `key` is replaced, the notes of other databases that
// still point into its old bytes get copies of their own: no mapping may
// hold the old file open while it is replaced.
void DetachFrom(const std::string &key, const OpenedDatabase &saving) {
  for (auto &entry : TheRuntime().byPath) {
    OpenedDatabase &db = *entry.second;
    if (&db == &saving) continue;
    std::vector<uint8_t> copy;
    for (auto &n : db.notes)
      if (n.second.bytes->key() == key)
        copy.insert(copy.end(), n.second.Record(), n.second.Body() + n.second.bodyLength);
    if (copy.empty()) continue;
    std::shared_ptr<const ImageBytes> own = ImageBytes::Owned(std::move(copy));
    size_t at = 0;
    for (auto &n : db.notes) {
      if (n.second.bytes->key() != key) continue;
      size_t length = kNoteHeaderSize + n.second.bodyLength;
      n.second.bytes = own;
      n.second.recordOffset = at;
      at += length;
    }
  }
}

StoredNote NoteFromView(const NoteView &v, const std::shared_ptr<const ImageBytes> &bytes) {
  StoredNote note;
  note.noteClass = v.noteClass;
  note.itemCount = v.itemCount;
  note.bodyLength = v.bodyLength;
  note.recordId = v.id;
  note.recordOffset = v.recordOffset;
  note.bytes = bytes;
  note.named = v.hasTitle;
  if (v.hasTitle) {
    note.titleOffset = static_cast<uint32_t>(v.titleOffset - v.recordOffset);
    note.titleLength = v.titleLength;
    note.nameHash = NameHash(note.Title());
  }
  return note;
}

}  // namespace

VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out) {
  std::string key = PathKey(path);
  std::shared_ptr<ImageBytes> mapped;
  VSTATUS status = FromFile(MapImage(LongPath(path), key, mapped));
  if (status) return status;
  ImageView view;
  status = FromCodec(DecodeImage(mapped->data(), mapped->size(), view));
  if (status) return status;
  auto db = std::make_shared<OpenedDatabase>();
  db->key = key;
  db->path = path;
  db->header = view.header;
  db->acl = std::move(view.acl);
  db->names.reserve(view.notes.size());
  std::shared_ptr<const ImageBytes> bytes = mapped;
  for (const NoteView &v : view.notes) {
    StoredNote note = NoteFromView(v, bytes);
    if (note.named) db->names.emplace(note.nameHash, v.id);
    if (v.noteClass == kIconClass) db->iconId = v.id;
    db->notes.emplace_hint(db->notes.end(), v.id, std::move(note));
  }
  out = db;
  return 0;
}

VSTATUS SaveDatabase(OpenedDatabase &db) {
  AtomicFile out;
  if (!out.Begin(db.path.c_str())) return VERR_IO;
  std::vector<uint8_t> piece;
  AppendHeader(piece, db.header, db.acl, static_cast<uint32_t>(db.notes.size()));
  RunWriter runs(out, 0);
  bool ok = runs.Put(piece);
  std::vector<size_t> offsets;  // where each record starts in the new file
  offsets.reserve(db.notes.size());
  for (auto it = db.notes.begin(); ok && it != db.notes.end(); ++it) {
    const StoredNote &note = it->second;
    offsets.push_back(static_cast<size_t>(runs.Written()));
    if (note.recordId == it->first) {
      ok = runs.Add(note.bytes.get(), note.recordOffset, kNoteHeaderSize + note.bodyLength);
    } else {
      piece.clear();
      AppendRenumberedHeader(piece, note.Record(), it->first);
      ok = runs.Put(piece) &&
           runs.Add(note.bytes.get(), note.recordOffset + kNoteHeaderSize, note.bodyLength);
    }
  }
  ok = ok && runs.Flush() && out.Finish();
  if (!ok) return VERR_IO;
  if (Injected("ReplaceFile", &db.path)) {  // as if the process ended here
    out.Leave();
    return VERR_INJECTED;
  }
  // The notes now point into the new file, so that the old one is free to go.
  std::shared_ptr<ImageBytes> written;
  VSTATUS status = FromFile(out.MapWritten(db.key, written));
  if (status) return status;
  std::shared_ptr<const ImageBytes> bytes = written;
  size_t i = 0;
  for (auto &entry : db.notes) {
    entry.second.bytes = bytes;
    entry.second.recordOffset = offsets[i++];
    entry.second.recordId = entry.first;
  }
  DetachFrom(db.key, db);
  if (!out.Replace()) return VERR_IO;
  db.changed = false;
  return 0;
}

NOTEID ResolveNoteId(const OpenedDatabase &db, NOTEID id) {
  if (id == VNOTE_ID_ICON) return db.iconId;
  return db.notes.count(id) ? id : 0;
}

const StoredNote *FindStoredNote(const OpenedDatabase &db, NOTEID id) {
  auto it = db.notes.find(ResolveNoteId(db, id));
  return it == db.notes.end() ? nullptr : &it->second;
}

NOTEID FindNamedNote(const OpenedDatabase &db, std::string_view name, uint16_t mask) {
  NOTEID best = 0;
  auto range = db.names.equal_range(NameHash(name));
  for (auto it = range.first; it != range.second; ++it) {
    auto found = db.notes.find(it->second);
    if (found == db.notes.end()) continue;
    const StoredNote &note = found->second;
    if ((note.noteClass & mask) && SameName(note.Title(), name) && (!best || it->second < best))
      best = it->second;
  }
  return best;
}

void RemoveNote(OpenedDatabase &db, NOTEID id) {
  auto it = db.notes.find(id);
  if (it == db.notes.end()) return;
  Unindex(db, id, it->second);
  if (db.iconId == id) db.iconId = 0;
  db.notes.erase(it);
  db.changed = true;
}

void PutNote(OpenedDatabase &db, NOTEID id, StoredNote note) {
  // Copies into a new database arrive in ascending order: append at the end.
  auto at = (db.notes.empty() || db.notes.rbegin()->first < id) ? db.notes.end()
                                                                : db.notes.lower_bound(id);
  if (at != db.notes.end() && at->first == id) {
    Unindex(db, id, at->second);
    at->second = std::move(note);
  } else {
    at = db.notes.emplace_hint(at, id, std::move(note));
  }
  if (at->second.named) db.names.emplace(at->second.nameHash, id);
  if (at->second.noteClass == kIconClass) db.iconId = id;
  db.changed = true;
}

VSTATUS CopyStoredNote(const StoredNote &note, NOTEID wanted, OpenedDatabase &target,
                       NOTEID *newId) {
  // A database has one icon note: a copied one takes the place of the old.
  if (note.noteClass == kIconClass && target.iconId) RemoveNote(target, target.iconId);
  NOTEID last = target.notes.empty() ? 0 : target.notes.rbegin()->first;
  NOTEID id = wanted;
  if (!ValidNoteId(id) || (id <= last && target.notes.count(id))) {
    id = last + 1;
    if (!ValidNoteId(id)) {
      // The highest ID is taken: look for a gap from the bottom.
      id = 1;
      for (auto it = target.notes.begin(); it != target.notes.end() && it->first == id; ++it) ++id;
      if (!ValidNoteId(id)) return VERR_NO_MEMORY;
    }
  }
  PutNote(target, id, note);
  if (newId) *newId = id;
  return 0;
}

StoredNote MakeStoredNote(uint16_t noteClass, const std::vector<Item> &items, NOTEID id) {
  std::vector<uint8_t> body, record;
  AppendItems(body, items);
  AppendNoteHeader(record, id, noteClass, static_cast<uint32_t>(items.size()), body.data(),
                   body.size());
  record.insert(record.end(), body.begin(), body.end());
  NoteView view;
  view.id = id;
  view.noteClass = noteClass;
  view.itemCount = static_cast<uint32_t>(items.size());
  view.bodyLength = static_cast<uint32_t>(body.size());
  CheckNoteBody(body.data(), body.size(), view.itemCount, view);
  view.titleOffset += kNoteHeaderSize;  // from the record's start
  return NoteFromView(view, ImageBytes::Owned(std::move(record)));
}

}  // namespace vornel
