// Build tool, built for the host: writes the DSC resource's manifest from
// its template (installer/Kestrune.Configuration.dsc.resource.json.in),
// the "@fields" line of the embedded instance schema replaced by one
// property for each field of the utility's field table, under its
// instanceName: a directory a string, a number an integer in the range
// the utility takes, a choice its two words. So a field's row in the table
// is all the resource needs of it.
//
//   make_dsc_manifest TEMPLATE OUTPUT
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/dsc_instance.h"
#include "configuration/fields.h"

namespace {

// What the value is: the usage text's words after its tab.
std::string Description(const Field& field) {
  std::string usage = field.usage;
  const std::size_t tab = usage.find('\t');
  if (tab != std::string::npos) usage = usage.substr(tab + 1);
  if (field.kind == FieldKind::Directory) usage += ": a full path, or empty for none";
  if (!usage.empty()) usage[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(usage[0])));
  return usage + ".";
}

std::string Property(const Field& field, const std::string& indent) {
  std::string type;
  switch (field.kind) {
    case FieldKind::Directory: type = "\"type\": \"string\""; break;
    case FieldKind::Number:
      type = "\"type\": \"integer\", \"minimum\": -2147483648, \"maximum\": 2147483647";
      break;
    case FieldKind::Choice:
      type = "\"enum\": [" + JsonQuoted(field.choices[0]) + ", " + JsonQuoted(field.choices[1]) + "]";
      break;
  }
  return indent + JsonQuoted(field.instanceName) + ": {" + type + ", \"description\": " +
         JsonQuoted(Description(field)) + "},\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_dsc_manifest TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_dsc_manifest: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream out;
  std::string line;
  bool placed = false;
  while (std::getline(in, line)) {
    const std::size_t marker = line.find("\"@fields\"");
    if (marker == std::string::npos) {
      out << line << "\n";
      continue;
    }
    for (const Field& field : AllFields()) {
      if (field.instanceName == nullptr) {
        std::cerr << "make_dsc_manifest: the field /" << field.option << " has no instanceName\n";
        return 1;
      }
      out << Property(field, line.substr(0, marker));
    }
    placed = true;
  }
  if (!placed) {
    std::cerr << "make_dsc_manifest: " << argv[1] << " has no \"@fields\" line\n";
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  return file ? 0 : 1;
}
