// krnaction.dll's actions on the values and the dialog:
//
//   CheckValues  immediate, in both sequences before anything changes: every
//                public property the package passes is one value of its
//                kind; a refusal names the property and ends the
//                installation.
//   TakeValues   immediate, in both sequences before the options are formed:
//                the run's own name (KrnRun), which its before-image's
//                folder takes;
//                the directories without a doubled or final separator (the
//                utility adds its own to WD); in maintenance where no
//                remembered values are found (a product an earlier package
//                installed), the values of the utility's record of the
//                configuration, else the values in force on the server
//                (each registry value a field's configuration writes, by
//                its row in settings/product_registry.h), said so in the
//                installer's log.
//   Ask          immediate, in the UI sequence at full UI: the utility's
//                dialog as a recording run (the utility from the Binary
//                table, in a folder of its own); its answers come back as
//                the fields' properties, checked again by CheckValues, and
//                its files are deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration/fields.h"
#include "core/folder_rights.h"
#include "core/text.h"
#include "installer/action/frame.h"
#include "installer/action/running.h"
#include "settings/product_registry.h"

namespace {

// Characters no Windows path holds, and that would end or split a value of
// the utility's command line: the quotation mark, the argument's field
// separator, and control characters.
std::string ForbiddenCharacter(const std::string& value) {
  for (char c : value) {
    if (c == '"') return "a quotation mark";
    if (c == '|') return "the character |";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
  }
  return "";
}

enum class Kind { Directory, File, FileName, Number, Choice };

struct Rule {
  const char* property;
  Kind kind;
  std::size_t longest;           // in characters
  const char* choices[2] = {};  // a choice's words
};

// What the utility takes: a directory entry of at most 248 characters, a
// path of at most 259, a whole number, one of a choice's words. The
// argument's fields and the log here; the configuration's fields come from
// the utility's own field table, as its option line and answer files take
// them.
std::vector<Rule> Rules() {
  std::vector<Rule> rules = {{"VORNELDATA", Kind::Directory, 248},
                             {"ADDRESSBOOK", Kind::FileName, 259},
                             {"INSTALLDIR", Kind::Directory, 248}};
  for (const Field& field : AllFields()) {
    Rule rule = {PackageProperty(field), Kind::Directory, 248};
    if (field.kind == FieldKind::Number) rule = {PackageProperty(field), Kind::Number, 10};
    if (field.kind == FieldKind::Choice) {
      rule = {PackageProperty(field), Kind::Choice, 0, {field.choices[0], field.choices[1]}};
      for (const char* word : field.choices) rule.longest = std::max(rule.longest, strlen(word));
    }
    rules.push_back(rule);
  }
  rules.push_back({"KRNLOG", Kind::File, 259});
  return rules;
}

bool SameWord(const std::string& value, const char* word) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, value.c_str(), -1, word, -1) ==
         CSTR_EQUAL;
}

// Why `value` is not a value of `rule`'s kind; empty when it is.
std::string Fault(const Rule& rule, const std::string& value) {
  if (value.size() > rule.longest)
    return "it is longer than the " + std::to_string(rule.longest) + " characters it may have";
  const std::string forbidden = ForbiddenCharacter(value);
  if (!forbidden.empty()) return "it holds " + forbidden;
  switch (rule.kind) {
    case Kind::Directory:
    case Kind::File:
      if (!IsFullDirectoryPath(value))
        return "it must be a full path: a drive and its root (C:\\...) or a network share "
               "(\\\\server\\share\\...)";
      return "";
    case Kind::FileName:
      for (char c : value)
        if (IsSeparator(c) || c == ':') return "it must be a file name in the data directory";
      return "";
    case Kind::Number: {
      unsigned long long number = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return "it must be a whole number (digits only)";
        number = number * 10 + static_cast<unsigned>(c - '0');
      }
      if (number > 2147483647ull) return "it must be a whole number up to 2147483647";
      return "";
    }
    case Kind::Choice:
      if (SameWord(value, rule.choices[0]) || SameWord(value, rule.choices[1])) return "";
      return std::string("it must be ") + rule.choices[0] + " or " + rule.choices[1];
  }
  return "";
}

