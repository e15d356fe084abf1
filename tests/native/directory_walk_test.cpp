// The prefixes that directory creation tries for each kind of path.
#include "configuration/directory_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the list of prefixes DirectoryPrefixes() makes from a path, row by row and in order,
// since a parent has to be tried before its child. Join() only serves the failure message; its
// brackets make an empty list and trailing backslashes visible.
std::string Join(const std::vector<std::string>& list) {
  std::string text = "{";
  for (const std::string& item : list) text += " [" + item + "]";
  return text + " }";
}

TEST(DirectoryPrefixes, TriesEachComponentInOrder) {
  const std::string longFirst(147, 'a');
  const std::string longLast(149, 'b');
  const std::string longPath = "D:\\" + longFirst + "\\" + longLast;
  // 3 + 147 + 1 + 149 characters, beyond the classic Windows limit of 260.
  ASSERT_EQ(longPath.size(), 300u);

  struct Row {
    std::string path;
    std::vector<std::string> prefixes;
  };
  // Cuts come before a run of backslashes, but not at the first run, so neither a drive nor the
  // first part of a relative path is tried alone. The whole path comes last, and a forward slash
  // never cuts.
  const Row rows[] = {
      {"D:\\Kestrune\\Mbxstate", {"D:\\Kestrune", "D:\\Kestrune\\Mbxstate"}},
      {"C:\\TEMP\\", {"C:\\TEMP", "C:\\TEMP\\"}},
      {"D:\\", {"D:\\"}},
      {"D:", {"D:"}},
      {"\\Data\\State", {"\\Data", "\\Data\\State"}},
      {"\\\\server\\share\\dir",
       {"\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
      {"D:\\\\Kestrune", {"D:\\\\Kestrune"}},
      {"D:\\\\Kestrune\\\\\\Mbx\\",
       {"D:\\\\Kestrune", "D:\\\\Kestrune\\\\\\Mbx",
        "D:\\\\Kestrune\\\\\\Mbx\\"}},
      {"Data\\State\\Work", {"Data\\State", "Data\\State\\Work"}},
      {"Data", {"Data"}},
      {"\\", {"\\"}},
      {"", {}},
      {"D:/Kestrune/Mbxstate", {"D:/Kestrune/Mbxstate"}},
      {"D:\\Kestrune/Mbx\\State",
       {"D:\\Kestrune/Mbx", "D:\\Kestrune/Mbx\\State"}},
      {longPath, {"D:\\" + longFirst, longPath}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> prefixes = DirectoryPrefixes(row.path);
    EXPECT_EQ(prefixes, row.prefixes)
        << "path [" << row.path << "]: expected " << Join(row.prefixes)
        << ", got " << Join(prefixes);
  }
}

}  // namespace
