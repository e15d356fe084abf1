// The DSC resource's instance: read, and its state written.
#include "app/dsc_instance.h"

#include <cstdio>

#include "core/json.h"

namespace {

// Compares only the JSON kind. On a mismatch it writes both kinds in words to *error and returns
// false, so a caller can return at once with the message ready. A component flag is passed under a
// joined name such as components.coreServer.
bool Expect(const std::string& name, const Json& value, Json::Kind kind, std::string* error) {
  if (value.kind == kind) return true;
  *error = "the property " + name + " must be " + JsonKindName(kind) + ", not " +
           JsonKindName(value.kind);
  return false;
}

// A path may hold no control character, nor a character that ends a field
// of the six ('|') or a quoted option ('"'): no Windows path holds them.
bool PathText(const std::string& name, const std::string& text, std::string* error) {
  // The bytes are read as unsigned because the UTF-8 bytes from 0x80 up would be negative in a
  // signed char, and the test below 0x20 would then refuse every accented letter.
  for (unsigned char c : text)
    if (c < 0x20 || c == '|' || c == '"') {
      *error = "the property " + name + " holds a character no path holds";
      return false;
    }
  return true;
}

}  // namespace

// Works in two stages: the loop takes each member as it comes and checks it alone, then the checks
// after it cover what needs the whole object, such as required members. A false return can leave
// *instance partly filled, so the caller must not use it then.
bool ParseDscInstance(const std::string& text, DscInstance* instance, std::string* error) {
  Json root;
  // A byte-order mark some writers put first.
  const std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
  if (!ReadJson(body, &root, error)) {
    *error = "the instance is no JSON: " + *error;
    return false;
  }
  if (root.kind != Json::Object) {
    *error = std::string("the instance must be a JSON object, not ") + JsonKindName(root.kind);
    return false;
  }
  // The first three places run parallel to texts and textNames, so one index serves the flag, the
  // target and the name. Place 3 is the components object, which is handled apart.
  bool seen[4] = {};  // data directory, address book, installation directory, components
  std::string* texts[3] = {&instance->dataDirectory, &instance->addressBook,
                           &instance->installDirectory};
  const char* textNames[3] = {kDscDataDirectory, kDscAddressBook, kDscInstallDirectory};
  for (const auto& [name, value] : root.members) {
    bool known = false;
    for (int i = 0; i < 3; ++i) {
      if (name != textNames[i]) continue;
      known = seen[i] = true;
      if (!Expect(name, value, Json::String, error) || !PathText(name, value.text, error))
        return false;
      *texts[i] = value.text;
    }
    if (name == kDscComponents) {
      known = seen[3] = true;
      if (!Expect(name, value, Json::Object, error)) return false;
      // Tracks which flags were stated, since an omitted one would otherwise pass as false and
      // look like a component deliberately left out.
      bool given[3] = {};
      for (const auto& [part, flag] : value.members) {
        int which = -1;
        for (int i = 0; i < 3; ++i)
          if (part == kDscComponentNames[i]) which = i;
        if (which < 0) {
          *error = "the components have no " + part + " (coreServer, requestAgent, adminTemplates)";
          return false;
        }
        if (!Expect(name + "." + part, flag, Json::Boolean, error)) return false;
        instance->components[which] = flag.boolean;
        given[which] = true;
      }
      for (int i = 0; i < 3; ++i)
        if (!given[i]) {
          *error = std::string("the components must say each of coreServer, requestAgent and "
                               "adminTemplates: ") + kDscComponentNames[i] + " is missing";
          return false;
        }
    }
    // Optional: without it exist keeps its default of true, so an instance that says nothing asks
    // for a configuration to be there.
    if (name == "_exist") {
      known = true;
      if (!Expect(name, value, Json::Boolean, error)) return false;
      instance->exist = value.boolean;
    }
    // The mode's values are found through the field table. Each kind checks its JSON type and
    // hands over plain text, and StoreFieldValue then decides whether the field accepts it.
    for (const Field& field : AllFields()) {
      if (name != field.instanceName) continue;
      known = true;
      std::string valueText;
      switch (field.kind) {
        case FieldKind::Directory:
          if (!Expect(name, value, Json::String, error) || !PathText(name, value.text, error))
            return false;
          valueText = value.text;
          break;
        case FieldKind::Number:
          // A number also goes on as text, so all three kinds share the one StoreFieldValue call
          // below.
          if (!Expect(name, value, Json::Number, error)) return false;
          valueText = value.text;
          break;
        case FieldKind::Choice:
          if (!Expect(name, value, Json::String, error)) return false;
          valueText = value.text;
          break;
      }
      // An empty result means the value was stored; otherwise it holds the reason, which is put
      // after the property's name.
      const std::string refused = StoreFieldValue(field, valueText, &instance->values);
      if (!refused.empty()) {
        *error = "the property " + name + ": " + refused;
        return false;
      }
    }
    // DSC's own properties (_inDesiredState, _metadata, ...) are the
    // engine's; the resource's read-only ones come back from get as it
    // printed them.
    if (!known && name[0] != '_' && name != "drifted") {
      *error = "the resource has no property " + name;
      return false;
    }
  }
  // Only these four are required. The mode's values and _exist may be left out.
  for (int i = 0; i < 4; ++i)
    if (!seen[i]) {
      *error = std::string("the instance must give ") +
               (i < 3 ? textNames[i] : kDscComponents);
      return false;
    }
  const char* directories[2] = {kDscDataDirectory, kDscInstallDirectory};
  const std::string* paths[2] = {&instance->dataDirectory, &instance->installDirectory};
  // Done after the loop, when both directories are sure to have been given. The address book is
  // held to less: it must only not be empty.
  for (int i = 0; i < 2; ++i)
    if (!IsFullDirectoryPath(*paths[i])) {
      *error = std::string("the property ") + directories[i] + kNotFullPath;
      return false;
    }
  if (instance->addressBook.empty()) {
    *error = "the property addressBook must name the address book file";
    return false;
  }
  return true;
}

