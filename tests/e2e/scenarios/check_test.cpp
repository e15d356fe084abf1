// End to end, /VERIFY and /REPAIR on an installed server: a verification
// of an intact server changes nothing, not a file's time; each kind of
// drift (a newer mail template, the add-in list rewritten by another
// product, WD changed by hand, the log database deleted) is named with
// exit code 3 and nothing changed, then /REPAIR mends exactly it (every
// other file's bytes and time as before, the other product's add-in kept),
// and /VERIFY exits 0; a damaged template ends both with exit code 1 and
// nothing changed; /REPAIR on an intact server changes nothing; /VERIFY
// after a plain setup-program run without options.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dialog_facts.h"
#include "driver/machine.h"
#include "driver/run.h"
#include "machine_state.h"
#include "res/resource.h"
#include "scenario_checks.h"
#include "workspace.h"

namespace {

using Lines = std::vector<std::string>;
using State = std::map<std::string, std::string>;

const char kIntact[] = "End of the check: every item is intact.";

// A JSON value, as far as the report's schema needs: its kind, and its
// members, elements, text or truth.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool truth = false;
  std::string text;
  std::vector<Json> elements;
  std::map<std::string, Json> members;
};

// A strict reader of one JSON document; false at the first fault.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  bool Document(Json* value) {
    if (!Value(value)) return false;
    Blank();
    return at_ == text_.size();
  }

 private:
  void Blank() {
    while (at_ < text_.size() && std::string(" \t\r\n").find(text_[at_]) != std::string::npos) ++at_;
  }
  bool Word(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool Text(std::string* out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    for (++at_; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (++at_ >= text_.size()) return false;
        const char e = text_[at_];
        if (e == 'u') {
          if (at_ + 4 >= text_.size()) return false;
          *out += static_cast<char>(std::stoi(text_.substr(at_ + 1, 4), nullptr, 16));
          at_ += 4;
        } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
          *out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        } else {
          return false;
        }
      } else {
        *out += c;
      }
    }
    return false;
  }
  bool Value(Json* value) {
    Blank();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      value->kind = Json::Object;
      ++at_;
      Blank();
      if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
      while (true) {
        Blank();
        std::string name;
        if (!Text(&name) || value->members.count(name)) return false;
        Blank();
        if (at_ >= text_.size() || text_[at_++] != ':') return false;
        if (!Value(&value->members[name])) return false;
        Blank();
        if (at_ < text_.size() && text_[at_] == ',') { ++at_; continue; }
        return at_ < text_.size() && text_[at_++] == '}';
      }
    }
    if (c == '[') {
      value->kind = Json::Array;
      ++at_;
      Blank();
      if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
      while (true) {
        value->elements.emplace_back();
        if (!Value(&value->elements.back())) return false;
        Blank();
        if (at_ < text_.size() && text_[at_] == ',') { ++at_; continue; }
        return at_ < text_.size() && text_[at_++] == ']';
      }
    }
    if (c == '"') return value->kind = Json::String, Text(&value->text);
    if (Word("true")) return value->kind = Json::Bool, value->truth = true, true;
    if (Word("false")) return value->kind = Json::Bool, true;
    if (Word("null")) return true;
    const size_t start = at_;
    while (at_ < text_.size() && std::string("-0123456789").find(text_[at_]) != std::string::npos) ++at_;
    value->kind = Json::Number;
    value->text = text_.substr(start, at_ - start);
    return at_ > start;
  }
  const std::string& text_;
  size_t at_ = 0;
};

// The members docs/check-report.md gives the document and each item, with
// their kinds; every one is there, and no other.
std::string SchemaFaults(const Json& doc, bool changes) {
  std::string faults;
  const auto check = [&](const Json& object, const std::map<std::string, Json::Kind>& schema,
                         const std::string& where) {
    if (object.kind != Json::Object) return void(faults += where + " is no object\n");
    for (const auto& [name, kind] : schema) {
      const auto it = object.members.find(name);
      if (it == object.members.end()) faults += where + " has no " + name + "\n";
      else if (it->second.kind != kind) faults += where + "." + name + " is of another kind\n";
    }
    for (const auto& [name, member] : object.members)
      if (!schema.count(name)) faults += where + " has " + name + ", which the schema has not\n";
  };
  check(doc, {{"schema", Json::String}, {"product", Json::String}, {"version", Json::String},
              {"server", Json::String}, {"run", Json::String}, {"mode", Json::String},
              {"inDesiredState", Json::Bool}, {"exitCode", Json::Number}, {"reason", Json::String},
              {"items", Json::Array}, {"changes", Json::Array}},
        "the document");
  if (!faults.empty()) return faults;
  std::map<std::string, Json::Kind> item = {
      {"what", Json::String}, {"where", Json::String}, {"expected", Json::String},
      {"found", Json::String}, {"state", Json::String}, {"reason", Json::String},
      {"expectedFrom", Json::String}};
  if (changes) {
    item["mended"] = Json::Bool;
    item["notMended"] = Json::String;
  }
  for (const Json& element : doc.members.at("items").elements) {
    check(element, item, "an item");
    const std::string state = element.members.count("state") ? element.members.at("state").text : "";
    if (state != "intact" && state != "missing" && state != "different" && state != "information")
      faults += "an item's state is " + state + "\n";
  }
  for (const Json& change : doc.members.at("changes").elements)
    if (change.kind != Json::String) faults += "a change is no string\n";
  return faults;
}


// What a check must leave as it found it: every file of the workspace but
// the logs, the reports and the trace, by its bytes and its last write
// time; the registry subtrees a run may change; the platform's settings file.
bool SkippedInCheck(const std::string& name) {
  return name.find(".LOG") != std::string::npos || name.find(".JSON") != std::string::npos;
}
State Snapshot(const Workspace& workspace) {
  return ReadWorkspaceState(workspace, SkippedInCheck, true);
}

// The differences of StateDifferences, each "<entry> changed", "is new" or
// "is gone", a line each.
std::string Listed(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}


