// The design tests' fixture: data directory, vdb, trace and seams.
#include "design_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/fatal.h"
#include "core/install_params.h"
#include "core/seams.h"
#include "driver/remove_tree.h"
#include "vornel/codec.h"
#include "vornel/description.h"

namespace {

// Builds database files from text descriptions, runs a test body in a freshly started runtime and
// turns the library's trace into a RunResult that the helpers below compare. The message box and
// exit seams are plain functions that cannot capture anything, so Run shares its current message
// list and trace path with them through these two variables. The box seam notes how far the trace
// had got, which later ties each message to the call before it. Files are written and decoded with
// the codec directly, so making and inspecting them adds nothing to the trace.
std::vector<ShownMessage>* recording = nullptr;
std::string recordingTrace;

// Each traced call ends its line with a newline, so the newlines count the finished calls. A file
// that cannot be opened gives 0.
std::size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// Null texts are stored as "", since a std::string must not be built from a null pointer. IDOK
// lets the caller go on as if the box had been confirmed; outside a run nothing is recorded.
int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT flags) {
  if (recording)
    recording->push_back({text ? text : "", caption ? caption : "", flags,
                          CountLines(recordingTrace)});
  return IDOK;
}

// Code that calls the exit seam does not expect it to return, so the exception unwinds it back to
// the catch in Run.
void ThrowOnExit(int code) { throw ExitCalled{code}; }

std::string Directory(const std::string& path) {
  // Without a separator find_last_of gives npos, and the whole string comes back.
  return path.substr(0, path.find_last_of("\\/"));
}

// The sources' folder as the program sees it: under Wine the Unix root is
// drive Z:.
std::string FixtureDirectory() {
  std::string source = Directory(__FILE__);
  if (!source.empty() && source[0] == '/') source = "Z:" + source;
  std::replace(source.begin(), source.end(), '/', '\\');
  return source + "\\..\\..\\fixtures\\design";
}

std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps line ends and 0x1A bytes as they are. A missing file yields an empty string,
  // which the callers have to tell from content.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // In text mode each 0x0A byte of a database image would be written as two bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<TracedCall> ParseTrace(const std::string& path) {
  std::vector<TracedCall> calls;
  std::istringstream in(ReadFileBytes(path));
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so a CR before the newline is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    TracedCall call;
    call.line = line;
    // The first "(" ends the operation and the last ") = " starts the status, so parentheses
    // inside quoted arguments do no harm. "StopRuntime() = 0" gives the operation StopRuntime,
    // empty args and status 0.
    std::size_t open = line.find('(');
    std::size_t equals = line.rfind(") = ");
    if (open == std::string::npos || equals == std::string::npos || equals < open) {
      // A line of another form is kept whole, so the entries still match the line counts taken
      // when a box showed.
      call.operation = line;
      call.status = 0xFFFFFFFF;
    } else {
      call.operation = line.substr(0, open);
      call.args = line.substr(open + 1, equals - open - 1);
      // Skips the four characters of ") = ".
      call.status = static_cast<unsigned>(std::stoul(line.substr(equals + 4)));
    }
    calls.push_back(call);
  }
  return calls;
}

}  // namespace

std::string FixtureText(const std::string& fixture) {
  return ReadFileBytes(FixtureDirectory() + "\\" + fixture);
}

void DesignTest::SetUp() {
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  static unsigned counter = 0;
  // The process id separates test programs running at the same time, the counter the tests within
  // one. GetTempPathA ends its path with a backslash, so none is added.
  dataDir_ = std::string(temp) + "krn-design-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++counter);
  RemoveTree(dataDir_);
  ASSERT_TRUE(CreateDirectoryA(dataDir_.c_str(), nullptr)) << dataDir_;
  // Lies beside the data directory, so Files does not list it; TearDown has to delete it
  // separately.
  tracePath_ = dataDir_ + ".trace";

  // The parameters and the seams are global, so every test sets them anew and TearDown puts them
  // back.
  installParams = InstallParameters{};
  installParams.dataDir = dataDir_;
  installParams.mailTemplateName = "MAIL04.VPL";
  installParams.addressBookFile = "book.vdb";
  installParams.adminTemplatesFlag = "1";
  sys.messageBox = RecordMessageBox;
  sys.exitProcess = ThrowOnExit;
}

void DesignTest::TearDown() {
  // Comes before the files are removed, since files held open cannot normally be deleted on
  // Windows.
  if (runtimeActive) StopPlatformRuntime();
  sys = realSystemCalls;
  installParams = InstallParameters{};
  SetEnvironmentVariableA("VORNEL_FAIL", nullptr);
  SetEnvironmentVariableA("VORNEL_TRACE", nullptr);
  RemoveTree(dataDir_);
  DeleteFileA(tracePath_.c_str());
}

