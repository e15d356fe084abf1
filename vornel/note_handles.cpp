// Opening one note, setting its text items and writing it back.
#include <string.h>

#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

// Reads a note's items into a handle, where SetTextItem and GetNoteItem work on them. The database
// gets the changes only through UpdateNote; CloseNote without it drops them. Two handles on one
// note have separate items, and each UpdateNote passes on its whole list, not just the items that
// were set.
extern "C" VSTATUS OpenNote(DBHANDLE db, NOTEID id, uint16_t flags, NOTEHANDLE *note) {
  Call call("OpenNote");
  return call.Run([&]() -> VSTATUS {
    call.Database(db).Hex32(id).Number(flags);
    if (call.Refused()) return call.Refusal();
    DatabaseHandle *handle = FindDatabase(db);
    if (!handle) return VERR_BAD_HANDLE;
    if (flags != 0 || !note) return VERR_BAD_ARGUMENT;
    const NoteRef *stored = FindStoredNote(*handle->db, id);
    if (!stored) return VERR_NOT_FOUND;
    NoteHandle opened;
    // The items go into a local first, so a failed read leaves no half-filled handle in rt.notes.
    VSTATUS status = ReadItems(*handle->db, *stored, opened.items);
    if (status) return status;
    Runtime &rt = TheRuntime();
    // The owner is the handle, not the database: closing another handle to the same database
    // leaves this note open.
    opened.owner = db;
    opened.db = handle->db;
    // The resolved ID is kept instead of the caller's, and UpdateNote looks the note up by it.
    opened.id = ResolveNoteId(*handle->db, id);
    opened.sequence = ++rt.noteSequence;
    NOTEHANDLE value = NewHandle();
    rt.notes[value] = std::move(opened);
    *note = value;
    return 0;
  });
}

extern "C" VSTATUS SetTextItem(NOTEHANDLE note, const char *item, const char *text,
                               uint16_t length) {
  // Worked out ahead of the argument checks because the call's record needs it, so a null text has
  // to be handled here. With an explicit length the text may contain zero bytes; only VTEXT_TO_NUL
  // stops at the first one.
  size_t size = !text ? 0 : length == VTEXT_TO_NUL ? strlen(text) : length;
  Call call("SetTextItem");
  return call.Run([&]() -> VSTATUS {
    call.Note(note).Text(item).Text(text, size).Number(length);
    if (call.Refused()) return call.Refusal();
    NoteHandle *handle = FindNoteHandle(note);
    if (!handle) return VERR_BAD_HANDLE;
    if (!item || !text || !ValidName(item)) return VERR_BAD_ARGUMENT;
    std::string value(text, size);
    for (Item &existing : handle->items) {
      if (SameName(existing.name, item)) {
        // The item keeps its position, so indexes for GetNoteItem stay valid, but takes the
        // spelling of the name given now.
        existing.name = item;
        existing.text = value;
        return 0;
      }
    }
    handle->items.push_back(Item{item, value});
    return 0;
  });
}

extern "C" VSTATUS GetNoteItem(NOTEHANDLE note, uint32_t index, char *name, uint16_t nameSize,
                               char *text, uint32_t textSize, uint32_t *textLength) {
  Call call("GetNoteItem");
  return call.Run([&]() -> VSTATUS {
    call.Note(note).Number(index).Number(nameSize).Number(textSize);
    if (call.Refused()) return call.Refusal();
    NoteHandle *handle = FindNoteHandle(note);
    if (!handle) return VERR_BAD_HANDLE;
    if (!name || nameSize == 0 || (!text && textSize != 0) || !textLength) return VERR_BAD_ARGUMENT;
    if (index >= handle->items.size()) return VERR_NOT_FOUND;
    const Item &item = handle->items[index];
    *textLength = static_cast<uint32_t>(item.text.size());
    // The text length is already set here, so a first call with a null text and textSize 0 can ask
    // for it. The text gets no terminator and the name does: 10 bytes of text fit a textSize of
    // 10, a name of 10 needs a nameSize of 11.
    if (item.name.size() >= nameSize || item.text.size() > textSize) return VERR_TOO_SMALL;
    memcpy(name, item.name.data(), item.name.size());
    name[item.name.size()] = '\0';
    // With an empty item, text may be null, and memcpy must not be given a null pointer even for 0
    // bytes.
    if (!item.text.empty()) memcpy(text, item.text.data(), item.text.size());
    return 0;
  });
}

extern "C" VSTATUS UpdateNote(NOTEHANDLE note, uint16_t flags) {
  Call call("UpdateNote");
  return call.Run([&]() -> VSTATUS {
    call.Note(note).Number(flags);
    if (call.Refused()) return call.Refusal();
    NoteHandle *handle = FindNoteHandle(note);
    if (!handle) return VERR_BAD_HANDLE;
    if (flags != 0) return VERR_BAD_ARGUMENT;
    OpenedDatabase &db = *handle->db;
    // Looked up again instead of kept from OpenNote, since the database may have changed in
    // between. The class also comes from here, as the handle does not carry it.
    const NoteRef *stored = FindStoredNote(db, handle->id);
    if (!stored) return VERR_NOT_FOUND;  // deleted since it was opened
    RewriteNote(db, handle->id, stored->noteClass, handle->items);
    return 0;
  });
}

extern "C" VSTATUS CloseNote(NOTEHANDLE note) {
  Call call("CloseNote");
  return call.Run([&]() -> VSTATUS {
    call.Note(note);
    if (call.Refused()) return call.Refusal();
    // The result of erase is the number removed: 0 means the handle was never given out or is
    // closed already, perhaps along with its database handle.
    if (!TheRuntime().notes.erase(note)) return VERR_BAD_HANDLE;
    return 0;
  });
}