// The text with "<data>", "<root>" and "<settings>" the workspace's.
std::string InData(std::string text, const Workspace& workspace) {
  const std::pair<std::string, std::string> marks[] = {
      {"<data>", workspace.data}, {"<root>", workspace.root}, {"<settings>", workspace.settings}};
  for (const auto& [mark, path] : marks)
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
      text.replace(at, mark.size(), path);
  return text;
}

bool Names(const std::string& output, const std::string& part) {
  return output.find(part) != std::string::npos;
}

class Check : public ScenarioTest<> {
 protected:
  // An installed server: the full mode, the administration design in the
  // address book, another product's add-in in the platform's settings.
  Workspace Installed(const std::string& name) {
    Workspace workspace = Prepared(name);
    EXPECT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
    launch_ = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    const ScriptResult install = RunScript(WithOptions(launch_, "/SILENT /ADMIN=copy"), {});
    EXPECT_EQ(RegText(install.end.status), "SUCCESS") << Joined(install.problems);
    DeleteFileA(workspace.trace.c_str());
    return workspace;
  }
  ToolRun Silent(const std::string& options) {
    return RunPrinting(WithOptions(launch_, "/SILENT " + options));
  }
  Launch launch_;
};

TEST_F(Check, VerifyOfAnIntactServerChangesNothingAndExitsZero) {
  const Workspace workspace = Installed("CheckIntact");
  const State before = Snapshot(workspace);
  const ToolRun verify = Silent("/VERIFY");
  ASSERT_TRUE(verify.started);
  EXPECT_EQ(verify.exitCode, 0u) << verify.output;
  const Lines lines = TextLines(verify.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kIntact);
  // Every item the full mode makes, each intact.
  for (const char* part : {"intact: directory ", "intact: add-in entry ",
                           "intact: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\WD",
                           "\\KRRA_IPXSPX_MAX_CLIENTS", "intact: registry value HKEY_USERS\\.DEFAULT\\Environment\\Temp",
                           "intact: view MAIL4.VPL KRN CMC:", "intact: view MAIL4.VPL KRN User Filter:",
                           "intact: view MAILBOX.VPL KRN CMC Gateway:",
                           "intact: administration design element PUBNAMES.VPL IMServers:",
                           "intact: log database "})
    EXPECT_TRUE(Names(verify.output, part)) << part << "\n" << verify.output;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");

  // The same in the log, whose last line says the exit code.
  const std::string log = workspace.root + "\\verify.log";
  const ScriptResult logged =
      RunScript(WithOptions(launch_, "/SILENT /VERIFY /LOG=\"" + log + "\""), {});
  EXPECT_EQ(logged.end.exitCode, 0u);
  const Lines events = LogEvents(log);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(std::find(events.begin(), events.end(), kIntact), events.end());
  EXPECT_EQ(events.back().rfind("exit code 0", 0), 0u) << events.back();
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
}

// A drift after the install, what /VERIFY names, and what /REPAIR changes:
// every other entry of the machine stays as it was, bytes and times. Each
// row names only what differs from the common case: the full mode with
// the administration design copied into the address book, /VERIFY exit 3,
// /REPAIR exit 0 with an item mended, /VERIFY 0 after.
struct DriftRow {
  const char* name;
  void (*drift)(const Workspace&);
  Lines named;    // in /VERIFY's output; "<data>" is the data directory
  Lines changes;  // the differences /REPAIR makes, exactly
  void (*mended)(const Workspace&) = nullptr;  // further checks after the repair
  const char* install = "/ADMIN=copy";         // the configuration before the drift
  const char* options = "";                    // given to /VERIFY and /REPAIR alike
  void (*beforeRepair)(const Workspace&) = nullptr;  // as the package does before its repair
  DWORD verifyCode = 3;
  DWORD repairCode = 0;
  DWORD afterCode = 0;  // a plain /VERIFY after the repair
  bool anyMended = true;
};

void PrintTo(const DriftRow& row, std::ostream* out) { *out << row.name; }

