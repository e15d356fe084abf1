// The product's message boxes and the setup program's window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/messages.h"
#include "support/seam_fixture.h"

namespace {

// ------------------------------------------------------- boxes and window

class MessagesTest : public SeamTest {};

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// Registering a class name a second time fails and leaves the first registration in place, so
// several windows can be made under one class name.
HWND MakeWindow(const char* className, const char* title) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  HWND w = CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                         nullptr, wc.hInstance, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  return w;
}

TEST_F(MessagesTest, ErrorBoxHidesTheActiveWindowAndIsTaskModal) {
  HWND dialog = MakeWindow("KrnTestDialog", "dialog");
  SetActiveWindow(dialog);
  // The error box acts on the active window, so the check on visibility below means something only
  // if the dialog really is active.
  ASSERT_EQ(GetActiveWindow(), dialog);
  ShowInstallError("Something failed.");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Something failed.");
  EXPECT_EQ(Boxes()[0].caption, "Kestrune Install");
  EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING | MB_TASKMODAL));
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(MessagesTest, QuestionLeavesTheWindowAndReturnsTheAnswer) {
  HWND dialog = MakeWindow("KrnTestDialog2", "dialog");
  SetActiveWindow(dialog);
  for (int answer : {IDOK, IDCANCEL}) {
    Answer() = answer;
    EXPECT_EQ(AskOkCancel("Leave?"), answer);
  }
  ASSERT_EQ(Boxes().size(), 2u);
  // 0x31 is MB_OKCANCEL (1) with MB_ICONWARNING (0x30); unlike the error box, the question is not
  // task-modal.
  EXPECT_EQ(Boxes()[0].flags, 0x31u);
  EXPECT_EQ(Boxes()[0].caption, "Kestrune Install");
  EXPECT_TRUE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(MessagesTest, SetupWindowIsMaximisedOnlyWhenItExists) {
  MaximizeSetupWindow();  // none yet: nothing happens
  // Both windows have the same class and differ only in title, so a search by class alone could
  // maximise the wrong one. Neither starts maximised, since MakeWindow shows them with
  // SW_SHOWNORMAL.
  HWND other = MakeWindow("InstallShield_Win", "Not Setup");
  HWND setup = MakeWindow("InstallShield_Win", "Setup");
  ASSERT_FALSE(IsZoomed(setup));
  MaximizeSetupWindow();
  EXPECT_TRUE(IsZoomed(setup));
  EXPECT_FALSE(IsZoomed(other));
  MaximizeSetupWindow();  // already maximised: stays so
  EXPECT_TRUE(IsZoomed(setup));
  DestroyWindow(setup);
  DestroyWindow(other);
}

}  // namespace
