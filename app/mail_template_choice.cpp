// Mail-template choice: numbers are compared as if padded on the right with
// zeros to four digits (MAIL5 beats MAIL45), the first of equal values wins,
// and MAIL.VPL counts only when no numbered template does.
#include "app/mail_template_choice.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void MailTemplateChoice::Consider(const std::string& fileName) {
  if (fileName.size() < 4) return;
  const std::string tail = fileName.substr(4);  // the search fixed "MAIL"
  const std::size_t dot = tail.find('.');
  if (dot == std::string::npos) return;
  if (dot == 0) {
    if (plainName_.empty()) plainName_ = Upper(fileName);
    templates_.push_back(Upper(fileName));
    return;
  }
  const std::string number = tail.substr(0, dot);
  if (!IsDigit(number.front()) || !IsDigit(number.back())) return;
  if (number.size() > 4) return;

  int value = 0;
  for (std::size_t i = 0; i < number.size() && IsDigit(number[i]); ++i)
    value = value * 10 + (number[i] - '0');
  for (std::size_t missing = 4 - number.size(); missing > 0; --missing) value *= 10;

  // MAIL0.VPL is never chosen, and nothing of the product is ever put in it.
  if (value == 0) return;
  if (value > bestValue_) {
    bestValue_ = value;
    bestName_ = Upper(fileName);
  }
  templates_.push_back(Upper(fileName));
}

std::vector<std::string> MailTemplateChoice::Templates() const {
  std::vector<std::string> names = templates_;
  std::sort(names.begin(), names.end());
  return names;
}

bool MailTemplateChoice::Chosen(std::string* name) const {
  if (bestValue_ > 0) {
    *name = bestName_;
    return true;
  }
  if (!plainName_.empty()) {
    *name = plainName_;
    return true;
  }
  return false;
}
