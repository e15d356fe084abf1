// The DSC resource's instance: JSON read strictly, the instance's refusals
// in words, the state written so that it reads back, and the shipped
// manifest's instance schema naming every field of the field table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/dsc_instance.h"
#include "core/json.h"

namespace {

// Follows JSON text into a DscInstance and back out again. ReadJson is tried alone first, then
// ParseDscInstance on texts it takes and texts it refuses; after that a DscState goes through
// DscStateDocument and is read again by both. The last test reads the built manifest from disk and
// holds its schema against AllFields(). The tests share only constants: this text and Instance()
// supply the required properties, so that most rows show just what they add.
const std::string kSix =
    "\"dataDirectory\":\"C:\\\\Vornel\\\\Data\",\"addressBook\":\"book.vdb\","
    "\"installDirectory\":\"D:\\\\Kestrune\","
    "\"components\":{\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":false}";

// The addition lands directly behind the last required property, so it must begin with a comma; an
// empty one gives the bare required set.
std::string Instance(const std::string& more) { return "{" + kSix + more + "}"; }

TEST(Json, ReadsStrictlyAndSaysWhereItStopped) {
  const struct {
    const char* text;
    bool read;
  } rows[] = {
      {"{}", true},
      {" [1, -2.5e3, true, false, null, \"x\"] ", true},
      {"\"\\u00e9\\ud83d\\ude00\"", true},
      {"{\"a\":1,}", false},            // trailing comma
      {"[1,]", false},
      {"{\"a\":1,\"a\":2}", false},     // a property twice
      {"\"\\ud83d\"", false},           // lone surrogate
      {"\"\\ude00\"", false},
      {"\"\xC3\"", false},              // UTF-8 cut short
      {"\"\xC0\xAF\"", false},          // overlong
      {"\"\xED\xA0\x80\"", false},      // a surrogate in UTF-8
      {"\"a\tb\"", false},              // a control character unescaped
      {"01", false},
      {"1.", false},
      {"tru", false},
      {"{} {}", false},
      {"// note\n{}", false},
      {"[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]", false},  // deeper than 16
      {"", false},
  };
  for (const auto& row : rows) {
    Json value;
    std::string error;
    EXPECT_EQ(ReadJson(row.text, &value, &error), row.read) << row.text << ": " << error;
    // A refusal must also say where reading stopped, so each refused row needs a position in its
    // message, the empty text included.
    if (!row.read) EXPECT_NE(error.find("at byte"), std::string::npos) << error;
  }
  Json value;
  std::string error;
  // The C++ literal halves the backslashes once and the JSON reader halves them again. The escape
  // 00e9 becomes the two bytes C3 A9. The surrogates d83d and de00 join to one character, 0x10000
  // + (0x3D << 10) + 0x200 = 0x1F600, which is four bytes in UTF-8, not two sequences of three.
  ASSERT_TRUE(ReadJson("\"C:\\\\Caf\\u00e9 \\\"x\\\" \\ud83d\\ude00\"", &value, &error));
  EXPECT_EQ(value.text, "C:\\Caf\xC3\xA9 \"x\" \xF0\x9F\x98\x80");
}

TEST(DscInstance, ReadsTheSixFieldsAndTheModesValues) {
  DscInstance instance;
  std::string error;
  // A UTF-8 byte-order mark in front must not be refused, nor the properties that a state carries
  // besides the settings: _inDesiredState, here null, and drifted.
  ASSERT_TRUE(ParseDscInstance(
      "\xEF\xBB\xBF" + Instance(",\"stateDirectory\":\"D:\\\\Kestrune\\\\Mbxstate\","
                                "\"connections\":120,\"_exist\":true,\"_inDesiredState\":null,"
                                "\"drifted\":[]"),
      &instance, &error))
      << error;
  // The argument has its own order, whatever the JSON's: the three components as 1 or 0, then the
  // install directory, the data directory and the address book, each ended by a bar. The optional
  // fields stay out of it and are checked one by one below.
  EXPECT_EQ(DscArgument(instance), "1|1|0|D:\\Kestrune|C:\\Vornel\\Data|book.vdb|");
  EXPECT_EQ(instance.values.stateDir.value_or("-"), "D:\\Kestrune\\Mbxstate");
  // The fallback lies outside what is expected, so a value that was never set shows up as a plain
  // mismatch.
  EXPECT_EQ(instance.values.maxConnections.value_or(-1), 120);
  EXPECT_FALSE(instance.values.tempDir.has_value());
  EXPECT_TRUE(instance.exist);
  // Parsed into the same object again, so _exist has to be overwritten from true to false.
  ASSERT_TRUE(ParseDscInstance(Instance(",\"_exist\":false,\"adminDesign\":\"copy\""), &instance,
                               &error));
  EXPECT_FALSE(instance.exist);
  EXPECT_EQ(instance.values.adminChoice.value_or(-1), kAdminCopy);
}

