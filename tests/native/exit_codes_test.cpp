// The exit codes' one table (core/exit_codes.h): the usage text says each
// row, and the administrator's manual's table (docs/manual.md) holds the
// same rows, cell by cell.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/exit_codes.h"

namespace {

// The cells of a Markdown table's row, "\|" read as "|".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  // Starts behind the leading bar. A cell is stored when its closing bar comes, so text after the
  // last bar is dropped: "| 3 | a\|b |" gives "3" and "a|b".
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (line[i] == '|') {
      // A cell of spaces alone has no first character to cut from, so it is taken whole and the
      // loop below empties it.
      cells.push_back(cell.substr(cell.find_first_not_of(' ') == std::string::npos
                                      ? 0
                                      : cell.find_first_not_of(' ')));
      while (!cells.back().empty() && cells.back().back() == ' ') cells.back().pop_back();
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

TEST(ExitCodes, TheManualsTableHoldsTheRowsOfTheCode) {
  std::ifstream file(KRN_DOCS_DIR "/manual.md");
  ASSERT_TRUE(file.good());
  std::string line;
  bool inSection = false;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(file, line)) {
    // Each second-level heading sets this anew, so the next one ends the section; a "### " heading
    // does not match and leaves it as it is.
    if (line.rfind("## ", 0) == 0) inSection = line == "## Exit codes";
    // Only rows whose first cell starts with a digit count, which leaves out the table's heading
    // and its dashes.
    if (inSection && line.rfind("| ", 0) == 0 && line.size() > 2 && line[2] >= '0' &&
        line[2] <= '9')
      rows.push_back(Cells(line));
  }
  // Must hold before the loop, which pairs rows and codes by position; the manual therefore keeps
  // the order of kExitCodes.
  ASSERT_EQ(rows.size(), std::size(kExitCodes));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ExitCodeRow& code = kExitCodes[i];
    SCOPED_TRACE("exit code " + std::to_string(code.code));
    const std::vector<std::string> expected = {std::to_string(code.code), code.configuration,
                                               code.whatIf, code.check, code.dsc};
    EXPECT_EQ(rows[i], expected);
  }
}

TEST(ExitCodes, TheUsageSaysEachRow) {
  const std::string usage = UsageText();
  for (const ExitCodeRow& row : kExitCodes) {
    // The newline in front ties the number to the start of a line, so that 1 is not found inside
    // 11.
    EXPECT_NE(usage.find("\n" + std::to_string(row.code) + "\ta configuration, repair or removal: " +
                         row.configuration + "; /WHATIF: " + row.whatIf + "; /VERIFY: " +
                         row.check + "; /DSC: " + row.dsc),
              std::string::npos)
        << usage;
  }
}

}  // namespace
