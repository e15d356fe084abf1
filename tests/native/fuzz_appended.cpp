// Fuzz target: files of format 3. The reader must never crash or read past
// the input; it must give the same answer through its smallest buffer as
// through its largest; and a file it accepts must decode whole, and take a
// further segment that turns it into any database. The first byte picks
// what is read: the bytes as they are, resealed, or a sample file of format
// 3 with the input's edits (offset, xor) applied and resealed.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "codec_samples.h"
#include "vornel/codec.h"
#include "vornel/description.h"

namespace {

bool SameIndex(const vornel::FileIndex &a, const vornel::FileIndex &b) {
  if (a.notes.size() != b.notes.size() || a.acl.size() != b.acl.size() ||
      memcmp(&a.header, &b.header, sizeof a.header) != 0 ||
      a.layout.committedEnd != b.layout.committedEnd)
    return false;
  for (size_t i = 0; i < a.notes.size(); ++i) {
    const vornel::NoteRef &x = a.notes[i], &y = b.notes[i];
    if (x.id != y.id || x.offset != y.offset || x.bodyLength != y.bodyLength ||
        x.noteClass != y.noteClass || (x.title == vornel::kNoTitle) != (y.title == vornel::kNoTitle) ||
        (x.title != vornel::kNoTitle && a.titles[x.title] != b.titles[y.title]))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image =
      samples::FuzzedImage(data, size, samples::AppendedImage(), samples::ResealAppended);
  vornel::MemoryReader in(image.data(), image.size());
  vornel::FileIndex large, small;
  const vornel::CodecStatus status = vornel::ReadIndex(in, image.size(), large);
  if (vornel::ReadIndex(in, image.size(), small, 512) != status) abort();
  if (status != vornel::CodecStatus::kOk) return 0;
  if (!SameIndex(large, small)) abort();
  vornel::Database db;
  if (vornel::DecodeFile(image.data(), image.size(), db) != vornel::CodecStatus::kOk) abort();
  // What it holds is a database like any other: whole as format 1, and the
  // goal of a segment on this very file.
  std::vector<uint8_t> whole = vornel::EncodeDatabase(db);
  vornel::Database again;
  if (vornel::DecodeDatabase(whole.data(), whole.size(), again) != vornel::CodecStatus::kOk ||
      vornel::PrintDescription(again) != vornel::PrintDescription(db))
    abort();
  const vornel::Database goal = samples::ChangedDatabase();
  if (!vornel::AppendSegment(image, goal) ||
      vornel::DecodeFile(image.data(), image.size(), again) != vornel::CodecStatus::kOk ||
      vornel::PrintDescription(again) != vornel::PrintDescription(goal))
    abort();
  return 0;
}
