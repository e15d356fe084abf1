// Start-up pieces against real files and the real library: the mail-template
// search, the template renames, the runtime start and build check and the
// fatal exit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/mail_template.h"
#include "app/platform_check.h"
#include "core/fatal.h"
#include "core/install_params.h"
#include "core/messages.h"
#include "platform/platform_calls.h"
#include "support/seam_fixture.h"
#include "temp_dir.h"

namespace {

// Sets the variable in both copies the process has: the Windows environment, which child processes
// inherit, and the C runtime's, which getenv reads. An empty value removes it from both, since a
// null pointer and "NAME=" each mean removal; the fixture's TearDown relies on this.
void SetEnv(const char* name, const std::string& value) {
  SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
  _putenv((std::string(name) + "=" + value).c_str());
}

// Reads in binary mode, so line ends come back as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes a database file with vdb, which lies beside this test program.
void MakeDatabase(const std::string& path) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe);
  dir = dir.substr(0, dir.find_last_of('\\'));
  const std::string description = path + ".txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // description before vdb is started to read it.
  std::ofstream(description, std::ios::binary)
      << "vornel-database 1\nclass 0xFF01\nid 424F4F4B00000001\n"
         "replica 424F4F4B000000010000000000000000000000AA\ninfo 0 \"Address Book\"\n";
  // Each path is quoted because a temporary directory may have spaces in its name. CreateProcessA
  // takes a writable buffer, hence a string that is not const.
  std::string command = "\"" + dir + "\\vdb.exe\" make \"" + description + "\" \"" + path + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Starts as a failure, so an exit code that cannot be read does not pass for success.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(code, 0u) << "vdb make failed for " << path;
}

// ---------------------------------------------------------------- search

struct SearchRow {
  std::vector<std::string> files;
  bool trailingBackslash;
  // The name expected in installParams.mailTemplateName, in upper case even where the file was
  // made in lower case.
  const char* chosen;  // nullptr: none found
};

// The rows rank the digits as a version with one leading figure, not as a whole number: 45 beats 4
// but loses to 5, as 4.5 would. No digits at all is accepted and ranks below 4. A lone 0, five
// digits, or letters after MAIL rule a file out, while 04 is accepted.
const SearchRow kSearchRows[] = {
    {{"MAIL4.VPL", "MAIL45.VPL", "MAILBOX.VPL"}, false, "MAIL45.VPL"},
    {{"mail45.vpl", "Mail5.Vpl"}, false, "MAIL5.VPL"},
    {{"MAIL.VPL"}, false, "MAIL.VPL"},
    {{"MAIL.VPL", "MAIL4.VPL"}, true, "MAIL4.VPL"},
    {{"MAILBOX.VPL"}, false, nullptr},
    {{"MAIL0.VPL"}, false, nullptr},
    {{"MAIL12345.VPL"}, false, nullptr},
    {{"MAIL04.VPL"}, false, "MAIL04.VPL"},
    {{"MAIL4.NSF", "MAIL5.VPX"}, false, nullptr},
    {{}, false, nullptr},
};

TEST(FindMailTemplate, ChoosesAmongRealFiles) {
  for (const SearchRow& row : kSearchRows) {
    TempDir dir;
    std::string listing;
    for (const std::string& f : row.files) {
      dir.Touch(f);
      listing += f + " ";
    }
    SCOPED_TRACE("files: " + listing + (row.trailingBackslash ? "(dataDir ends in \\)" : ""));
    installParams.dataDir = dir.path() + (row.trailingBackslash ? "\\" : "");
    // A marker value: a search that finds nothing must return 0 and also leave the name as it was.
    installParams.mailTemplateName = "unchanged";
    const int found = FindMailTemplate();
    EXPECT_EQ(found, row.chosen ? 1 : 0);
    EXPECT_EQ(installParams.mailTemplateName, row.chosen ? row.chosen : "unchanged");
  }
}

// 4 and 40 rank the same, so the winner depends on the order in which the file system lists them.
// The test therefore asks for that order itself instead of naming a winner.
TEST(FindMailTemplate, TiesGoToTheFirstReturnedUnderItsOwnName) {
  TempDir dir;
  dir.Touch("MAIL4.VPL");
  dir.Touch("MAIL40.VPL");
  installParams.dataDir = dir.path();
  ASSERT_EQ(FindMailTemplate(), 1);
  // Whichever the search returned first; either way the name names a file.
  WIN32_FIND_DATAA first;
  HANDLE search = FindFirstFileA((dir.path() + "\\MAIL*.VPL").c_str(), &first);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(installParams.mailTemplateName, first.cFileName);
}

