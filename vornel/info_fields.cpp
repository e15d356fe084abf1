// The fields of an info buffer: text of at most 127 bytes, fields separated
// by line feeds, field 0 the title.
#include <string.h>

#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

namespace {

constexpr char kSeparator = '\n';

// The result has one field more than there are separators: "T\n\nx" gives "T", "" and "x", and the
// empty text gives one empty field.
std::vector<std::string> SplitFields(const std::string &info) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t end = info.find(kSeparator, start);
    fields.push_back(info.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

}  // namespace

extern "C" uint16_t GetInfoField(const char *info, uint16_t field, char *text, uint16_t limit) {
  Call call("GetInfoField");
  // Done before all checks, so each return of 0 leaves an empty text.
  if (text) *text = '\0';
  // A length for its result: 0 and the empty text when memory runs out.
  return call.Run(
      [&]() -> uint16_t {
        call.Info(info).Number(field).Number(limit);
        if (call.Refused() || !info || !text) return 0;
        std::vector<std::string> fields = SplitFields(InfoText(info));
        if (field >= fields.size()) return 0;
        // `limit` does not count the terminator, so `text` needs limit + 1 bytes. With limit 4 the
        // field "hello" gives "hell" and the result 4.
        size_t length = std::min<size_t>(fields[field].size(), limit);
        memcpy(text, fields[field].data(), length);
        text[length] = '\0';
        return static_cast<uint16_t>(length);
      },
      0);
}

extern "C" VSTATUS SetInfoField(char *info, uint16_t field, const char *text) {
  Call call("SetInfoField");
  return call.Run([&]() -> VSTATUS {
    call.Info(info).Number(field).Text(text);
    if (call.Refused()) return call.Refusal();
    // The terminator must lie within the first VINFO_SIZE bytes.
    if (!info || !memchr(info, 0, VINFO_SIZE)) return VERR_BAD_ARGUMENT;
    // Null clears the field, as the empty text does.
    std::string value = text ? text : "";
    if (value.find(kSeparator) != std::string::npos) return VERR_BAD_ARGUMENT;
    std::vector<std::string> fields = SplitFields(InfoText(info));
    if (field >= fields.size() && value.empty()) return 0;  // clear what is not there
    if (field >= VINFO_SIZE - 1) return VERR_INFO_FULL;     // the separators alone overflow
    // The fields in between are created empty: setting field 3 of "T" to "x" gives "T\n\n\nx".
    if (field >= fields.size()) fields.resize(field + 1);
    // Empty fields at the end are then dropped, so clearing the last field also removes its
    // separator.
    fields[field] = value;
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    std::string joined;
    for (size_t i = 0; i < fields.size(); ++i) joined += (i ? std::string(1, kSeparator) : "") + fields[i];
    // The new text is built aside, so a text that is too long leaves `info` unchanged.
    if (joined.size() >= VINFO_SIZE) return VERR_INFO_FULL;
    // Zeroes the whole buffer, which supplies the terminator and leaves no bytes of a longer old
    // text behind.
    memset(info, 0, VINFO_SIZE);
    memcpy(info, joined.data(), joined.size());
    return 0;
  });
}
