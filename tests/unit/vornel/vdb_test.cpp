// vdb.exe: a description made into a file and dumped back byte for byte;
// bad input named by file and line, with no file written.
#include <string.h>

#include "vornel_fixture.h"

#include "vornel/description.h"

namespace {

// Runs vdb.exe as a child process and compares its exit code and output with what the library's
// own printer, parser and codec give. Vdb sends both output streams to files in the test directory
// and returns them in a ToolResult, whose exitCode stays 0xFFFFFFFF if the process could not be
// started. The runtime must have saved a database before the tool reads it, so tests that change
// one through the library stop the runtime first.
struct ToolResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

class VdbTest : public VornelTest {
 protected:
  // Runs vdb.exe (beside this test program) with `arguments`.
  ToolResult Vdb(const std::string &arguments) {
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string exe = self;
    exe = exe.substr(0, exe.find_last_of('\\')) + "\\vdb.exe";
    // The handles must be inheritable, and CreateProcessA must be told to pass them on (its TRUE
    // argument); without either the child could not write to them.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    std::string outPath = Path("vdb.out"), errPath = Path("vdb.err");
    // Both names are reused by each call, and CREATE_ALWAYS empties them, so a result holds no
    // output of an earlier run.
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    // Without this flag the three handles below would be ignored.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process = {};
    // The program's path is repeated as the first word, because the child takes that word as its
    // own name and its arguments start after it. CreateProcessA wants a writable buffer, hence
    // &command[0].
    std::string command = "\"" + exe + "\" " + arguments;
    ToolResult result;
    if (CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                       &process)) {
      // The exit code is final once the process has ended. Waiting cannot block on unread output,
      // since it goes to files and not to pipes.
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &result.exitCode);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    } else {
      // Not a fatal failure, so the handles below are still closed and a result is returned.
      ADD_FAILURE() << "cannot run " << exe;
    }
    CloseHandle(out);
    CloseHandle(err);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
  }
  // The quotes keep a path with spaces together as one argument.
  std::string Quoted(const std::string &name) { return "\"" + Path(name) + "\""; }
  // A name whose path has exactly `length` characters, ending in `suffix`.
  std::string NameOfLength(size_t length, const std::string &suffix) {
    // `length` must be at least the directory's part plus the suffix, as the subtraction is
    // unsigned and would wrap. If Path("") had 60 characters, 259 and ".VPL" would give 195
    // letters: 60 + 195 + 4 = 259.
    return std::string(length - Path("").size() - suffix.size(), 'p') + suffix;
  }
};