TEST(FindMailTemplate, MissingDirectoryFindsNothing) {
  installParams.dataDir = "C:\\no\\such\\krn\\directory";
  installParams.mailTemplateName.clear();
  EXPECT_EQ(FindMailTemplate(), 0);
  EXPECT_TRUE(installParams.mailTemplateName.empty());
}

// --------------------------------------------------------------- renames

struct RenameRow {
  const char* core;
  const char* agent;
  const char* admin;
  // Expected when either the core or the admin flag is "1"; the agent flag has no part in it.
  bool mailRenamed;
  // Expected only when the admin flag is "1".
  bool namesRenamed;
};

// The last row holds near misses: "1 " and "01" do not count as set, so a flag must be exactly
// "1".
const RenameRow kRenameRows[] = {
    {"1", "1", "1", true, true},   {"1", "0", "0", true, false},
    {"0", "0", "1", true, true},   {"0", "1", "0", false, false},
    {"0", "0", "0", false, false}, {"1 ", "0", "01", false, false},
};

TEST(PrepareProductTemplates, RenamesWhatTheFlagsAskFor) {
  for (const RenameRow& row : kRenameRows) {
    SCOPED_TRACE(std::string("flags ") + row.core + "|" + row.agent + "|" + row.admin);
    TempDir dir;
    // Each file holds a different text, so the check of krmail.vpl below shows that the right file
    // got the name.
    dir.Touch("krmail4.vpl", "mail");
    dir.Touch("krnames5.vpl", "names");
    dir.Touch("krnamesi4.vpl", "namesi");
    installParams.dataDir = dir.path();
    installParams.coreServerFlag = row.core;
    installParams.requestAgentFlag = row.agent;
    installParams.adminTemplatesFlag = row.admin;
    PrepareProductTemplates();
    EXPECT_EQ(dir.Exists("krmail.vpl"), row.mailRenamed);
    // The numbered name must be gone once the plain one exists: a rename, not a copy.
    EXPECT_EQ(dir.Exists("krmail4.vpl"), !row.mailRenamed);
    EXPECT_EQ(dir.Exists("krnames.vpl"), row.namesRenamed);
    EXPECT_EQ(dir.Exists("krnamesi.vpl"), row.namesRenamed);
    EXPECT_EQ(dir.Exists("krnamesi4.vpl"), !row.namesRenamed);
    if (row.mailRenamed) {
      EXPECT_EQ(ReadFile(dir.File("krmail.vpl")), "mail");
    }
  }
}

TEST(PrepareProductTemplates, SecondRunAndExistingTargetsChangeNothing) {
  TempDir dir;
  dir.Touch("krmail4.vpl", "new");
  dir.Touch("krmail.vpl", "old");
  // A plain name with no numbered file beside it, which must be left alone too.
  dir.Touch("krnames.vpl", "names");
  installParams.dataDir = dir.path();
  installParams.coreServerFlag = "1";
  installParams.adminTemplatesFlag = "1";
  PrepareProductTemplates();
  PrepareProductTemplates();
  // An existing target is not replaced; the source stays where it was.
  EXPECT_EQ(ReadFile(dir.File("krmail.vpl")), "old");
  EXPECT_EQ(ReadFile(dir.File("krmail4.vpl")), "new");
  EXPECT_EQ(ReadFile(dir.File("krnames.vpl")), "names");
}

// ------------------------------------------------------ runtime and build

const char kDataDirMessage[] =
    "The Vornel data directory does not contain the standard Vornel files required by KRN. "
    "Close the Install program, check that the data directory contains Peoplefile and "
    "restart Install.";
const char kVersionMessage[] =
    "The Vornel Version is not supported by KRN. Close the Install, Upgrade Vornel to 4.5 "
    "and restart Install.";

// Runs the platform checks against the real library, steered by environment variables:
// VORNEL_TRACE names the file its calls are written to, VORNEL_BUILD the build it reports and
// VORNEL_FAIL the call that is to fail. Message boxes and the exit are caught by SeamTest. Each
// test starts with a valid address book in its own directory and changes what it needs before it
// starts the runtime.
class PlatformCheckTest : public SeamTest {
 protected:
  void SetUp() override {
    SeamTest::SetUp();
    trace_ = dir_.File("trace.txt");
    SetEnv("VORNEL_TRACE", trace_);
    MakeDatabase(dir_.File("book.vdb"));
    installParams.dataDir = dir_.path();
    installParams.addressBookFile = "book.vdb";
  }
  void TearDown() override {
    // Comes first because it may still stop a runtime the test left active; that call then runs
    // under the same variables as the test.
    SeamTest::TearDown();
    SetEnv("VORNEL_TRACE", "");
    SetEnv("VORNEL_BUILD", "");
    SetEnv("VORNEL_FAIL", "");
  }
  // Reads the file anew at each call, so it shows the calls made up to that moment.
  std::string Trace() { return ReadFile(trace_); }
  TempDir dir_;
  std::string trace_;
};

