// The framework's two parses: the whole number of the integer exchange and
// the command-line tail of the application object; and the entry that uses
// the second.
#include <gtest/gtest.h>

#include "framework_probe.h"

namespace {

// `value` is compared only for accepted rows. A rejected row's 0 is a filler, because the test
// then expects the caller's variable to be unchanged.
struct IntRow {
  const char* text;
  bool accepted;
  int value;
};

// The limits are tried on both sides: 2147483647 passes and 2147483648 fails. The row with many
// leading zeros shows that the value counts, not the number of digits. The lowest int is written
// as -2147483647 - 1 because 2147483648 does not fit an int.
const IntRow kIntRows[] = {
    {"50", true, 50},
    {"0", true, 0},
    {" -5 ", true, -5},
    {"+7", true, 7},
    {"\t12\t", true, 12},
    {"-0", true, 0},
    {"007", true, 7},
    {"000000000000000000042", true, 42},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"5x", false, 0},
    {"x5", false, 0},
    {"1 2", false, 0},
    {"- 5", false, 0},
    {"+-5", false, 0},
    {"1.5", false, 0},
    {"0x10", false, 0},
    {"1e3", false, 0},
};

TEST(AfxParseInt, AcceptsOnlyWholeDecimalNumbersInRange) {
  for (const IntRow& row : kIntRows) {
    // No row holds 12345, so a write on a rejected text shows up.
    int value = 12345;
    const bool accepted = AfxParseInt(row.text, &value);
    EXPECT_EQ(accepted, row.accepted) << "text \"" << row.text << "\"";
    if (row.accepted)
      EXPECT_EQ(value, row.value) << "text \"" << row.text << "\"";
    else
      EXPECT_EQ(value, 12345) << "text \"" << row.text << "\" changed the value";
  }
}

struct TailRow {
  const char* commandLine;
  const char* tail;
};

// A quoted name ends at its closing quote, even with no blank after it: "C:\a b\k.exe"x y leaves x
// y. Blanks after the tail begins are kept, and an unclosed quote takes the whole line.
const TailRow kTailRows[] = {
    {"krnconfig.exe 1|1|1|D:\\K|C:\\V|b.vdb|", "1|1|1|D:\\K|C:\\V|b.vdb|"},
    {"\"C:\\Program Files\\Kestrune\\krnconfig.exe\" 1|0|0|D:\\K|C:\\V|b|",
     "1|0|0|D:\\K|C:\\V|b|"},
    {"\"C:\\Program Files\\krnconfig.exe\"   \t  a b  ", "a b  "},
    {"C:\\K\\krnconfig.exe\t\targ", "arg"},
    {"krnconfig.exe", ""},
    {"krnconfig.exe   ", ""},
    {"\"C:\\a b\\krnconfig.exe\"", ""},
    {"krnconfig.exe \"\"", "\"\""},
    {"krnconfig.exe \"1|1|1|D:\\My Dir|C:\\V|b.vdb|\"", "\"1|1|1|D:\\My Dir|C:\\V|b.vdb|\""},
    {"krnconfig.exe a\"b\" c", "a\"b\" c"},
    {"\"C:\\a b\\k.exe\"x y", "x y"},
    {"\"unclosed quote", ""},
    {"", ""},
};

TEST(AfxCommandLineTail, SkipsTheCommandNameAndItsBlanksOnly) {
  for (const TailRow& row : kTailRows)
    EXPECT_STREQ(AfxCommandLineTail(row.commandLine), row.tail)
        << "command line [" << row.commandLine << "]";
}

TEST(AfxWinMain, RunsInitInstanceWithTheTailOfTheRealCommandLine) {
  const int before = probeApp.initInstanceCalls;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  // This text must be ignored; the checks below expect the tail of the process's command line
  // instead.
  char given[] = "what WinMain was given";
  EXPECT_EQ(AfxWinMain(instance, given, SW_SHOWMINNOACTIVE), 0);
  // Compared with the earlier count, since the object is shared by the whole test program.
  EXPECT_EQ(probeApp.initInstanceCalls, before + 1);
  // The tail of the process's own command line, in place, not a copy.
  EXPECT_EQ(probeApp.m_lpCmdLine, AfxCommandLineTail(GetCommandLineA()));
  // InitInstance made this copy, so a match shows that m_lpCmdLine was set before the call.
  EXPECT_EQ(probeApp.cmdLineSeen, AfxCommandLineTail(GetCommandLineA()));
  EXPECT_EQ(probeApp.m_hInstance, instance);
  EXPECT_EQ(probeApp.m_nCmdShow, SW_SHOWMINNOACTIVE);
  EXPECT_EQ(AfxGetApp(), &probeApp);
  EXPECT_EQ(AfxGetInstanceHandle(), instance);
  ASSERT_NE(probeApp.m_pszAppName, nullptr);
  EXPECT_EQ(std::string(probeApp.m_pszAppName), ProgramName());
}

}  // namespace