void SetWd(const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKeyPath, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "WD", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

// A database of the data directory made again from its dump with `from`
// replaced by `to` (once): a change made by hand, as an administrator's
// tool would make it.
void EditDatabase(const Workspace& w, const std::string& file, const std::string& from,
                  const std::string& to) {
  std::string dump = DumpDatabase(w.data + "\\" + file);
  const size_t at = dump.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in\n" << dump;
  dump.replace(at, from.size(), to);
  std::string error;
  ASSERT_TRUE(MakeDataFile(w, file, dump, &error)) << error;
}

std::string ElementsOf(const Workspace& w, const std::string& file) {
  std::string all;
  for (const std::string& element : DesignElements(DumpDatabase(w.data + "\\" + file)))
    all += element + "\n";
  return all;
}

// The product's templates as the package puts them back before its repair.
void ShippedAdminTemplates(const Workspace& w) {
  std::string error;
  ASSERT_TRUE(MakeDataFile(w, "krnamesi4.vpl", FixtureText("krnamesi4.txt"), &error)) << error;
}

const DriftRow kDriftRows[] = {
    {.name = "NewerMailTemplate",
     .drift = [](const Workspace& w) {
       std::string error;
       ASSERT_TRUE(MakeDataFile(w, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
     },
     .named = {"missing: view MAIL5.VPL KRN CMC:", "missing: view MAIL5.VPL KRN User Filter:",
               "information: view MAIL4.VPL KRN CMC: expected there, as in KRMAIL.VPL, found "
               "there, as in KRMAIL.VPL"},
     // The record follows the repair: the views are in the newer template now.
     .changes = {"file <data>\\MAIL5.VPL changed",
                 "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured ViewsIn changed",
                 "file <data>\\MAIL5.VPL.BAK is new"},
     .mended = [](const Workspace& w) {
       const std::string all = ElementsOf(w, "MAIL5.VPL");
       EXPECT_TRUE(Names(all, " KRN CMC\n")) << all;
       EXPECT_TRUE(Names(all, " KRN User Filter\n")) << all;
     }},
    {.name = "AddinListRewritten",
     .drift = [](const Workspace& w) {
       ASSERT_TRUE(WriteWholeFile(w.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
     },
     .named = {"missing: add-in entry the platform's setting EXTMGR_ADDINS: expected an entry "
               "KRVORNCO.DLL, found \"OTHER.DLL\""},
     .changes = {"file <settings> changed", "settings changed"},
     .mended = [](const Workspace& w) {
       EXPECT_TRUE(Names(ReadWholeFile(w.settings), "EXTMGR_ADDINS=OTHER.DLL,KRVORNCO.DLL"))
           << ReadWholeFile(w.settings);
       EXPECT_TRUE(Names(ReadWholeFile(w.settings), "Keep=1"));
     }},
    {.name = "WdChangedByHand",
     .drift = [](const Workspace&) { SetWd("D:\\Elsewhere\\"); },
     .named = {"different: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\WD: "
               "expected <root>\\Kestrune\\Mbxstate\\, found D:\\Elsewhere\\",
               "; expected from the record"},
     .changes = {"value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 WD changed"},
     .mended = [](const Workspace& w) {
       EXPECT_EQ(CompareEntry("WD", ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE,
                                               kProductKeyPath, "WD"),
                              ShownText(w.installDir + "\\Mbxstate\\")),
                 "");
     }},
    {.name = "LogDatabaseDeleted",
     .drift = [](const Workspace& w) { ASSERT_TRUE(DeleteFileA((w.data + "\\KRLOG.VDB").c_str())); },
     .named = {"missing: log database <data>\\KRLOG.VDB: expected there, and opening, found not there"},
     .changes = {"file <data>\\KRLOG.VDB is new"},
     .mended = [](const Workspace& w) { EXPECT_NE(DumpDatabase(w.data + "\\KRLOG.VDB"), ""); }},
    {.name = "ViewFormulaEdited",
     .drift = [](const Workspace& w) {
       EditDatabase(w, "MAIL4.VPL", "SELECT Form = \\\"KRN Message\\\"", "SELECT @All");
     },
     .named = {"different: view MAIL4.VPL KRN CMC: expected there, as in KRMAIL.VPL, found "
               "there, but its item $formula differs",
               "intact: view MAIL4.VPL KRN User Filter:"},
     .changes = {"file <data>\\MAIL4.VPL changed", "file <data>\\MAIL4.VPL.BAK is new"},
     .mended = [](const Workspace& w) {
       const std::string dump = DumpDatabase(w.data + "\\MAIL4.VPL");
       EXPECT_TRUE(Names(dump, "SELECT Form = \\\"KRN Message\\\"")) << dump;
       EXPECT_FALSE(Names(dump, "SELECT @All")) << dump;
       // The backup holds the template as the repair found it.
       EXPECT_TRUE(Names(DumpDatabase(w.data + "\\MAIL4.VPL.BAK"), "SELECT @All"));
     }},
    {.name = "LogViewDeleted",
     .drift = [](const Workspace& w) {
       EditDatabase(w, "KRLOG.VDB", "  item \"$TITLE\" \"Events\"", "  item \"$TITLE\" \"Events (old)\"");
     },
     .named = {"missing: log database design element <data>\\KRLOG.VDB Events: expected there, "
               "as in KRLOG.VPL, found not there"},
     .changes = {"file <data>\\KRLOG.VDB changed"},
     .mended = [](const Workspace& w) {
       const std::string all = ElementsOf(w, "KRLOG.VDB");
       // Added beside what the database holds: nothing of its own is taken away.
       EXPECT_TRUE(Names(all, " Events\n")) << all;
       EXPECT_TRUE(Names(all, " Events (old)\n")) << all;
     }},
    {.name = "LogAccessEntryRemoved",
     .drift = [](const Workspace& w) {
       EditDatabase(w, "KRLOG.VDB", "acl \"KRN Servers\" manager", "acl \"Site Admins\" manager");
     },
     .named = {"missing: log database access entry <data>\\KRLOG.VDB KRN Servers: expected at "
               "least manager, found not there"},
     .changes = {"file <data>\\KRLOG.VDB changed"},
     .mended = [](const Workspace& w) {
       const Lines acl = DumpAcl(DumpDatabase(w.data + "\\KRLOG.VDB"));
       std::string all;
       for (const std::string& line : acl) all += line + "\n";
       EXPECT_TRUE(Names(all, "\"KRN Servers\" manager")) << all;
       EXPECT_TRUE(Names(all, "\"Site Admins\" manager")) << all;
     }},
    {.name = "LogTitleChanged",
     .drift = [](const Workspace& w) {
       EditDatabase(w, "KRLOG.VDB", "\"Kestrune Log File\"", "\"Old Log\"");
     },
     .named = {"different: log database information <data>\\KRLOG.VDB: expected \"Kestrune Log "
               "File\", found \"Old Log\""},
     .changes = {"file <data>\\KRLOG.VDB changed"},
     .mended = [](const Workspace& w) {
       EXPECT_EQ(DumpInfoText(DumpDatabase(w.data + "\\KRLOG.VDB")), "Kestrune Log File");
     }},
    {.name = "AdministrationElementChanged",
     .drift = [](const Workspace& w) {
       EditDatabase(w, "PUBNAMES.VPL", "\"$Body\" \"new\"", "\"$Body\" \"edited\"");
     },
     // Its source gone, the element is compared with the record's digest.
     .named = {"different: administration design element PUBNAMES.VPL IMServers: expected there, "
               "as the product's, found there, but its items are not those the configuration "
               "copied",
               "; expected from the record's digests"},
     // The package's repair puts the source back: the branch runs whole.
     .changes = {"file <data>\\PUBNAMES.VPL changed", "file <data>\\PUBVPL.BAK changed",
                 "file <data>\\krnamesi4.vpl is gone"},
     .mended = [](const Workspace& w) {
       EXPECT_TRUE(Names(DumpDatabase(w.data + "\\PUBNAMES.VPL"), "\"$Body\" \"new\""));
     },
     .beforeRepair = ShippedAdminTemplates},
    {.name = "TempRewrittenAsAnotherType",
     .drift = [](const Workspace&) {
       HKEY key = nullptr;
       ASSERT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Environment", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
                 ERROR_SUCCESS);
       char text[MAX_PATH] = {};
       DWORD size = sizeof text;
       RegQueryValueExA(key, "Temp", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
       RegSetValueExA(key, "Temp", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), size);
       RegCloseKey(key);
     },
     .named = {"different: registry value HKEY_USERS\\.DEFAULT\\Environment\\Temp:",
               "found a value of type REG_EXPAND_SZ"},
     .changes = {"value HKEY_USERS\\.DEFAULT\\Environment Temp changed"},
     .mended = [](const Workspace&) {
       const std::string temp = Readable(ValueEntry(ReadRunRegistry(), HKEY_USERS,
                                                    ".DEFAULT\\Environment", "Temp"));
       EXPECT_EQ(temp.rfind("REG_SZ ", 0), 0u) << temp;
     }},
    {.name = "NoRecord",
     // Configured before the record existed: nothing guessed, nothing changed.
     .drift = [](const Workspace&) {
       ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProductKeyPath) + "\\Configured").c_str()),
                 ERROR_SUCCESS);
     },
     .named = {"intact: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\WD: "
               "expected <root>\\Kestrune\\Mbxstate\\",
               "; expected from the value in force"},
     .changes = {},
     .verifyCode = 0,
     .anyMended = false},
    {.name = "NewerShippedMailDesign",
     // The setup program's upgrade: a newer mail design beside the older
     // plain-named one, which the start-up's rename does not replace.
     .drift = [](const Workspace& w) {
       std::string text = FixtureText("krmail4.txt");
       const std::string from = "SELECT Form = \\\"KRN Message\\\"";
       text.replace(text.find(from), from.size(), "SELECT Form = \\\"KRN Message 2\\\"");
       std::string error;
       ASSERT_TRUE(MakeDataFile(w, "krmail4.vpl", text, &error)) << error;
     },
     .named = {"different: product template <data>\\KRMAIL.VPL: expected the design of "
               "<data>\\krmail4.vpl, found another design (the design in use is not the one shipped",
               "different: view MAIL4.VPL KRN CMC: expected there, as in krmail4.vpl"},
     // The older kept as its backup.
     .changes = {"file <data>\\MAIL4.VPL changed", "file <data>\\krmail.vpl changed",
                 "file <data>\\krmail4.vpl is gone", "file <data>\\MAIL4.VPL.BAK is new",
                 "file <data>\\krmail.vpl.BAK is new"},
     .mended = [](const Workspace& w) {
       EXPECT_TRUE(Names(DumpDatabase(w.data + "\\krmail.vpl"), "KRN Message 2"));
       EXPECT_TRUE(Names(DumpDatabase(w.data + "\\MAIL4.VPL"), "KRN Message 2"));
       EXPECT_FALSE(Names(DumpDatabase(w.data + "\\krmail.vpl.BAK"), "KRN Message 2"));
     }},
    {.name = "AdministrationDatabaseMissing",
     .drift = [](const Workspace& w) { ASSERT_TRUE(DeleteFileA((w.data + "\\KRNAMES.VDB").c_str())); },
     .named = {"missing: administration database <data>\\KRNAMES.VDB: expected there, and opening, "
               "found not there"},
     .changes = {"file <data>\\KRNAMES.VDB is new"},
     .mended = [](const Workspace& w) {
       const std::string dump = DumpDatabase(w.data + "\\KRNAMES.VDB");
       EXPECT_EQ(DumpInfoField(dump, 3), "StdKRNAdmin") << dump;
     },
     .install = "/ADMIN=separate"},
    {.name = "FileWhereTheStateDirectoryBelongs",
     .drift = [](const Workspace& w) {
       const std::string dir = w.installDir + "\\Mbxstate";
       ASSERT_TRUE(RemoveDirectoryA(dir.c_str()));
       ASSERT_TRUE(WriteWholeFile(dir, "a file"));
     },
     .named = {"different: directory <root>\\Kestrune\\Mbxstate: expected a directory, found a file"},
     .changes = {},
     .repairCode = 3,
     .afterCode = 3,
     .anyMended = false},
    {.name = "RepairWithANewValue",
     .drift = [](const Workspace&) {},
     .named = {"different: registry value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\"
               "KRRA_IPXSPX_MAX_CLIENTS: expected 200, found 50",
               "; expected from the command line"},
     .changes = {"value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 KRRA_IPXSPX_MAX_CLIENTS changed",
                 "value HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured MaxConnections changed"},
     .options = "/CONNECTIONS=200"},
};