struct BuildRow {
  const char* build;
  // The platform call made to fail; empty for none.
  const char* fail;
  bool accepted;
};

// 139 and 140 stand on either side of the limit. 65535 must count as a high build; held in a
// signed 16-bit number it would be -1 and be refused. Build 200 would pass if it could be read, so
// its refusal comes from the failed call alone.
const BuildRow kBuildRows[] = {
    {"139", "", false}, {"140", "", true}, {"65535", "", true}, {"0", "", false},
    // A build that cannot be read counts as unsupported.
    {"200", "GetBuildVersion", false},
};

TEST_F(PlatformCheckTest, BuildsBelow140AreRejected) {
  for (const BuildRow& row : kBuildRows) {
    SCOPED_TRACE(std::string("build ") + row.build + " fail " + row.fail);
    // The list is static and SetUp runs once for the whole table, so boxes of earlier rows must be
    // dropped here.
    Boxes().clear();
    SetEnv("VORNEL_BUILD", row.build);
    SetEnv("VORNEL_FAIL", row.fail);
    StartPlatformRuntime();
    ASSERT_TRUE(runtimeActive);
    // -1 means the check returned; a refusal arrives as the exit code 1.
    const int code = ExitCodeOf([] { CheckPlatformVersion(); });
    if (row.accepted) {
      EXPECT_EQ(code, -1);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(runtimeActive);
      // A refused build has its runtime stopped by the fatal exit; an accepted one must be stopped
      // here before the next row starts it again.
      StopPlatformRuntime();
    } else {
      EXPECT_EQ(code, 1);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, kVersionMessage);
      EXPECT_FALSE(runtimeActive);
    }
  }
  // The address book was closed before the build was judged, every time.
  const std::string trace = Trace();
  // One trace covers the whole table: five rows must give five opens and five closes, refused
  // builds and the unreadable one included.
  std::size_t opens = 0, closes = 0;
  for (std::size_t at = 0; (at = trace.find("OpenDatabase(", at)) != std::string::npos; ++at) ++opens;
  for (std::size_t at = 0; (at = trace.find("CloseDatabase(", at)) != std::string::npos; ++at) ++closes;
  EXPECT_EQ(opens, std::size(kBuildRows));
  EXPECT_EQ(closes, opens);
}

TEST_F(PlatformCheckTest, MissingAddressBookStopsTheRuntime) {
  installParams.addressBookFile = "other.vdb";
  StartPlatformRuntime();
  EXPECT_EQ(ExitCodeOf([] { CheckPlatformVersion(); }), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, kDataDirMessage);
  EXPECT_EQ(Boxes()[0].caption, "Kestrune Install");
  EXPECT_EQ(Boxes()[0].flags, 0x2030u);
  EXPECT_FALSE(runtimeActive);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("OpenDatabase(\"" + dir_.File("other.vdb") + "\")"), std::string::npos);
  // The open failed, so there is no handle to close, yet the runtime was started and must still be
  // stopped.
  EXPECT_EQ(trace.find("CloseDatabase("), std::string::npos) << trace;
  EXPECT_NE(trace.rfind("StopRuntime("), std::string::npos) << trace;
}

TEST_F(PlatformCheckTest, DataDirectoryWithFinalBackslashIsPassedAsFormed) {
  installParams.dataDir = dir_.path() + "\\";
  StartPlatformRuntime();
  // The exit code is ignored, since only the path handed to the open matters here. If the check
  // returns, TearDown stops the runtime.
  ExitCodeOf([] { CheckPlatformVersion(); });
  // The directory's own backslash and the one added before the file name both stay, so the
  // expected path has two in a row.
  EXPECT_NE(Trace().find("OpenDatabase(\"" + dir_.path() + "\\\\book.vdb\")"), std::string::npos)
      << Trace();
}

