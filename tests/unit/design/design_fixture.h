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

// Thrown by the test's exit seam; carries the exit code.
struct ExitCalled {
  int code;
};

struct ShownMessage {
  std::string text;
  std::string caption;
  UINT flags;
  std::size_t callsBefore;  // library calls traced when the box showed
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
  std::vector<TracedCall> calls;
  bool runtimeActiveAfter = false;
};

class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Full path of `name` in the data directory.
  std::string Path(const std::string& name) const;
  // Makes `name` in the data directory from tests/fixtures/design/<fixture>.
  void MakeDatabase(const std::string& name, const std::string& fixture);
  // Makes `name` from a description given as text.
  void MakeDatabaseFromText(const std::string& name, const std::string& description);
  // The description `vdb dump` prints for `name`; empty when it fails.
  std::string Dump(const std::string& name);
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

// The traced calls that name `path` as a database or file argument.
bool Mentions(const TracedCall& call, const std::string& path);

// "[a] [b]" of the CloseDatabase calls of `calls` from index `from` on.
std::vector<std::string> ClosedAfter(const std::vector<TracedCall>& calls, std::size_t from);

// Index of the first call with `status` not 0, or calls.size().
std::size_t FirstFailure(const std::vector<TracedCall>& calls);

#endif