class Drift : public ScenarioTest<testing::TestWithParam<DriftRow>> {};

TEST_P(Drift, IsNamedWithNothingChangedThenRepairMendsExactlyIt) {
  const DriftRow& row = GetParam();
  Workspace workspace = Prepared(std::string("Drift") + row.name);
  ASSERT_TRUE(WriteWholeFile(workspace.settings, "EXTMGR_ADDINS=OTHER.DLL\r\nKeep=1\r\n"));
  const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  ASSERT_EQ(RegText(RunScript(WithOptions(launch, std::string("/SILENT ") + row.install), {}).end.status),
            "SUCCESS");
  row.drift(workspace);
  DeleteFileA(workspace.trace.c_str());
  const State drifted = Snapshot(workspace);
  const std::string options = std::string(" ") + row.options;

  const ToolRun verify = RunPrinting(WithOptions(launch, "/SILENT /VERIFY" + options));
  ASSERT_TRUE(verify.started);
  EXPECT_EQ(verify.exitCode, row.verifyCode) << verify.output;
  for (std::string part : row.named) {
    part = InData(part, workspace);
    EXPECT_TRUE(Names(verify.output, part)) << part << "\n" << verify.output;
  }
  EXPECT_EQ(StateDifferences(Snapshot(workspace), drifted), "") << "/VERIFY changed the server";

  State before = drifted;
  if (row.beforeRepair) {
    row.beforeRepair(workspace);
    before = Snapshot(workspace);
  }
  // The what-if of the repair: what it would mend, each with its changes,
  // and nothing changed.
  const ToolRun whatIf = RunPrinting(WithOptions(launch, "/SILENT /REPAIR /WHATIF" + options));
  EXPECT_EQ(whatIf.exitCode, row.verifyCode) << whatIf.output;
  EXPECT_EQ(Names(whatIf.output, "; would be mended"), row.anyMended) << whatIf.output;
  EXPECT_EQ(Names(whatIf.output, "; would not be mended"), row.repairCode != 0) << whatIf.output;
  EXPECT_EQ(Names(whatIf.output, "\nwould: "), row.anyMended) << whatIf.output;
  const ToolRun whatIfJson =
      RunPrinting(WithOptions(launch, "/SILENT /REPAIR /WHATIF /FORMAT=JSON" + options));
  Json planned;
  ASSERT_TRUE(JsonReader(whatIfJson.output).Document(&planned)) << whatIfJson.output;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "") << "/REPAIR /WHATIF changed the server";
  // The real repair, its report as JSON beside its log.
  const std::string repairLog = workspace.root + "\\repair.log";
  const ScriptResult repaired = RunScript(
      WithOptions(launch, "/SILENT /REPAIR /FORMAT=JSON /LOG=\"" + repairLog + "\"" + options), {});
  ToolRun repair;
  repair.exitCode = repaired.end.exitCode;
  repair.output = ReadWholeFile(repairLog);
  EXPECT_EQ(repair.exitCode, row.repairCode) << repair.output;
  // Its changes are every change it made, in the log's words: the what-if's
  // list of the same drift, but for what only the real run knows: a made
  // database's size, and the time the record takes.
  Json done;
  ASSERT_TRUE(JsonReader(ReadWholeFile(repairLog + ".json")).Document(&done));
  const auto changesOf = [](const Json& doc) {
    Lines lines;
    for (const Json& change : doc.members.at("changes").elements) {
      std::string text = change.text;
      const size_t size = text.find(": ", text.rfind(" from template "));
      if (text.rfind("made ", 0) == 0 && size != std::string::npos) text.erase(size);
      const size_t when = text.find("\\Configured value When ");
      if (when != std::string::npos) text.erase(when);
      lines.push_back(text);
    }
    return lines;
  };
  EXPECT_EQ(changesOf(done), changesOf(planned));
  for (const std::string& change : changesOf(done))
    EXPECT_TRUE(Names(repair.output, " " + change)) << change << " is not in the log";
  EXPECT_EQ(Names(repair.output, "; mended"), row.anyMended) << repair.output;
  // Every item marked mended is intact now; none that is not.
  EXPECT_EQ(Names(repair.output, "; not mended"), row.repairCode != 0) << repair.output;
  Lines expected;
  for (const std::string& change : row.changes) expected.push_back(InData(change, workspace));
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), Listed(expected));
  if (row.mended) row.mended(workspace);

  const ToolRun again = RunPrinting(WithOptions(launch, "/SILENT /VERIFY"));
  EXPECT_EQ(again.exitCode, row.afterCode) << again.output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Drift, testing::ValuesIn(kDriftRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Check, RepairOfAnIntactServerChangesNothingAndSaysSo) {
  const Workspace workspace = Installed("CheckRepairIntact");
  const State before = Snapshot(workspace);
  const ToolRun repair = Silent("/REPAIR");
  ASSERT_TRUE(repair.started);
  EXPECT_EQ(repair.exitCode, 0u) << repair.output;
  const Lines lines = TextLines(repair.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "End of the repair: every item is intact; nothing has been changed.");
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
}

