// A valid file whose committed bytes reach past 4 GB: a view, a document of
// almost 4 GB (a sparse hole of zeros, so that the file takes no room), a
// view whose record lies past 2^32 and a committed segment after it. It is
// read whole, its notes past 2^32 are copied out, a save appends past 2^32,
// and a note larger than a 32-bit process can hold is refused for memory
// rather than cut short.
#include "vornel_fixture.h"

#include <winioctl.h>

#include <string>
#include <vector>

namespace {

const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};
const uint64_t k4GB = 0x100000000ull;
constexpr uint32_t kHugeId = 0x10;
// The document's one item: its header, the name "Body", then its text.
const uint32_t kHugeText = 0xFFFFFFF0u - 10;

void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The CRC-32 of the document's body: its item's header and name, then zeros.
uint32_t HugeBodyCrc(const std::vector<uint8_t> &prefix) {
  static uint32_t crc = 0;
  if (crc) return crc;
  uint32_t value = vornel::Crc32(prefix.data(), prefix.size());
  const std::vector<uint8_t> zeros(1 << 20);
  for (uint64_t left = kHugeText; left > 0;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    value = vornel::Crc32(zeros.data(), step, value);
    left -= step;
  }
  return crc = value;
}

struct Piece {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};

// HUGE.VPL's pieces, at their offsets; the bytes between are zeros. The
// segment adds the form 0x18 and renames nothing.
std::vector<Piece> HugePieces(uint64_t &size) {
  vornel::Database db = SampleDatabase();
  db.notes = {{0x08, 0x0008, {{"$TITLE", "KRN Before"}}}};
  std::vector<Piece> pieces(1);
  vornel::AppendHeader(pieces[0].bytes, db.header, db.acl, 3);
  vornel::AppendNote(pieces[0].bytes, db.notes[0]);
  // The document's record header and the start of its body.
  std::vector<uint8_t> prefix(10);
  prefix[0] = 4;  // name length, 16 bits
  Put32(&prefix[2], kHugeText);
  memcpy(&prefix[6], "Body", 4);
  const uint32_t bodyLength = static_cast<uint32_t>(prefix.size()) + kHugeText;
  uint8_t record[vornel::kNoteHeaderSize] = {};
  Put32(record, kHugeId);
  record[4] = 0x01;  // a document
  Put32(record + 8, 1);
  Put32(record + 12, bodyLength);
  Put32(record + 16, HugeBodyCrc(prefix));
  Put32(record + 20, vornel::Crc32(record, sizeof record - 4));
  pieces[0].bytes.insert(pieces[0].bytes.end(), record, record + sizeof record);
  pieces[0].bytes.insert(pieces[0].bytes.end(), prefix.begin(), prefix.end());
  // What follows the hole: the view past 2^32, then the segment.
  const uint64_t beyond = uint64_t(pieces[0].bytes.size()) + kHugeText;
  Piece after{beyond, {}};
  vornel::AppendNote(after.bytes, {0x14, 0x0008, {{"$TITLE", "KRN Beyond"}, {"$Formula", "far"}}});
  std::vector<uint8_t> form;
  vornel::AppendNote(form, {0x18, 0x0004, {{"$TITLE", "KRN Appended"}, {"$Body", "in a segment"}}});
  const uint64_t segment = vornel::SegmentHeadLength(db.acl, 0) + form.size();
  vornel::AppendSegmentHeader(after.bytes, db.header, db.acl, {}, 1, segment);
  after.bytes.insert(after.bytes.end(), form.begin(), form.end());
  vornel::CommitHeader(pieces[0].bytes.data(), static_cast<uint32_t>(segment));
  pieces.push_back(after);
  size = beyond + after.bytes.size();
  return pieces;
}

class Beyond4GBTest : public VornelTest {
 protected:
  void SetUp() override {
    VornelTest::SetUp();
    const std::string why = MakeHuge();
    if (!why.empty()) GTEST_SKIP() << "no sparse file past 4 GB can be made in " << dir_ << ": " << why;
  }

