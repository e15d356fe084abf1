// The setup program's argument: fields, refused shapes and the mode table.
#include <gtest/gtest.h>

#include <string>

#include "app/arguments.h"

namespace {

struct ParseRow {
  const char* argument;
  bool accepted;
  const char* core;
  const char* agent;
  const char* admin;
  const char* installDir;
  const char* dataDir;
  const char* book;
  int dialog;
};

const ParseRow kParseRows[] = {
    {"1|1|1|D:\\Kestrune|C:\\Vornel\\Data|book.vdb|", true, "1", "1", "1", "D:\\Kestrune",
     "C:\\Vornel\\Data", "book.vdb", 104},
    {"1|0|1|D:\\Kestrune|C:\\Vornel\\Data|book.vdb|", true, "1", "0", "1", "D:\\Kestrune",
     "C:\\Vornel\\Data", "book.vdb", 102},
    {"1|1|0|a|b|c|", true, "1", "1", "0", "a", "b", "c", 105},
    {"0|1|1|a|b|c|", true, "0", "1", "1", "a", "b", "c", 106},
    {"0|1|0|a|b|c|", true, "0", "1", "0", "a", "b", "c", 101},
    {"0|0|1|a|b|c|", true, "0", "0", "1", "a", "b", "c", 107},
    {"1|0|0|a|b|c|", true, "1", "0", "0", "a", "b", "c", 103},
    {"0|0|0|a|b|c|", true, "0", "0", "0", "a", "b", "c", 0},
    // Empty fields are allowed.
    {"1|0|1||C:\\Vornel\\Data|book.vdb|", true, "1", "0", "1", "", "C:\\Vornel\\Data",
     "book.vdb", 102},
    {"||||||", true, "", "", "", "", "", "", 0},
    // Blanks inside a field stay; a flag with a blank or a leading zero is no flag.
    {"1 |0|1|D:\\Program Files\\KRN|C:\\Vornel Data|my book.vdb|", true, "1 ", "0", "1",
     "D:\\Program Files\\KRN", "C:\\Vornel Data", "my book.vdb", 0},
    {"01|1|1|a|b|c|", true, "01", "1", "1", "a", "b", "c", 0},
    {" 1|1|1|a|b|c|", true, " 1", "1", "1", "a", "b", "c", 0},
    {"yes|1|1|a|b|c|", true, "yes", "1", "1", "a", "b", "c", 0},
    // Quotes are part of the text; nothing is unquoted.
    {"1|1|1|\"D:\\K\"|b|c|", true, "1", "1", "1", "\"D:\\K\"", "b", "c", 104},
    // Whatever follows the sixth '|' is ignored.
    {"1|1|1|a|b|c|seventh|field", true, "1", "1", "1", "a", "b", "c", 104},
    // A missing terminator anywhere is refused.
    {"1|1|1|a|b|c", false, "", "", "", "", "", "", 0},
    {"1|1|1", false, "", "", "", "", "", "", 0},
    {"", false, "", "", "", "", "", "", 0},
};

TEST(ParseInstallArguments, FieldsAndModeForEachRow) {
  for (const ParseRow& row : kParseRows) {
    SCOPED_TRACE(std::string("argument: ") + row.argument);
    InstallParameters params;
    EXPECT_EQ(ParseInstallArguments(row.argument, params), row.accepted);
    EXPECT_EQ(params.commandLine, row.argument);
    EXPECT_EQ(params.coreServerFlag, row.core);
    EXPECT_EQ(params.requestAgentFlag, row.agent);
    EXPECT_EQ(params.adminTemplatesFlag, row.admin);
    EXPECT_EQ(params.installDir, row.installDir);
    EXPECT_EQ(params.dataDir, row.dataDir);
    EXPECT_EQ(params.addressBookFile, row.book);
    EXPECT_EQ(ChooseModeDialog(params), row.dialog);
  }
}

TEST(ParseInstallArguments, LengthLimitIs199Characters) {
  // Six terminators and a data directory that brings the whole to the limit.
  const std::string head = "1|1|1|D:\\K|";
  const std::string tail = "|book.vdb|";
  const std::string fits = head + std::string(199 - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(fits.size(), 199u);

  InstallParameters params;
  EXPECT_TRUE(ParseInstallArguments(fits, params));
  EXPECT_EQ(params.dataDir.size(), 199 - head.size() - tail.size());

  InstallParameters refused;
  EXPECT_FALSE(ParseInstallArguments(fits + "x", refused));
  EXPECT_TRUE(refused.dataDir.empty());
  // Text after the sixth '|' counts towards the limit as well.
  EXPECT_FALSE(ParseInstallArguments("1|1|1|a|b|c|" + std::string(200, 'z'), refused));
}

}  // namespace
