// The status record: what is stored for each word, and what each failing
// registry step shows and closes.
#include "settings/install_status.h"

#include <gtest/gtest.h>

#include "registry_spy.h"

namespace {

// The install status is written through WriteInstallStatus and read back from the real registry
// with ReadValue, so the tests check the stored bytes as well as the calls made. A RegistrySpy
// stands in the seam table while a write is watched: it logs each call, forwards it to Windows or
// refuses it, and catches message boxes. The test helpers call the Windows functions directly, so
// their own reads and deletes stay out of that log. The KRN key is removed before and after each
// test, which leaves its parent key as it was.
const char kEnvironmentPath[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char kKrnPath[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\\KRN";

class InstallStatusTest : public ::testing::Test {
 protected:
  // The parent must exist beforehand because the expected calls open Environment and create just
  // KRN below it. Without the check, a missing parent would look like a failure of the status
  // write.
  void SetUp() override {
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEnvironmentPath))
        << "the prefix lacks the Session Manager\\Environment key";
    // Takes away the whole key with its values, so a status left by an earlier run cannot pass for
    // one written by the test.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kKrnPath);
  }
  void TearDown() override { DeleteKeyTree(HKEY_LOCAL_MACHINE, kKrnPath); }

  // Goes past the seam, so it can be called while a spy is alive without adding lines to its log.
  static StoredValue Status() {
    return ReadValue(HKEY_LOCAL_MACHINE, kKrnPath, "KRN_Install");
  }
};

// SUCCESS is stored as 8 bytes and ERROR as 6, terminator included. Writing ERROR after SUCCESS
// must leave exactly those 6 bytes, with no tail of the longer word.
TEST_F(InstallStatusTest, StoresEachWordWithItsTerminator) {
  // Each row follows the one before, so a shorter word replaces a longer one.
  struct Row {
    const char* word;
    StoredValue stored;
  };
  const Row rows[] = {
      {kStatusSuccess, Sz("SUCCESS")},
      {kStatusError, Sz("ERROR")},
      {kStatusCancel, Sz("CANCEL")},
      {kStatusError, Sz("ERROR")},
  };
  // The constants are pinned by themselves, so a changed word is told apart from a faulty write.
  EXPECT_STREQ(kStatusError, "ERROR");
  EXPECT_STREQ(kStatusSuccess, "SUCCESS");
  EXPECT_STREQ(kStatusCancel, "CANCEL");
  for (const Row& row : rows) {
    // A new spy in each turn empties the log, so the boxes checked below belong to this row's
    // write.
    RegistrySpy spy;
    WriteInstallStatus(row.word);
    StoredValue stored = Status();
    EXPECT_EQ(stored, row.stored)
        << "after writing " << row.word << ": got " << Describe(stored)
        << ", expected " << Describe(row.stored);
    EXPECT_EQ(spy.Boxes(), std::vector<std::string>())
        << "writing " << row.word << " showed:" << JoinLines(spy.Boxes());
  }
}

// The first write has to create KRN and the second has to find it. Creating a key that exists
// opens it with its values intact, while deleting and recreating it would lose "Other".
TEST_F(InstallStatusTest, CreatesTheKeyOnceAndLeavesItsOtherValues) {
  ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKrnPath));
  WriteInstallStatus(kStatusError);
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKrnPath));
  EXPECT_EQ(Status(), Sz("ERROR")) << Describe(Status());

  HKEY krn;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKrnPath, 0, KEY_SET_VALUE, &krn),
            ERROR_SUCCESS);
  // The size of 5 is the four letters of "kept" and the terminator, which matches what Sz builds
  // for the comparison below.
  ASSERT_EQ(RegSetValueExA(krn, "Other", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>("kept"), 5),
            ERROR_SUCCESS);
  RegCloseKey(krn);

  WriteInstallStatus(kStatusSuccess);
  EXPECT_EQ(Status(), Sz("SUCCESS")) << Describe(Status());
  EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kKrnPath, "Other"), Sz("kept"));
}

// The order is part of the contract: each key is opened from the one before it and closed in
// reverse. The mask 0x20019 is KEY_READ, used for the five existing keys, and 0xf003f is
// KEY_ALL_ACCESS, used for KRN alone. SUCCESS gives the size of 8.
TEST_F(InstallStatusTest, OpensEachKeyReadOnlyAndClosesInnermostFirst) {
  RegistrySpy spy;
  WriteInstallStatus(kStatusSuccess);
  const std::vector<std::string> expected = {
      "open SYSTEM 0x20019",
      "open CurrentControlSet 0x20019",
      "open Control 0x20019",
      "open Session Manager 0x20019",
      "open Environment 0x20019",
      "create KRN 0xf003f",
      "set KRN_Install type=1 size=8",
      "close KRN",
      "close Environment",
      "close Session Manager",
      "close Control",
      "close CurrentControlSet",
      "close SYSTEM",
  };
  EXPECT_EQ(spy.Calls(), expected) << "calls:" << JoinLines(spy.Calls());
}

