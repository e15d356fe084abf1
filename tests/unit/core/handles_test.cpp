// Owning handles change owner whole: a move leaves the old owner empty and
// closes nothing but what the new owner held; a release closes nothing.
// Real keys of the registry, their closes counted through the seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "core/handles.h"
#include "core/seams.h"

namespace {

std::vector<HKEY> closed;

LONG WINAPI CountingClose(HKEY key) {
  closed.push_back(key);
  return realSystemCalls.regCloseKey(key);
}

class UniqueKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    closed.clear();
    sys.regCloseKey = CountingClose;
  }
  void TearDown() override { sys = realSystemCalls; }

  // A key of its own each time: Windows gives each open a handle of its own.
  static HKEY OpenSoftware() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    return key;
  }
};

TEST_F(UniqueKeyTest, MoveConstructionTakesTheKeyAndClosesItOnce) {
  const HKEY key = OpenSoftware();
  {
    UniqueKey first(key);
    UniqueKey second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), key);
    EXPECT_TRUE(closed.empty());
  }
  EXPECT_EQ(closed, std::vector<HKEY>{key});
}

TEST_F(UniqueKeyTest, MoveAssignmentClosesTheKeyItHeldAndTakesTheOther) {
  const HKEY kept = OpenSoftware(), replaced = OpenSoftware();
  ASSERT_NE(kept, replaced);
  {
    UniqueKey source(kept), target(replaced);
    target = std::move(source);
    EXPECT_EQ(closed, std::vector<HKEY>{replaced});
    EXPECT_FALSE(source);
    EXPECT_EQ(target.get(), kept);
    // Into a key that holds none: nothing more is closed.
    UniqueKey empty;
    empty = std::move(target);
    EXPECT_EQ(closed, std::vector<HKEY>{replaced});
    EXPECT_EQ(empty.get(), kept);
  }
  EXPECT_EQ(closed, (std::vector<HKEY>{replaced, kept}));
}

TEST_F(UniqueKeyTest, ReleaseGivesTheKeyUpUnclosed) {
  const HKEY key = OpenSoftware();
  HKEY released = nullptr;
  {
    UniqueKey owner(key);
    released = owner.release();
    EXPECT_FALSE(owner);
  }
  EXPECT_EQ(released, key);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(RegCloseKey(released), ERROR_SUCCESS);
}

}  // namespace
