// The system settings: the values each flag and input leave in the registry
// and the platform's settings, and what each failing registry step shows and
// closes.
#include "settings/system_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/install_params.h"
#include "platform_settings.h"
#include "registry_spy.h"

namespace {

// ApplySystemSettings is run with chosen flags and directories, and its effect is checked in three
// places: the stored registry values, the calls and boxes logged by RegistrySpy, and the
// platform's settings and trace files. The core-server flag leads to WD and the add-in entry, the
// request-agent flag to the client maximum, and either one to Temp. The runtime is started once
// for the whole suite, while registry values, settings and installParams are put back around each
// test. Tests that need a failing platform restart it and must leave a normal one running.
const char kVersionPath[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kEnvironmentPath[] = ".DEFAULT\\Environment";

// The texts carry the "box " prefix of the spy's log so that they can stand among the closes. They
// are compared character by character, including the double space in two of them.
const char kOpenSoftware[] = "box Error opening HKEY_LOCAL_MACHINE\\SOFTWARE.";
const char kCreateOstrel[] = "box Error creating Ostrel key in the Registry.";
const char kCreateProduct[] = "box Error creating the product key.";
const char kCreateVersion[] = "box Error creating the version key.";
const char kSetWd[] = "box Error setting WD  path in the Registry";
const char kSetMax[] = "box Error setting the Maximum connections key.";
const char kCloseVersion[] = "box Error closing Version key in the Registry.";
const char kCloseKestrune[] = "box Error closing Kestrune key in the Registry.";
const char kCloseOstrel[] = "box Error closing Ostrel key in the Registry.";
const char kCloseSoftware[] = "box Error closing SOFTWARE key in the Registry.";
const char kOpenDefault[] = "box Error opening HKEY_USERS\\DEFAULT key.";
const char kOpenEnvironment[] =
    "box Error opening HKEY_USERS\\DEFAULT\\Environment key.";
const char kSetTemp[] = "box Error setting Temp  path in the Registry";
const char kCloseEnvironment[] =
    "box Error closing HKEY_USERS\\DEFAULT\\Environment key in the Registry.";
const char kCloseDefault[] =
    "box Error closing HKEY_USERS\\DEFAULT key in the Registry.";

// The list is read before the product's entry is written.
const char kAddinRead[] = "GetEnvironmentValue(\"EXTMGR_ADDINS\", 1024) = 265";
// The value is the product's entry alone because these rows start without a list; the number at
// the end is the status returned.
const char kAddinCall[] =
    "SetEnvironmentValue(\"EXTMGR_ADDINS\", \"KRVORNCO.DLL\") = 0";

using Lines = std::vector<std::string>;
// Innermost first, as each block must undo its own chain of opens.
const Lines kVersionCloses = {"close 1.2", "close Kestrune", "close Ostrel",
                              "close SOFTWARE"};
const Lines kEnvironmentCloses = {"close Environment", "close .DEFAULT"};

// Joins the parts in order, so an expected log can be put together from whole close sequences and
// single lines.
Lines Seq(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Rows fill this by position: WD, client maximum, Temp.
struct Stored {
  StoredValue wd, maxClients, temp;
};

Stored ReadStored() {
  return {ReadValue(HKEY_LOCAL_MACHINE, kVersionPath, "WD"),
          ReadValue(HKEY_LOCAL_MACHINE, kVersionPath,
                    "KRRA_IPXSPX_MAX_CLIENTS"),
          ReadValue(HKEY_USERS, kEnvironmentPath, "Temp")};
}

// Three separate checks, so one wrong value does not hide the others; the row's name tells which
// case it was.
void ExpectStored(const Stored& expected, const std::string& row) {
  Stored stored = ReadStored();
  EXPECT_EQ(stored.wd, expected.wd) << row << ": WD is " << Describe(stored.wd)
                                    << ", expected " << Describe(expected.wd);
  EXPECT_EQ(stored.maxClients, expected.maxClients)
      << row << ": KRRA_IPXSPX_MAX_CLIENTS is " << Describe(stored.maxClients)
      << ", expected " << Describe(expected.maxClients);
  EXPECT_EQ(stored.temp, expected.temp)
      << row << ": Temp is " << Describe(stored.temp) << ", expected "
      << Describe(expected.temp);
}

class SystemSettingsTest : public ::testing::Test {
 protected:
  // Shared by the tests of the suite, so a test that stops the runtime has to start it again
  // without fail rules.
  static void SetUpTestSuite() { StartPlatform(); }
  static void TearDownTestSuite() { StopPlatform(); }

  void SetUp() override {
    // This key is opened and not created by the tested code, so a system without it would fail the
    // Temp checks for another reason.
    ASSERT_TRUE(KeyExists(HKEY_USERS, kEnvironmentPath))
        << "the prefix lacks HKEY_USERS\\.DEFAULT\\Environment";
    // Apply overwrites flags in this global, so it is kept here for TearDown.
    saved_ = installParams;
    Clear();
  }
  void TearDown() override {
    Clear();
    installParams = saved_;
  }

  static void Clear() {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel");
    // Just the one value is deleted, since the Environment key belongs to the system; the Ostrel
    // tree can go as a whole.
    DeleteValue(HKEY_USERS, kEnvironmentPath, "Temp");
    ClearPlatform();
  }

  static void Apply(const char* coreFlag, const char* agentFlag,
                    const std::string& stateDir, const std::string& tempDir,
                    int maxConnections) {
    installParams.coreServerFlag = coreFlag;
    installParams.requestAgentFlag = agentFlag;
    ApplySystemSettings(
        {.stateDir = stateDir, .tempDir = tempDir, .maxConnections = maxConnections});
  }

  InstallParameters saved_;
};

// A flag counts as set when it is exactly "1"; "01", "1 " and " 1" leave its values unwritten. A
// directory is stored with one final backslash, added if it is missing.
TEST_F(SystemSettingsTest, StoresTheValuesTheFlagsCallFor) {
  struct Row {
    const char* core;
    const char* agent;
    const char* stateDir;
    const char* tempDir;
    int maxConnections;
    Stored stored;
    bool addin;  // "EXTMGR_ADDINS" set to "KRVORNCO.DLL"
  };
  const Row rows[] = {
      {"1", "1", "D:\\State", "C:\\Temp", 50,
       {Sz("D:\\State\\"), Dword(50), Sz("C:\\Temp\\")}, true},
      {"1", "0", "D:\\State\\", "C:\\", 7,
       {Sz("D:\\State\\"), Absent(), Sz("C:\\")}, true},
      {"0", "1", "D:\\State", "C:", -1,
       {Absent(), Dword(0xFFFFFFFF), Absent()}, false},
      {"1", "1", "C:\\", "", 0, {Sz("C:\\"), Dword(0), Absent()}, true},
      {"0", "1", "", "C:\\T", 2147483647,
       {Absent(), Dword(0x7FFFFFFF), Sz("C:\\T\\")}, false},
      {"0", "1", "", "C:\\T\\", -2147483647 - 1,
       {Absent(), Dword(0x80000000), Sz("C:\\T\\")}, false},
      {"1 ", "1", "D:\\State", "C:\\Temp", 50,
       {Absent(), Dword(50), Sz("C:\\Temp\\")}, false},
      {"1", "01", "D:\\State", "C:\\Temp", 50,
       {Sz("D:\\State\\"), Absent(), Sz("C:\\Temp\\")}, true},
      // An empty state directory writes no working directory.
      {"1", "0", "", "", 0, {Absent(), Absent(), Absent()}, true},
      {"0", "0", "D:\\State", "C:\\Temp", 50,
       {Absent(), Absent(), Absent()}, false},
      {"01", "1 ", "D:\\State", "C:\\Temp", 50,
       {Absent(), Absent(), Absent()}, false},
      {"", " 1", "D:\\State", "C:\\Temp", 50,
       {Absent(), Absent(), Absent()}, false},
  };
  for (const Row& row : rows) {
    // Without this a value from the row before could satisfy a row that expects it, or spoil one
    // that expects none.
    Clear();
    const std::string name = std::string("flags [") + row.core + "] [" +
                             row.agent + "], stateDir [" + row.stateDir +
                             "], tempDir [" + row.tempDir + "], " +
                             std::to_string(row.maxConnections);
    RegistrySpy spy;
    Apply(row.core, row.agent, row.stateDir, row.tempDir, row.maxConnections);
    ExpectStored(row.stored, name);
    EXPECT_EQ(PlatformAddins(), row.addin ? "KRVORNCO.DLL" : "")
        << name << ": EXTMGR_ADDINS";
    // PlatformAddins reads the settings file itself, so the check above adds no line to the trace
    // compared here.
    EXPECT_EQ(PlatformCalls(), row.addin ? (Lines{kAddinRead, kAddinCall}) : Lines())
        << name << ": platform calls" << JoinLines(PlatformCalls());
    EXPECT_EQ(spy.Boxes(), Lines())
        << name << " showed:" << JoinLines(spy.Boxes());
  }
}

// Tries the 36 pairs of six unset spellings. Each must leave both logs empty, so not even a key is
// opened.
TEST_F(SystemSettingsTest, WithNeitherFlagSetTouchesNothing) {
  const char* const unset[] = {"0", "01", "1 ", " 1", "", "11"};
  for (const char* core : unset)
    for (const char* agent : unset) {
      ClearPlatform();
      RegistrySpy spy;
      Apply(core, agent, "D:\\State", "C:\\Temp", 50);
      const std::string name =
          std::string("flags [") + core + "] [" + agent + "]";
      EXPECT_EQ(spy.Calls(), Lines())
          << name << " made calls:" << JoinLines(spy.Calls());
      EXPECT_EQ(PlatformCalls(), Lines()) << name << " called the platform";
    }
  // One look at the real registry after all pairs is enough, because nothing is cleared between
  // them.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrel"));
}

// The chain down to 1.2 is closed completely after WD and opened again for the maximum; no handle
// is shared between the blocks.
TEST_F(SystemSettingsTest, OpensEachChainAfreshWithItsAccess) {
  RegistrySpy spy;
  Apply("1", "1", "D:\\State", "C:\\Temp", 50);
  // SOFTWARE is opened with KEY_CREATE_SUB_KEY (0x4), enough to create Ostrel below it, and the
  // product's own keys with KEY_ALL_ACCESS (0xf003f).
  const Lines versionChain = {"open SOFTWARE 0x4", "create Ostrel 0xf003f",
                              "create Kestrune 0xf003f", "create 1.2 0xf003f"};
  // KEY_READ (0x20019) serves to reach the subkey, and KEY_SET_VALUE (0x2) is what writing Temp
  // needs.
  const Lines environmentChain = {"open .DEFAULT 0x20019",
                                  "open Environment 0x2"};
  const Lines expected =
      Seq({versionChain, {"set WD type=1 size=10"}, kVersionCloses,
           versionChain, {"set KRRA_IPXSPX_MAX_CLIENTS type=4 size=4"},
           kVersionCloses, environmentChain, {"set Temp type=1 size=9"},
           kEnvironmentCloses});
  EXPECT_EQ(spy.Calls(), expected) << "calls:" << JoinLines(spy.Calls());
}

// An empty state directory skips the set of WD and nothing else: the keys down to 1.2 are still
// created, and the add-in and Temp are still written.
TEST_F(SystemSettingsTest, EmptyStateDirStillOpensAndClosesTheKeys) {
  RegistrySpy spy;
  Apply("1", "0", "", "C:\\Temp", 0);
  const Lines expected = Seq({
      {"open SOFTWARE 0x4", "create Ostrel 0xf003f", "create Kestrune 0xf003f",
       "create 1.2 0xf003f"},
      kVersionCloses,
      {"open .DEFAULT 0x20019", "open Environment 0x2",
       "set Temp type=1 size=9"},
      kEnvironmentCloses});
  EXPECT_EQ(spy.Calls(), expected) << "calls:" << JoinLines(spy.Calls());
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kVersionPath));
  EXPECT_EQ(PlatformAddins(), "KRVORNCO.DLL");
}

// A failure ends its own block after closing what that block had opened. The next blocks start
// from their own first open, so Temp is written even when SOFTWARE could not be opened.
TEST_F(SystemSettingsTest, EachFailureIsShownAndTheLaterBlocksRun) {
  struct Row {
    const char* core;
    const char* agent;
    std::vector<FailRule> failures;
    Lines closesAndBoxes;
    // Labels separated by blanks: WD, MAX for KRRA_IPXSPX_MAX_CLIENTS, and Temp.
    const char* stored;  // the values written despite the failure
  };
  // A failed set shows its box before the closes, a failed close after its own close line.
  // Occurrence picks the block when both run: {Create, "Ostrel", 2} lets the core-server block
  // through and stops the request-agent block, so WD and Temp are stored but MAX is not.
  // Occurrence 0 hits both, which is why kOpenSoftware is expected twice.
  const Row rows[] = {
      // The core-server block.
      {"1", "0", {{RegCall::Open, "SOFTWARE", 1}},
       Seq({{kOpenSoftware}, kEnvironmentCloses}), "Temp"},
      {"1", "0", {{RegCall::Create, "Ostrel", 1}},
       Seq({{kCreateOstrel, "close SOFTWARE"}, kEnvironmentCloses}), "Temp"},
      {"1", "0", {{RegCall::Create, "Kestrune", 1}},
       Seq({{kCreateProduct, "close Ostrel", "close SOFTWARE"},
            kEnvironmentCloses}),
       "Temp"},
      {"1", "0", {{RegCall::Create, "1.2", 1}},
       Seq({{kCreateVersion, "close Kestrune", "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "Temp"},
      {"1", "0", {{RegCall::Set, "WD", 1}},
       Seq({{kSetWd}, kVersionCloses, kEnvironmentCloses}), "Temp"},
      {"1", "0", {{RegCall::Close, "1.2", 1}},
       Seq({{"close 1.2", kCloseVersion, "close Kestrune", "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "WD Temp"},
      {"1", "0", {{RegCall::Close, "Kestrune", 1}},
       Seq({{"close 1.2", "close Kestrune", kCloseKestrune, "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "WD Temp"},
      {"1", "0", {{RegCall::Close, "Ostrel", 1}},
       Seq({{"close 1.2", "close Kestrune", "close Ostrel", kCloseOstrel,
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "WD Temp"},
      {"1", "0", {{RegCall::Close, "SOFTWARE", 1}},
       Seq({kVersionCloses, {kCloseSoftware}, kEnvironmentCloses}), "WD Temp"},
      // The request-agent block.
      {"0", "1", {{RegCall::Open, "SOFTWARE", 1}},
       Seq({{kOpenSoftware}, kEnvironmentCloses}), "Temp"},
      {"0", "1", {{RegCall::Create, "Ostrel", 1}},
       Seq({{kCreateOstrel, "close SOFTWARE"}, kEnvironmentCloses}), "Temp"},
      {"0", "1", {{RegCall::Create, "Kestrune", 1}},
       Seq({{kCreateProduct, "close Ostrel", "close SOFTWARE"},
            kEnvironmentCloses}),
       "Temp"},
      {"0", "1", {{RegCall::Create, "1.2", 1}},
       Seq({{kCreateVersion, "close Kestrune", "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "Temp"},
      {"0", "1", {{RegCall::Set, "KRRA_IPXSPX_MAX_CLIENTS", 1}},
       Seq({{kSetMax}, kVersionCloses, kEnvironmentCloses}), "Temp"},
      {"0", "1", {{RegCall::Close, "1.2", 1}},
       Seq({{"close 1.2", kCloseVersion, "close Kestrune", "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "MAX Temp"},
      {"0", "1", {{RegCall::Close, "Kestrune", 1}},
       Seq({{"close 1.2", "close Kestrune", kCloseKestrune, "close Ostrel",
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "MAX Temp"},
      {"0", "1", {{RegCall::Close, "Ostrel", 1}},
       Seq({{"close 1.2", "close Kestrune", "close Ostrel", kCloseOstrel,
             "close SOFTWARE"},
            kEnvironmentCloses}),
       "MAX Temp"},
      {"0", "1", {{RegCall::Close, "SOFTWARE", 1}},
       Seq({kVersionCloses, {kCloseSoftware}, kEnvironmentCloses}), "MAX Temp"},
      // The temporary-directory block.
      {"1", "0", {{RegCall::Open, ".DEFAULT", 1}},
       Seq({kVersionCloses, {kOpenDefault}}), "WD"},
      {"0", "1", {{RegCall::Open, ".DEFAULT", 1}},
       Seq({kVersionCloses, {kOpenDefault}}), "MAX"},
      {"1", "0", {{RegCall::Open, "Environment", 1}},
       Seq({kVersionCloses, {kOpenEnvironment, "close .DEFAULT"}}), "WD"},
      {"1", "0", {{RegCall::Set, "Temp", 1}},
       Seq({kVersionCloses, {kSetTemp}, kEnvironmentCloses}), "WD"},
      {"1", "0", {{RegCall::Close, "Environment", 1}},
       Seq({kVersionCloses,
            {"close Environment", kCloseEnvironment, "close .DEFAULT"}}),
       "WD Temp"},
      {"1", "0", {{RegCall::Close, ".DEFAULT", 1}},
       Seq({kVersionCloses, kEnvironmentCloses, {kCloseDefault}}), "WD Temp"},
      // Both blocks on the same chain.
      {"1", "1", {{RegCall::Open, "SOFTWARE", 0}},
       Seq({{kOpenSoftware, kOpenSoftware}, kEnvironmentCloses}), "Temp"},
      {"1", "1", {{RegCall::Set, "WD", 1}},
       Seq({{kSetWd}, kVersionCloses, kVersionCloses, kEnvironmentCloses}),
       "MAX Temp"},
      {"1", "1", {{RegCall::Create, "Ostrel", 2}},
       Seq({kVersionCloses, {kCreateOstrel, "close SOFTWARE"},
            kEnvironmentCloses}),
       "WD Temp"},
      {"1", "1",
       {{RegCall::Close, "Kestrune", 0}, {RegCall::Close, ".DEFAULT", 0}},
       Seq({{"close 1.2", "close Kestrune", kCloseKestrune, "close Ostrel",
             "close SOFTWARE", "close 1.2", "close Kestrune", kCloseKestrune,
             "close Ostrel", "close SOFTWARE"},
            kEnvironmentCloses, {kCloseDefault}}),
       "WD MAX Temp"},
  };
  for (const Row& row : rows) {
    Clear();
    const std::string name = std::string("flags [") + row.core + "] [" +
                             row.agent + "], " + Describe(row.failures);
    Lines seen;
    {
      // Built for this row alone, so occurrences are counted from its first call.
      RegistrySpy spy(row.failures);
      Apply(row.core, row.agent, "D:\\State", "C:\\Temp", 50);
      seen = spy.ClosesAndBoxes();
    }
    EXPECT_EQ(seen, row.closesAndBoxes)
        << name << ": expected" << JoinLines(row.closesAndBoxes) << "\n got"
        << JoinLines(seen);
    // The blanks at both ends let each label be searched as a whole word: " WD Temp " contains "
    // WD " and " Temp " but not " MAX ".
    const std::string stored = std::string(" ") + row.stored + " ";
    // Gives the value as written when the row lists its label, and Absent otherwise.
    auto expect = [&](const char* value, StoredValue written) {
      return stored.find(std::string(" ") + value + " ") != std::string::npos
                 ? written
                 : Absent();
    };
    ExpectStored({expect("WD", Sz("D:\\State\\")),
                  expect("MAX", Dword(50)), expect("Temp", Sz("C:\\Temp\\"))},
                 name);
    // The add-in depends on the core flag alone; no registry failure in the table keeps it from
    // being written.
    EXPECT_EQ(PlatformAddins(), IsSet(row.core) ? "KRVORNCO.DLL" : "")
        << name << ": EXTMGR_ADDINS";
  }
}

// A refused write of the add-in list shows no box and does not stop the registry values from being
// stored.
TEST_F(SystemSettingsTest, GoesOnWhenThePlatformRefusesTheAddin) {
  StopPlatform();
  // The fail rule is handed over in the environment before the runtime starts, so the running one
  // has to be stopped first.
  StartPlatform("SetEnvironmentValue");
  RegistrySpy spy;
  Apply("1", "0", "D:\\State", "C:\\Temp", 0);
  // Copied before the restart below, which deletes the trace file and resets the read mark.
  Lines calls = PlatformCalls();
  StopPlatform();
  // The normal runtime is back before anything is checked, so a failed expectation does not leave
  // the refusing one to later tests.
  StartPlatform();
  EXPECT_EQ(calls, (Lines{kAddinRead, "SetEnvironmentValue(\"EXTMGR_ADDINS\", "
                                      "\"KRVORNCO.DLL\") = 267"}))
      << JoinLines(calls);
  EXPECT_EQ(spy.Boxes(), Lines()) << JoinLines(spy.Boxes());
  ExpectStored({Sz("D:\\State\\"), Absent(), Sz("C:\\Temp\\")},
               "refused add-in");
}

// The product's entry is appended after a comma unless the list already has it. The search ignores
// case and blanks around entries, but the text already in the list is kept as it stands.
TEST_F(SystemSettingsTest, AddsTheProductsAddinToTheOthersInTheList) {
  // A section and a foreign setting, to show that the rest of the file survives the change.
  const char kOther[] = "[Vornel]\r\nKeep=1\r\n";
  const struct {
    const char* name;
    std::string before;  // the settings file; "" for none
    std::string after;
  } rows[] = {
      {"not set", "", "EXTMGR_ADDINS=KRVORNCO.DLL\r\n"},
      {"not set, other settings kept", kOther,
       std::string(kOther) + "EXTMGR_ADDINS=KRVORNCO.DLL\r\n"},
      {"empty", "EXTMGR_ADDINS=\r\n", "EXTMGR_ADDINS=KRVORNCO.DLL\r\n"},
      {"other add-ins", "EXTMGR_ADDINS=A.DLL,B.DLL\r\n",
       "EXTMGR_ADDINS=A.DLL,B.DLL,KRVORNCO.DLL\r\n"},
      {"blanks around entries", "EXTMGR_ADDINS= A.DLL , B.DLL\r\n",
       "EXTMGR_ADDINS= A.DLL , B.DLL,KRVORNCO.DLL\r\n"},
      {"the product's entry in other case", "extmgr_addins=A.DLL, krvornco.dll \r\n",
       "EXTMGR_ADDINS=A.DLL, krvornco.dll \r\n"},
      {"the product's entry alone", "EXTMGR_ADDINS=KRVORNCO.DLL\r\n",
       "EXTMGR_ADDINS=KRVORNCO.DLL\r\n"},
  };
  for (const auto& row : rows) {
    Clear();
    // Clear has deleted the file, so a row without text runs with no settings file.
    if (!row.before.empty()) SetPlatformSettingsText(row.before);
    RegistrySpy spy;
    Apply("1", "0", "D:\\State", "C:\\Temp", 0);
    EXPECT_EQ(PlatformSettingsText(), row.after) << row.name;
    EXPECT_EQ(spy.Boxes(), Lines()) << row.name << JoinLines(spy.Boxes());
    ExpectStored({Sz("D:\\State\\"), Absent(), Sz("C:\\Temp\\")}, row.name);
  }
}

// If the list cannot be read, writing the product's entry alone would drop OTHER.DLL. So no write
// may follow, a box reports it, and the registry values are stored all the same.
TEST_F(SystemSettingsTest, AListThatCannotBeReadIsNotWrittenAndTheRunGoesOn) {
  StopPlatform();
  StartPlatform("GetEnvironmentValue");
  // Placed after the start because StartPlatform deletes the settings file.
  SetPlatformSettingsText("EXTMGR_ADDINS=OTHER.DLL\r\n");
  RegistrySpy spy;
  Apply("1", "1", "D:\\State", "C:\\Temp", 5);
  const Lines calls = PlatformCalls();
  // Taken while the file still exists; the restart below removes it.
  const std::string settings = PlatformSettingsText();
  StopPlatform();
  StartPlatform();
  // A single trace line proves that no SetEnvironmentValue call followed the failed read.
  EXPECT_EQ(calls, Lines{"GetEnvironmentValue(\"EXTMGR_ADDINS\", 1024) = 267"})
      << JoinLines(calls);
  EXPECT_EQ(settings, "EXTMGR_ADDINS=OTHER.DLL\r\n");
  // The status is the one in the trace line, shown in hex: 0x010B is 267.
  EXPECT_EQ(spy.Boxes(),
            Lines{"Install cannot read the platform setting EXTMGR_ADDINS (status 0x010B "
                  "VERR_INJECTED): the add-in KRVORNCO.DLL was not registered."})
      << JoinLines(spy.Boxes());
  ExpectStored({Sz("D:\\State\\"), Dword(5), Sz("C:\\Temp\\")}, "unreadable list");
}

// A path buffer of MAX_PATH holds 260 characters with the terminator, hence the limit of 259. A
// longer directory is refused with a box, not cut short, and its value stays absent.
TEST_F(SystemSettingsTest, RefusesADirectoryThatWouldNotFitAPathBuffer) {
  // With the final backslash ensured the value may hold 259 characters.
  const std::string fits = "C:\\" + std::string(255, 'a');           // 258
  // Its 259 characters would fit as they are, but the backslash still to be added makes 260, so it
  // is refused. The 259 of fitsSlash already end in one and pass.
  const std::string tooLong = "C:\\" + std::string(256, 'a');        // 259
  const std::string fitsSlash = "C:\\" + std::string(255, 'a') + "\\";  // 259
  const std::string tooLongSlash = "C:\\" + std::string(256, 'a') + "\\";
  // Guards the arithmetic of the samples: 3 + 255 is 258, and 3 + 256 + 1 is 260.
  ASSERT_EQ(fits.size(), 258u);
  ASSERT_EQ(tooLongSlash.size(), 260u);
  // The box names the refused directory in full after the prefix, as it was passed in and without
  // an added backslash.
  const std::string refused = std::string("box ") + kPathTooLongPrefix;

  struct Row {
    std::string stateDir;
    std::string tempDir;
    Stored stored;
    Lines closesAndBoxes;
  };
  // The refusal comes with the key chain already open, so its box stands before that chain's
  // closes. The state directory is reported in the first chain and the temporary one in the last;
  // the maximum of 50 between them is stored in each row.
  const Row rows[] = {
      {fits, fitsSlash, {Sz(fits + "\\"), Dword(50), Sz(fitsSlash)},
       Seq({kVersionCloses, kVersionCloses, kEnvironmentCloses})},
      {fitsSlash, fits, {Sz(fitsSlash), Dword(50), Sz(fits + "\\")},
       Seq({kVersionCloses, kVersionCloses, kEnvironmentCloses})},
      {tooLong, tooLongSlash, {Absent(), Dword(50), Absent()},
       Seq({{refused + tooLong}, kVersionCloses, kVersionCloses,
            {refused + tooLongSlash}, kEnvironmentCloses})},
      {tooLongSlash, tooLong, {Absent(), Dword(50), Absent()},
       Seq({{refused + tooLongSlash}, kVersionCloses, kVersionCloses,
            {refused + tooLong}, kEnvironmentCloses})},
  };
  for (const Row& row : rows) {
    Clear();
    // The lengths name the row, since the directories themselves would fill the message.
    const std::string name =
        "stateDir of " + std::to_string(row.stateDir.size()) +
        ", tempDir of " + std::to_string(row.tempDir.size()) + " characters";
    Lines seen;
    {
      RegistrySpy spy;
      Apply("1", "1", row.stateDir, row.tempDir, 50);
      seen = spy.ClosesAndBoxes();
    }
    EXPECT_EQ(seen, row.closesAndBoxes)
        << name << ": expected" << JoinLines(row.closesAndBoxes) << "\n got"
        << JoinLines(seen);
    // Compares the full text, so a path that was shortened to fit would be caught here.
    ExpectStored(row.stored, name);
  }
}

}  // namespace
