// The numbered fields of an info buffer: reading one with a limit, setting
// and clearing one, and refusing what would not fit.
#include <string.h>

#include "vornel_fixture.h"

namespace {

// Checks the two calls that treat an info buffer as fields separated by line feeds and numbered
// from 0. SetUp starts the runtime, and the tests then work on plain local buffers with no
// database open. Reads are checked for the text and the returned length, writes for the status and
// each byte of the buffer.
class InfoFieldsTest : public VornelTest {
 protected:
  void SetUp() override {
    VornelTest::SetUp();
    Start();
  }
};

TEST_F(InfoFieldsTest, GetInfoFieldCopiesOneFieldUpToTheLimit) {
  const struct {
    const char *info;
    // The limit counts characters without the closing NUL: "Title" with limit 3 gives "Tit" and
    // length 3. A field past the last one reads as empty, not as an error.
    uint16_t field, limit;
    const char *text;
  } rows[] = {
      {"A\nB\nC", 1, 127, "B"},
      {"A\nB\nC", 2, 127, "C"},
      {"A\nB\nC", 3, 127, ""},
      {"Title\n\nkrnames", 2, 127, "krnames"},
      {"Title\n\nkrnames", 1, 127, ""},
      {"", 0, 127, ""},
      {"Title", 0, 3, "Tit"},
      {"Title", 0, 0, ""},
      {"Title", 65535, 127, ""},
  };
  for (const auto &row : rows) {
    char info[VINFO_SIZE] = {};
    strcpy(info, row.info);
    char text[VINFO_SIZE];
    // Filled with x so that a missing NUL would show up as extra text.
    memset(text, 'x', sizeof text);
    uint16_t length = GetInfoField(info, row.field, text, row.limit);
    EXPECT_STREQ(row.text, text) << "field " << row.field << " of \"" << row.info << "\"";
    EXPECT_EQ(strlen(row.text), length) << "field " << row.field << " of \"" << row.info << "\"";
  }
  char text[8] = "old";
  EXPECT_EQ(0, GetInfoField(nullptr, 0, text, 7));
  EXPECT_STREQ("", text);
  // A null text is accepted and gives length 0.
  EXPECT_EQ(0, GetInfoField("Title", 0, nullptr, 7));
}

TEST_F(InfoFieldsTest, GetInfoFieldReadsNoFurtherThanTheBuffer) {
  char info[VINFO_SIZE];
  memset(info, 'a', sizeof info);  // no NUL at all
  // Has room beyond the 127 characters and their NUL.
  char text[VINFO_SIZE + 8];
  EXPECT_EQ(127, GetInfoField(info, 0, text, 127));
  EXPECT_EQ(127u, strlen(text));
}

TEST_F(InfoFieldsTest, SetInfoFieldSetsClearsAndRefuses) {
  // The longest text that fits and one character more. Separators count too: 126 line feeds and
  // "x" make 127 and fit, but the same after "A" makes 128 and is refused.
  const std::string full(127, 'f'), tooLong(128, 'f');
  const struct {
    std::string before;
    uint16_t field;
    const char *text;
    VSTATUS status;
    // Separators at the end are dropped, but earlier ones stay because they number the fields:
    // emptying field 1 of "A\nB" leaves "A", emptying field 0 leaves "\nB". A refused call leaves
    // the buffer as it was.
    std::string after;
  } rows[] = {
      {"", 0, "Kestrune Log File", 0, "Kestrune Log File"},
      {"Old Title\nx", 0, "Kestrune Log File", 0, "Kestrune Log File\nx"},
      {"Title\n\nkrnames", 2, nullptr, 0, "Title"},
      {"Title", 3, "krnames", 0, "Title\n\n\nkrnames"},
      {"Title\n\nkrnames", 3, "krnames", 0, "Title\n\nkrnames\nkrnames"},
      {"A\nB", 0, "", 0, "\nB"},
      {"A\nB", 1, "", 0, "A"},
      {"A", 5, nullptr, 0, "A"},
      {"", 126, "x", 0, std::string(126, '\n') + "x"},
      {"", 0, full.c_str(), 0, full},
      {"A", 0, "line\nfeed", VERR_BAD_ARGUMENT, "A"},
      {"", 0, tooLong.c_str(), VERR_INFO_FULL, ""},
      {"A", 126, "x", VERR_INFO_FULL, "A"},
      {"", 127, "x", VERR_INFO_FULL, ""},
      {"", 65535, "x", VERR_INFO_FULL, ""},
      {full, 1, "x", VERR_INFO_FULL, full},
  };
  for (const auto &row : rows) {
    char info[VINFO_SIZE] = {};
    memcpy(info, row.before.data(), row.before.size());
    std::string label = "field " + std::to_string(row.field) + " of \"" + row.before + "\" to " +
                        (row.text ? std::string("\"") + row.text + "\"" : "NULL");
    EXPECT_EQ(row.status, SetInfoField(info, row.field, row.text)) << label;
    EXPECT_EQ(row.after, std::string(info)) << label;
    char expected[VINFO_SIZE] = {};
    memcpy(expected, row.after.data(), row.after.size());
    // The string comparison stops at the first NUL. This one also catches leftovers: cutting
    // "Title\n\nkrnames" to "Title" must zero the 9 bytes behind it.
    EXPECT_EQ(0, memcmp(expected, info, VINFO_SIZE)) << label << ": zeros after the text";
  }
  char noNul[VINFO_SIZE];
  memset(noNul, 'n', sizeof noNul);
  // Unlike a read, a write needs the NUL to find the end of the text, so this buffer is refused
  // and left untouched.
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetInfoField(noNul, 0, "x"));
  EXPECT_EQ('n', noNul[0]);
  EXPECT_EQ(VERR_BAD_ARGUMENT, SetInfoField(nullptr, 0, "x"));
}

}  // namespace
