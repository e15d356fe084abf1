// The whole decimal number of the integer exchange.
#include "framework/whole_number.h"

#include <cstdint>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool ParseWholeNumber(const char* text, int* value) {
  const char* p = text ? text : "";
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  // Counted one past the largest magnitude, so that long runs of digits
  // cannot overflow the count.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) return false;
  }
  while (IsBlank(*p)) ++p;
  if (*p != '\0') return false;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}