// Every field ends with a bar, the last one too. Components true, true, false with C:\K, C:\D and
// book.x give 1|1|0|C:\K|C:\D|book.x|. PathText keeps bars out of the three texts, so the fields
// cannot shift.
std::string DscArgument(const DscInstance& instance) {
  std::string argument;
  for (bool component : instance.components) argument += component ? "1|" : "0|";
  return argument + instance.installDirectory + "|" + instance.dataDirectory + "|" +
         instance.addressBook + "|";
}

std::string JsonQuoted(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Six characters and the terminator need seven bytes, so eight are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The four required properties come first and are always written, so everything after them can
// begin with a comma without asking whether something precedes it.
std::string DscStateDocument(const DscState& state) {
  const DscInstance& instance = state.instance;
  std::string doc = "{";
  doc += JsonQuoted(kDscDataDirectory) + ":" + JsonQuoted(instance.dataDirectory) + ",";
  doc += JsonQuoted(kDscAddressBook) + ":" + JsonQuoted(instance.addressBook) + ",";
  doc += JsonQuoted(kDscInstallDirectory) + ":" + JsonQuoted(instance.installDirectory) + ",";
  doc += JsonQuoted(kDscComponents) + ":{";
  for (int i = 0; i < 3; ++i)
    doc += std::string(i ? "," : "") + JsonQuoted(kDscComponentNames[i]) + ":" +
           (instance.components[i] ? "true" : "false");
  doc += "}";
  for (const Field& field : AllFields()) {
    // A value not given is left out altogether, not printed as empty or zero.
    if (!IsGiven(field, instance.values)) continue;
    doc += "," + JsonQuoted(field.instanceName) + ":";
    switch (field.kind) {
      case FieldKind::Directory:
        doc += JsonQuoted(*(instance.values.*field.presetText));
        break;
      case FieldKind::Number:
        doc += std::to_string(*(instance.values.*field.presetNumber));
        break;
      case FieldKind::Choice:
        // Any stored number but 0 picks the second choice name.
        doc += JsonQuoted(field.choices[*(instance.values.*field.presetNumber) ? 1 : 0]);
        break;
    }
  }
  // Written even when empty, as [], so a reader always finds the property.
  doc += ",\"drifted\":[";
  for (std::size_t i = 0; i < state.drifted.size(); ++i)
    doc += (i ? "," : "") + JsonQuoted(state.drifted[i]);
  doc += "]";
  doc += std::string(",\"_exist\":") + (instance.exist ? "true" : "false");
  if (state.inDesiredState)
    doc += std::string(",\"_inDesiredState\":") + (*state.inDesiredState ? "true" : "false");
  // An engaged but empty list still prints "whatIf":[], which tells a what-if without changes from
  // a run that was none.
  if (state.whatIf) {
    doc += ",\"_metadata\":{\"whatIf\":[";
    for (std::size_t i = 0; i < state.whatIf->size(); ++i)
      doc += (i ? "," : "") + JsonQuoted((*state.whatIf)[i]);
    doc += "]}";
  }
  return doc + "}";
}
