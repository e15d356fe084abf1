// /WHATIF on the option line: a flag like /SILENT, for an install and for a
// removal, silent or not; never a value, never twice.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"

namespace {

TEST(WhatIfOption, IsAFlagForAnInstallAndARemoval) {
  const struct {
    const char* line;
    bool parsed;
    bool whatIf;
    bool silent = false;
    bool remove = false;
    const char* error = "";        // a part of the refusal
    const char* configuring = "";  // what a removal beside it refuses
  } rows[] = {
      {.line = "/WHATIF", .parsed = true, .whatIf = true},
      {.line = "/whatif", .parsed = true, .whatIf = true},
      {.line = "/WhatIf /SILENT /LOG=x.log", .parsed = true, .whatIf = true, .silent = true},
      {.line = "\"/WHATIF\"", .parsed = true, .whatIf = true},
      {.line = "/WHATIF /SAVEINF=\"answers.ini\"",
       .parsed = true,
       .whatIf = true,
       .configuring = "/SAVEINF"},
      {.line = "/REMOVE /WHATIF", .parsed = true, .whatIf = true, .remove = true},
      {.line = "/SILENT /REMOVE /WHATIF /LOG=r.log",
       .parsed = true,
       .whatIf = true,
       .silent = true,
       .remove = true},
      {.line = "/SILENT", .parsed = true, .whatIf = false, .silent = true},
      // A value, however plain, is refused: a what-if is asked for or not.
      {.line = "/WHATIF=1",
       .parsed = false,
       .whatIf = false,
       .error = "/WHATIF=1: it takes no value"},
      {.line = "/WHATIF=\"\"",
       .parsed = false,
       .whatIf = false,
       .error = "/WHATIF=\"\": it takes no value"},
      {.line = "/WHATIF /whatif",
       .parsed = false,
       .whatIf = true,
       .error = "/whatif: it is given more than once"},
      {.line = "/WHAT-IF",
       .parsed = false,
       .whatIf = false,
       .error = "/WHAT-IF: Install does not know it"},
      {.line = "/WHATIF=yes /SILENT",
       .parsed = false,
       .whatIf = false,
       .silent = true,
       .error = "/WHATIF=yes: it takes no value"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.line, &options, &error), row.parsed) << error;
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    EXPECT_EQ(options.whatIf, row.whatIf);
    EXPECT_EQ(options.silent, row.silent);
    EXPECT_EQ(options.remove, row.remove);
    EXPECT_EQ(ConfiguringOption(options), row.configuring);
  }
}

TEST(WhatIfOption, TheUsageTellsIt) {
  EXPECT_NE(UsageText().find("/WHATIF\t"), std::string::npos) << UsageText();
  EXPECT_NE(UsageText().find("/RECORD\twith /SAVEINF"), std::string::npos) << UsageText();
}

// /RECORD: a flag taken only with an answer file to write, in an interactive
// install; anything else is refused before the run begins.
TEST(RecordOption, IsAFlagTakenOnlyWithSaveInfInTheDialog) {
  const struct {
    const char* line;
    bool record;
    const char* error;  // "" when the line is taken; else a part of the refusal
  } rows[] = {
      {"/RECORD /SAVEINF=\"a.ini\"", true, ""},
      {"/record /LOG=x.log /SAVEINF=a.ini /LOADINF=b.ini /STATEDIR=C:\\S", true, ""},
      {"/SAVEINF=a.ini", false, ""},
      {"/RECORD", true, "/RECORD without /SAVEINF"},
      {"/RECORD /LOG=x.log /LOADINF=b.ini", true, "/RECORD without /SAVEINF"},
      {"/RECORD /SAVEINF=a.ini /REMOVE", true, "/RECORD with /REMOVE"},
      {"/RECORD /SAVEINF=a.ini /SILENT", true, "/RECORD with /SILENT"},
      {"/RECORD /SAVEINF=a.ini /WHATIF", true, "/RECORD with /WHATIF"},
      {"/RECORD=1 /SAVEINF=a.ini", false, "/RECORD=1: it takes no value"},
      {"/RECORD /SAVEINF=a.ini /Record", true, "/Record: it is given more than once"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.line, &options, &error), row.error[0] == '\0') << error;
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    EXPECT_EQ(error.empty(), row.error[0] == '\0') << error;
    EXPECT_EQ(options.record, row.record);
  }
}

}  // namespace
