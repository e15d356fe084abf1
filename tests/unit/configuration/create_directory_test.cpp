// Directory creation on the real file system: which directories exist after
// each kind of path.
#include "configuration/create_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/what_if.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory of its own, made the current directory while it lives.
class CreateDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    base_ =
        std::string(temp) + "krn-dirs-" + std::to_string(GetCurrentProcessId());
    fs::remove_all(base_);
    ASSERT_TRUE(fs::create_directory(base_)) << base_;
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    previous_ = current;
    ASSERT_TRUE(SetCurrentDirectoryA(base_.c_str())) << base_;
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_.c_str());
    fs::remove_all(base_);
  }

  // Every directory below the base, relative to it with backslashes, sorted.
  std::vector<std::string> Existing() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(base_)) {
      std::string relative = fs::relative(entry.path(), base_).string();
      std::replace(relative.begin(), relative.end(), '/', '\\');
      found.push_back(relative);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  void Clear() {
    for (const auto& entry : fs::directory_iterator(base_))
      fs::remove_all(entry.path());
  }

  std::string base_;
  std::string previous_;
};

std::string Join(const std::vector<std::string>& list) {
  std::string text = "{";
  for (const std::string& item : list) text += " [" + item + "]";
  return text + " }";
}

// % stands for the absolute base directory, ~ for the base without its drive.
std::string Expand(const std::string& path, const std::string& base) {
  std::string expanded;
  for (char c : path)
    expanded += c == '%' ? base : c == '~' ? base.substr(2) : std::string(1, c);
  return expanded;
}

// Paths without % or ~ are relative to the base, the current directory.
struct Row {
  const char* path;
  std::vector<std::string> before;  // made first, parents before children
  std::vector<std::string> after;   // every directory afterwards, sorted
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"%\\Kestrune\\Mbxstate", {}, {"Kestrune", "Kestrune\\Mbxstate"}},
      {"%\\a\\b\\c\\d", {}, {"a", "a\\b", "a\\b\\c", "a\\b\\c\\d"}},
      {"%\\a\\b\\c", {"a"}, {"a", "a\\b", "a\\b\\c"}},
      {"%\\Single", {}, {"Single"}},
      {"%\\Exists", {"Exists"}, {"Exists"}},
      {"%\\Exists\\Inner",
       {"Exists", "Exists\\Inner"},
       {"Exists", "Exists\\Inner"}},
      {"%\\TEMP\\", {}, {"TEMP"}},
      {"%\\Deep\\TEMP\\", {}, {"Deep", "Deep\\TEMP"}},
      {"%\\\\Doubled\\\\Twice", {}, {"Doubled", "Doubled\\Twice"}},
      {"~\\NoDrive\\State", {}, {"NoDrive", "NoDrive\\State"}},
      {"Data\\State\\Work", {}, {}},
      {"Data\\State\\Work",
       {"Data"},
       {"Data", "Data\\State", "Data\\State\\Work"}},
      {"Relative", {}, {"Relative"}},
      {"%/Fwd/Slash", {}, {}},
      {"%\\Mixed/Fwd", {"Mixed"}, {"Mixed", "Mixed\\Fwd"}},
      {"", {}, {}},
  };
  return rows;
}

TEST_F(CreateDirectoryTest, CreatesMissingParentsAndNothingElse) {
  for (const Row& row : Rows()) {
    Clear();
    for (const std::string& dir : row.before)
      ASSERT_TRUE(fs::create_directory(base_ + "\\" + dir)) << dir;
    CreateDirectoryPath(Expand(row.path, base_).c_str());
    std::vector<std::string> after = Existing();
    EXPECT_EQ(after, row.after) << "path [" << row.path << "] with "
                                << Join(row.before) << " made first: expected "
                                << Join(row.after) << ", got " << Join(after);
  }
}

// A directory made by the list's line "created directory <path>", as the
// table names it: relative to the base, one backslash between components.
std::string ListedDirectory(const std::string& line, const std::string& base) {
  std::string path = line.substr(std::string("created directory ").size());
  for (const std::string& prefix : {base + "\\", base.substr(2) + "\\"})
    if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
  std::string relative;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c != '\\' || (!relative.empty() && relative.back() != '\\')) relative += c;
  }
  if (!relative.empty() && relative.back() == '\\') relative.pop_back();
  return relative;
}

// In a what-if run the same paths make nothing, and the list names exactly
// the directories the real creation makes. The what-if switch and what it
// would have made are the whole process's: each row runs in a child of its
// own.
TEST_F(CreateDirectoryTest, AWhatIfRunListsTheDirectoriesItWouldMakeAndMakesNone) {
  for (const Row& row : Rows()) {
    std::vector<std::string> made;
    std::set_difference(row.after.begin(), row.after.end(), row.before.begin(), row.before.end(),
                        std::back_inserter(made));
    std::sort(made.begin(), made.end());
    std::vector<std::string> before = row.before;
    std::sort(before.begin(), before.end());
    EXPECT_EXIT(
        {
          Clear();
          for (const std::string& dir : row.before) fs::create_directory(base_ + "\\" + dir);
          StartWhatIf();
          CreateDirectoryPath(Expand(row.path, base_).c_str());
          std::vector<std::string> listed;
          for (const std::string& line : WhatIfChanges())
            listed.push_back(ListedDirectory(line, base_));
          std::sort(listed.begin(), listed.end());
          std::fprintf(stderr, "listed %s, on disk %s\n", Join(listed).c_str(),
                       Join(Existing()).c_str());
          std::exit(listed == made && Existing() == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "path [" << row.path << "] with " << Join(row.before) << " made first: expected "
        << Join(made) << " listed and " << Join(before) << " on disk";
  }
}

}  // namespace
