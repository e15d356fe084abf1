// The instance of the utility's DSC command resource
// (Ostrel.Kestrune/Configuration; its manifest written by installer/make_dsc_manifest.cpp):
// the JSON object DSC writes on standard input, read into the setup
// program's six fields and the mode's values, and the state the resource
// prints back in the same property names. No Win32 here: this also builds
// for the host, under the sanitizers.
#ifndef KRN_APP_DSC_INSTANCE_H
#define KRN_APP_DSC_INSTANCE_H

#include <optional>
#include <string>
#include <vector>

#include "configuration/fields.h"

// The instance's own property names; the mode's values use the field
// table's `instanceName`.
inline constexpr const char* kDscDataDirectory = "dataDirectory";
inline constexpr const char* kDscAddressBook = "addressBook";
inline constexpr const char* kDscInstallDirectory = "installDirectory";
inline constexpr const char* kDscComponents = "components";
// The components' names, in the order of the setup program's flags.
inline constexpr const char* kDscComponentNames[3] = {"coreServer", "requestAgent",
                                                      "adminTemplates"};

struct DscInstance {
  std::string dataDirectory;
  std::string addressBook;
  std::string installDirectory;
  bool components[3] = {};  // coreServer, requestAgent, adminTemplates
  PresetValues values;      // the mode's values given
  bool exist = true;        // _exist: false asks for the configuration's removal
};

// Reads the instance (UTF-8 JSON). False, with what is wrong in words, for
// text that is no JSON object, a property the resource does not have, a
// value of the wrong type or one the field refuses, a required property
// missing, or a directory that is no full path. DSC's own properties
// (beginning with '_') are taken where the resource knows them (`_exist`)
// and otherwise let be.
bool ParseDscInstance(const std::string& text, DscInstance* instance, std::string* error);

// The setup program's argument of the instance: 1|1|1|<install>|<data>|<book>|.
std::string DscArgument(const DscInstance& instance);

// What get, test and set print: the instance as the server holds it.
struct DscState {
  DscInstance instance;  // the configuration's values; `exist` false when none is there
  std::vector<std::string> drifted;    // the items missing or different, one line each
  std::optional<bool> inDesiredState;  // test only
  std::optional<std::vector<std::string>> whatIf;  // a what-if's changes
};

// The state as one JSON object on one line, the text as it is (UTF-8).
std::string DscStateDocument(const DscState& state);

// The text as a JSON string, quoted and escaped (UTF-8 kept as it is).
std::string JsonQuoted(const std::string& utf8);

#endif
