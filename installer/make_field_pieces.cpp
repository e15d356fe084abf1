// Build tool of the package, built for the host: writes the package's
// pieces of every field of the utility's field table (configuration/
// fields.cpp) as WiX include files, which kestrune.wxs takes, so that a
// field's row in the table is all the package needs of it:
//
//   fields.wxi          for each field: its remembered value, KrnStored<Name>,
//                       read by AppSearch from the value of the property's
//                       name under the Setup key; KrnRecall<Name>, which
//                       takes it where no value is given; Krn<Option>Option,
//                       which adds the option to KrnOptions;
//                       KrnGiven<Name>, which marks, before the recall, that
//                       the command line gave the property; and
//                       Krn<Option>RepairOption, which adds the option to
//                       KrnRepairOptions only then: a repair passes what its
//                       command line gives, and otherwise the utility's own
//                       record of the configuration stands (a value a direct
//                       repair changed is not put back by the next).
//                       Then the fields' part of the remembered values' data:
//                       KrnFieldValues (NAME=[NAME]|...) and
//                       KrnStoredFieldValues (NAME=[KrnStored<Name>]|...).
//   fields_ui.wxi       their rows of InstallUISequence (at full UI only),
//   fields_execute.wxi  and of InstallExecuteSequence.
//
// Each option only where a feature that has the field is installed (the
// utility refuses the others), a directory's value in quotes.
//
//   make_field_pieces DIRECTORY
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "configuration/fields.h"
#include "core/text.h"

namespace {

// The sequence numbers each kind of row takes, one a field in the table's
// order; kestrune.wxs keeps them free.
struct Rows {
  int first, last;
};
constexpr Rows kGivenRows = {26, 49};         // after FindRelatedProducts, before AppSearch
constexpr Rows kRecallRows = {54, 99};        // after the argument's recalls, before LaunchConditions
constexpr Rows kUiOptionRows = {1241, 1269};  // after KrnArgumentText, before KrnAskCommand
constexpr Rows kOptionRows = {1041, 1069};    // after KrnRemovalArgumentText, before KrnCheckValues
constexpr Rows kRepairOptionRows = {1112, 1139};  // after the before-image's data, before KrnRepairData

// `text` as XML writes it in an element (`quote` false) or an attribute.
std::string Escaped(const std::string& text, bool quote = true) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += quote ? "&quot;" : "\""; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The option as the package's names spell it: the first letters of the
// field's package name where they spell the option, else the whole name.
std::string OptionName(const Field& field) {
  const std::string name = field.packageName;
  const std::size_t length = std::strlen(field.option);
  if (name.size() >= length && SameIgnoringCase(name.substr(0, length), field.option))
    return name.substr(0, length);
  return name;
}

// The features that have the field, as the argument's flags say they are
// installed: now (KrnCore), or before the request (KrnHadCore).
std::string Features(const Field& field, const std::string& had) {
  const struct {
    unsigned component;
    const char* flag;
  } flags[] = {{kCoreServer, "Core"}, {kRequestAgent, "Agent"}, {kAdminTemplates, "Admin"}};
  std::vector<std::string> named;
  for (const auto& flag : flags)
    if (field.components & flag.component) named.push_back("Krn" + had + flag.flag + "=\"1\"");
  std::string text;
  for (const std::string& one : named) text += (text.empty() ? "" : " OR ") + one;
  return named.size() > 1 ? "(" + text + ")" : text;
}

// What is wrong with the field's row for the package; "" when nothing.
std::string Fault(const Field& field) {
  if (field.packageName == nullptr) return "it has no packageName";
  std::string upper;
  for (const char* at = field.packageName; *at; ++at) {
    if (!std::isalnum(static_cast<unsigned char>(*at))) return "its packageName is not a name";
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*at)));
  }
  if (upper != PackageProperty(field))
    return std::string("its packageName does not spell the property ") + PackageProperty(field);
  if (Features(field, "").empty()) return "no feature has it";
  return "";
}

std::string Row(const std::string& action, int sequence, const std::string& condition) {
  return "  <Custom Action=\"" + action + "\" Sequence=\"" + std::to_string(sequence) + "\">" +
         Escaped(condition, false) + "</Custom>\n";
}