TEST_F(PlatformCheckTest, RuntimeThatDoesNotStartIsNotStopped) {
  SetEnv("VORNEL_FAIL", "StartRuntime");
  // The failure comes before the runtime counts as active, so the fatal exit must show its box and
  // leave out the stop.
  EXPECT_EQ(ExitCodeOf([] { StartPlatformRuntime(); }), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Error initializing Vornel.");
  EXPECT_FALSE(runtimeActive);
  EXPECT_EQ(Trace().find("StopRuntime("), std::string::npos) << Trace();
}

// The CloseDatabase calls of a trace, in order.
std::vector<std::string> ClosesIn(const std::string& trace) {
  // Keeps only lines that begin with the call's name; rfind with position 0 looks nowhere but at
  // the start of the line.
  std::vector<std::string> closes;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("CloseDatabase(", 0) == 0) closes.push_back(line);
  return closes;
}

// The fatal exit closes the databases still open, in the order they were
// opened, and none closed before; then it stops the runtime.
TEST_F(PlatformCheckTest, FatalExitClosesWhatIsOpenInOrderThenStops) {
  StartPlatformRuntime();
  for (const char* name : {"second.vdb", "closed.vdb"}) MakeDatabase(dir_.File(name));
  DBHANDLE first = 0, closed = 0, second = 0;
  ASSERT_EQ(platform::OpenDatabase(dir_.File("book.vdb"), &first), 0);
  ASSERT_EQ(platform::OpenDatabase(dir_.File("closed.vdb"), &closed), 0);
  ASSERT_EQ(platform::OpenDatabase(dir_.File("second.vdb"), &second), 0);
  // Closed by the test itself, so it comes first in the trace below and must not appear again when
  // the fatal exit closes the rest.
  ASSERT_EQ(platform::CloseDatabase(closed), 0);
  EXPECT_EQ(ExitCodeOf([&] { FatalExit("Error closing x."); }), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Error closing x.");
  const std::string trace = Trace();
  EXPECT_EQ(ClosesIn(trace), (std::vector<std::string>{
                                 "CloseDatabase([" + dir_.File("closed.vdb") + "]) = 0",
                                 "CloseDatabase([" + dir_.File("book.vdb") + "]) = 0",
                                 "CloseDatabase([" + dir_.File("second.vdb") + "]) = 0",
                             }))
      << trace;
  const std::size_t lastClose = trace.rfind("CloseDatabase(");
  const std::size_t stop = trace.rfind("StopRuntime(");
  ASSERT_NE(stop, std::string::npos) << trace;
  EXPECT_LT(lastClose, stop);
}

// A failure inside a step that runs within another (a backup made while the
// mail design is copied) closes the inner step's databases only: the outer
// step's are its own, as a backup's failure has always closed just the
// backup's template and the database made from it.
TEST_F(PlatformCheckTest, AFatalFailureClosesTheDatabasesOfTheStepItEnds) {
  StartPlatformRuntime();
  for (const char* name : {"inner.vdb", "second.vdb"}) MakeDatabase(dir_.File(name));
  // Stays alive past the failure below, so the two databases opened next belong to a step that has
  // not ended.
  const DatabaseStep outer;
  DBHANDLE first = 0, second = 0;
  ASSERT_EQ(platform::OpenDatabase(dir_.File("book.vdb"), &first), 0);
  ASSERT_EQ(platform::OpenDatabase(dir_.File("second.vdb"), &second), 0);
  // ExitCodeOf catches the exception that stands in for the exit, so the inner step is unwound
  // while the outer one lives on.
  EXPECT_EQ(ExitCodeOf([&] {
              const DatabaseStep inner;
              DBHANDLE db = 0;
              platform::OpenDatabase(dir_.File("inner.vdb"), &db);
              FatalExit("Error creating x.");
            }),
            1);
  // The whole trace may hold this one close; one for book.vdb or second.vdb would mean the outer
  // step's databases were touched.
  EXPECT_EQ(ClosesIn(Trace()), (std::vector<std::string>{
                                   "CloseDatabase([" + dir_.File("inner.vdb") + "]) = 0",
                               }))
      << Trace();
}

TEST_F(PlatformCheckTest, OverlongAddressBookPathIsRefusedByName) {
  // 304 characters, more than MAX_PATH (260) even before the directory is put in front.
  installParams.addressBookFile = std::string(300, 'b') + ".vdb";
  StartPlatformRuntime();
  EXPECT_EQ(ExitCodeOf([] { CheckPlatformVersion(); }), 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, std::string(kPathTooLongPrefix) + dir_.path() + "\\" +
                                 installParams.addressBookFile);
  EXPECT_FALSE(runtimeActive);
  // The length is judged before the library is called, so no open may be traced.
  EXPECT_EQ(Trace().find("OpenDatabase("), std::string::npos);
}

}  // namespace
