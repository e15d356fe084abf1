// What the kept indexes hold, which no operation shows: the count of their
// notes, which the bound of 4 million is taken against, and the order in
// which they go when a new one would pass it.
#include <string>
#include <vector>

#include "vornel/state.h"
#include "vornel_fixture.h"

namespace {

class KeptBookkeepingTest : public VornelTest {
 protected:
  // A template of the installation: written long before it is read, so that
  // its index is kept when it closes.
  void MakeTemplate(const std::string &name) {
    Make(name, SampleDatabase());
    DateBack(Path(name));
  }

  // Opens `name` and, while it is open, gives it `notes` notes in memory (the
  // bookkeeping counts them, nothing reads them); then closes it.
  void OpenAndClose(const std::string &name, size_t notes = 0) {
    DBHANDLE db = Open(name);
    if (notes) vornel::FindDatabase(db)->db->contents.notes.resize(notes);
    ASSERT_EQ(0, CloseDatabase(db)) << name;
  }

  // The kept files, least recently kept first, by name.
  std::vector<std::string> Kept() const {
    std::vector<std::string> names;
    for (const std::string &key : vornel::TheRuntime().keptOrder) {
      std::string name = "?";
      for (const char *file : {"A.VPL", "B.VPL", "C.VPL", "D.VPL"})
        if (key == vornel::PathKey(Path(file).c_str())) name = file;
      names.push_back(name);
    }
    return names;
  }

  size_t KeptNotes() const { return vornel::TheRuntime().keptNotes; }
};

using Names = std::vector<std::string>;

TEST_F(KeptBookkeepingTest, TheCountIsOfTheNotesKeptNow) {
  MakeTemplate("A.VPL");
  const size_t notes = SampleDatabase().notes.size();
  Start();
  for (int round = 1; round <= 3; ++round) {
    DBHANDLE db = Open("A.VPL");
    EXPECT_EQ(Names{}, Kept()) << "round " << round << ": the open database took the index";
    EXPECT_EQ(0u, KeptNotes()) << "round " << round;
    ASSERT_EQ(0, CloseDatabase(db));
    EXPECT_EQ(Names{"A.VPL"}, Kept()) << "round " << round;
    EXPECT_EQ(notes, KeptNotes()) << "round " << round;
  }
  Stop();
  EXPECT_EQ(0u, KeptNotes()) << "StopRuntime forgets every kept index";
}

TEST_F(KeptBookkeepingTest, TheLeastRecentlyKeptGoesFirst) {
  for (const char *name : {"A.VPL", "B.VPL", "C.VPL", "D.VPL"}) MakeTemplate(name);
  const size_t half = vornel::kKeptNotesLimit / 2;
  Start();
  const struct {
    const char *step;
    const char *name;
    size_t notes;  // given while open; 0: as the file has them
    Names kept;    // after the close
    size_t keptNotes;
  } rows[] = {
      {"two halves fill the bound", "A.VPL", half, {"A.VPL"}, half},
      {"", "B.VPL", half, {"A.VPL", "B.VPL"}, 2 * half},
      {"a third pushes out the first", "C.VPL", half, {"B.VPL", "C.VPL"}, 2 * half},
      {"kept again: now the most recent", "B.VPL", 0, {"C.VPL", "B.VPL"}, 2 * half},
      {"so the next one pushes out C", "A.VPL", half, {"B.VPL", "A.VPL"}, 2 * half},
      {"one over the bound is never kept, and pushes out nothing", "D.VPL",
       vornel::kKeptNotesLimit + 1, {"B.VPL", "A.VPL"}, 2 * half},
      {"a small one pushes out the least recent", "C.VPL", 0, {"A.VPL", "C.VPL"},
       half + SampleDatabase().notes.size()},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.step);
    OpenAndClose(row.name, row.notes);
    EXPECT_EQ(row.kept, Kept());
    EXPECT_EQ(row.keptNotes, KeptNotes());
  }
  Stop();
}

}  // namespace
