// The platform's add-in list: the product's entry added beside other
// products' entries and taken out again, blanks and case as the platform
// reads them.
#include <gtest/gtest.h>

#include <string>

#include "settings/addin_list.h"

namespace {

struct ListRow {
  const char* name;
  std::string before;        // the list as the install finds it
  std::string installed;     // what the install writes
  std::string removed;       // what a removal then leaves
};

TEST(AddinList, TheProductsEntryGoesInBesideTheOthersAndComesOutAlone) {
  const ListRow rows[] = {
      {"empty", "", "KRVORNCO.DLL", ""},
      {"blanks only", "  ", "KRVORNCO.DLL", ""},
      {"another add-in", "OTHER.DLL", "OTHER.DLL,KRVORNCO.DLL", "OTHER.DLL"},
      {"two others, order kept", "B.DLL,A.DLL", "B.DLL,A.DLL,KRVORNCO.DLL", "B.DLL,A.DLL"},
      {"blanks around entries kept", " A.DLL , B.DLL ", " A.DLL , B.DLL ,KRVORNCO.DLL",
       " A.DLL , B.DLL "},
      {"already there", "KRVORNCO.DLL", "KRVORNCO.DLL", ""},
      {"already there in other case", "A.DLL,krvornco.dll", "A.DLL,krvornco.dll", "A.DLL"},
      {"already there with blanks", "A.DLL , KrVornCo.Dll ,B.DLL", "A.DLL , KrVornCo.Dll ,B.DLL",
       "A.DLL ,B.DLL"},
      {"a longer name is another add-in", "KRVORNCO.DLL2", "KRVORNCO.DLL2,KRVORNCO.DLL",
       "KRVORNCO.DLL2"},
      {"a name inside another is another", "XKRVORNCO.DLL", "XKRVORNCO.DLL,KRVORNCO.DLL",
       "XKRVORNCO.DLL"},
      {"empty entries of others kept", "A.DLL,,B.DLL", "A.DLL,,B.DLL,KRVORNCO.DLL",
       "A.DLL,,B.DLL"},
  };
  for (const ListRow& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": [" + row.before + "]");
    EXPECT_EQ(WithAddin(row.before, kProductAddin), row.installed);
    EXPECT_TRUE(ListsAddin(row.installed, kProductAddin));
    // Adding twice changes nothing more.
    EXPECT_EQ(WithAddin(row.installed, kProductAddin), row.installed);
    EXPECT_EQ(WithoutAddin(row.installed, kProductAddin), row.removed);
    EXPECT_FALSE(ListsAddin(row.removed, kProductAddin));
    // Taking out what is not there leaves the text as it is.
    EXPECT_EQ(WithoutAddin(row.removed, kProductAddin), row.removed);
  }
}

TEST(AddinList, EveryEntryOfTheProductGoes) {
  EXPECT_EQ(WithoutAddin("KRVORNCO.DLL,A.DLL,krvornco.dll", kProductAddin), "A.DLL");
  EXPECT_EQ(WithoutAddin("KRVORNCO.DLL, KRVORNCO.DLL", kProductAddin), "");
}

}  // namespace
