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
    bool silent, remove;
    const char* error;        // a part of the refusal
    const char* configuring;  // what a removal beside it refuses
  } rows[] = {
      {"/WHATIF", true, true, false, false, "", ""},
      {"/whatif", true, true, false, false, "", ""},
      {"/WhatIf /SILENT /LOG=x.log", true, true, true, false, "", ""},
      {"\"/WHATIF\"", true, true, false, false, "", ""},
      {"/WHATIF /SAVEINF=\"answers.ini\"", true, true, false, false, "", "/SAVEINF"},
      {"/REMOVE /WHATIF", true, true, false, true, "", ""},
      {"/SILENT /REMOVE /WHATIF /LOG=r.log", true, true, true, true, "", ""},
      {"/SILENT", true, false, true, false, "", ""},
      // A value, however plain, is refused: a what-if is asked for or not.
      {"/WHATIF=1", false, false, false, false, "/WHATIF=1: it takes no value", ""},
      {"/WHATIF=\"\"", false, false, false, false, "/WHATIF=\"\": it takes no value", ""},
      {"/WHATIF /whatif", false, true, false, false, "/whatif: it is given more than once", ""},
      {"/WHAT-IF", false, false, false, false, "/WHAT-IF: Install does not know it", ""},
      {"/WHATIF=yes /SILENT", false, false, true, false, "/WHATIF=yes: it takes no value", ""},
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
}

}  // namespace
