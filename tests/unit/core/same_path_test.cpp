// The one rule by which two paths name the same file: what the what-if
// overlay and the platform wrapper's record of a what-if run compare by.
#include <gtest/gtest.h>

#include <string>

#include "core/writes.h"
#include "platform/path_key.h"

namespace {

struct PathPair {
  const char* a;
  const char* b;
  bool same;
};

const PathPair kPairs[] = {
    {"C:\\Vornel\\Data\\KRLOG.VPL", "c:\\vornel\\data\\krlog.vpl", true},
    {"C:\\Vornel\\Data\\KRLOG.VPL", "C:/Vornel/Data/KRLOG.VPL", true},
    {"C:\\Vornel\\\\Data\\KRLOG.VPL", "C:\\Vornel\\Data\\KRLOG.VPL", true},
    {"C:\\Vornel/\\Data", "C:\\Vornel\\Data\\", true},
    {"C:\\Vornel\\Data\\\\", "C:\\Vornel\\Data", true},
    {"\\\\server\\share\\Data", "//SERVER/share/data", true},
    {"C:\\Vornel\\Data", "C:\\Vornel\\Dat", false},
    {"C:\\Vornel\\Data\\KRLOG.VPL", "D:\\Vornel\\Data\\KRLOG.VPL", false},
    {"\\\\server\\share", "\\server\\share", false},
    {"C:\\Vornel Data", "C:\\VornelData", false},
};

TEST(SamePath, TakesCaseSlashesAndRunsOfSeparatorsAsWindowsDoes) {
  for (const PathPair& pair : kPairs) {
    SCOPED_TRACE(std::string(pair.a) + " | " + pair.b);
    EXPECT_EQ(SamePath(pair.a, pair.b), pair.same);
    EXPECT_EQ(SamePath(pair.b, pair.a), pair.same);
    // The platform wrapper keys its records by the same form.
    EXPECT_EQ(PathKey(pair.a) == PathKey(pair.b), pair.same);
  }
}

}  // namespace
