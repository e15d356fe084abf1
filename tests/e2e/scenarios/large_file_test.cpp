// The 32-bit programs are linked large-address-aware, and a database larger
// than even that address space ends the run with the open's message, never
// a crash: a whole mail template followed by a sparse hole of 4 GB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

// The file header's characteristics of a program beside the driver.
WORD Characteristics(const std::string& program) {
  const std::string image = ReadWholeFile(ProgramDir() + "\\" + program);
  if (image.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
      image.size() < static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32))
    return 0;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt->FileHeader.Characteristics : 0;
}

TEST(LargeAddressAware, ProgramsAreLinkedSo) {
  for (const char* program : {"krnconfig.exe", "vdb.exe"}) {
    const WORD characteristics = Characteristics(program);
    ASSERT_NE(characteristics, 0) << program << " has no readable file header";
    EXPECT_TRUE(characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE)
        << program << " characteristics 0x" << std::hex << characteristics;
  }
}

const ULONGLONG kFourGigabytes = 0x100000000ull;

// Grows the file by a sparse hole of 4 GB. Its first bytes stay the whole
// database they were, so a reader that takes the size modulo 2^32, or maps
// no more than that, sees a valid database; only the whole size makes the
// open fail. "" when done, else why no sparse file could be made.
std::string GrowBySparseHole(const std::string& path, ULONGLONG* size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "cannot open " + path;
  LARGE_INTEGER length = {};
  std::string failure;
  if (!GetFileSizeEx(file, &length)) failure = "no size";
  length.QuadPart += kFourGigabytes;
  *size = length.QuadPart;
  FILE_STANDARD_INFO info = {};
  if (failure.empty() && (!SetFilePointerEx(file, length, nullptr, FILE_BEGIN) ||
                          !SetEndOfFile(file)))
    failure = "cannot grow it (error " + std::to_string(GetLastError()) + ")";
  else if (failure.empty() &&
           !GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info))
    failure = "no allocation size";
  // What the file system gave it: a hole takes no room.
  else if (failure.empty() && ULONGLONG(info.AllocationSize.QuadPart) >= kFourGigabytes)
    failure = "the hole takes " + std::to_string(info.AllocationSize.QuadPart) + " bytes";
  CloseHandle(file);
  return failure;
}

ULONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(DatabaseBeyondAddressSpace, EndsTheRunWithTheOpensMessage) {
  Workspace workspace = Prepared("HugeMailTemplate");
  const std::string mail = workspace.data + "\\MAIL4.VPL";
  ASSERT_NE(DumpDatabase(mail), "") << "the template must be whole before it grows";
  // Removed however the test ends.
  struct Remove {
    std::string path;
    ~Remove() { DeleteFileA(path.c_str()); }
  } remove{mail};
  ULONGLONG size = 0;
  const std::string notSparse = GrowBySparseHole(mail, &size);
  if (!notSparse.empty()) {
    DeleteFileA(mail.c_str());
    GTEST_SKIP() << "no sparse file of " << size << " bytes can be made in " << workspace.data
                 << ": " << notSparse;
  }
  ASSERT_EQ(FileSize(mail), size);

  ScriptResult result =
      RunScript(MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {}), {{Step::Click, IDOK}});

  EXPECT_EQ(Joined(result.problems), "") << "driving the run";
  // The design installation's first step opens the mail template.
  EXPECT_EQ(CompareBoxes(result.boxes,
                         {ErrorBox("The Vornel data directory does not contain all the standard "
                                   "Vornel files required by KRN. Close the Install program, "
                                   "check that the data directory contains book.vdb, MAILBOX.VPL "
                                   "MAIL4.VPL and restart Install",
                                   false)}),
            "");
  EXPECT_EQ(CompareEnd(result.end, Exit::One, "ERROR", false), "");
  EXPECT_EQ(CompareRuntime(TraceCalls(workspace), Runtime::StoppedLast), "");
  EXPECT_EQ(FileSize(mail), size) << "the template was changed";

  DeleteFileA(mail.c_str());
  EXPECT_FALSE(FileExists(mail)) << "the grown template stays behind";
}

}  // namespace
