// The temporary box's proposal: the system's path whole, however long.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "configuration/configuration.h"

namespace {

// Points TMP at sample directories and checks that SystemTempPath returns each one uncut with a
// single final backslash, added where it is missing and not doubled where it is present.
struct TempRow {
  const char* tmp;
  const char* proposed;
};

const TempRow kTempRows[] = {
    {"C:\\TEMP", "C:\\TEMP\\"},
    {"C:\\TEMP\\", "C:\\TEMP\\"},
    // 31 characters fit a 32-character buffer; these need more.
    {"C:\\windows\\temp\\a directory of 32", "C:\\windows\\temp\\a directory of 32\\"},
    {"C:\\windows\\temp\\a temporary directory whose name is well over the old limit",
     "C:\\windows\\temp\\a temporary directory whose name is well over the old limit\\"},
};

TEST(SystemTempPath, ProposesTheWholePath) {
  char saved[4096] = "";
  const DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  for (const TempRow& row : kTempRows) {
    SCOPED_TRACE(std::string("TMP=") + row.tmp);
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", row.tmp));
    EXPECT_EQ(SystemTempPath(), row.proposed);
  }
  // had is 0 when TMP was not set; nullptr then removes the variable instead of leaving the last
  // row's path behind.
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
}

}  // namespace
