// /VERIFY, /REPAIR and /FORMAT on the option line: the check's flags, the
// runs they cannot go with, and the report's format.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"

namespace {

TEST(CheckOption, FlagsTheirRefusalsAndTheFormat) {
  const struct {
    const char* line;
    bool parsed;
    bool verify = false;
    bool repair = false;
    const char* format = "";
    const char* error = "";  // a part of the refusal
  } rows[] = {
      {.line = "/VERIFY", .parsed = true, .verify = true},
      {.line = "/SILENT /verify /LOG=v.log", .parsed = true, .verify = true},
      {.line = "/REPAIR /SILENT", .parsed = true, .repair = true},
      {.line = "/REPAIR /WHATIF", .parsed = true, .repair = true},
      {.line = "/VERIFY /FORMAT=JSON", .parsed = true, .verify = true, .format = "JSON"},
      {.line = "/REPAIR /format=json", .parsed = true, .repair = true, .format = "json"},
      {.line = "/WHATIF /FORMAT=JSON", .parsed = true, .format = "JSON"},
      {.line = "/VERIFY /STATEDIR=D:\\S /LOADINF=a.ini", .parsed = true, .verify = true},
      {.line = "/VERIFY=1", .parsed = false, .error = "/VERIFY=1: it takes no value"},
      {.line = "/VERIFY /REPAIR", .parsed = false, .verify = true, .repair = true,
       .error = "/VERIFY with /REPAIR"},
      {.line = "/REMOVE /VERIFY", .parsed = false, .verify = true, .error = "/VERIFY with /REMOVE"},
      {.line = "/REPAIR /SAVEINF=a.ini", .parsed = false, .repair = true,
       .error = "/REPAIR with /SAVEINF"},
      {.line = "/VERIFY /WHATIF", .parsed = false, .verify = true, .error = "/VERIFY with /WHATIF"},
      {.line = "/VERIFY /FORMAT=XML", .parsed = false, .verify = true, .format = "XML",
       .error = "/FORMAT=XML: the format is JSON or TEXT"},
      {.line = "/FORMAT=JSON", .parsed = false, .format = "JSON",
       .error = "/FORMAT without /VERIFY, /REPAIR or /WHATIF"},
      {.line = "/VERIFY /FORMAT", .parsed = false, .verify = true,
       .error = "/FORMAT: it needs the report's format"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.line, &options, &error), row.parsed) << error;
    EXPECT_EQ(options.verify, row.verify);
    EXPECT_EQ(options.repair, row.repair);
    EXPECT_EQ(options.format, row.format);
    if (row.parsed) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
  }
}

TEST(CheckOption, TheUsageNamesEach) {
  const std::string usage = UsageText();
  for (const char* option : {"/VERIFY\t", "/REPAIR\t", "/FORMAT=JSON\t"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