  // "" when HUGE.VPL was made, else why not.
  std::string MakeHuge() {
    uint64_t size = 0;
    const std::vector<Piece> pieces = HugePieces(size);
    EXPECT_GT(pieces[1].offset, k4GB) << "the view past 2^32 is not";
    HANDLE file = CreateFileA(Path("HUGE.VPL").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "cannot create it";
    DWORD unused = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    std::string why;
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    FILE_STANDARD_INFO info = {};
    if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end))
      why = "cannot make it " + std::to_string(size) + " bytes long";
    else if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info))
      why = "its allocation cannot be told";
    else if (static_cast<uint64_t>(info.AllocationSize.QuadPart) >= k4GB / 4)
      why = "the file system gives its hole " + std::to_string(info.AllocationSize.QuadPart) + " bytes";
    for (const Piece &piece : pieces) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(piece.offset);
      at.OffsetHigh = static_cast<DWORD>(piece.offset >> 32);
      DWORD put = 0;
      if (why.empty() && (!WriteFile(file, piece.bytes.data(), static_cast<DWORD>(piece.bytes.size()),
                                     &put, &at) ||
                          put != piece.bytes.size()))
        why = "cannot write it";
    }
    CloseHandle(file);
    if (!why.empty()) DeleteFileA(Path("HUGE.VPL").c_str());
    return why;
  }

  // The room the file system gives the file.
  uint64_t Allocated(const std::string &name) {
    HANDLE file = CreateFileA(Path(name).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILE_STANDARD_INFO info = {};
    const bool told = GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info);
    CloseHandle(file);
    EXPECT_TRUE(told) << name;
    return static_cast<uint64_t>(info.AllocationSize.QuadPart);
  }

  NOTEID Named(DBHANDLE db, const char *name, uint16_t mask = 0x7FFF) {
    NOTEID id = 0;
    return FindDesignNote(db, name, mask, &id) == 0 ? id : 0;
  }
};

TEST_F(Beyond4GBTest, ReadCopiedFromAndAppendedToPast4GB) {
  Start();
  DBHANDLE huge = Open("HUGE.VPL");
  EXPECT_EQ(0x08u, Named(huge, "KRN Before"));
  EXPECT_EQ(0x14u, Named(huge, "KRN Beyond")) << "a record past 2^32";
  EXPECT_EQ(0x18u, Named(huge, "KRN Appended")) << "a segment past 2^32";
  // Copied out: the records are read from past 2^32 as the copy is saved.
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE copy = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(huge, copy, kAll, 0x000C));
  ASSERT_EQ(0, CloseDatabase(copy));
  EXPECT_EQ("8/8: $TITLE=KRN Before\n20/8: $TITLE=KRN Beyond $Formula=far\n"
            "24/4: $TITLE=KRN Appended $Body=in a segment\n",
            NotesText(Load("D.VDB")));
  // A change to the view past 2^32, appended after it.
  NOTEHANDLE note = 0;
  ASSERT_EQ(0, OpenNote(huge, 0x14, 0, &note));
  ASSERT_EQ(0, SetTextItem(note, "$TITLE", "KRN Beyond, renamed", VTEXT_TO_NUL));
  ASSERT_EQ(0, UpdateNote(note, 0));
  ASSERT_EQ(0, CloseNote(note));
  ASSERT_EQ(0, CloseDatabase(huge));
  Stop();
  EXPECT_LT(Allocated("HUGE.VPL"), k4GB / 4) << "appended; a rewrite would have written the hole";

  Start();
  huge = Open("HUGE.VPL");
  EXPECT_EQ(0x14u, Named(huge, "KRN Beyond, renamed"));
  EXPECT_EQ(0u, Named(huge, "KRN Beyond"));
  EXPECT_EQ(0x18u, Named(huge, "KRN Appended"));
  Stop();
}

// A 32-bit process cannot hold the document: opening it, or copying it into
// memory when its file is rewritten, is refused for memory, and nothing is
// cut short. Once no other database holds a copy, the rewrite goes through.
TEST_F(Beyond4GBTest, ANoteTooLargeForMemoryIsRefusedForMemory) {
  if (sizeof(void *) > 4) GTEST_SKIP() << "a 64-bit process can hold a note of 4 GB";
  Start();
  DBHANDLE huge = Open("HUGE.VPL");
  ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
  DBHANDLE copy = Open("D.VDB");
  ASSERT_EQ(0, CopyNoteClasses(huge, copy, kAll, 0x7FFF));  // shares the records
  ASSERT_EQ(0, DeleteNote(huge, kHugeId, 0));               // the rewrite leaves it out
  EXPECT_EQ(VERR_NO_MEMORY, CloseDatabase(huge)) << "the copy cannot be given a record of its own";
  NOTEHANDLE note = 0;
  EXPECT_EQ(VERR_NO_MEMORY, OpenNote(copy, kHugeId, 0, &note)) << "its items cannot be read in";
  ASSERT_EQ(0, DeleteNote(copy, kHugeId, 0));
  ASSERT_EQ(0, CloseDatabase(huge));
  ASSERT_EQ(0, CloseDatabase(copy));
  Stop();
  const char *expected =
      "8/8: $TITLE=KRN Before\n20/8: $TITLE=KRN Beyond $Formula=far\n"
      "24/4: $TITLE=KRN Appended $Body=in a segment\n";
  EXPECT_EQ(expected, NotesText(Load("HUGE.VPL"))) << "rewritten whole, without the document";
  EXPECT_EQ(expected, NotesText(Load("D.VDB")));
}

}  // namespace
