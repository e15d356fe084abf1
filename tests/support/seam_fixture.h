// A test fixture that answers message boxes and turns the process exit into
// an exception, so that a fatal path can be watched to its end in-process.
#ifndef KRN_TESTS_SUPPORT_SEAM_FIXTURE_H
#define KRN_TESTS_SUPPORT_SEAM_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/seams.h"

struct ExitCalled {
  int code;
};

struct ShownBox {
  std::string text;
  std::string caption;
  UINT flags;
};

class SeamTest : public ::testing::Test {
 protected:
  static std::vector<ShownBox>& Boxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
  }
  static int& Answer() {
    static int answer = IDOK;
    return answer;
  }
  static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT flags) {
    Boxes().push_back({text ? text : "", caption ? caption : "", flags});
    return Answer();
  }
  static void ThrowExit(int code) { throw ExitCalled{code}; }

  void SetUp() override {
    Boxes().clear();
    Answer() = IDOK;
    sys.messageBox = RecordBox;
    sys.exitProcess = ThrowExit;
  }
  void TearDown() override {
    sys = realSystemCalls;
    if (runtimeActive) StopPlatformRuntime();
  }

  // Runs `step` and returns the exit code it ended with, or -1 when it returned.
  template <class Step>
  int ExitCodeOf(Step step) {
    try {
      step();
    } catch (const ExitCalled& exit) {
      return exit.code;
    }
    return -1;
  }
};

#endif
