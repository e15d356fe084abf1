// Memory that runs out inside an operation: the operation returns
// VERR_NO_MEMORY and traces it, no exception leaves it (one would end the
// calling program), and what it leaves is whole, so the runtime still stops
// and every file still opens. Each operation runs with its first allocation
// failing, then its second, and so on, until one run needs no more than it got.
#include <new>
#include <string>

#include "vornel_fixture.h"

namespace {

long allocationsBeforeFailure = -1;  // -1: none fails
bool allocationFailed = false;

// From now, the allocation after `n` more fails (once).
void FailAllocationAfter(long n) {
  allocationFailed = false;
  allocationsBeforeFailure = n;
}

bool StopFailingAllocations() {
  allocationsBeforeFailure = -1;
  return allocationFailed;
}

}  // namespace

// The program's own allocation: the library is linked in, so it allocates here.
void *operator new(size_t size) {
  if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void *p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void *p, size_t) noexcept { ::operator delete(p); }

namespace {

const VTIMEDATE kAll = {{0xFFFFFFFF, 0xFFFFFFFF}};

// What an operation works on: the sample template T.VPL and a new D.VDB,
// both open; the paths made before any allocation can fail.
struct Scene {
  std::string templatePath, newPath;
  DBHANDLE source = 0, target = 0;
  NOTEHANDLE note = 0;
  VDBID sourceId = {}, targetId = {};
  VREPLICAINFO sourceReplica = {}, targetReplica = {};
  char info[VINFO_SIZE] = "Title\n\nsample";
  char text[VINFO_SIZE] = {};
};

class OutOfMemoryTest : public VornelTest {};

TEST_F(OutOfMemoryTest, AnOperationThatRunsOutOfMemoryReturnsItsStatus) {
  const std::string longText(70000, 'x');
  const struct {
    const char *operation;
    void (*prepare)(Scene &s);  // runs with the two databases open
    VSTATUS (*call)(Scene &s, const std::string &longText);
    const char *traced;  // the result its trace line shows then
  } rows[] = {
      {"CopyNoteClasses", [](Scene &) {},
       [](Scene &s, const std::string &) { return CopyNoteClasses(s.source, s.target, kAll, 0x020C); }, "270"},
      {"CopyNote",
       [](Scene &s) {
         GetDatabaseId(s.source, &s.sourceId);
         GetDatabaseId(s.target, &s.targetId);
         GetReplicaInfo(s.source, &s.sourceReplica);
         GetReplicaInfo(s.target, &s.targetReplica);
       },
       [](Scene &s, const std::string &) {
         NOTEID id = 0;
         return CopyNote(s.source, &s.sourceId, &s.sourceReplica, VNOTE_ID_ICON, s.target,
                         &s.targetId, &s.targetReplica, &id, nullptr);
       }, "270"},
      {"SetTextItem", [](Scene &s) { OpenNote(s.source, 0x0C, 0, &s.note); },
       [](Scene &s, const std::string &text) {
         return SetTextItem(s.note, "Extra", text.c_str(), VTEXT_TO_NUL);
       }, "270"},
      {"UpdateNote",
       [](Scene &s) {
         OpenNote(s.source, 0x0C, 0, &s.note);
         SetTextItem(s.note, "$TITLE", "KRN Renamed", VTEXT_TO_NUL);
       },
       [](Scene &s, const std::string &) { return UpdateNote(s.note, 0); }, "270"},
      {"OpenNote", [](Scene &) {},
       [](Scene &s, const std::string &) { return OpenNote(s.source, 0x10, 0, &s.note); }, "270"},
      {"FindDesignNote", [](Scene &) {},
       [](Scene &s, const std::string &) {
         NOTEID id = 0;
         return FindDesignNote(s.source, "KRN CMC", 0x0004, &id);
       }, "270"},
      {"DeleteNote", [](Scene &) {},
       [](Scene &s, const std::string &) { return DeleteNote(s.source, 0x08, 0); }, "270"},
      {"CopyDatabaseAcl", [](Scene &) {},
       [](Scene &s, const std::string &) { return CopyDatabaseAcl(s.source, s.target); }, "270"},
      {"WriteDatabaseInfo", [](Scene &) {},
       [](Scene &s, const std::string &) { return WriteDatabaseInfo(s.target, "Renamed"); }, "270"},
      {"SetInfoField", [](Scene &) {},
       [](Scene &s, const std::string &) { return SetInfoField(s.info, 3, "inherited"); }, "270"},
      {"GetInfoField", [](Scene &) {},
       [](Scene &s, const std::string &) -> VSTATUS {
         // Its result is a length: 0 with an empty text when memory ran out.
         const uint16_t length = GetInfoField(s.info, 2, s.text, 127);
         return length == 6 ? 0 : length == 0 && !*s.text ? VERR_NO_MEMORY : VERR_BAD_ARGUMENT;
       }, "0"},
      {"OpenDatabase", [](Scene &s) { CloseDatabase(s.source); },  // the open reads the file
       [](Scene &s, const std::string &) {
         DBHANDLE db = 0;
         return OpenDatabase(s.templatePath.c_str(), &db);
       }, "270"},
      {"CloseDatabase", [](Scene &s) { DeleteNote(s.source, 0x08, 0); },
       [](Scene &s, const std::string &) { return CloseDatabase(s.source); }, "270"},
      {"StopRuntime", [](Scene &s) { DeleteNote(s.source, 0x08, 0); },
       [](Scene &, const std::string &) { return StopRuntime(); }, "270"},
      {"CreateDatabase", [](Scene &) {},
       [](Scene &s, const std::string &) { return CreateDatabase(s.newPath.c_str(), 0xFF01, 1); }, "270"},
      {"SetEnvironmentValue", [](Scene &) {},
       [](Scene &, const std::string &) { return SetEnvironmentValue("EXTMGR_ADDINS", "krnaddin"); }, "270"},
  };
  for (const auto &row : rows) {
    long failures = 0;
    for (long n = 0;; ++n) {
      SCOPED_TRACE(std::string(row.operation) + ", allocation " + std::to_string(n + 1) + " fails");
      Make("T.VPL", SampleDatabase());
      DeleteFileA(Path("D.VDB").c_str());
      DeleteFileA(Path("NEW.VDB").c_str());
      Start();
      Scene s;
      s.templatePath = Path("T.VPL");
      s.newPath = Path("NEW.VDB");
      ASSERT_EQ(0, CreateDatabase(Path("D.VDB").c_str(), 0xFF01, 1));
      s.source = Open("T.VPL");
      s.target = Open("D.VDB");
      row.prepare(s);
      VSTATUS status = 0;
      FailAllocationAfter(n);
      try {
        status = row.call(s, longText);
      } catch (const std::exception &e) {
        StopFailingAllocations();
        ADD_FAILURE() << "an exception left the operation: " << e.what();
        StopRuntime();
        break;
      }
      if (!StopFailingAllocations()) {
        EXPECT_EQ(0, status) << "with all the memory it asked for";
        StopRuntime();
        break;
      }
      ++failures;
      EXPECT_EQ(VERR_NO_MEMORY, status);
      const std::vector<std::string> trace = Trace();
      ASSERT_FALSE(trace.empty());
      EXPECT_EQ(0u, trace.back().rfind(std::string(row.operation) + "(", 0)) << trace.back();
      const std::string end = std::string(") = ") + row.traced;
      EXPECT_EQ(end, trace.back().substr(trace.back().size() - std::min(end.size(), trace.back().size())))
          << trace.back();
      // What it left is whole: saved by the stop, it opens again.
      EXPECT_EQ(0, StopRuntime());
      Load("T.VPL");
      Load("D.VDB");
      ASSERT_LT(n, 10000) << "an operation that never gets the memory it wants";
    }
    EXPECT_GT(failures, 0) << row.operation << ": no allocation of it was made to fail";
  }
}

}  // namespace