// The field's value the server's configuration has: the utility's record's
// (`*from` "recorded"), else the registry value the field's configuration
// writes ("in force"); "" when neither has one. Only administrators and
// the system write either.
std::string ValueInForce(const Field& field, std::string* from) {
  const RawValue recorded = ReadRaw(OpenMachineKey(RecordKeyPath32(), KEY_QUERY_VALUE).get(), field.key);
  if (recorded.present && recorded.type == REG_SZ && !TextOf(recorded).empty()) {
    *from = "recorded";
    return TextOf(recorded);
  }
  *from = "in force";
  for (const RegistryValueRow& row : kRegistryValues) {
    if (FindFieldByOption(row.field + 1) != &field) continue;
    const bool inVersionKey = row.place == RegistryPlace::VersionKey;
    const UniquePlainKey key = inVersionKey ? OpenMachineKey(VersionKeyPath32(), KEY_QUERY_VALUE)
                                            : OpenDefaultEnvironment(KEY_QUERY_VALUE);
    const RawValue raw = ReadRaw(key.get(), row.name);
    // A directory's text (its final backslash is tidied as a given one's),
    // a number's digits.
    if (row.type == RegistryValueType::Directory && raw.present && raw.type == REG_SZ)
      return TextOf(raw);
    if (row.type == RegistryValueType::Number && raw.present && raw.type == REG_DWORD &&
        raw.data.size() == 4) {
      DWORD number = 0;
      memcpy(&number, raw.data.data(), 4);
      return std::to_string(number);
    }
  }
  return "";
}

}  // namespace

KRN_ACTION CheckValues(MSIHANDLE install) {
  for (const Rule& rule : Rules()) {
    const std::string value = Property(install, rule.property);
    if (value.empty()) continue;
    const std::string fault = Fault(rule, value);
    if (!fault.empty())
      return Refuse(install, "the property " + std::string(rule.property) + " is refused (\"" +
                                 value + "\"): " + fault + ". Nothing was changed.");
  }
  // The data directory of an installed product (or of the older version an
  // upgrade replaces) stays where it was configured: a configuration there
  // and another one elsewhere would leave the first behind at the
  // uninstall.
  const std::string stored = Property(install, "KrnStoredVornelData");
  const std::string given = Property(install, "VORNELDATA");
  if (Maintenance(install) && !stored.empty() && !SamePath(stored, given))
    return Refuse(install, "the property VORNELDATA (\"" + given +
                               "\") is not the data directory Kestrune is configured in (\"" +
                               stored +
                               "\"). Nothing was changed. To move Kestrune to another data "
                               "directory, uninstall it, then install it with the new VORNELDATA.");
  // The folders the system's run writes into are the administrators'.
  for (const Field& field : AllFields()) {
    if (field.kind != FieldKind::Directory) continue;
    const std::string value = Property(install, PackageProperty(field));
    if (value.empty()) continue;
    const std::string fault = FolderFault(value);
    if (!fault.empty())
      return Refuse(install, "the property " + std::string(PackageProperty(field)) + " (\"" + value +
                                 "\") is refused: " + fault + ". The system's run writes there; "
                                 "choose a folder only administrators may change. Nothing was changed.");
  }
  // A run elevated for a user who is not an administrator (a repair, a
  // feature change, an assigned or elevated first installation, which
  // such a user may start): no value of the system's run is that user's
  // to change. Privileged is set in exactly such a run; AdminUser, with
  // MSIUSEREALADMINDETECTION, says whether the user is an administrator.
  if (!Property(install, "Privileged").empty() && Property(install, "AdminUser").empty()) {
    const bool remembered = Maintenance(install) && !Property(install, "KrnRemembered").empty();
    for (const Field& field : AllFields()) {
      const char* property = PackageProperty(field);
      const std::string value = Property(install, property);
      if (value.empty()) continue;
      std::string from;
      const std::string configured =
          remembered ? Property(install, ("KrnStored" + std::string(field.packageName)).c_str())
                     : ValueInForce(field, &from);
      const bool same = field.kind == FieldKind::Directory
                            ? SamePath(TidyDirectory(value), TidyDirectory(configured))
                            : SameIgnoringCase(value, configured.c_str());
      if (!same)
        return Refuse(install, "the property " + std::string(property) + " (\"" + value +
                                   "\") is not the value configured (\"" + configured +
                                   "\"), and the user who started the installation is not an "
                                   "administrator: only an administrator may change what the "
                                   "system's run writes. Nothing was changed.");
    }
  }
  Log(install, "the properties passed to the utility are accepted");
  return ERROR_SUCCESS;
}