std::string DesignTest::Path(const std::string& name) const { return dataDir_ + "\\" + name; }

void DesignTest::MakeDatabase(const std::string& name, const std::string& fixture) {
  const std::string description = FixtureText(fixture);
  // Turns a misspelled fixture name into a clear failure, since reading a missing file gives only
  // an empty text.
  ASSERT_FALSE(description.empty()) << "fixture " << fixture;
  MakeDatabaseFromText(name, description);
}

void DesignTest::MakeDatabaseFromText(const std::string& name, const std::string& description) {
  vornel::Database db;
  vornel::DescriptionError error;
  // On a parse error this returns before anything is written, so a file already at that name stays
  // as it was.
  ASSERT_TRUE(vornel::ParseDescription(description, db, error))
      << name << ": line " << error.line << ": " << error.message << "\n" << description;
  const std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  WriteFileBytes(Path(name), std::string(image.begin(), image.end()));
}

std::string DesignTest::Dump(const std::string& name) {
  const std::string bytes = ReadFileBytes(Path(name));
  vornel::Database db;
  if (vornel::DecodeDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), db) !=
      vornel::CodecStatus::kOk)
    return std::string();
  return vornel::PrintDescription(db);
}

bool DesignTest::Exists(const std::string& name) const {
  return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string DesignTest::Bytes(const std::string& name) const {
  return ReadFileBytes(Path(name));
}

void DesignTest::WriteBytes(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(Path(name), bytes);
}

std::vector<std::string> DesignTest::Files() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dataDir_ + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Also drops the "." and ".." entries.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // The search order depends on the file system; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult DesignTest::Run(const std::function<void()>& body, const std::string& failSpec) {
  RunResult result;
  // Drops the trace of an earlier run in the same test, whose lines would shift every count.
  DeleteFileA(tracePath_.c_str());
  // A null value removes the variable, so an empty failSpec injects nothing.
  SetEnvironmentVariableA("VORNEL_FAIL", failSpec.empty() ? nullptr : failSpec.c_str());
  SetEnvironmentVariableA("VORNEL_TRACE", tracePath_.c_str());
  const VSTATUS started = StartRuntime(0, nullptr);
  SetEnvironmentVariableA("VORNEL_FAIL", nullptr);
  SetEnvironmentVariableA("VORNEL_TRACE", nullptr);
  EXPECT_EQ(started, 0) << "StartRuntime with VORNEL_FAIL=" << failSpec;
  if (started != 0) return result;
  // StartRuntime is called directly here, so the flag is set by hand; the result and the stop
  // below depend on it.
  runtimeActive = true;

  recording = &result.messages;
  recordingTrace = tracePath_;
  try {
    body();
  } catch (const ExitCalled& exit) {
    result.exited = true;
    result.exitCode = exit.code;
  }
  // result is local to this call, so the pointer must not outlive it.
  recording = nullptr;
  result.runtimeActiveAfter = runtimeActive;
  // The calls of the body: without the start, and without the stop made here
  // for a body that left the runtime running.
  std::vector<TracedCall> calls = ParseTrace(tracePath_);
  if (runtimeActive) StopPlatformRuntime();
  // The first line is the StartRuntime made above.
  if (!calls.empty()) calls.erase(calls.begin());
  // Takes off the same line, so callsBefore is an index into calls. If StartRuntime and one open
  // were traced when the box showed, 2 becomes 1: calls[0] came before the box and calls[1] is the
  // first after it.
  for (ShownMessage& message : result.messages) --message.callsBefore;
  result.calls = calls;
  return result;
}

vornel::Database DesignTest::Load(const std::string& name) const {
  const std::string bytes = ReadFileBytes(Path(name));
  vornel::Database db;
  const vornel::CodecStatus status =
      vornel::DecodeDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), db);
  // Does not stop the test; the caller then goes on with whatever was decoded.
  EXPECT_EQ(status, vornel::CodecStatus::kOk) << name << " does not decode";
  return db;
}

bool DesignTest::Opens(const std::string& name) {
  // Clears both variables so that this check neither meets an injected failure nor writes to the
  // trace of a run.
  SetEnvironmentVariableA("VORNEL_FAIL", nullptr);
  SetEnvironmentVariableA("VORNEL_TRACE", nullptr);
  if (StartRuntime(0, nullptr) != 0) return false;
  DBHANDLE db = 0;
  const bool opened = OpenDatabase(Path(name).c_str(), &db) == 0;
  if (opened) CloseDatabase(db);
  StopRuntime();
  return opened;
}

