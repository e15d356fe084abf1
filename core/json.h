// JSON as RFC 8259 has it, read strictly: what the DSC resource's
// instance is written in, and what a test reads the resource's manifest
// and its output with. No Win32 here: this also builds for the host.
#ifndef KRN_CORE_JSON_H
#define KRN_CORE_JSON_H

#include <string>
#include <vector>

struct JsonProperty;

// A JSON value.
struct Json {
  enum Kind { Null, Boolean, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  std::string text;  // a string's text (UTF-8), a number as written
  std::vector<JsonProperty> members;  // an object's, in order
  std::vector<Json> items;            // an array's
};

struct JsonProperty {
  std::string name;
  Json value;
};

// "a string", "an object", ...: for the messages.
const char* JsonKindName(Json::Kind kind);

// Reads `text`, one JSON value and blanks around it. False, with what is
// wrong and where, for anything else: no comments, no trailing commas, no
// lone surrogates, no property given twice, text that is not UTF-8, and
// nothing nested deeper than 16.
bool ReadJson(const std::string& text, Json* value, std::string* error);

// An object's member of that name; nullptr when there is none (or `value`
// is no object).
const Json* JsonMember(const Json& value, const std::string& name);

#endif