// A refused open, create or set stops the write before anything is stored, so "CANCEL" stays. A
// refused close comes after the set, so "SUCCESS" is stored and the remaining keys are still
// closed.
TEST_F(InstallStatusTest, EachFailureIsShownAndOnlyOpenedKeysAreClosed) {
  const std::string env =
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
      "\\Environment";
  struct Row {
    std::vector<FailRule> failures;
    // The order counts here: a box for a failed open, create or set precedes the closes, while a
    // box for a failed close follows the close it reports.
    std::vector<std::string> closesAndBoxes;
    StoredValue stored;  // "CANCEL" was stored before the write of "SUCCESS"
  };
  // For example, when Control cannot be opened, its box comes first, then CurrentControlSet and
  // SYSTEM are closed. Control itself must be missing from the closes; closing the invalid handle
  // it was given would add "close ?" and fail the row.
  const Row rows[] = {
      {{{RegCall::Open, "SYSTEM", 1}},
       {"box Error opening HKEY_LOCAL_MACHINE\\SYSTEM key."},
       Sz("CANCEL")},
      {{{RegCall::Open, "CurrentControlSet", 1}},
       {"box Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet key.",
        "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Open, "Control", 1}},
       {"box Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
        "Control key.",
        "close CurrentControlSet", "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Open, "Session Manager", 1}},
       {"box Error opening HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
        "Control\\Session Manager key.",
        "close Control", "close CurrentControlSet", "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Open, "Environment", 1}},
       {"box Error opening " + env + " key.", "close Session Manager",
        "close Control", "close CurrentControlSet", "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Create, "KRN", 1}},
       {"box Error creating the " + env + "\\KRN key.", "close Environment",
        "close Session Manager", "close Control", "close CurrentControlSet",
        "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Set, "KRN_Install", 1}},
       {"box Error setting the KRN_Install value for " + env + " key.",
        "close KRN", "close Environment", "close Session Manager",
        "close Control", "close CurrentControlSet", "close SYSTEM"},
       Sz("CANCEL")},
      {{{RegCall::Close, "KRN", 1}},
       {"close KRN", "box Error closing " + env + "\\KRN key in the Registry.",
        "close Environment", "close Session Manager", "close Control",
        "close CurrentControlSet", "close SYSTEM"},
       Sz("SUCCESS")},
      {{{RegCall::Close, "Environment", 1}},
       {"close KRN", "close Environment",
        "box Error closing " + env + " key in the Registry.",
        "close Session Manager", "close Control", "close CurrentControlSet",
        "close SYSTEM"},
       Sz("SUCCESS")},
      {{{RegCall::Close, "Session Manager", 1}},
       {"close KRN", "close Environment", "close Session Manager",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
        "Control\\Session Manager key in the Registry.",
        "close Control", "close CurrentControlSet", "close SYSTEM"},
       Sz("SUCCESS")},
      {{{RegCall::Close, "Control", 1}},
       {"close KRN", "close Environment", "close Session Manager",
        "close Control",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
        "Control key in the Registry.",
        "close CurrentControlSet", "close SYSTEM"},
       Sz("SUCCESS")},
      {{{RegCall::Close, "CurrentControlSet", 1}},
       {"close KRN", "close Environment", "close Session Manager",
        "close Control", "close CurrentControlSet",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet key "
        "in the Registry.",
        "close SYSTEM"},
       Sz("SUCCESS")},
      {{{RegCall::Close, "SYSTEM", 1}},
       {"close KRN", "close Environment", "close Session Manager",
        "close Control", "close CurrentControlSet", "close SYSTEM",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM key in the Registry."},
       Sz("SUCCESS")},
      // A failed open and a failed close in the same write.
      {{{RegCall::Create, "KRN", 1},
        {RegCall::Close, "Session Manager", 1},
        {RegCall::Close, "SYSTEM", 1}},
       {"box Error creating the " + env + "\\KRN key.", "close Environment",
        "close Session Manager",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\"
        "Control\\Session Manager key in the Registry.",
        "close Control", "close CurrentControlSet", "close SYSTEM",
        "box Error closing HKEY_LOCAL_MACHINE\\SYSTEM key in the Registry."},
       Sz("CANCEL")},
  };
  for (const Row& row : rows) {
    // Written before the spy exists, so this write uses the real functions and does not use up the
    // first occurrence that the rules aim at.
    WriteInstallStatus(kStatusCancel);
    ASSERT_EQ(Status(), Sz("CANCEL"));
    std::vector<std::string> seen;
    {
      // The spy lives for the one write and the log is copied out inside the block; the real
      // functions are back before the next row stores "CANCEL" again.
      RegistrySpy spy(row.failures);
      WriteInstallStatus(kStatusSuccess);
      seen = spy.ClosesAndBoxes();
    }
    const std::string name = Describe(row.failures);
    EXPECT_EQ(seen, row.closesAndBoxes)
        << name << ": expected" << JoinLines(row.closesAndBoxes) << "\n got"
        << JoinLines(seen);
    StoredValue stored = Status();
    EXPECT_EQ(stored, row.stored) << name << ": stored " << Describe(stored);
  }
}

}  // namespace