// The pointers lead into db.notes, so db must outlive them; a temporary database serves only
// within the same expression.
std::vector<const vornel::Note*> Named(const vornel::Database& db, const std::string& title) {
  std::vector<const vornel::Note*> found;
  for (const vornel::Note& note : db.notes)
    if (ItemText(note, "$TITLE") == title) found.push_back(&note);
  return found;
}

// The first item of that name wins. An absent item and an empty one look the same.
std::string ItemText(const vornel::Note& note, const std::string& item) {
  for (const vornel::Item& it : note.items)
    if (it.name == item) return it.text;
  return std::string();
}

std::string InfoOf(const vornel::Database& db) { return vornel::InfoText(db.header.info); }

// The order counts: the same entries in another sequence are not equal.
bool SameAcl(const vornel::Database& a, const vornel::Database& b) {
  if (a.acl.size() != b.acl.size()) return false;
  for (std::size_t i = 0; i < a.acl.size(); ++i)
    if (a.acl[i].name != b.acl[i].name || a.acl[i].level != b.acl[i].level) return false;
  return true;
}

// Notes are compared position by position, so a copy must keep their order and IDs. Only the
// fields tested here count.
bool SameNotes(const vornel::Database& a, const vornel::Database& b) {
  if (a.notes.size() != b.notes.size()) return false;
  for (std::size_t i = 0; i < a.notes.size(); ++i) {
    const vornel::Note& x = a.notes[i];
    const vornel::Note& y = b.notes[i];
    if (x.id != y.id || x.noteClass != y.noteClass || x.items.size() != y.items.size())
      return false;
    for (std::size_t j = 0; j < x.items.size(); ++j)
      if (x.items[j].name != y.items[j].name || x.items[j].text != y.items[j].text) return false;
  }
  return true;
}

std::string Bracketed(const std::string& path) { return "[" + path + "]"; }

::testing::AssertionResult EndsFatally(const RunResult& run, const std::string& message,
                                       const std::vector<std::string>& closedPaths) {
  // Each check returns at the first difference, and the message count is settled before
  // messages[0] is read.
  if (!run.exited) return ::testing::AssertionFailure() << "the run did not end";
  if (run.exitCode != 1)
    return ::testing::AssertionFailure() << "exit code " << run.exitCode << ", not 1";
  if (run.messages.size() != 1)
    return ::testing::AssertionFailure() << run.messages.size() << " messages, not 1";
  const ShownMessage& shown = run.messages[0];
  if (shown.text != message)
    return ::testing::AssertionFailure() << "message\n  \"" << shown.text
                                         << "\"\nexpected\n  \"" << message << "\"";
  if (shown.caption != "Kestrune Install" || shown.flags != 0x2030)
    return ::testing::AssertionFailure() << "box \"" << shown.caption << "\" flags " << shown.flags;
  if (run.runtimeActiveAfter) return ::testing::AssertionFailure() << "runtime still active";

  // After the box: the closes in the given order, then the runtime stop.
  std::vector<std::string> expected;
  for (const std::string& path : closedPaths) expected.push_back("CloseDatabase(" + Bracketed(path) + ")");
  expected.push_back("StopRuntime()");
  std::vector<std::string> seen;
  // Statuses are left out, so only the order and the arguments of the calls count. With a failed
  // CreateDatabase as the second call, callsBefore is 2 and the list starts at the close of the
  // template.
  for (std::size_t i = shown.callsBefore; i < run.calls.size(); ++i)
    seen.push_back(run.calls[i].operation + "(" + run.calls[i].args + ")");
  if (seen != expected) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "calls after the message:";
    for (const std::string& call : seen) failure << "\n  " << call;
    failure << "\nexpected:";
    for (const std::string& call : expected) failure << "\n  " << call;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

// The result points into run.calls and lives no longer than run. In a run without errors the first
// box is the closing notice, so this gives the last call before that notice.
const TracedCall* FailingCall(const RunResult& run) {
  if (run.messages.empty() || run.messages[0].callsBefore == 0) return nullptr;
  return &run.calls[run.messages[0].callsBefore - 1];
}

std::vector<std::string> CallsOf(const RunResult& run, const std::string& operation) {
  std::vector<std::string> found;
  for (const TracedCall& call : run.calls)
    if (call.operation == operation) found.push_back(call.args + " = " + std::to_string(call.status));
  return found;
}
