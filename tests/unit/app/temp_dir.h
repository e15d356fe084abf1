// A fresh directory under the system's temporary directory, removed with its
// files at the end of the test.
#ifndef KRN_TESTS_UNIT_APP_TEMP_DIR_H
#define KRN_TESTS_UNIT_APP_TEMP_DIR_H

#include <windows.h>

#include <string>

#include "driver/remove_tree.h"

// Makes a directory that other live TempDir objects do not share, and deletes it in the
// destructor. The process id separates test programs running at once and the counter separates
// directories within one: process 1234 gets krn-app-1234-1, then krn-app-1234-2.
class TempDir {
 public:
  TempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    // GetTempPathA ends its result with a backslash, so the name follows directly.
    path_ = std::string(base) + "krn-app-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempDir() { RemoveTree(path_); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  void Touch(const std::string& name, const std::string& content = "x") const {
    // CREATE_ALWAYS empties a file that already exists, so a second call replaces the content.
    HANDLE h = CreateFileA(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
  }
  bool Exists(const std::string& name) const {
    return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::string path_;
};

#endif