TEST(DscInstance, RefusesInWordsWhatItCannotTake) {
  // Each row holds one fault. Rows about a required property write the object out in full, because
  // adding it behind kSix would give the property twice, which ReadJson refuses before the field's
  // own check could speak.
  const struct {
    std::string text;
    // Only a part of the message, so the wording around it may change without touching the row.
    const char* words;
  } rows[] = {
      {"[]", "must be a JSON object, not an array"},
      {"{\"dataDirectory\":", "no JSON"},
      {Instance(",\"colour\":1"), "no property colour"},
      {Instance(",\"connections\":\"120\""), "connections must be a number, not a string"},
      {Instance(",\"connections\":1.5"), "whole number"},
      {Instance(",\"connections\":99999999999"), "out of range"},
      {Instance(",\"adminDesign\":\"both\""), "copy or separate"},
      {Instance(",\"stateDirectory\":\"Mbxstate\""), "must be a full path"},
      {Instance(",\"stateDirectory\":\"C:\\\\a|b\""), "no path holds"},
      {Instance(",\"stateDirectory\":\"C:\\\\a\\\"b\""), "no path holds"},
      {Instance(",\"tempDirectory\":\"C:\\\\a\\nb\""), "no path holds"},
      {Instance(",\"_exist\":\"no\""), "_exist must be a boolean"},
      {"{\"addressBook\":\"b\",\"installDirectory\":\"C:\\\\K\",\"components\":{"
       "\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":true}}",
       "must give dataDirectory"},
      {"{\"dataDirectory\":\"Data\",\"addressBook\":\"b\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":true}}",
       "dataDirectory must be a full path"},
      {"{\"dataDirectory\":\"C:\\\\D\",\"addressBook\":\"\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":true,\"requestAgent\":true,\"adminTemplates\":true}}",
       "must name the address book"},
      {"{\"dataDirectory\":\"C:\\\\D\",\"addressBook\":\"b\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":true,\"requestAgent\":true}}",
       "adminTemplates is missing"},
      {"{\"dataDirectory\":\"C:\\\\D\",\"addressBook\":\"b\",\"installDirectory\":\"C:\\\\K\","
       "\"components\":{\"coreServer\":1,\"requestAgent\":true,\"adminTemplates\":true}}",
       "components.coreServer must be a boolean"},
  };
  for (const auto& row : rows) {
    DscInstance instance;
    std::string error;
    EXPECT_FALSE(ParseDscInstance(row.text, &instance, &error)) << row.text;
    EXPECT_NE(error.find(row.words), std::string::npos) << row.text << "\n" << error;
  }
}