KRN_ACTION TakeValues(MSIHANDLE install) {
  // This run's own name, for what only it may read back (its before-image):
  // what a killed run left under another name is nothing to this one.
  if (Property(install, "KrnRun").empty()) {
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    char run[48];
    std::snprintf(run, sizeof run, "%08lX-%016llX", GetCurrentProcessId(),
                  static_cast<unsigned long long>(counter.QuadPart));
    MsiSetPropertyA(install, "KrnRun", run);
  }
  const bool maintenance = Maintenance(install);
  const bool remembered = !Property(install, "KrnRemembered").empty();
  // A first installation reads nothing remembered: a Setup key there is
  // an earlier product's that a removal did not finish (or was planted).
  if (!maintenance && (remembered || !Property(install, "KrnStoredVornelData").empty()))
    Log(install, "the values remembered under HKEY_LOCAL_MACHINE\\" + SetupKeyPath() +
                     " are not this installation's (it is a first one): they are ignored");
  const UniquePlainKey product = OpenMachineKey(VersionKeyPath32(), KEY_QUERY_VALUE);
  // Maintenance with nothing remembered (a product an earlier package
  // installed), or a first installation on a server configured directly
  // (the product's key there, which only administrators write).
  if ((maintenance && !remembered) || (!maintenance && product)) {
    // The utility's record of the configuration owns the configured
    // values; where it has none of a field's, the value in force.
    Log(install, std::string(maintenance ? "no remembered values were found" : "the server is configured already") +
                     ": the values of the utility's record of the configuration are taken, else "
                     "the values in force on the server");
    for (const Field& field : AllFields()) {
      const char* property = PackageProperty(field);
      if (!Property(install, property).empty()) continue;  // given: it wins
      std::string from;
      const std::string value = ValueInForce(field, &from);
      if (value.empty()) continue;
      MsiSetPropertyA(install, property, value.c_str());
      Log(install, from + ": " + property + "=" + value);
    }
  }
  for (const Field& field : AllFields()) {
    if (field.kind != FieldKind::Directory) continue;
    const char* property = PackageProperty(field);
    const std::string value = Property(install, property);
    if (!value.empty() && TidyDirectory(value) != value)
      MsiSetPropertyA(install, property, TidyDirectory(value).c_str());
  }
  return ERROR_SUCCESS;
}

KRN_ACTION Ask(MSIHANDLE install) {
  std::string folder, program;
  if (!MakeOwnFolder(&folder)) return Refuse(install, "no folder for the utility's dialog: " +
                                                          WindowsError(GetLastError()));
  UINT result = ERROR_INSTALL_FAILURE;
  if (!ExtractUtility(install, folder, &program)) {
    Refuse(install, "the utility cannot be written into " + folder);
  } else {
    const std::string answers = folder + "\\answers.ini";
    const std::string log = Property(install, "KrnDialogLog");
    const long exitCode = RunUtility(install, program,
                                     Property(install, "KrnAskArguments") + " /SAVEINF=\"" +
                                         answers + "\"",
                                     log);
    result = Outcome(exitCode);
    if (result == ERROR_SUCCESS) {
      // The dialog's answers, each field's key as the properties the
      // configuration takes.
      for (const Field& field : AllFields()) {
        char value[1024];
        const DWORD length = GetPrivateProfileStringA("Configuration", field.key, "\x01", value,
                                                      sizeof value, answers.c_str());
        if (length == 1 && value[0] == '\x01') continue;  // not a field of the mode
        MsiSetPropertyA(install, PackageProperty(field), value);
        Log(install, std::string("the dialog's answer: ") + PackageProperty(field) + "=" + value);
      }
    } else if (result == ERROR_INSTALL_USEREXIT) {
      Log(install, "the dialog was cancelled: nothing was changed");
    }
    DeleteFileA(answers.c_str());
    DeleteFileA(program.c_str());
    // Wine's msiexec runs both sequences in one process: the execute
    // sequence forms the options again, with the answers.
    MsiSetPropertyA(install, "KrnOptions", "");
  }
  RemoveDirectoryA(folder.c_str());
  return result;
}

