// Directory creation on the real file system: which directories exist after
// each kind of path.
#include "configuration/create_directory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

TEST_F(CreateDirectoryTest, CreatesMissingParentsAndNothingElse) {
  // Paths without % or ~ are relative to the base, the current directory.
  struct Row {
    const char* path;
    std::vector<std::string> before;  // made first, parents before children
    std::vector<std::string> after;   // every directory afterwards, sorted
  };
  const Row rows[] = {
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
  for (const Row& row : rows) {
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

}  // namespace
