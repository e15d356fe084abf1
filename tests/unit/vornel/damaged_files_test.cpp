// Files that are not whole databases fail to open, each with a non-zero
// status, and stay as they were.
#include "vornel_fixture.h"

namespace {

// A sample database is encoded once per test, and copies of it are cut short, extended or altered
// by one byte before OpenDatabase is asked to take them. The first test runs a table of such
// files, where a row carries the status it expects, and compares the files with their original
// bytes once the runtime has stopped. The second cuts the image at a regular stride under one file
// name and ends by opening it uncut, which shows that the cuts alone cause the refusals.
class DamagedFilesTest : public VornelTest {};

std::string SampleImage() {
  std::vector<uint8_t> image = vornel::EncodeDatabase(SampleDatabase());
  return std::string(image.begin(), image.end());
}

// The string comes in by value, so the caller's image stays whole for the next row. XOR with 0x20
// toggles one bit, so the byte is sure to differ: 0x01 becomes 0x21.
std::string Flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  return bytes;
}

TEST_F(DamagedFilesTest, DamagedFilesFailToOpen) {
  const std::string whole = SampleImage();
  const size_t n = whole.size();
  std::string newer = whole;
  // No checksum is recomputed, yet the row expects VERR_NEWER_VERSION, so the version has to be
  // judged before a mismatch over this byte could be reported as damage.
  newer[8] = 2;
  const struct {
    const char *name;
    std::string bytes;
    VSTATUS status;
  } rows[] = {
      {"empty file", "", VERR_DAMAGED_FILE},
      {"cut after 5 bytes", whole.substr(0, 5), VERR_DAMAGED_FILE},
      {"cut inside the header", whole.substr(0, 100), VERR_DAMAGED_FILE},
      {"cut before the header's checksum ends", whole.substr(0, 191), VERR_DAMAGED_FILE},
      {"cut inside the access list", whole.substr(0, 200), VERR_DAMAGED_FILE},
      {"cut inside a note header", whole.substr(0, n / 2), VERR_DAMAGED_FILE},
      {"cut one byte short", whole.substr(0, n - 1), VERR_DAMAGED_FILE},
      {"one byte too many", whole + "x", VERR_DAMAGED_FILE},
      {"flipped class", Flipped(whole, 10), VERR_DAMAGED_FILE},
      {"flipped database ID", Flipped(whole, 12), VERR_DAMAGED_FILE},
      {"flipped info", Flipped(whole, 40), VERR_DAMAGED_FILE},
      {"flipped access list", Flipped(whole, 195), VERR_DAMAGED_FILE},
      {"flipped note", Flipped(whole, n / 2), VERR_DAMAGED_FILE},
      {"flipped last byte", Flipped(whole, n - 1), VERR_DAMAGED_FILE},
      {"wrong magic", Flipped(whole, 0), VERR_DAMAGED_FILE},
      {"a text file", "vornel-database 1\nclass 0xFF01\n", VERR_DAMAGED_FILE},
      {"newer version", newer, VERR_NEWER_VERSION},
  };
  // Row names double as file names, so they must be unique and free of characters that Windows
  // forbids.
  for (const auto &row : rows) WriteBytes(Path(std::string(row.name) + ".VPL"), row.bytes);
  CreateDirectoryA(Path("a directory.VPL").c_str(), nullptr);
  Start();
  for (const auto &row : rows) {
    DBHANDLE db = 0;
    EXPECT_EQ(row.status, OpenDatabase(Path(std::string(row.name) + ".VPL").c_str(), &db))
        << row.name;
    EXPECT_EQ(0u, db) << row.name;
  }
  DBHANDLE db = 0;
  EXPECT_NE(0, OpenDatabase(Path("a directory.VPL").c_str(), &db));
  Stop();
  for (const auto &row : rows)
    EXPECT_EQ(row.bytes, ReadBytes(Path(std::string(row.name) + ".VPL"))) << row.name << " changed";
}

TEST_F(DamagedFilesTest, EveryCutFailsToOpen) {
  const std::string whole = SampleImage();
  Start();
  // Lengths run 0, 7, 14 and so on, and stop below the full size, so the whole image is not among
  // the cuts.
  for (size_t length = 0; length < whole.size(); length += 7) {
    WriteBytes(Path("CUT.VPL"), whole.substr(0, length));
    DBHANDLE db = 0;
    EXPECT_EQ(VERR_DAMAGED_FILE, OpenDatabase(Path("CUT.VPL").c_str(), &db)) << "cut at " << length;
  }
  // A refusal must not stick to the path: the same name opens once its bytes are whole.
  WriteBytes(Path("CUT.VPL"), whole);
  DBHANDLE db = 0;
  EXPECT_EQ(0, OpenDatabase(Path("CUT.VPL").c_str(), &db));
}

}  // namespace
