// The removal's texts from what it found: the question, the closing notice
// and the kept lines, and what a server being decommissioned cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/removal_plan.h"

namespace {

using Lines = std::vector<std::string>;

// Every findings object built below carries this key, but the expected texts spell it out in full.
// A change here must be repeated in those strings or the comparisons fail.
const char kKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kTempKey[] = "HKEY_USERS\\.DEFAULT\\Environment";
// Stands for whatever reason the caller gives for a failed library load. The expected lines carry
// it unaltered after "cannot be loaded: ".
const char kLibraryFault[] = "Windows error 126 (The specified module could not be found.)";
// Shared by both tests: the first feeds it in as a finding and expects it back under "Not
// reached", the second expects NotReachedLines to produce exactly this sentence. Rewording it
// therefore touches the input of one and the expected result of the other.
const char kDataGone[] =
    "the KRN views in the mail templates and the administration design in PUBNAMES.VPL: the "
    "Vornel data directory C:\\Vornel\\Data does not exist";

// What a removal finds with nothing of the product left but the given parts.
RemovalFindings Found(std::vector<TemplateFindings> templates = {}) {
  // Fields not set here keep their defaults, and the rows rely on those defaults meaning "not
  // found". The two key names are set even when nothing is installed, so a name alone must not
  // count as something to remove.
  RemovalFindings findings;
  findings.templates = std::move(templates);
  findings.productKey = kKey;
  findings.tempKey = kTempKey;
  return findings;
}

// An empty found list means the template was looked at and holds nothing of the product; the
// expected texts then have no line for it.
TemplateFindings Mail(const char* file, const char* backup, Lines found) {
  return {.fileName = file, .backupName = backup, .found = std::move(found)};
}

// The three templates of a copy install before a platform upgrade, nothing
// of the product in any.
std::vector<TemplateFindings> EmptyTemplates() {
  // The order matters: twoMailTemplates fills entries 0 and 1 and expects MAIL5.VPL before
  // MAIL4.VPL. MAIL4.VPL has the backup MAIL4.VPL.BAK here but MAILVPL.BAK in EverythingInstalled,
  // so the texts must take the backup name from the findings and cannot derive it from the file
  // name.
  return {Mail("MAIL5.VPL", "MAILVPL.BAK", {}), Mail("MAIL4.VPL", "MAIL4.VPL.BAK", {}),
          Mail("MAILBOX.VPL", "MAILBVPL.BAK", {}), Mail("PUBNAMES.VPL", "PUBVPL.BAK", {})};
}

RemovalFindings EverythingInstalled() {
  RemovalFindings findings = Found({
      Mail("MAIL4.VPL", "MAILVPL.BAK", {"KRN CMC", "KRN User Filter"}),
      Mail("MAILBOX.VPL", "MAILBVPL.BAK", {"KRN CMC Gateway"}),
      Mail("PUBNAMES.VPL", "PUBVPL.BAK", {"IMServers", "KRN Upgrade", "KRN Configuration Group"}),
  });
  findings.addinListed = true;
  // registryWork says there is something to do under the product key, and registryValues names the
  // values. With names the line lists them; with none, as in emptyKeys, it speaks of the empty
  // product keys instead.
  findings.registryWork = true;
  findings.registryValues = {"WD", "KRRA_IPXSPX_MAX_CLIENTS"};
  // From here on the fields describe things that stay on the server. They yield kept lines and do
  // not make AnythingToRemove true by themselves.
  findings.logDatabase = "C:\\Vornel\\Data\\KRLOG.VDB";
  findings.adminDatabase = "C:\\Vornel\\Data\\KRNAMES.VDB";
  findings.stateDir = "D:\\Kestrune\\Mbxstate\\";
  findings.temp = "C:\\Windows\\Temp\\";
  return findings;
}

// The same block is expected in the question and in the notice, so both must list the work in one
// order: templates as found, then the add-in, then the registry.
const char kEverythingRemoved[] =
    "- from MAIL4.VPL: KRN CMC, KRN User Filter (backup first in MAILVPL.BAK)\n"
    "- from MAILBOX.VPL: KRN CMC Gateway (backup first in MAILBVPL.BAK)\n"
    "- from PUBNAMES.VPL: IMServers, KRN Upgrade, KRN Configuration Group (backup first in "
    "PUBVPL.BAK)\n"
    "- KRVORNCO.DLL from the platform setting EXTMGR_ADDINS\n"
    "- WD, KRRA_IPXSPX_MAX_CLIENTS in HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2, and its "
    "keys once empty\n";
// These are the lines of KeptLines, each with "- " in front and a newline behind, under a heading
// set off by a blank line. The row for the whole product holds the bare lines as well, so a change
// of wording belongs in both places.
const char kEverythingKept[] =
    "\nKept on this server:\n"
    "- C:\\Vornel\\Data\\KRLOG.VDB, the KRN Error & Event Log: the product's data, to archive or "
    "delete by hand\n"
    "- C:\\Vornel\\Data\\KRNAMES.VDB, the KRN administration database: the product's data, to "
    "archive or delete by hand\n"
    "- the state directory D:\\Kestrune\\Mbxstate\\, with the state databases\n"
    "- Temp in HKEY_USERS\\.DEFAULT\\Environment (C:\\Windows\\Temp\\): a system setting other "
    "software uses, and the temporary directory\n";

const char kQuestion[] = "Install will remove the KRN configuration from this server:\n";
const char kAsk[] = "\nRemove the KRN configuration now?";
const char kRemoved[] = "The KRN configuration has been removed from this server:\n";
// Expected in place of kRemoved when something was removed but notReached is not empty, so that
// the notice does not claim a complete removal.
const char kReachedRemoved[] =
    "What Install could reach of the KRN configuration has been removed from this server:\n";

TEST(RemovalTexts, NameWhatGoesWhatStaysAndWhatCannotBeReached) {
  const auto withKept = [] {
    // A log database and a Temp value without any work: the kept lines appear, yet
    // AnythingToRemove stays false. The empty Temp still gets its line, with "()" where the path
    // would be, unlike a Temp left unset, which gets none.
    RemovalFindings findings = Found(EmptyTemplates());
    findings.logDatabase = "C:\\Vornel\\Data\\KRLOG.VDB";
    findings.temp = "";  // a Temp that is there, empty
    return findings;
  };
  const auto twoMailTemplates = [] {
    std::vector<TemplateFindings> templates = EmptyTemplates();
    templates[0].found = {"KRN CMC", "KRN User Filter"};
    templates[1].found = {"KRN User Filter"};
    return Found(templates);
  };
  const auto emptyKeys = [] {
    RemovalFindings findings = Found();
    findings.registryWork = true;
    return findings;
  };
  // No templates are given, since their directory is gone; the sentence in notReached takes their
  // place while the registry and add-in work goes on.
  const auto dataGone = [] {
    RemovalFindings findings = Found();
    findings.notReached = {kDataGone};
    findings.registryWork = true;
    findings.registryValues = {"WD"};
    findings.addinListed = true;
    return findings;
  };
  // An unreachable part is not work: with only that and a state directory, the answer is still
  // that nothing was changed. The notice must then say "that Install can reach" and put the
  // unreached part before the kept one.
  const auto dataGoneAgain = [] {
    RemovalFindings findings = Found();
    findings.notReached = {kDataGone};
    findings.stateDir = "D:\\S\\";
    return findings;
  };
  // Rows name their fields, and a field left out is empty: no kept lines, or no question.
  const struct {
    const char* name;
    RemovalFindings findings;
    bool anything;
    Lines kept;
    std::string question;  // "" when nothing is asked
    std::string notice;
  } rows[] = {
      {.name = "nothing found",
       .findings = Found(EmptyTemplates()),
       .anything = false,
       .notice = "Nothing of the KRN configuration is on this server; nothing has been changed.\n"},
      {.name = "nothing found, the data kept",
       .findings = withKept(),
       .anything = false,
       .kept = {"C:\\Vornel\\Data\\KRLOG.VDB, the KRN Error & Event Log: the product's data, to "
                "archive or delete by hand",
                "Temp in HKEY_USERS\\.DEFAULT\\Environment (): a system setting other software "
                "uses, and the temporary directory"},
       .notice = "Nothing of the KRN configuration is on this server; nothing has been changed.\n"
                 "\nKept on this server:\n"
                 "- C:\\Vornel\\Data\\KRLOG.VDB, the KRN Error & Event Log: the product's data, "
                 "to archive or delete by hand\n"
                 "- Temp in HKEY_USERS\\.DEFAULT\\Environment (): a system setting other software "
                 "uses, and the temporary directory\n"},
      {.name = "views in two mail templates",
       .findings = twoMailTemplates(),
       .anything = true,
       .question = std::string(kQuestion) +
                   "- from MAIL5.VPL: KRN CMC, KRN User Filter (backup first in MAILVPL.BAK)\n"
                   "- from MAIL4.VPL: KRN User Filter (backup first in MAIL4.VPL.BAK)\n" + kAsk,
       .notice = std::string(kRemoved) +
                 "- from MAIL5.VPL: KRN CMC, KRN User Filter (backup first in MAILVPL.BAK)\n"
                 "- from MAIL4.VPL: KRN User Filter (backup first in MAIL4.VPL.BAK)\n"},
      {.name = "the whole product, the administration design among it",
       .findings = EverythingInstalled(),
       .anything = true,
       .kept = {"C:\\Vornel\\Data\\KRLOG.VDB, the KRN Error & Event Log: the product's data, to "
                "archive or delete by hand",
                "C:\\Vornel\\Data\\KRNAMES.VDB, the KRN administration database: the product's "
                "data, to archive or delete by hand",
                "the state directory D:\\Kestrune\\Mbxstate\\, with the state databases",
                "Temp in HKEY_USERS\\.DEFAULT\\Environment (C:\\Windows\\Temp\\): a system "
                "setting other software uses, and the temporary directory"},
       .question = std::string(kQuestion) + kEverythingRemoved + kEverythingKept + kAsk,
       .notice = std::string(kRemoved) + kEverythingRemoved + kEverythingKept},
      {.name = "only the empty product keys",
       .findings = emptyKeys(),
       .anything = true,
       .question = std::string(kQuestion) +
                   "- the empty product keys in HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\n" +
                   kAsk,
       .notice = std::string(kRemoved) +
                 "- the empty product keys in HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\n"},
      {.name = "decommissioned: the data directory gone",
       .findings = dataGone(),
       .anything = true,
       .question = std::string(kQuestion) +
                   "- KRVORNCO.DLL from the platform setting EXTMGR_ADDINS\n"
                   "- WD in HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2, and its keys once "
                   "empty\n"
                   "\nNot reached on this server:\n- " + kDataGone + "\n" + kAsk,
       .notice = std::string(kReachedRemoved) +
                 "- KRVORNCO.DLL from the platform setting EXTMGR_ADDINS\n"
                 "- WD in HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2, and its keys once "
                 "empty\n"
                 "\nNot reached on this server:\n- " + kDataGone + "\n"},
      {.name = "decommissioned: nothing left that can be reached",
       .findings = dataGoneAgain(),
       .anything = false,
       .kept = {"the state directory D:\\S\\, with the state databases"},
       .notice = std::string("Nothing of the KRN configuration that Install can reach is on this "
                             "server; nothing has been changed.\n"
                             "\nNot reached on this server:\n- ") +
                 kDataGone +
                 "\n\nKept on this server:\n"
                 "- the state directory D:\\S\\, with the state databases\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AnythingToRemove(row.findings), row.anything);
    EXPECT_EQ(KeptLines(row.findings), row.kept);
    // The question is compared only where there is something to remove; the other rows leave it
    // empty, and its text for them is not pinned down here.
    if (row.anything) EXPECT_EQ(RemovalQuestion(row.findings), row.question);
    // The notice is checked for each row, because it also has a wording for a run that changed
    // nothing.
    EXPECT_EQ(RemovalNotice(row.findings), row.notice);
  }
}

TEST(RemovalTexts, NameWhatADecommissionedServerCannotReachAndWhy) {
  const std::string library =
      std::string("the Vornel client library nvornel.dll cannot be loaded: ") + kLibraryFault;
  // A default PlatformReach has to mean that the platform is fully there, as the first row expects
  // no lines from it. The variants below change just what they name, so noLibrary still has its
  // data directory.
  const PlatformReach everything;
  const PlatformReach noData{.dataDir = false};
  const PlatformReach noLibrary{.libraryFault = kLibraryFault};
  const PlatformReach neither{.dataDir = false, .libraryFault = kLibraryFault};
  // With admin set, the templates' line also names the administration design in PUBNAMES.VPL; with
  // designs alone it stops at the mail templates.
  const RemovalScope all{.designs = true, .admin = true, .addin = true};
  const RemovalScope views{.designs = true};
  const RemovalScope addin{.addin = true};
  // With no part of the scope set, no line is due even when directory and library are both gone:
  // the registry does not need the platform.
  const RemovalScope registryAlone;
  // The add-in depends on the library and not on the data directory. That is why addin with noData
  // gives nothing, while addin with noLibrary gives this line.
  const std::string addinLine = "KRVORNCO.DLL in the platform setting EXTMGR_ADDINS: " + library +
                                ", and the platform's settings file is found only through it";
  // For the templates a missing directory takes precedence over a library fault. With both gone,
  // "all" gives kDataGone first and then addinLine, so the library is named for the add-in only.
  const struct {
    const char* name;
    RemovalScope scope;
    PlatformReach reach;
    Lines lines;
  } rows[] = {
      {"everything there", all, everything, {}},
      {"the data directory gone", all, noData, {kDataGone}},
      {"the data directory gone, views only", views, noData,
       {"the KRN views in the mail templates: the Vornel data directory C:\\Vornel\\Data does not "
        "exist"}},
      {"the library gone", all, noLibrary,
       {"the KRN views in the mail templates and the administration design in PUBNAMES.VPL: " +
            library,
        addinLine}},
      {"both gone: the data directory named", all, neither, {kDataGone, addinLine}},
      {"the add-in alone, the data directory gone", addin, noData, {}},
      {"the add-in alone, the library gone", addin, noLibrary, {addinLine}},
      {"the registry alone", registryAlone, neither, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The directory passed here is the one spelled out in kDataGone and in the views row. Whole
    // vectors are compared, so the order and number of lines count too.
    EXPECT_EQ(NotReachedLines(row.scope, row.reach, "C:\\Vornel\\Data"), row.lines);
  }
}

}  // namespace
