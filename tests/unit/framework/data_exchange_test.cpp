// Data exchange on real dialogs: text and numbers both ways, the radio
// group, and the framework's prompt for a number that is not one.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework_probe.h"
#include "res/resource.h"

namespace {

std::string TextOf(CWnd& dialog, int id) { return dialog.GetDlgItemText(id).str(); }

bool IsChecked(CWnd& dialog, int id) {
  return SendDlgItemMessageA(dialog.m_hWnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK changes this one button and leaves the rest of its group alone. Tests therefore set
// both buttons themselves, and can even have both checked at once.
void SetChecked(CWnd& dialog, int id, bool checked) {
  SendDlgItemMessageA(dialog.m_hWnd, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

TEST(DDX_Text, MovesStringsBothWays) {
  CLiveDialog dialog(IDD_FULL_INSTALL);
  CString state("D:\\Kestrune\\Mbxstate");
  CString temp;
  // UpdateData runs this function for both directions: FALSE fills the controls from the
  // variables, TRUE reads them back. The variables are captured by reference and must outlive the
  // calls.
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_STATE_DIR, state);
    DDX_Text(dx, IDC_TEMP_DIR, temp);
  };
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(TextOf(dialog, IDC_STATE_DIR), "D:\\Kestrune\\Mbxstate");
  EXPECT_EQ(TextOf(dialog, IDC_TEMP_DIR), "");

  // Longer than MAX_PATH (260), so a fixed path buffer in the exchange would show as a cut text.
  const std::string longPath(300, 'p');
  // An emptied control has to empty a member that held text, not leave it as it was.
  dialog.SetDlgItemText(IDC_STATE_DIR, "");
  dialog.SetDlgItemText(IDC_TEMP_DIR, longPath.c_str());
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(state.str(), "");
  EXPECT_EQ(temp.str(), longPath);
}

TEST(DDX_Text, ShowsNumbersInDecimal) {
  const struct {
    int value;
    const char* text;
  } kRows[] = {{50, "50"}, {0, "0"}, {-5, "-5"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  CLiveDialog dialog(IDD_REQUEST_AGENT);
  for (const auto& row : kRows) {
    // The exchange takes a reference it may write to, so the constant row's value is copied first.
    int value = row.value;
    dialog.exchange = [&](CDataExchange* dx) { DDX_Text(dx, IDC_MAX_CONNECTIONS, value); };
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(TextOf(dialog, IDC_MAX_CONNECTIONS), row.text) << "value " << row.value;
  }
}

TEST(DDX_Text, ReadsWholeNumbersWithoutAPrompt) {
  // Blanks around the number and a leading plus sign are accepted, and INT_MIN is still in range.
  const struct {
    const char* text;
    int value;
  } kRows[] = {{"50", 50}, {" -5 ", -5}, {"+7", 7}, {"0", 0}, {"-2147483648", INT_MIN}};
  CLiveDialog dialog(IDD_REQUEST_AGENT);
  // If a prompt did come up, it would be recorded here, and the check after the loop would report
  // it.
  BoxAnswerer answerer(IDOK);
  for (const auto& row : kRows) {
    // No row expects 12345, so a member that was not written stands out.
    int value = 12345;
    dialog.exchange = [&](CDataExchange* dx) { DDX_Text(dx, IDC_MAX_CONNECTIONS, value); };
    dialog.SetDlgItemText(IDC_MAX_CONNECTIONS, row.text);
    EXPECT_TRUE(dialog.UpdateData(TRUE)) << "text \"" << row.text << "\"";
    EXPECT_EQ(value, row.value) << "text \"" << row.text << "\"";
  }
  // The streamed part is evaluated only when the check fails, that is when there is a first box to
  // read.
  EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text;
}

// The members of a dialog 104, exchanged in the order of its class.
struct FullInstallMembers {
  CString state;
  // The tests rely on these starting values, 50 and 1, to tell a member that was kept from one
  // that was read.
  int connections = 50;
  int choice = 1;
  // The order matters: the text is exchanged before the number and the radio choice after it, so a
  // stop at the number leaves the text read and the choice untouched.
  void Exchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_STATE_DIR, state);
    DDX_Text(dx, IDC_MAX_CONNECTIONS, connections);
    DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, choice);
  }
};

TEST(DDX_Text, PromptsForANumberAndStopsTheExchangeThere) {
  // The text has to be a number as a whole: "5x" is not read as 5, nor "1.5" as 1. "2147483648" is
  // one more than INT_MAX.
  const char* const kBadTexts[] = {"5x", "", "   ", "1 2", "2147483648", "abc", "1.5"};
  for (const char* bad : kBadTexts) {
    SCOPED_TRACE(std::string("text \"") + bad + "\"");
    CLiveDialog dialog(IDD_FULL_INSTALL);
    FullInstallMembers members;
    dialog.exchange = [&](CDataExchange* dx) { members.Exchange(dx); };
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    dialog.SetDlgItemText(IDC_STATE_DIR, "typed");
    dialog.SetDlgItemText(IDC_MAX_CONNECTIONS, bad);
    // The buttons now stand for index 0 while the member holds 1. If the exchange went on past the
    // bad number, the choice would turn to 0.
    SetChecked(dialog, IDC_COPY_TO_PEOPLEFILE, true);
    SetChecked(dialog, IDC_SEPARATE_DATABASE, false);
    // The focus starts in another field, so finding it in the number box later proves that it was
    // moved.
    SetFocus(GetDlgItem(dialog.m_hWnd, IDC_STATE_DIR));

    // Has to exist before UpdateData, which does not return until the prompt is answered.
    BoxAnswerer answerer(IDOK);
    EXPECT_FALSE(dialog.UpdateData(TRUE));

    ASSERT_EQ(answerer.boxes.size(), 1u);
    const SeenBox& box = answerer.boxes.front();
    EXPECT_EQ(box.text, "Please enter an integer.");
    EXPECT_EQ(box.caption, ProgramName());
    EXPECT_EQ(box.owner, dialog.m_hWnd);
    // LoadIconA gives the same shared handle for a system icon each time, so handles can be
    // compared.
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_EXCLAMATION));
    EXPECT_FALSE(box.hasCancel);
    // Read before the number; the number and the radio choice after it kept.
    EXPECT_EQ(members.state.str(), "typed");
    EXPECT_EQ(members.connections, 50);
    EXPECT_EQ(members.choice, 1);
    // Back at the number, its text selected for retyping.
    HWND numberBox = GetDlgItem(dialog.m_hWnd, IDC_MAX_CONNECTIONS);
    EXPECT_EQ(GetFocus(), numberBox);
    // Starting values that no text here can produce; the longest has 10 characters. For "5x" the
    // selection must run from 0 to 2, for the empty text from 0 to 0.
    DWORD start = 99, end = 99;
    SendMessageA(numberBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, std::string(bad).size());
    EXPECT_EQ(TextOf(dialog, IDC_MAX_CONNECTIONS), bad) << "the text stays as typed";
  }
}

