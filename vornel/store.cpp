// Open databases in memory: reading one from its file, saving it whole and
// atomically, and the notes with their name index.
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

void Unindex(OpenedDatabase &db, NOTEID id, const StoredNote &note) {
  if (!note.named) return;
  auto it = db.names.find(note.nameKey);
  if (it == db.names.end()) return;
  it->second.erase(id);
  if (it->second.empty()) db.names.erase(it);
}

// Gathers consecutive records of one buffer into a single write.
class RunWriter {
 public:
  explicit RunWriter(AtomicFile &out) : out_(out) {}
  bool Add(const FileBuffer *buffer, size_t offset, size_t length) {
    if (buffer == buffer_ && offset == end_) {
      end_ += length;
      return true;
    }
    bool ok = Flush();
    buffer_ = buffer;
    start_ = offset;
    end_ = offset + length;
    return ok;
  }
  bool Flush() {
    bool ok = !buffer_ || out_.Write(buffer_->data.get() + start_, end_ - start_);
    buffer_ = nullptr;
    return ok;
  }

 private:
  AtomicFile &out_;
  const FileBuffer *buffer_ = nullptr;
  size_t start_ = 0, end_ = 0;
};

}  // namespace

VSTATUS LoadDatabase(const char *path, std::shared_ptr<OpenedDatabase> &out) {
  auto buffer = std::make_shared<FileBuffer>();
  switch (ReadWholeFile(path, *buffer)) {
    case FileResult::kOk: break;
    case FileResult::kMissing: return VERR_NO_SUCH_FILE;
    case FileResult::kNoMemory: return VERR_NO_MEMORY;
    default: return VERR_IO;
  }
  ImageView view;
  VSTATUS status = FromCodec(DecodeImage(buffer->data.get(), buffer->size, view));
  if (status) return status;
  auto db = std::make_shared<OpenedDatabase>();
  db->key = PathKey(path);
  db->path = path;
  db->header = view.header;
  db->acl = std::move(view.acl);
  std::shared_ptr<const FileBuffer> shared = buffer;
  const uint8_t *data = buffer->data.get();
  for (const NoteView &v : view.notes) {
    StoredNote note;
    note.noteClass = v.noteClass;
    note.itemCount = v.itemCount;
    note.buffer = shared;
    note.recordOffset = v.recordOffset;
    note.bodyLength = v.bodyLength;
    note.recordId = v.id;
    note.named = v.hasTitle;
    if (v.hasTitle)
      note.nameKey = NameKey(std::string_view(reinterpret_cast<const char *>(data + v.titleOffset),
                                              v.titleLength));
    if (note.named) db->names[note.nameKey].insert(v.id);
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
  bool ok = out.Write(piece.data(), piece.size());
  RunWriter runs(out);
  for (auto it = db.notes.begin(); ok && it != db.notes.end(); ++it) {
    const StoredNote &note = it->second;
    if (note.recordId == it->first) {
      ok = runs.Add(note.buffer.get(), note.recordOffset, kNoteHeaderSize + note.bodyLength);
      continue;
    }
    piece.clear();
    AppendRenumberedHeader(piece, note.Record(), it->first);
    ok = runs.Flush() && out.Write(piece.data(), piece.size()) &&
         runs.Add(note.buffer.get(), note.recordOffset + kNoteHeaderSize, note.bodyLength);
  }
  ok = ok && runs.Flush() && out.Finish();
  if (!ok) return VERR_IO;
  if (Injected("ReplaceFile", &db.path)) {
    out.Leave();
    return VERR_INJECTED;
  }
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

void RemoveNote(OpenedDatabase &db, NOTEID id) {
  auto it = db.notes.find(id);
  if (it == db.notes.end()) return;
  Unindex(db, id, it->second);
  if (db.iconId == id) db.iconId = 0;
  db.notes.erase(it);
  db.changed = true;
}

void PutNote(OpenedDatabase &db, NOTEID id, StoredNote note) {
  auto it = db.notes.find(id);
  if (it != db.notes.end()) Unindex(db, id, it->second);
  if (note.named) db.names[note.nameKey].insert(id);
  if (note.noteClass == kIconClass) db.iconId = id;
  if (it != db.notes.end())
    it->second = std::move(note);
  else
    db.notes.emplace_hint(db.notes.lower_bound(id), id, std::move(note));
  db.changed = true;
}

VSTATUS CopyStoredNote(const StoredNote &note, NOTEID wanted, OpenedDatabase &target,
                       NOTEID *newId) {
  // A database has one icon note: a copied one takes the place of the old.
  if (note.noteClass == kIconClass && target.iconId) RemoveNote(target, target.iconId);
  NOTEID id = wanted;
  if (!ValidNoteId(id) || target.notes.count(id)) {
    id = target.notes.empty() ? 1 : target.notes.rbegin()->first + 1;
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
  auto buffer = std::make_shared<FileBuffer>();
  buffer->size = record.size();
  buffer->data.reset(new uint8_t[record.size()]);
  memcpy(buffer->data.get(), record.data(), record.size());
  StoredNote note;
  note.noteClass = noteClass;
  note.itemCount = static_cast<uint32_t>(items.size());
  note.buffer = buffer;
  note.recordOffset = 0;
  note.bodyLength = static_cast<uint32_t>(body.size());
  note.recordId = id;
  for (const Item &item : items)
    if (SameName(item.name, "$TITLE")) {
      note.named = true;
      note.nameKey = NameKey(item.text);
    }
  return note;
}

}  // namespace vornel