TEST(DscInstance, TheStateReadsBackAsTheInstance) {
  DscState state;
  std::string error;
  // The values are picked for what writing could lose: a character outside ASCII, an empty
  // directory that must not turn into a missing one, and a negative number.
  ASSERT_TRUE(ParseDscInstance(
      Instance(",\"stateDirectory\":\"D:\\\\K\\u00e9\\\\Mbx\",\"tempDirectory\":\"\","
               "\"connections\":-3"),
      &state.instance, &error))
      << error;
  // Quote, tab and backslash must all leave the writer escaped; a raw tab alone would make
  // ReadJson refuse the document.
  state.drifted = {"view MAIL4.VPL KRN CMC: \"different\"\t\\"};
  state.inDesiredState = false;
  state.whatIf = std::vector<std::string>{"created C:\\x"};
  const std::string document = DscStateDocument(state);
  Json json;
  // Read as plain JSON first, because the comparison of the two instances further down says
  // nothing of drifted, _inDesiredState or whatIf.
  ASSERT_TRUE(ReadJson(document, &json, &error)) << error << "\n" << document;
  EXPECT_EQ(JsonMember(json, "drifted")->items.at(0).text, state.drifted[0]);
  EXPECT_FALSE(JsonMember(json, "_inDesiredState")->boolean);
  EXPECT_EQ(JsonMember(*JsonMember(json, "_metadata"), "whatIf")->items.at(0).text, "created C:\\x");
  DscInstance back;
  // The whole document goes back in, so every property the writer adds must be one the parser
  // accepts; an unknown name is refused.
  ASSERT_TRUE(ParseDscInstance(document, &back, &error)) << error << "\n" << document;
  EXPECT_EQ(DscArgument(back), DscArgument(state.instance));
  EXPECT_EQ(back.values.stateDir, state.instance.values.stateDir);
  // An empty string given is not the same as nothing given: the fallback would show if the writer
  // had dropped it.
  EXPECT_EQ(back.values.tempDir.value_or("-"), "");
  EXPECT_EQ(back.values.maxConnections, state.instance.values.maxConnections);
  // A field that was not set must stay unset, not come back as a default.
  EXPECT_FALSE(back.values.adminChoice.has_value());
}

// The manifest as the build writes it from its template and the field
// table: a property the resource reads and the schema lacks would be
// refused by DSC before the utility sees it.
TEST(DscInstance, TheShippedSchemaNamesEveryPropertyTheResourceReads) {
  std::ifstream file(KRN_DSC_MANIFEST);
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  Json manifest;
  std::string error;
  ASSERT_TRUE(ReadJson(text.str(), &manifest, &error)) << error;
  const Json* schema = JsonMember(manifest, "schema");
  ASSERT_NE(schema, nullptr);
  const Json* properties = JsonMember(*JsonMember(*schema, "embedded"), "properties");
  ASSERT_NE(properties, nullptr);
  // Compared as a whole list, so order counts too: the required properties, the field table in its
  // own order, then the three of the state. A property added, dropped or moved on one side alone
  // fails.
  std::vector<std::string> expected = {kDscDataDirectory, kDscAddressBook, kDscInstallDirectory,
                                       kDscComponents};
  for (const Field& field : AllFields()) expected.push_back(field.instanceName);
  expected.insert(expected.end(), {"drifted", "_exist", "_inDesiredState"});
  std::vector<std::string> named;
  for (const auto& member : properties->members) named.push_back(member.name);
  EXPECT_EQ(named, expected);
  const Json* components = JsonMember(*JsonMember(*properties, kDscComponents), "properties");
  ASSERT_NE(components, nullptr);
  // Checked before the loop, which indexes three members without looking.
  ASSERT_EQ(components->members.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(components->members[i].name, kDscComponentNames[i]);
  // Each field's type as the resource reads it.
  for (const Field& field : AllFields()) {
    const Json* property = JsonMember(*properties, field.instanceName);
    const Json* type = JsonMember(*property, "type");
    const Json* choices = JsonMember(*property, "enum");
    // A missing type compares as an empty string and fails there instead of being dereferenced.
    // There is no default case, so a new FieldKind needs its own here or its properties pass
    // unchecked.
    switch (field.kind) {
      case FieldKind::Directory: EXPECT_EQ(type ? type->text : "", "string"); break;
      case FieldKind::Number: EXPECT_EQ(type ? type->text : "", "integer"); break;
      case FieldKind::Choice:
        // A choice is described by its enum, not its type, with both values in the field table's
        // order.
        ASSERT_NE(choices, nullptr) << field.instanceName;
        ASSERT_EQ(choices->items.size(), 2u);
        EXPECT_EQ(choices->items[0].text, field.choices[0]);
        EXPECT_EQ(choices->items[1].text, field.choices[1]);
        break;
    }
  }
}

}  // namespace
