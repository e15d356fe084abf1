// /REMOVE on the option line: a flag like /SILENT, and the options that
// configure, which a removal cannot take.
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

TEST(RemoveOption, TheUsageTellsIt) {
  EXPECT_NE(UsageText().find("/REMOVE\t"), std::string::npos) << UsageText();
}

}  // namespace
