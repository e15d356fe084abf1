// The stand-in library tests' fixture: directory, files, runtime, trace.
#include "vornel_fixture.h"

#include <string.h>

#include "driver/remove_tree.h"
namespace {

// Gives each test a directory of its own, sample databases, file helpers and a runtime set up
// through environment variables. Make and Load go straight through the codec, so files can be
// prepared and inspected without a running runtime; between them a test calls Start, Open and
// Stop. The variables belong to the whole process, so they are cleared both before and after a
// test, or one test's settings would reach the next.
void ClearSettings() {
  for (const char *name : {"VORNEL_FAIL", "VORNEL_TRACE", "VORNEL_BUILD", "VORNEL_SETTINGS"})
    SetEnvironmentVariableA(name, nullptr);
}

}  // namespace

// Tests rely on these exact notes: seven, in ascending ID order and 4 apart, with two that share
// the title "KRN CMC" in different classes. A change here shifts the IDs, counts and indexes they
// expect.
vornel::Database SampleDatabase() {
  vornel::Database db;
  db.header.dbClass = 0xFF01;
  memcpy(db.header.id, "SAMPLE01", 8);
  memcpy(db.header.replica, "SAMPLE-REPLICA-INFO!", 20);
  strcpy(db.header.info, "Sample Template\n\nsample");
  db.acl = {{"-Default-", 2}, {"Administrators", 6}, {"Anonymous", 0}};
  db.notes = {
      {0x00000004, vornel::kIconClass, {{"$TITLE", "Sample Template"}, {"IconBitmap", "0101"}}},
      {0x00000008, 0x0008, {{"$TITLE", "KRN CMC"}, {"$Formula", "SELECT Form = \"Call\""}}},
      {0x0000000C, 0x0008, {{"$TITLE", "KRN User Filter"}}},
      {0x00000010, 0x0004, {{"$TITLE", "Person"}, {"$Body", "fields"}}},
      {0x00000014, 0x0004, {{"$TITLE", "KRN CMC"}, {"$Body", "the form of that name"}}},
      {0x00000018, 0x0200, {{"$TITLE", "KRN Agent"}}},
      {0x0000001C, 0x0001, {{"Subject", "a document, no design"}}},
  };
  return db;
}

// Adds documents from ID 0x100 up, clear of the sample's highest, 0x1C, each with a body of 960
// characters.
vornel::Database LargeDatabase(uint32_t documents) {
  vornel::Database db = SampleDatabase();
  std::string body(960, ' ');
  for (uint32_t i = 0; i < documents; ++i) {
    // Sets 24 letters, one in every 40 characters, at the same places each time, so the body needs
    // no reset. Document 0 starts with 'a' and has 'o' at 40 (40 % 26 = 14); document 1 has 'b'
    // and 'p'.
    for (size_t k = 0; k < body.size(); k += 40) body[k] = static_cast<char>('a' + (i + k) % 26);
    db.notes.push_back({0x100 + i, 0x0001, {{"Subject", "document " + std::to_string(i)}, {"Body", body}}});
  }
  return db;
}

// A file that cannot be opened gives an empty string, just like an empty file; use FileExists to
// tell them apart. Sharing for writing lets it read a file that another handle still has open for
// writing.
std::string ReadBytes(const std::string &path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

// Replaces an existing file. A failed ASSERT leaves this function alone, so the calling test goes
// on unless it checks for itself.
void WriteBytes(const std::string &path, const std::string &bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  DWORD put = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  // Closed before the size check, which returns on failure and would leave the handle open.
  CloseHandle(file);
  ASSERT_EQ(bytes.size(), put) << path;
}

// Also true for a directory.
bool FileExists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetWriteTime(const std::string &path, FILETIME time) {
  // The right to write attributes is enough to set the time. The null arguments below leave the
  // creation and access times alone.
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << path;
  CloseHandle(file);
}

void DateBack(const std::string &path) {
  ULARGE_INTEGER t;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  // One hour back: file times count units of 100 ns, 10000000 to the second. The product,
  // 36000000000, does not fit in 32 bits, so the subtraction is done on the joined 64-bit value.
  t.QuadPart -= 3600ull * 10000000;
  SetWriteTime(path, FILETIME{t.LowPart, t.HighPart});
}

// The pointer leads into db.notes, so it holds as long as db lives and its notes are not changed.
// With a temporary database the result can be compared with null but not kept.
const vornel::Note *NoteOf(const vornel::Database &db, uint32_t id) {
  for (const vornel::Note &note : db.notes)
    if (note.id == id) return &note;
  return nullptr;
}

// The name must match in case too. A missing item and an item with empty text both give an empty
// string.
std::string ItemOf(const vornel::Note &note, const std::string &item) {
  for (const vornel::Item &i : note.items)
    if (i.name == item) return i.text;
  return std::string();
}

// Makes one line per note, with ID and class in decimal, so that two databases can be compared as
// text. The sample's 0x0C becomes "12/8: $TITLE=KRN User Filter".
std::string NotesText(const vornel::Database &db) {
  std::string text;
  for (const vornel::Note &note : db.notes) {
    text += std::to_string(note.id) + "/" + std::to_string(note.noteClass) + ":";
    for (const vornel::Item &item : note.items) text += " " + item.name + "=" + item.text;
    text += "\n";
  }
  return text;
}

void VornelTest::SetUp() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  static unsigned counter = 0;
  // The process ID keeps test programs running side by side apart, and the counter does so for the
  // tests within one.
  dir_ = std::string(temp) + "krn-vornel-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++counter);
  // Process IDs are reused, and CreateDirectoryA fails if an ended run left a directory of this
  // name.
  RemoveTree(dir_);
  ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  tracePath_ = Path("trace.txt");
  settingsPath_ = Path("vornel.ini");
  ClearSettings();
}

