// A fault at every library call of a whole design installation: each run
// either ends by the fatal exit or, for the results that are not looked at,
// goes on; no database file is ever torn.
#include <map>
#include <set>

#include "core/install_params.h"
#include "design/install_designs.h"
#include "design_fixture.h"

namespace {

// Calls whose failure the installation passes over by design.
const std::set<std::string> kNeverFatal = {"DeleteNote",  "GetInfoField", "SetInfoField",
                                           "SetTextItem", "UpdateNote",   "CloseNote"};

// True when a failure of `call` may leave the run going: the calls above,
// the closes and lookups whose results are not looked at in some places,
// the address-book template that only the address-book branch needs, a
// save whose close is one of those closes, and the reads for the record.
bool MayBePassedOver(const TracedCall& call, int adminChoice) {
  if (kNeverFatal.count(call.operation)) return true;
  if (call.operation == "CloseDatabase" || call.operation == "FindDesignNote") return true;
  if (call.operation == "ReplaceFile") return true;
  // The reads of the administration design's source for the record: a
  // failure leaves the record without what the copy brought, and the copy
  // goes on.
  if (call.operation == "NextNote" || call.operation == "GetNoteItem") return true;
  if (call.operation == "OpenNote" && call.args.find("\\KRNAMESI.VPL]") != std::string::npos)
    return true;
  return call.operation == "OpenDatabase" && adminChoice != 0 &&
         call.args.find("\\PUBNAMES.VPL\"") != std::string::npos;
}

class SweepTest : public DesignTest, public ::testing::WithParamInterface<int> {
 protected:
  void MakeFiles() {
    for (const std::string& name : Files()) DeleteFileA(Path(name).c_str());
    MakeDatabase("MAIL04.VPL", "MAIL-reinstall.txt");
    MakeDatabase("MAILBOX.VPL", "MAILBOX-reinstall.txt");
    MakeDatabase("book.vdb", "BOOK.txt");
    MakeDatabase("PUBNAMES.VPL", "PUBNAMES.txt");
    MakeDatabase("KRMAIL.VPL", "KRMAIL.txt");
    MakeDatabase("KRLOG.VPL", "KRLOG-template.txt");
    MakeDatabase("KRNAMESI.VPL", "KRNAMESI.txt");
    MakeDatabase("KRNAMES.VPL", "KRNAMES-template.txt");
  }
  RunResult Install(const std::string& failSpec) {
    const int adminChoice = GetParam();
    return Run([adminChoice] { InstallDatabaseDesigns(adminChoice); }, failSpec);
  }
  // Every database file in the directory opens (a save's leftover temporary
  // file is no database), and a run that ended early has deleted nothing.
  void ExpectEveryFileWhole(const RunResult& run, const std::vector<std::string>& before) {
    if (run.exited) {
      for (const std::string& name : before) EXPECT_TRUE(Exists(name)) << name << " is gone";
    }
    for (const std::string& name : Files()) {
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vtmp") == 0) continue;
      EXPECT_TRUE(Opens(name)) << name << " does not open";
    }
  }
  void ExpectRunOutcome(const RunResult& run, const std::string& failSpec,
                        const TracedCall& call) {
    const std::string& operation = call.operation;
    if (run.exited) {
      EXPECT_EQ(run.exitCode, 1);
      ASSERT_EQ(run.messages.size(), 1u);
      EXPECT_FALSE(run.messages[0].text.empty());
      EXPECT_FALSE(run.runtimeActiveAfter);
      EXPECT_EQ(kNeverFatal.count(operation), 0u) << operation << " must not end the run";
      // After the message only closes and the runtime stop.
      for (std::size_t i = run.messages[0].callsBefore; i < run.calls.size(); ++i) {
        const std::string& op = run.calls[i].operation;
        EXPECT_TRUE(op == "CloseDatabase" || (op == "StopRuntime" && i + 1 == run.calls.size()))
            << run.calls[i].line;
      }
      ASSERT_FALSE(run.calls.empty());
      EXPECT_EQ(run.calls.back().operation, "StopRuntime");
    } else {
      EXPECT_TRUE(MayBePassedOver(call, GetParam())) << failSpec << " was passed over";
      // Of the closes passed over, only the separate database's is told: it
      // saves what the branch wrote. Then the closing notice.
      const std::string separate = Path("KRNAMES.VDB");
      bool separateSaveFailed = false;
      for (const TracedCall& traced : run.calls)
        separateSaveFailed = separateSaveFailed || (traced.operation == "CloseDatabase" &&
                                                    traced.args == Bracketed(separate) &&
                                                    traced.status != 0);
      ASSERT_EQ(run.messages.size(), separateSaveFailed ? 2u : 1u)
          << (separateSaveFailed ? "the failed save, then the closing notice" : "only the closing notice");
      if (separateSaveFailed) {
        EXPECT_EQ(run.messages[0].text, "Error saving " + separate);
      }
      EXPECT_NE(run.messages.back().text.find("KRN views have been copied"), std::string::npos);
    }
  }
};

TEST_P(SweepTest, FaultAtEveryCallOfAWholeInstallation) {
  MakeFiles();
  const RunResult good = Install("");
  ASSERT_FALSE(good.exited) << good.messages[0].text;
  ASSERT_GT(good.calls.size(), 50u);

  std::map<std::string, int> seen;
  int fatalRuns = 0;
  for (const TracedCall& call : good.calls) {
    const int nth = ++seen[call.operation];
    const std::string failSpec = call.operation + "#" + std::to_string(nth);
    SCOPED_TRACE(failSpec + ": " + call.line);
    MakeFiles();
    const std::vector<std::string> before = Files();

    const RunResult run = Install(failSpec);
    ExpectRunOutcome(run, failSpec, call);
    // The run went as the good one up to that call, which failed there.
    const std::size_t at = static_cast<std::size_t>(&call - good.calls.data());
    ASSERT_GT(run.calls.size(), at);
    EXPECT_EQ(run.calls[at].operation + "(" + run.calls[at].args + ")",
              call.operation + "(" + call.args + ")");
    // GetInfoField reports the length it copied: none.
    EXPECT_EQ(run.calls[at].status, call.operation == "GetInfoField" ? 0u : VERR_INJECTED);
    if (run.exited) {
      ++fatalRuns;
      EXPECT_GT(run.messages[0].callsBefore, at) << "the message comes after the failure";
    }
    ExpectEveryFileWhole(run, before);
  }
  EXPECT_GT(fatalRuns, 20);
}

// A save interrupted at its last step, as a process killed there would leave
// it, at each save of the run in turn.
TEST_P(SweepTest, InterruptedSaveAtEverySave) {
  int injected = 0;
  for (int nth = 1; nth < 100; ++nth) {
    const std::string failSpec = "ReplaceFile#" + std::to_string(nth);
    SCOPED_TRACE(failSpec);
    MakeFiles();
    const std::vector<std::string> before = Files();

    const RunResult run = Install(failSpec);
    bool hit = false;
    for (const TracedCall& call : run.calls) hit = hit || call.status == VERR_INJECTED;
    if (!hit) {
      EXPECT_FALSE(run.exited) << "saves ran out: the run goes through";
      break;
    }
    ++injected;
    TracedCall save;
    save.operation = "ReplaceFile";
    ExpectRunOutcome(run, failSpec, save);
    ExpectEveryFileWhole(run, before);
  }
  EXPECT_GT(injected, 5);
}

INSTANTIATE_TEST_SUITE_P(BothBranches, SweepTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("AddressBook")
                                                  : std::string("Separate");
                         });

}  // namespace
