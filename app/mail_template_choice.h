// The rule that picks the newest platform mail template among the names a
// wildcard search for MAIL*.VPL returns.
#ifndef KRN_APP_MAIL_TEMPLATE_CHOICE_H
#define KRN_APP_MAIL_TEMPLATE_CHOICE_H

#include <string>
#include <vector>

class MailTemplateChoice {
 public:
  // One entry of the search, in the order the search returns them.
  void Consider(const std::string& fileName);
  // True and the chosen name, in upper case, when a template was found.
  bool Chosen(std::string* name) const;
  // Every entry that is a mail template (MAIL<n>.VPL with n above 0, or
  // MAIL.VPL), the chosen one among them, in upper case and in name order.
  std::vector<std::string> Templates() const;

 private:
  int bestValue_ = 0;          // the number padded on the right to four digits
  std::string bestName_;
  std::string plainName_;      // the first "MAIL." entry, as MAIL.VPL
  std::vector<std::string> templates_;
};

#endif
