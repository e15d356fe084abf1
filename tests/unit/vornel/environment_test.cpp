// The platform's environment settings: NAME=value lines in the settings
// file, read by name, replaced in place, other lines kept, the file
// replaced whole.
#include "vornel_fixture.h"

namespace {

// Settings files are written byte for byte, read or changed through the runtime, and compared byte
// for byte afterwards, so that line ends and odd lines count too. Except for the last test, which
// uses the library's default location, they work on the file at settingsPath_. A save goes through
// a ".vtmp" file that then replaces the old one, and injected failures show what remains when a
// step is refused. The runtime is started after the file is prepared.
class EnvironmentTest : public VornelTest {};

// A name matches without regard to case and the line takes the caller's spelling, but it must
// begin the line and run right up to the "=": "  spaced = 1" does not count as "spaced", so a new
// line is appended. The first match is replaced and later ones are dropped. A replaced line keeps
// its line feed, and one without an end gains CR LF.
TEST_F(EnvironmentTest, SettingReplacesItsLineAndKeepsTheOthers) {
  const struct {
    const char *name;
    std::string before;
    const char *set;
    std::string after;
  } rows[] = {
      {"no file", "", "EXTMGR_ADDINS", "EXTMGR_ADDINS=krnaddin\r\n"},
      {"appended", "[Vornel]\r\nKeep=1\r\n", "EXTMGR_ADDINS",
       "[Vornel]\r\nKeep=1\r\nEXTMGR_ADDINS=krnaddin\r\n"},
      {"replaced in place", "A=1\r\nextmgr_addins=old\r\nB=2\r\n", "EXTMGR_ADDINS",
       "A=1\r\nEXTMGR_ADDINS=krnaddin\r\nB=2\r\n"},
      {"later duplicates dropped", "EXTMGR_ADDINS=a\r\nB=2\r\nEXTMGR_ADDINS=b\r\n", "EXTMGR_ADDINS",
       "EXTMGR_ADDINS=krnaddin\r\nB=2\r\n"},
      {"line feeds kept", "A=1\nB=2\n", "B", "A=1\nB=krnaddin\n"},
      {"last line without an end", "A=1\r\nB=2", "C", "A=1\r\nB=2\r\nC=krnaddin\r\n"},
      {"replaced last line without an end", "A=1\r\nB=2", "B", "A=1\r\nB=krnaddin\r\n"},
      {"a longer name is another", "EXTMGR_ADDINS2=x\r\n", "EXTMGR_ADDINS",
       "EXTMGR_ADDINS2=x\r\nEXTMGR_ADDINS=krnaddin\r\n"},
      {"odd lines kept byte for byte", "; comment\r\n\r\n  spaced = 1\r\n=x\r\n", "spaced",
       "; comment\r\n\r\n  spaced = 1\r\n=x\r\nspaced=krnaddin\r\n"},
  };
  for (const auto &row : rows) {
    // The previous row's file is still there, and a row with an empty "before" needs to start with
    // none.
    DeleteFileA(settingsPath_.c_str());
    if (!row.before.empty()) WriteBytes(settingsPath_, row.before);
    Start();
    EXPECT_EQ(0, SetEnvironmentValue(row.set, "krnaddin")) << row.name;
    Stop();
    EXPECT_EQ(row.after, ReadBytes(settingsPath_)) << row.name;
    EXPECT_FALSE(FileExists(settingsPath_ + ".vtmp")) << row.name;
  }
}

TEST_F(EnvironmentTest, ReadingTellsAValueFromNoneAndFromAFailure) {
  const struct {
    const char *name;
    std::string file;  // "" for none
    VSTATUS status;
    std::string value;
  } rows[] = {
      {"no file", "", VERR_NOT_FOUND, ""},
      {"not in the file", "A=1\r\nEXTMGR_ADDINS2=x\r\n", VERR_NOT_FOUND, ""},
      {"set", "A=1\r\nEXTMGR_ADDINS=a.dll, b.dll\r\nB=2\r\n", 0, "a.dll, b.dll"},
      {"set empty", "EXTMGR_ADDINS=\r\n", 0, ""},
      {"name in other case", "extmgr_addins=x\n", 0, "x"},
      {"the first line counts", "EXTMGR_ADDINS=first\r\nEXTMGR_ADDINS=second\r\n", 0, "first"},
      {"last line without an end", "A=1\r\nEXTMGR_ADDINS=a=b", 0, "a=b"},
  };
  for (const auto &row : rows) {
    DeleteFileA(settingsPath_.c_str());
    if (!row.file.empty()) WriteBytes(settingsPath_, row.file);
    Start();
    // Both outputs start with stale contents, so the checks show that a name not found clears them
    // to "" and 0 and does not leave them alone. The status is what tells this from a value that
    // is set but empty.
    char value[64] = "old";
    uint32_t length = 99;
    EXPECT_EQ(row.status, GetEnvironmentValue("EXTMGR_ADDINS", value, sizeof value, &length))
        << row.name;
    EXPECT_EQ(row.value, value) << row.name;
    EXPECT_EQ(row.value.size(), length) << row.name;
    Stop();
    EXPECT_EQ(row.file, ReadBytes(settingsPath_)) << row.name << ": the read changed the file";
  }
}

TEST_F(EnvironmentTest, AValueThatDoesNotFitTellsItsLength) {
  WriteBytes(settingsPath_, "LIST=abcdefgh\r\n");
  Start();
  char value[9] = "old";
  uint32_t length = 0;
  // The text has 8 characters and needs 9 with its NUL. At size 8 the call reports 8, the length
  // without the NUL, and empties the buffer instead of cutting the text; a caller can allocate
  // length + 1 and ask again.
  EXPECT_EQ(VERR_TOO_SMALL, GetEnvironmentValue("LIST", value, 8, &length));
  EXPECT_EQ(8u, length);
  EXPECT_STREQ("", value);
  EXPECT_EQ(0, GetEnvironmentValue("LIST", value, 9, &length));
  EXPECT_STREQ("abcdefgh", value);
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetEnvironmentValue("", value, 9, &length));
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetEnvironmentValue("LIST", nullptr, 9, &length));
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetEnvironmentValue("LIST", value, 0, &length));
  EXPECT_EQ(VERR_BAD_ARGUMENT, GetEnvironmentValue("LIST", value, 9, nullptr));
  Stop();
}