void VornelTest::TearDown() {
  // The status is ignored because a test that stopped the runtime itself makes this call fail. It
  // comes before RemoveTree, as the stop may still save databases into the directory.
  StopRuntime();  // whatever a test left running
  ClearSettings();
  RemoveTree(dir_);
}

void VornelTest::Make(const std::string &name, const vornel::Database &db) const {
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  // Built from a range, since the image may contain zero bytes.
  WriteBytes(Path(name), std::string(image.begin(), image.end()));
}

vornel::Database VornelTest::Load(const std::string &name) const {
  std::string bytes = ReadBytes(Path(name));
  vornel::Database db;
  vornel::CodecStatus status =
      vornel::DecodeDatabase(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), db);
  // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller still gets db, in whatever state the decoder left it.
  EXPECT_EQ(vornel::CodecStatus::kOk, status) << name << ": " << vornel::CodecStatusText(status);
  return db;
}

// Works like Load but decodes with DecodeFile.
vornel::Database VornelTest::LoadFile(const std::string &name) const {
  std::string bytes = ReadBytes(Path(name));
  vornel::Database db;
  vornel::CodecStatus status =
      vornel::DecodeFile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), db);
  EXPECT_EQ(vornel::CodecStatus::kOk, status) << name << ": " << vornel::CodecStatusText(status);
  return db;
}

void VornelTest::Start(const std::string &fail, const std::string &build) {
  // An empty argument removes the variable, so a value from an earlier Start in the same test does
  // not stay in force. All four must be set before StartRuntime, which reads its settings then.
  SetEnvironmentVariableA("VORNEL_FAIL", fail.empty() ? nullptr : fail.c_str());
  SetEnvironmentVariableA("VORNEL_BUILD", build.empty() ? nullptr : build.c_str());
  SetEnvironmentVariableA("VORNEL_TRACE", tracePath_.c_str());
  SetEnvironmentVariableA("VORNEL_SETTINGS", settingsPath_.c_str());
  ASSERT_EQ(0, StartRuntime(0, nullptr)) << "VORNEL_FAIL=" << fail << " VORNEL_BUILD=" << build;
}

void VornelTest::Stop() { ASSERT_EQ(0, StopRuntime()); }

// A failed open is recorded but does not end the test, which then goes on with the handle as
// OpenDatabase left it.
DBHANDLE VornelTest::Open(const std::string &name) {
  DBHANDLE db = 0;
  VSTATUS status = OpenDatabase(Path(name).c_str(), &db);
  EXPECT_EQ(0, status) << "OpenDatabase " << name;
  EXPECT_NE(0u, db) << "OpenDatabase " << name;
  return db;
}

// Splits the trace at line feeds: "a\nb\n" gives two lines. Text after the last line feed is
// reported as a failure and not returned, and a missing trace file gives no lines.
std::vector<std::string> VornelTest::Trace() const {
  std::vector<std::string> lines;
  std::string text = ReadBytes(tracePath_), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  EXPECT_TRUE(line.empty()) << "the trace ends inside a line: " << line;
  return lines;
}