TEST_F(Check, ADamagedTemplateEndsTheCheckWithExitCodeOneAndNothingChanged) {
  for (const char* option : {"/VERIFY", "/REPAIR"}) {
    SCOPED_TRACE(option);
    const Workspace workspace = Installed(std::string("CheckDamaged") + (option + 1));
    const std::string path = workspace.data + "\\MAIL4.VPL";
    ASSERT_TRUE(WriteWholeFile(path, "not a database at all"));
    const State before = Snapshot(workspace);
    const std::string log = workspace.root + "\\check.log";
    const ScriptResult run =
        RunScript(WithOptions(launch_, std::string("/SILENT ") + option + " /LOG=\"" + log + "\""), {});
    EXPECT_EQ(run.end.exitCode, 1u);
    const Lines events = LogEvents(log);
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(Names(ReadWholeFile(log), "Error opening " + path)) << ReadWholeFile(log);
    EXPECT_EQ(events.back().rfind("exit code 1", 0), 0u) << events.back();
    EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  }
}

TEST_F(Check, VerifyAfterAPlainSetupRunWithoutOptionsFindsItIntact) {
  Workspace workspace = Prepared("CheckPlain");
  launch_ = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
  // The setup program's own run: the six fields alone, the dialog's OK.
  const ScriptResult plain = RunScript(launch_, {Action(Step::Click, IDOK)});
  ASSERT_EQ(RegText(plain.end.status), "SUCCESS") << Joined(plain.problems);
  const ToolRun verify = Silent("/VERIFY");
  EXPECT_EQ(verify.exitCode, 0u) << verify.output;
  EXPECT_TRUE(Names(verify.output, kIntact)) << verify.output;
}

}  // namespace