// Also past MAX_PATH, where the ANSI calls see nothing.
bool ExistsAnyLength(const std::string &path) {
  // The prefix lifts the length limit for the wide call and needs a full path. Widening character
  // by character is right for ASCII paths.
  return GetFileAttributesW((L"\\\\?\\" + std::wstring(path.begin(), path.end())).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

TEST_F(VdbTest, MakeThenDumpGivesTheDescriptionBack) {
  // The text comes from the library's printer and thus already has the form dump writes, which is
  // why it can be compared byte for byte.
  const std::string description = vornel::PrintDescription(SampleDatabase());
  WriteBytes(Path("T.txt"), description);
  ToolResult made = Vdb("make " + Quoted("T.txt") + " " + Quoted("T.VPL"));
  EXPECT_EQ(0u, made.exitCode) << made.err;
  EXPECT_EQ("", made.err);
  ToolResult dumped = Vdb("dump " + Quoted("T.VPL"));
  EXPECT_EQ(0u, dumped.exitCode) << dumped.err;
  EXPECT_EQ(description, dumped.out);
  // The file is what the codec makes of the description, and the library opens it.
  std::vector<uint8_t> image = vornel::EncodeDatabase(SampleDatabase());
  EXPECT_EQ(std::string(image.begin(), image.end()), ReadBytes(Path("T.VPL")));
  Start();
  DBHANDLE db = Open("T.VPL");
  NOTEID id = 0;
  EXPECT_EQ(0, FindDesignNote(db, "KRN Agent", 0x0200, &id));
  EXPECT_EQ(0x18u, id);
}

TEST_F(VdbTest, DumpOfWhatTheLibraryWroteParses) {
  Make("T.VPL", SampleDatabase());
  Start();
  ASSERT_EQ(0, CreateDatabase(Path("NEW.VDB").c_str(), 0xFF01, 1));
  DBHANDLE source = Open("T.VPL"), target = Open("NEW.VDB");
  ASSERT_EQ(0, CopyNoteClasses(source, target, VTIMEDATE{{0xFFFFFFFF, 0xFFFFFFFF}}, 0x7FFF));
  Stop();
  ToolResult dumped = Vdb("dump " + Quoted("NEW.VDB"));
  EXPECT_EQ(0u, dumped.exitCode) << dumped.err;
  vornel::Database parsed;
  vornel::DescriptionError error;
  ASSERT_TRUE(vornel::ParseDescription(dumped.out, parsed, error)) << error.line << ": " << error.message;
  // Only the number of notes is compared; the new database's header is not the sample's.
  EXPECT_EQ(SampleDatabase().notes.size(), parsed.notes.size());
}

// A file the library appended to (format 3) dumps as its state now.
TEST_F(VdbTest, DumpOfAnAppendedFileShowsItsState) {
  Make("BIG.VPL", LargeDatabase());
  Start();
  DBHANDLE db = Open("BIG.VPL");
  ASSERT_EQ(0, DeleteNote(db, 0x08, 0));
  ASSERT_EQ(0, WriteDatabaseInfo(db, "Appended"));
  ASSERT_EQ(0, CloseDatabase(db));
  Stop();
  // Byte 8 follows the eight characters "VORNELDB" and holds the format version. If the library
  // had rewritten the file instead of appending, the rest would not test an appended file, so the
  // test ends here.
  ASSERT_EQ(vornel::kAppendedVersion, static_cast<uint8_t>(ReadBytes(Path("BIG.VPL"))[8]));
  ToolResult dumped = Vdb("dump " + Quoted("BIG.VPL"));
  EXPECT_EQ(0u, dumped.exitCode) << dumped.err;
  vornel::Database expected = LargeDatabase();
  // Index 1 is 0x08, as the sample's notes start with 0x04 and 0x08.
  expected.notes.erase(expected.notes.begin() + 1);  // 0x08
  // The old info is longer than "Appended", so without clearing, its tail would stay in the field
  // behind the new text's terminating zero.
  memset(expected.header.info, 0, sizeof expected.header.info);
  strcpy(expected.header.info, "Appended");
  EXPECT_EQ(vornel::PrintDescription(expected), dumped.out);
}

TEST_F(VdbTest, BadInputIsNamedAndWritesNothing) {
  // The sixth line, counting the empty one, has a note ID of one digit where eight are expected;
  // hence ":6:" in the message below.
  WriteBytes(Path("BAD.txt"), "vornel-database 1\nclass 0xFF01\nid 0011223344556677\n"
                              "replica 00112233445566778899AABBCCDDEEFF00112233\n\nnote 0x2 class 0x0008\n");
  // Nine bytes, the signature and a version of 1, and then the file ends.
  WriteBytes(Path("DAMAGED.VPL"), "VORNELDB\x01");
  WriteBytes(Path("T.txt"), vornel::PrintDescription(SampleDatabase()));
  // One character more than the library takes.
  const std::string overlong = NameOfLength(260, ".VPL"), overlongText = NameOfLength(260, ".txt");
  // `unwritten` is a file that must not exist after the run, or null if the command has no output
  // file. One row points into `overlong`, which therefore has to outlive the table unchanged. Exit
  // code 1 stands for bad input, 2 for a wrong command line.
  const struct {
    std::string arguments;
    DWORD exitCode;
    std::string err;  // the start of standard error
    const char *unwritten;
  } rows[] = {
      {"make " + Quoted("BAD.txt") + " " + Quoted("OUT.VPL"), 1,
       Path("BAD.txt") + ":6: expected 'note 0xHHHHHHHH class 0xHHHH'", "OUT.VPL"},
      {"make " + Quoted("MISSING.txt") + " " + Quoted("OUT.VPL"), 1,
       Path("MISSING.txt") + ": no such file", "OUT.VPL"},
      {"dump " + Quoted("DAMAGED.VPL"), 1, Path("DAMAGED.VPL") + ": truncated database file", nullptr},
      {"dump " + Quoted("MISSING.VPL"), 1, Path("MISSING.VPL") + ": no such file", nullptr},
      {"make " + Quoted("T.txt") + " " + Quoted(overlong), 1,
       Path(overlong) + ": path longer than 259 characters", overlong.c_str()},
      {"make " + Quoted(overlongText) + " " + Quoted("OUT.VPL"), 1,
       Path(overlongText) + ": path longer than 259 characters", "OUT.VPL"},
      {"dump " + Quoted(overlong), 1, Path(overlong) + ": path longer than 259 characters",
       nullptr},
      {"dump", 2, "usage: vdb", nullptr},
      {"copy a b", 2, "usage: vdb", nullptr},
  };
  for (const auto &row : rows) {
    ToolResult result = Vdb(row.arguments);
    EXPECT_EQ(row.exitCode, result.exitCode) << row.arguments;
    // Compares just the start of the error text, so whatever follows the expected part is left
    // open.
    EXPECT_EQ(row.err, result.err.substr(0, row.err.size())) << row.arguments;
    EXPECT_EQ("", result.out) << row.arguments;
    if (row.unwritten) {
      // The path of 260 characters is beyond what FileExists can see, where a file wrongly written
      // would pass as absent.
      EXPECT_FALSE(ExistsAnyLength(Path(row.unwritten))) << row.arguments;
    }
  }
}

// 259 characters and the terminating zero fill MAX_PATH, 260, exactly; one more is refused in the
// test above.
TEST_F(VdbTest, PathsOf259CharactersAreTaken) {
  const std::string description = vornel::PrintDescription(SampleDatabase());
  const std::string text = NameOfLength(259, ".txt"), database = NameOfLength(259, ".VPL");
  ASSERT_EQ(259u, Path(database).size());
  WriteBytes(Path(text), description);
  ToolResult made = Vdb("make " + Quoted(text) + " " + Quoted(database));
  EXPECT_EQ(0u, made.exitCode) << made.err;
  ToolResult dumped = Vdb("dump " + Quoted(database));
  EXPECT_EQ(0u, dumped.exitCode) << dumped.err;
  EXPECT_EQ(description, dumped.out);
}

}  // namespace