bool Write(const std::string& path, const std::string& pieces) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- Written by make_field_pieces from the utility's field table: not to be "
         "edited. -->\n<Include>\n"
      << pieces << "</Include>\n";
  out.close();
  if (!out) std::cerr << path << ": cannot be written\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_field_pieces DIRECTORY\n";
    return 2;
  }
  const FieldRange fields = AllFields();
  const int count = static_cast<int>(fields.end() - fields.begin());
  for (const Rows& rows :
       {kGivenRows, kRecallRows, kUiOptionRows, kOptionRows, kRepairOptionRows})
    if (count > rows.last - rows.first + 1) {
      std::cerr << "the package's sequences have room for " << rows.last - rows.first + 1
                << " fields from " << rows.first << ", not " << count << "\n";
      return 1;
    }
  std::string product, ui, execute, values, stored;
  int index = 0;
  for (const Field& field : fields) {
    const std::string fault = Fault(field);
    if (!fault.empty()) {
      std::cerr << "the field /" << field.option << ": " << fault << "\n";
      return 1;
    }
    const std::string property = PackageProperty(field);
    const std::string name = field.packageName;
    const std::string remembered = "KrnStored" + name;
    const std::string recall = "KrnRecall" + name;
    const std::string option = "Krn" + OptionName(field) + "Option";
    const std::string givenMark = "KrnGiven" + name;
    const std::string repairOption = "Krn" + OptionName(field) + "RepairOption";
    const bool quoted = field.kind == FieldKind::Directory;
    auto passed = [&](const std::string& value) {
      const std::string bracketed = "[" + value + "]";
      return "/" + std::string(field.option) + "=" +
             (quoted ? "\"" + bracketed + "\"" : bracketed);
    };
    product += "  <Property Id=\"" + remembered + "\"><RegistrySearch Id=\"Stored" + name +
               "\" Root=\"HKLM\" Key=\"$(var.KrnSetupKey)\" Name=\"" + property +
               "\" Type=\"raw\"/></Property>\n";
    product += "  <CustomAction Id=\"" + recall + "\" Property=\"" + property + "\" Value=\"[" +
               remembered + "]\"/>\n";
    product += "  <CustomAction Id=\"" + option + "\" Property=\"KrnOptions\" Value=\"" +
               Escaped("[KrnOptions] " + passed(property)) + "\"/>\n";
    product += "  <CustomAction Id=\"" + givenMark + "\" Property=\"" + givenMark +
               "\" Value=\"1\"/>\n";
    product += "  <CustomAction Id=\"" + repairOption + "\" Property=\"KrnRepairOptions\" Value=\"" +
               Escaped("[KrnRepairOptions] " + passed(property)) + "\"/>\n";
    // Only in maintenance (an upgrade counts): a first installation reads
    // nothing remembered.
    const std::string recalled =
        "(Installed OR WIX_UPGRADE_DETECTED) AND NOT " + property + " AND " + remembered;
    const std::string given = Features(field, "") + " AND " + property;
    ui += Row(recall, kRecallRows.first + index, recalled);
    ui += Row(option, kUiOptionRows.first + index, "UILevel = 5 AND " + given);
    execute += Row(givenMark, kGivenRows.first + index, property);
    execute += Row(recall, kRecallRows.first + index, recalled);
    execute += Row(option, kOptionRows.first + index, given);
    execute += Row(repairOption, kRepairOptionRows.first + index, given + " AND " + givenMark);
    values += property + "=[" + property + "]|";
    stored += property + "=[" + remembered + "]|";
    ++index;
  }
  product += "  <?define KrnFieldValues = \"" + values + "\" ?>\n";
  product += "  <?define KrnStoredFieldValues = \"" + stored + "\" ?>\n";
  const std::string dir = argv[1];
  return Write(dir + "/fields.wxi", product) && Write(dir + "/fields_ui.wxi", ui) &&
                 Write(dir + "/fields_execute.wxi", execute)
             ? 0
             : 1;
}