namespace {

// --------------------------------------------------------- the JSON report

TEST_F(Check, TheJsonReportIsOneDocumentOfTheDocumentedSchema) {
  const Workspace workspace = Installed("CheckJson");
  std::string error;
  ASSERT_TRUE(MakeDataFile(workspace, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
  const State before = Snapshot(workspace);

  const ToolRun verify = Silent("/VERIFY /FORMAT=JSON");
  EXPECT_EQ(verify.exitCode, 3u);
  Json doc;
  ASSERT_TRUE(JsonReader(verify.output).Document(&doc)) << verify.output;
  EXPECT_EQ(SchemaFaults(doc, false), "") << verify.output;
  EXPECT_FALSE(doc.members["inDesiredState"].truth);
  EXPECT_EQ(doc.members["run"].text, "verify");
  EXPECT_EQ(doc.members["schema"].text, "kestrune-check/2");
  EXPECT_EQ(doc.members["exitCode"].text, "3");
  EXPECT_EQ(doc.members["product"].text, "Kestrune");
  bool named = false;
  for (const Json& item : doc.members["items"].elements)
    named = named || (item.members.at("state").text == "missing" &&
                      item.members.at("where").text == "MAIL5.VPL KRN CMC");
  EXPECT_TRUE(named) << verify.output;
  EXPECT_EQ(doc.members["changes"].elements.size(), 0u);

  // The repair's what-if: what it would change, and nothing changed.
  const ToolRun whatIf = Silent("/REPAIR /WHATIF /FORMAT=JSON");
  EXPECT_EQ(whatIf.exitCode, 3u);
  Json planned;
  ASSERT_TRUE(JsonReader(whatIf.output).Document(&planned)) << whatIf.output;
  EXPECT_EQ(SchemaFaults(planned, true), "") << whatIf.output;
  std::string changes;
  for (const Json& change : planned.members["changes"].elements) changes += change.text + "\n";
  EXPECT_TRUE(Names(changes, "MAIL5.VPL.BAK")) << changes;
  EXPECT_TRUE(Names(changes, "\"KRN CMC\"")) << changes;
  EXPECT_FALSE(Names(changes, "MAILVPL.BAK")) << changes;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");

  // The repair: in the desired state after it, with what it changed.
  const std::string log = workspace.root + "\\repair.log";
  const ScriptResult repair = RunScript(
      WithOptions(launch_, "/SILENT /REPAIR /FORMAT=JSON /LOG=\"" + log + "\""), {});
  EXPECT_EQ(repair.end.exitCode, 0u);
  Json repaired;
  const std::string report = ReadWholeFile(log + ".json");
  ASSERT_TRUE(JsonReader(report).Document(&repaired)) << report;
  EXPECT_EQ(SchemaFaults(repaired, true), "") << report;
  EXPECT_TRUE(repaired.members["inDesiredState"].truth);
  EXPECT_FALSE(repaired.members["changes"].elements.empty());

  // A what-if configuration's document, on a server not yet configured (its
  // preparation clears the registry): its changes, and no item.
  const Workspace fresh = Prepared("CheckJsonWhatIf");
  const State untouched = Snapshot(fresh);
  const ToolRun configureWhatIf = RunPrinting(WithOptions(
      MakeLaunch(fresh, FlagsOf(IDD_FULL_INSTALL), {}), "/SILENT /WHATIF /ADMIN=copy /FORMAT=JSON"));
  EXPECT_EQ(configureWhatIf.exitCode, 0u);
  Json listed;
  ASSERT_TRUE(JsonReader(configureWhatIf.output).Document(&listed)) << configureWhatIf.output;
  EXPECT_EQ(SchemaFaults(listed, false), "") << configureWhatIf.output;
  EXPECT_EQ(listed.members["run"].text, "whatIf");
  EXPECT_EQ(listed.members["items"].elements.size(), 0u);
  EXPECT_FALSE(listed.members["changes"].elements.empty());
  EXPECT_EQ(StateDifferences(Snapshot(fresh), untouched), "");
}

TEST_F(Check, RepairWhatIfListsWhatItWouldMendAndChangesNothing) {
  const Workspace workspace = Installed("CheckRepairWhatIf");
  ASSERT_TRUE(DeleteFileA((workspace.data + "\\KRLOG.VDB").c_str()));
  const State before = Snapshot(workspace);
  const ToolRun whatIf = Silent("/REPAIR /WHATIF");
  EXPECT_EQ(whatIf.exitCode, 3u) << whatIf.output;
  EXPECT_TRUE(Names(whatIf.output, "missing: log database " + workspace.data + "\\KRLOG.VDB"))
      << whatIf.output;
  EXPECT_TRUE(Names(whatIf.output, "; would be mended")) << whatIf.output;
  EXPECT_TRUE(Names(whatIf.output, "would: created " + workspace.data + "\\KRLOG.VDB"))
      << whatIf.output;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
}

TEST_F(Check, TheRecordIsWrittenByTheConfigurationAndTakenAwayByTheRemoval) {
  const Workspace workspace = Installed("CheckRecord");
  const std::string record = std::string(kProductKeyPath) + "\\Configured";
  // The record's subtree as it is: the run's snapshot masks its time.
  const std::map<std::string, std::string> registry =
      ReadRegistryTree(HKEY_LOCAL_MACHINE, record);
  const struct {
    const char* name;
    std::string text;
  } kept[] = {{"Components", "1|1|1"},
              {"AdminDesign", "PUBNAMES.VPL"},
              {"ViewsIn", "MAIL4.VPL,MAILBOX.VPL"},
              {"StateDir", workspace.installDir + "\\Mbxstate"},
              {"Version", KRN_VERSION_TEXT}};
  for (const auto& entry : kept)
    EXPECT_EQ(CompareEntry(entry.name, ValueEntry(registry, HKEY_LOCAL_MACHINE, record, entry.name),
                           ShownText(entry.text)),
              "");
  // REG_SZ "2026-12-31T18:40:00Z", one terminator after the text.
  const std::string when = Readable(ValueEntry(registry, HKEY_LOCAL_MACHINE, record, "When"));
  EXPECT_TRUE(when.size() == 29 && when.rfind("REG_SZ \"", 0) == 0 && when[18] == 'T' &&
              when[27] == 'Z' && when[28] == '"')
      << when;
  const ScriptResult removal =
      RunScript(WithOptions(launch_, "/REMOVE /SILENT"), {});
  EXPECT_EQ(RegText(removal.end.status), "SUCCESS");
  EXPECT_TRUE(ReadRegistryTree(HKEY_LOCAL_MACHINE, record).empty());
  // Without the record, /VERIFY expects the proposals: nothing is configured.
  EXPECT_EQ(Silent("/VERIFY").exitCode, 3u);
}

TEST_F(Check, AnInteractiveVerifyCancelledExitsTwoAndShowsTheReportOtherwise) {
  const Workspace workspace = Installed("CheckInteractive");
  const State before = Snapshot(workspace);
  // Cancel, and Cancel to the question: exit code 2, nothing written.
  const ScriptResult cancelled =
      RunScript(WithOptions(launch_, "/VERIFY"),
                {Action(Step::Click, IDCANCEL), Action(Step::Answer, IDCANCEL)});
  EXPECT_EQ(cancelled.end.exitCode, 2u);
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  // OK: the report in one box.
  const ScriptResult shown = RunScript(WithOptions(launch_, "/VERIFY"), {Action(Step::Click, IDOK)});
  EXPECT_EQ(shown.end.exitCode, 0u);
  ASSERT_EQ(shown.boxes.size(), 1u);
  EXPECT_TRUE(Names(shown.boxes[0].text, kIntact)) << shown.boxes[0].text;
  EXPECT_TRUE(Names(shown.boxes[0].text, "; expected from the record")) << shown.boxes[0].text;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
  // A value changed in the dialog is the one expected, and said to be the dialog's.
  const ScriptResult changed =
      RunScript(WithOptions(launch_, "/VERIFY"),
                {Action(Step::Type, IDC_MAX_CONNECTIONS, "77"), Action(Step::Click, IDOK)});
  EXPECT_EQ(changed.end.exitCode, 3u);
  ASSERT_EQ(changed.boxes.size(), 1u);
  EXPECT_TRUE(Names(changed.boxes[0].text,
                    "KRRA_IPXSPX_MAX_CLIENTS: expected 77, found 50 (the value is not the one "
                    "configured); expected from the dialog"))
      << changed.boxes[0].text;
  EXPECT_EQ(StateDifferences(Snapshot(workspace), before), "");
}

}  // namespace

namespace {

// Without the product's mail design the views cannot be mended: the repair
// mends the rest, leaves the template as it is, says what it could not
// mend, and ends with exit code 3.
TEST_F(Check, ARepairWithoutTheMailDesignMendsTheRestAndExitsThree) {
  const Workspace workspace = Installed("CheckNoMailDesign");
  std::string error;
  ASSERT_TRUE(MakeDataFile(workspace, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
  ASSERT_TRUE(DeleteFileA((workspace.data + "\\krmail.vpl").c_str()));
  SetWd("D:\\Elsewhere\\");
  const std::string mail5 = ReadWholeFile(workspace.data + "\\MAIL5.VPL");
  const ToolRun repair = Silent("/REPAIR");
  EXPECT_EQ(repair.exitCode, 3u) << repair.output;
  EXPECT_TRUE(Names(repair.output, "missing: view MAIL5.VPL KRN CMC: expected there, found not "
                                   "there (the template has no element of that name); not mended"))
      << repair.output;
  EXPECT_TRUE(Names(repair.output, "End of the repair: some items could not be mended"))
      << repair.output;
  EXPECT_EQ(ReadWholeFile(workspace.data + "\\MAIL5.VPL"), mail5);
  EXPECT_FALSE(FileExists(workspace.data + "\\MAIL5.VPL.BAK"));
  EXPECT_EQ(CompareEntry("WD", ValueEntry(ReadRunRegistry(), HKEY_LOCAL_MACHINE, kProductKeyPath,
                                          "WD"),
                         ShownText(workspace.installDir + "\\Mbxstate\\")),
            "");
}

}  // namespace

namespace {

// A first configuration killed part-way (a stopped service, a power cut)
// leaves a half-done server and the status word "ERROR": a repair given
// the run's own values finishes it (exit 0, the word "SUCCESS"), and a
// plain check then finds every item intact.
TEST(CheckKilled, AFirstConfigurationKilledAtSpreadMomentsIsFinishedByARepair) {
  const struct {
    const char* admin;
    const char* moment;  // the log line after which the run is killed
  } moments[] = {
      {"copy", "renamed %D\\krmail4.vpl"},
      {"copy", "created %D\\MAILVPL.BAK"},
      {"copy", "made %D\\MAILVPL.BAK"},
      {"copy", "created %D\\KRLOG.VDB"},
      {"copy", "created %D\\PUBVPL.BAK"},
      {"separate", "created %D\\KRLOG.VDB"},
      {"separate", "created %D\\KRNAMES.VDB"},
  };
  int landed = 0;
  for (const auto& moment : moments) {
    SCOPED_TRACE(std::string(moment.admin) + ": " + moment.moment);
    Workspace workspace = Prepared("CheckKilled");
    // Large templates, so that the work after each moment takes a while.
    std::string error;
    const std::string body(1000, 'b');
    for (const char* file : {"MAIL4", "PUBNAMES", "krnames5"}) {
      std::string description = FixtureText((std::string(file) + ".txt").c_str());
      char line[96];
      for (int i = 1; i <= 10000; ++i) {
        snprintf(line, sizeof line, "note 0x%08X class 0x0001\n  item \"Body\" \"", 0x1000 + i);
        description += line + body + "\"\n";
      }
      const std::string name = std::string(file) == "krnames5" ? "krnames5.vpl" : std::string(file) + ".VPL";
      DeleteFileA((workspace.data + "\\" + name).c_str());
      ASSERT_TRUE(MakeDataFile(workspace, name, description, &error)) << error;
    }
    const Launch launch = MakeLaunch(workspace, FlagsOf(IDD_FULL_INSTALL), {});
    const std::string log = workspace.root + "\\configure.log";
    std::string trigger = moment.moment;
    for (size_t at; (at = trigger.find("%D")) != std::string::npos;)
      trigger.replace(at, 2, workspace.data);
    const std::string admin = std::string(" /ADMIN=") + moment.admin;
    const KilledRun run = RunKilledAtLogLine(
        WithOptions(launch, "/SILENT" + admin + " /LOG=\"" + log + "\""), log, trigger);
    ASSERT_TRUE(run.started);
    if (run.killed && run.exitCode == 9u) ++landed;

    const std::string repairLog = workspace.root + "\\repair.log";
    const ToolRun repair =
        RunPrinting(WithOptions(launch, "/SILENT /REPAIR" + admin + " /LOG=\"" + repairLog + "\""));
    EXPECT_EQ(repair.exitCode, 0u) << repair.output << "\n" << ReadWholeFile(repairLog);
    EXPECT_EQ(RegText(ReadStatusWord()), "SUCCESS");
    const ToolRun verify = RunPrinting(WithOptions(launch, "/SILENT /VERIFY"));
    EXPECT_EQ(verify.exitCode, 0u) << verify.output;
    ResetRegistry();
  }
  // Most moments are followed by a large copy: the kill lands inside the run.
  EXPECT_GE(landed, 5) << "the configurations ended before their moments came";
}

}  // namespace

namespace {

// A repair never overwrites the copy of a template from before the
// product: the first repair of a newer template backs it up as it came
// from the platform, and later repairs keep only their latest backup
// beside that copy.
TEST_F(Check, RepairsKeepTheCopyFromBeforeTheProductAndTheirLatestBackup) {
  const Workspace workspace = Installed("CheckBackups");
  const std::string installBackup = ReadWholeFile(workspace.data + "\\MAILVPL.BAK");
  std::string error;
  ASSERT_TRUE(MakeDataFile(workspace, "MAIL5.VPL", FixtureText("MAIL4.txt"), &error)) << error;
  ASSERT_EQ(Silent("/REPAIR").exitCode, 0u);
  const std::string original = ReadWholeFile(workspace.data + "\\MAIL5.VPL.BAK");
  ASSERT_NE(original, "");
  EXPECT_FALSE(Names(DumpDatabase(workspace.data + "\\MAIL5.VPL.BAK"), "KRN CMC"));
  for (const char* formula : {"SELECT @All", "SELECT @None"}) {
    SCOPED_TRACE(formula);
    EditDatabase(workspace, "MAIL5.VPL", "SELECT Form = \\\"KRN Message\\\"", formula);
    const ToolRun repair = Silent("/REPAIR");
    EXPECT_EQ(repair.exitCode, 0u) << repair.output;
    EXPECT_EQ(ReadWholeFile(workspace.data + "\\MAIL5.VPL.BAK"), original);
    EXPECT_TRUE(Names(DumpDatabase(workspace.data + "\\MAIL5.VPL.LAST.BAK"), formula));
  }
  // The installation's own backup is the installation's.
  EXPECT_EQ(ReadWholeFile(workspace.data + "\\MAILVPL.BAK"), installBackup);
}

// Flags that install nothing: nothing to check, said in words, exit 0.
TEST(CheckNothing, FlagsThatInstallNoComponentHaveNothingToCheck) {
  const Workspace workspace = Prepared("CheckNothing");
  for (const char* option : {"/VERIFY", "/REPAIR"}) {
    SCOPED_TRACE(option);
    const ToolRun run = RunPrinting(
        WithOptions(MakeLaunch(workspace, "0|0|0", {}), std::string("/SILENT ") + option));
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Names(run.output, "Nothing to check: the flags 0|0|0 install no component of the "
                                  "product, so the configuration makes nothing."))
        << run.output;
  }
  ResetRegistry();
}

}  // namespace

namespace {

// A program's standard output and standard error, each its own.
struct SplitRun {
  DWORD exitCode = 0xDEAD;
  std::string output, error;
};
SplitRun RunSplit(const Launch& launch) {
  SplitRun run;
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  CreatePipe(&outRead, &outWrite, &inherit, 1 << 16);
  CreatePipe(&errRead, &errWrite, &inherit, 1 << 16);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  std::string commandLine = "\"" + launch.program + "\" " + launch.argument;
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessA(launch.program.c_str(), &commandLine[0], nullptr, nullptr,
                                      TRUE, CREATE_NO_WINDOW, nullptr, launch.workDir.empty() ? nullptr : launch.workDir.c_str(),
                                      &startup, &process) != FALSE;
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  for (auto [pipe, text] : {std::pair{outRead, &run.output}, std::pair{errRead, &run.error}}) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text->append(buffer, got);
    CloseHandle(pipe);
  }
  for (const auto& variable : launch.environment)
    SetEnvironmentVariableA(variable.first.c_str(), nullptr);
  return run;
}

// A check that cannot check says why: on standard error, and with
// /FORMAT=JSON in its one document, exit code 1 and the reason.
TEST_F(Check, ACheckThatCannotCheckSaysWhyOnStandardErrorAndInItsDocument) {
  const Workspace workspace = Installed("CheckWhyNot");
  const std::string path = workspace.data + "\\MAIL4.VPL";
  ASSERT_TRUE(WriteWholeFile(path, "not a database at all"));
  for (const char* format : {"", " /FORMAT=JSON"}) {
    SCOPED_TRACE(format);
    const SplitRun run = RunSplit(WithOptions(launch_, std::string("/SILENT /VERIFY") + format));
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.error, "krnconfig: Error opening " + path + "\r\n");
    if (*format == '\0') {
      EXPECT_EQ(run.output, "");
      continue;
    }
    Json doc;
    ASSERT_TRUE(JsonReader(run.output).Document(&doc)) << run.output;
    EXPECT_EQ(SchemaFaults(doc, false), "") << run.output;
    EXPECT_EQ(doc.members["exitCode"].text, "1");
    EXPECT_FALSE(doc.members["inDesiredState"].truth);
    EXPECT_EQ(doc.members["reason"].text, "Error opening " + path);
  }
  // A refused option line says why on standard error as well.
  const SplitRun refused = RunSplit(WithOptions(launch_, "/SILENT /NOSUCHOPTION"));
  EXPECT_EQ(refused.exitCode, 1u);
  EXPECT_NE(refused.error.find("krnconfig: Install cannot use the option /NOSUCHOPTION"),
            std::string::npos)
      << refused.error;
}

}  // namespace
