// The mail-template choice over the names a search returns, in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mail_template_choice.h"

namespace {

struct ChoiceRow {
  std::vector<std::string> entries;
  const char* chosen;  // nullptr: none found
};

const ChoiceRow kChoiceRows[] = {
    {{"MAIL4.VPL", "MAIL45.VPL"}, "MAIL45.VPL"},
    {{"MAIL45.VPL", "MAIL5.VPL"}, "MAIL5.VPL"},
    {{"MAIL5.VPL", "MAIL46.VPL"}, "MAIL5.VPL"},
    // Equal normalised values: the first returned wins, under its own name.
    {{"MAIL4.VPL", "MAIL40.VPL"}, "MAIL4.VPL"},
    {{"MAIL40.VPL", "MAIL4.VPL"}, "MAIL40.VPL"},
    {{"MAIL.VPL", "MAIL4.VPL"}, "MAIL4.VPL"},
    {{"MAIL4.VPL", "MAIL.VPL"}, "MAIL4.VPL"},
    {{"MAIL.VPL"}, "MAIL.VPL"},
    {{"mail.vpl"}, "MAIL.VPL"},
    {{"MAILBOX.VPL"}, nullptr},
    {{"MAILBOX.VPL", "MAIL.VPL"}, "MAIL.VPL"},
    {{"MAIL0.VPL"}, nullptr},
    {{"MAIL0.VPL", "MAIL.VPL"}, "MAIL.VPL"},
    {{"MAIL12345.VPL"}, nullptr},
    {{"MAIL12345.VPL", "MAIL2.VPL"}, "MAIL2.VPL"},
    {{"MAIL9999.VPL", "MAIL9.VPL"}, "MAIL9999.VPL"},
    // The file's own name is kept: MAIL04.VPL is the file on disk.
    {{"MAIL04.VPL"}, "MAIL04.VPL"},
    {{"MAIL04.VPL", "MAIL1.VPL"}, "MAIL1.VPL"},
    {{"Mail6.vpl"}, "MAIL6.VPL"},
    // Number parts that do not begin and end with a digit are no candidates.
    {{"MAILX4.VPL", "MAIL4X.VPL"}, nullptr},
    {{"MAIL4X5.VPL"}, "MAIL4X5.VPL"},
    {{"MAIL"}, nullptr},
    {{"MAI"}, nullptr},
    {{}, nullptr},
};

TEST(MailTemplateChoice, ChoosesByPaddedNumber) {
  for (const ChoiceRow& row : kChoiceRows) {
    std::string listing;
    for (const std::string& e : row.entries) listing += e + " ";
    SCOPED_TRACE("entries: " + listing);
    MailTemplateChoice choice;
    for (const std::string& e : row.entries) choice.Consider(e);
    std::string name = "unchanged";
    const bool found = choice.Chosen(&name);
    if (row.chosen == nullptr) {
      EXPECT_FALSE(found);
      EXPECT_EQ(name, "unchanged");
    } else {
      EXPECT_TRUE(found);
      EXPECT_EQ(name, row.chosen);
    }
  }
}

// Every name the choice counts as a mail template, chosen or not: the
// removal takes the product's views out of each.
TEST(MailTemplateChoice, CountsEveryMailTemplateItConsiders) {
  const struct {
    std::vector<std::string> entries;
    std::vector<std::string> templates;  // in name order, upper case
  } rows[] = {
      {{"MAIL5.VPL", "MAIL4.VPL"}, {"MAIL4.VPL", "MAIL5.VPL"}},
      {{"mail4.vpl", "MAIL.VPL", "Mail45.Vpl"}, {"MAIL.VPL", "MAIL4.VPL", "MAIL45.VPL"}},
      // Equal values both count, though only the first is chosen.
      {{"MAIL40.VPL", "MAIL4.VPL"}, {"MAIL4.VPL", "MAIL40.VPL"}},
      {{"MAIL04.VPL", "MAIL4X5.VPL"}, {"MAIL04.VPL", "MAIL4X5.VPL"}},
      // What the choice never takes is no mail template either.
      {{"MAILBOX.VPL", "MAIL0.VPL", "MAIL12345.VPL", "MAILX4.VPL", "MAIL4X.VPL", "MAIL"}, {}},
      {{"MAIL0.VPL", "MAIL.VPL"}, {"MAIL.VPL"}},
      {{}, {}},
  };
  for (const auto& row : rows) {
    std::string listing;
    for (const std::string& e : row.entries) listing += e + " ";
    SCOPED_TRACE("entries: " + listing);
    MailTemplateChoice choice;
    for (const std::string& e : row.entries) choice.Consider(e);
    EXPECT_EQ(choice.Templates(), row.templates);
  }
}

}  // namespace