// The counterpart of the test above: with a number that can be read, the radio choice after it is
// reached and changes from 1 to 0.
TEST(DDX_Text, AGoodNumberLetsTheExchangeGoOn) {
  CLiveDialog dialog(IDD_FULL_INSTALL);
  FullInstallMembers members;
  dialog.exchange = [&](CDataExchange* dx) { members.Exchange(dx); };
  dialog.SetDlgItemText(IDC_MAX_CONNECTIONS, " -5 ");
  SetChecked(dialog, IDC_COPY_TO_PEOPLEFILE, true);
  SetChecked(dialog, IDC_SEPARATE_DATABASE, false);
  BoxAnswerer answerer(IDOK);
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_TRUE(answerer.boxes.empty());
  EXPECT_EQ(members.connections, -5);
  EXPECT_EQ(members.choice, 0);
}

// ---------------------------------------------------------------- radios

const UINT kDialogsWithRadios[] = {IDD_SERVER_ADMIN, IDD_FULL_INSTALL, IDD_AGENT_ADMIN,
                                   IDD_ADMIN_TEMPLATES};

TEST(DDX_Radio, LoadChecksTheButtonOfTheIndexOnly) {
  // The group has two buttons. -1 means none, and 2 lies past the end; both must leave the two
  // buttons unchecked.
  const struct {
    int value;
    bool copyChecked, databaseChecked;
  } kRows[] = {{0, true, false}, {1, false, true}, {-1, false, false}, {2, false, false}};
  for (UINT id : kDialogsWithRadios) {
    CLiveDialog dialog(id);
    for (const auto& row : kRows) {
      int value = row.value;
      dialog.exchange = [&](CDataExchange* dx) { DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, value); };
      // Both buttons are checked first, so the load has to clear the wrong ones as well as check
      // the right one.
      SetChecked(dialog, IDC_COPY_TO_PEOPLEFILE, true);
      SetChecked(dialog, IDC_SEPARATE_DATABASE, true);
      ASSERT_TRUE(dialog.UpdateData(FALSE));
      EXPECT_EQ(IsChecked(dialog, IDC_COPY_TO_PEOPLEFILE), row.copyChecked)
          << "dialog " << id << ", value " << row.value;
      EXPECT_EQ(IsChecked(dialog, IDC_SEPARATE_DATABASE), row.databaseChecked)
          << "dialog " << id << ", value " << row.value;
      EXPECT_EQ(value, row.value) << "loading changed the member";
    }
  }
}

TEST(DDX_Radio, SaveGivesTheIndexOfTheCheckedButton) {
  const struct {
    bool copyChecked, databaseChecked;
    int value;
  } kRows[] = {{true, false, 0}, {false, true, 1}, {false, false, -1}};
  for (UINT id : kDialogsWithRadios) {
    CLiveDialog dialog(id);
    for (const auto& row : kRows) {
      // 42 is no possible index here, so the row with nothing checked proves that -1 is really
      // written.
      int value = 42;
      dialog.exchange = [&](CDataExchange* dx) { DDX_Radio(dx, IDC_COPY_TO_PEOPLEFILE, value); };
      SetChecked(dialog, IDC_COPY_TO_PEOPLEFILE, row.copyChecked);
      SetChecked(dialog, IDC_SEPARATE_DATABASE, row.databaseChecked);
      ASSERT_TRUE(dialog.UpdateData(TRUE));
      EXPECT_EQ(value, row.value) << "dialog " << id << ", checked " << row.copyChecked << ","
                                  << row.databaseChecked;
    }
  }
}

}  // namespace
