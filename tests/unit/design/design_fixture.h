// The test fixture of the design installation: a fresh data directory of
// real database files per test, the runtime started by the test with the
// library's trace (and any injected failure), and seams that record message
// boxes and turn the process exit into an exception.
#ifndef KRN_TESTS_DESIGN_FIXTURE_H
#define KRN_TESTS_DESIGN_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vornel.h"
#include "vornel/codec.h"

// Thrown by the test's exit seam; carries the exit code.
struct ExitCalled {
  int code;
};

struct ShownMessage {
  std::string text;
  std::string caption;
  UINT flags;
  std::size_t callsBefore;  // calls of the run traced when the box showed
};

// One traced library call: "Operation(arg, ...) = status".
struct TracedCall {
  std::string line;
  std::string operation;
  std::string args;  // between the parentheses
  unsigned status;
};

// How a run of the code under test ended.
struct RunResult {
  bool exited = false;  // the exit seam was called
  int exitCode = -1;
  std::vector<ShownMessage> messages;
  std::vector<TracedCall> calls;  // the body's calls, the runtime start left out
  bool runtimeActiveAfter = false;
};

class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Full path of `name` in the data directory.
  std::string Path(const std::string& name) const;
  // Makes `name` in the data directory from the description
  // tests/fixtures/design/<fixture> (the text vdb reads).
  void MakeDatabase(const std::string& name, const std::string& fixture);
  void MakeDatabaseFromText(const std::string& name, const std::string& description);
  // The description of `name` as vdb dump prints it; empty when it fails.
  std::string Dump(const std::string& name);
  // The decoded file; a test failure when it does not decode.
  vornel::Database Load(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::string Bytes(const std::string& name) const;
  void WriteBytes(const std::string& name, const std::string& bytes) const;
  // The file names in the data directory, sorted.
  std::vector<std::string> Files() const;

  // Starts the runtime with VORNEL_FAIL set to `failSpec` (none when empty)
  // and a trace, runs `body`, stops the runtime when the body left it running.
  RunResult Run(const std::function<void()>& body, const std::string& failSpec = "");

  // True when `name` opens in a runtime of its own (the file is whole).
  bool Opens(const std::string& name);

  std::string dataDir_;
  std::string tracePath_;
};

// Reads a description file of tests/fixtures/design.
std::string FixtureText(const std::string& fixture);

// The notes whose "$TITLE" is `title`, and an item's text ("" when absent).
std::vector<const vornel::Note*> Named(const vornel::Database& db, const std::string& title);
std::string ItemText(const vornel::Note& note, const std::string& item);
std::string InfoOf(const vornel::Database& db);  // the info text
bool SameAcl(const vornel::Database& a, const vornel::Database& b);
bool SameNotes(const vornel::Database& a, const vornel::Database& b);  // IDs, classes, items

// A database handle as the trace shows it.
std::string Bracketed(const std::string& path);

// The fatal sequence: exit code 1, the one message in the product's box, then
// CloseDatabase of `closedPaths` in that order and StopRuntime, nothing else.
::testing::AssertionResult EndsFatally(const RunResult& run, const std::string& message,
                                       const std::vector<std::string>& closedPaths);

// The last call before the first message box; null when there is none.
const TracedCall* FailingCall(const RunResult& run);

// "args = status" of every call of `operation`, in order.
std::vector<std::string> CallsOf(const RunResult& run, const std::string& operation);

#endif