TEST_F(EnvironmentTest, AReadMadeToFailIsTracedAndWritesNothingOut) {
  WriteBytes(settingsPath_, "LIST=a\r\n");
  // "#2" aims the failure at the second call of that name, so the first still succeeds.
  Start("GetEnvironmentValue#2");
  char value[8] = "old";
  uint32_t length = 99;
  EXPECT_EQ(0, GetEnvironmentValue("LIST", value, sizeof value, &length));
  // The first call left "a" here. The old text is put back to show that an injected failure leaves
  // the buffer untouched, unlike a name not found, which clears it.
  strcpy(value, "old");
  EXPECT_EQ(VERR_INJECTED, GetEnvironmentValue("LIST", value, sizeof value, &length));
  EXPECT_STREQ("old", value);
  Stop();
  const std::vector<std::string> trace = Trace();
  ASSERT_GE(trace.size(), 3u);
  // The trace gives the name and the buffer size, not the value read, and then the status
  // returned; 267 belongs to the call that returned VERR_INJECTED.
  EXPECT_EQ("GetEnvironmentValue(\"LIST\", 8) = 0", trace[1]);
  EXPECT_EQ("GetEnvironmentValue(\"LIST\", 8) = 267", trace[2]);
}

TEST_F(EnvironmentTest, AnUnreadableSettingsFileIsAFailureNotAnAbsence) {
  // A directory where the file should be: the file system refuses the read.
  DeleteFileA(settingsPath_.c_str());
  ASSERT_TRUE(CreateDirectoryA(settingsPath_.c_str(), nullptr));
  Start();
  char value[8] = "";
  uint32_t length = 0;
  EXPECT_EQ(VERR_IO, GetEnvironmentValue("LIST", value, sizeof value, &length));
  Stop();
  // DeleteFileA, which other tests use to clear this path, does not remove a directory.
  RemoveDirectoryA(settingsPath_.c_str());
}

TEST_F(EnvironmentTest, BadNamesAndValuesAreRefused) {
  Start();
  // These would break the one-line NAME=value form: "A=B" set to "v" would be stored as A=B=v and
  // read back as A with the value "B=v", and a line break would start another line.
  const struct {
    const char *name, *value;
  } rows[] = {{"", "v"}, {"A=B", "v"}, {"A\nB", "v"}, {"A", "v\r\n"}, {nullptr, "v"}, {"A", nullptr}};
  for (const auto &row : rows)
    EXPECT_EQ(VERR_BAD_ARGUMENT, SetEnvironmentValue(row.name, row.value))
        << (row.name ? row.name : "NULL") << "=" << (row.value ? row.value : "NULL");
  EXPECT_FALSE(FileExists(settingsPath_));
  // An empty value is allowed, unlike an empty name, and is stored as a line of its own.
  EXPECT_EQ(0, SetEnvironmentValue("EMPTY", ""));
  EXPECT_EQ("EMPTY=\r\n", ReadBytes(settingsPath_));
}

TEST_F(EnvironmentTest, InterruptedSettingsSaveLeavesTheOldFile) {
  WriteBytes(settingsPath_, "A=1\r\n");
  // The failure is aimed at the replacing step, when the new text is already complete in the
  // ".vtmp" file and the old file has not been touched.
  Start("ReplaceFile@" + settingsPath_);
  EXPECT_EQ(VERR_INJECTED, SetEnvironmentValue("A", "2"));
  Stop();
  EXPECT_EQ("A=1\r\n", ReadBytes(settingsPath_));
  EXPECT_EQ("A=2\r\n", ReadBytes(settingsPath_ + ".vtmp"));
}

TEST_F(EnvironmentTest, DefaultFileIsBesideTheLibrary) {
  char exe[MAX_PATH] = "";
  GetModuleFileNameA(GetModuleHandleA("nvornel.dll"), exe, sizeof exe);
  std::string dll = exe;
  std::string defaultPath = dll.substr(0, dll.find_last_of('\\')) + "\\vornel.ini";
  std::string saved = ReadBytes(defaultPath);
  // Noted apart from the contents, because an empty file and a missing one must be restored
  // differently at the end.
  bool existed = FileExists(defaultPath);
  // Cleared before StartRuntime, so that the runtime falls back to the file beside the DLL.
  SetEnvironmentVariableA("VORNEL_SETTINGS", nullptr);
  ASSERT_EQ(0, StartRuntime(0, nullptr));
  EXPECT_EQ(0, SetEnvironmentValue("KRN_VORNEL_TEST", "1"));
  Stop();
  std::string text = ReadBytes(defaultPath);
  // Searched for rather than compared whole, since a file that was already there may hold other
  // lines.
  EXPECT_NE(std::string::npos, text.find("KRN_VORNEL_TEST=1\r\n")) << defaultPath;
  if (existed)
    WriteBytes(defaultPath, saved);
  else
    DeleteFileA(defaultPath.c_str());
}

}  // namespace
