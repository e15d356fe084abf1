// The bracket around every operation: lock, trace line, refusal.
#include "vornel/call.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "vornel/state.h"

namespace vornel {
namespace {

// What the end of a trace line takes: ") = 65535" and the line feed.
constexpr size_t kStatusRoom = 16;

std::mutex &TheLock() {
  static std::mutex lock;
  return lock;
}

// Control bytes would break the one-line-per-call form; they show as \xHH.
void AppendShown(std::string &out, const char *text, size_t length) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string HexNumber(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "0x%0*lX", digits, static_cast<unsigned long>(value));
  return text;
}

}  // namespace

Call::Call(const char *operation) : lock_(TheLock()), operation_(operation) {}

void Call::Separator() {
  if (line_.empty()) {
    line_ = operation_;
    line_ += '(';
  }
  if (haveArgument_) line_ += ", ";
  haveArgument_ = true;
}

// The status goes on the end of the line without taking memory then, for
// the status may be that memory ran out.
void Call::KeepRoom() {
  if (line_.capacity() - line_.size() < kStatusRoom) line_.reserve(line_.size() + kStatusRoom);
}

Call &Call::Raw(const std::string &text) {
  Separator();
  line_ += text;
  KeepRoom();
  return *this;
}

Call &Call::Text(const char *text) {
  if (!text) return Raw("NULL");
  return Text(text, strlen(text));
}

Call &Call::Text(const char *text, size_t length) {
  if (!text) return Raw("NULL");
  Separator();
  line_ += '"';
  AppendShown(line_, text, length);
  line_ += '"';
  KeepRoom();
  return *this;
}

Call &Call::Info(const char *info) {
  if (!info) return Raw("NULL");
  const void *end = memchr(info, 0, VINFO_SIZE);
  return Text(info, end ? static_cast<const char *>(end) - info : VINFO_SIZE);
}

Call &Call::Path(const char *path) {
  if (path && !havePath_) {
    havePath_ = true;
    path_ = path;
  }
  if (path) {
    const void *end = memchr(path, 0, MAX_PATH + 1);  // never read far past a path
    return Text(path, end ? static_cast<const char *>(end) - path : MAX_PATH + 1);
  }
  return Text(nullptr);
}

Call &Call::Database(DBHANDLE db) {
  DatabaseHandle *handle = FindDatabase(db);
  std::string shown = "[";
  if (handle) {
    AppendShown(shown, handle->path.data(), handle->path.size());
    if (!havePath_) {
      havePath_ = true;
      path_ = handle->path;
    }
  } else {
    shown += "#" + std::to_string(db);
  }
  return Raw(shown + "]");
}

Call &Call::Note(NOTEHANDLE note) {
  NoteHandle *handle = FindNoteHandle(note);
  if (!handle) return Raw("{#" + std::to_string(note) + "}");
  DatabaseHandle *owner = FindDatabase(handle->owner);
  if (owner && !havePath_) {
    havePath_ = true;
    path_ = owner->path;
  }
  return Raw("{note " + std::to_string(handle->sequence) + "}");
}

Call &Call::Hex16(uint16_t value) { return Raw(HexNumber(value, 4)); }
Call &Call::Hex32(uint32_t value) { return Raw(HexNumber(value, 8)); }
Call &Call::Number(long long value) { return Raw(std::to_string(value)); }

Call &Call::Since(VTIMEDATE since) {
  return Raw(HexNumber(since.words[0], 8) + ":" + HexNumber(since.words[1], 8));
}

Call &Call::Bytes(const void *bytes, size_t size) {
  if (!bytes) return Raw("NULL");
  static const char hex[] = "0123456789ABCDEF";
  std::string shown;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<const unsigned char *>(bytes)[i];
    shown += hex[c >> 4];
    shown += hex[c & 15];
  }
  return Raw(shown);
}

Call &Call::Pointer(const void *pointer) { return Raw(pointer ? "(pointer)" : "NULL"); }

bool Call::Refused() {
  gathered_ = true;
  if (!TheRuntime().running) {
    refusal_ = VERR_NO_RUNTIME;
    return true;
  }
  if (Injected(operation_, havePath_ ? &path_ : nullptr)) {
    refusal_ = VERR_INJECTED;
    return true;
  }
  return false;
}

void Call::Trace(uint16_t result) noexcept {
  char status[kStatusRoom];
  const int size = snprintf(status, sizeof status, ") = %u\n", static_cast<unsigned>(result));
  // The whole line once the arguments were gathered, within the room kept.
  if (gathered_ && !line_.empty() && line_.capacity() - line_.size() >= static_cast<size_t>(size)) {
    line_.append(status, size);
    WriteTraceLine(line_.data(), line_.size());
    return;
  }
  // No arguments, or memory ran out while they were gathered: the operation
  // alone, in a line that needs no memory.
  char line[64 + kStatusRoom];
  const int n = snprintf(line, sizeof line, "%s(%s", operation_, status);
  WriteTraceLine(line, n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 1));
}

}  // namespace vornel
