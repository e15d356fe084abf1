// /REMOVE on the option line: a flag like /SILENT, and the options that
// configure, which a removal cannot take; /DECOMMISSION, which only a
// removal takes.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"

namespace {

TEST(RemoveOption, IsAFlagAndNamesTheFirstOptionThatConfigures) {
  const struct {
    const char* line;
    bool parsed;
    const char* configuring;  // what a removal refuses
  } rows[] = {
      {"/REMOVE", true, ""},
      {"/remove /SILENT /LOG=x.log", true, ""},
      {"/REMOVE /STATEDIR=C:\\S", true, "/STATEDIR"},
      {"/TEMPDIR=\"\" /REMOVE", true, "/TEMPDIR"},
      {"/REMOVE /CONNECTIONS=5", true, "/CONNECTIONS"},
      {"/REMOVE /ADMIN=separate", true, "/ADMIN"},
      {"/REMOVE /LOADINF=a.ini", true, "/LOADINF"},
      {"/REMOVE /SAVEINF=a.ini", true, "/SAVEINF"},
      {"/REMOVE=yes", false, ""},
      {"/REMOVE /REMOVE", false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.line, &options, &error), row.parsed) << error;
    EXPECT_EQ(options.remove, row.parsed || std::string(row.line) == "/REMOVE /REMOVE");
    EXPECT_EQ(ConfiguringOption(options), row.configuring);
  }
  InstallOptions install;
  std::string error;
  ASSERT_TRUE(ParseOptions("/SILENT /STATEDIR=C:\\S", &install, &error));
  EXPECT_FALSE(install.remove);
}

// /DECOMMISSION: a flag that only a removal takes, so that no other run
// is ever told the platform may be gone.
TEST(DecommissionOption, IsAFlagTakenOnlyWithRemove) {
  const char kWithoutRemove[] =
      "Install cannot use the option /DECOMMISSION without /REMOVE: it tells a removal that the "
      "server's platform may be gone.";
  const struct {
    const char* line;
    bool decommission;
    const char* error;  // "" when the line is taken; else the start of the refusal
  } rows[] = {
      {"/REMOVE /DECOMMISSION", true, ""},
      {"/decommission /SILENT /Remove /LOG=x.log", true, ""},
      {"/REMOVE", false, ""},
      {"/DECOMMISSION", true, kWithoutRemove},
      {"/SILENT /DECOMMISSION /LOG=x.log", true, kWithoutRemove},
      {"/DECOMMISSION /STATEDIR=C:\\S", true, kWithoutRemove},
      {"/DECOMMISSION /?", true, kWithoutRemove},
      {"/REMOVE /DECOMMISSION=yes", false,
       "Install cannot use the option /DECOMMISSION=yes: it takes no value."},
      {"/REMOVE /DECOMMISSION /decommission", true,
       "Install cannot use the option /decommission: it is given more than once."},
      // The first refusal is the one told.
      {"/QUIET /DECOMMISSION", true, "Install cannot use the option /QUIET: Install does not know"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.line, &options, &error), row.error[0] == '\0') << error;
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
    EXPECT_EQ(error.empty(), row.error[0] == '\0') << error;
    EXPECT_EQ(options.decommission, row.decommission);
  }
}

TEST(RemoveOption, TheUsageTellsIt) {
  EXPECT_NE(UsageText().find("/REMOVE\t"), std::string::npos) << UsageText();
  EXPECT_NE(UsageText().find("/DECOMMISSION\twith /REMOVE"), std::string::npos) << UsageText();
}

}  // namespace
