// The removal's question, notice and plan lines.
#include "configuration/removal_plan.h"

#include "design/design_files.h"
#include "settings/addin_list.h"

namespace {

// The separator goes in only once text has been written, so {"A", "B"} gives "A, B" and an empty
// list gives "".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Every line ends with a newline, and an empty list gives "", which OtherText relies on to leave
// out a heading with nothing under it.
std::string Bulleted(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "- " + line + "\n";
  return text;
}

// Meant for a non-empty libraryFault; NotReachedLines calls it only on branches where the library
// did not load.
std::string LibraryGone(const PlatformReach& reach) {
  return "the Vornel client library nvornel.dll cannot be loaded: " + reach.libraryFault;
}

// What goes, a line each: the same lines in the question and the notice.
std::string RemovedLines(const RemovalFindings& findings) {
  std::string lines;
  // A template without product elements gets no line, so no backup is announced for it.
  for (const TemplateFindings& target : findings.templates)
    if (!target.found.empty())
      lines += "- from " + target.fileName + ": " + Listed(target.found) + " (backup first in " +
               target.backupName + ")\n";
  if (findings.addinListed)
    lines += std::string("- ") + kProductAddin + " from the platform setting " + kAddinSetting +
             "\n";
  if (findings.registryWork) {
    // Values "A" and "B" in key K give "- A, B in K, and its keys once empty"; with no values the
    // line is "- the empty product keys in K".
    const std::vector<std::string>& values = findings.registryValues;
    lines += "- " + (values.empty() ? std::string("the empty product keys") : Listed(values)) +
             " in " + findings.productKey + (values.empty() ? "" : ", and its keys once empty") +
             "\n";
  }
  return lines;
}

// What was not reached and what stays, after what goes.
std::string OtherText(const RemovalFindings& findings) {
  // Each heading below starts with a newline, which sets a blank line between it and the list
  // before it.
  const std::string kept = Bulleted(KeptLines(findings));
  return (findings.notReached.empty()
              ? ""
              : "\nNot reached on this server:\n" + Bulleted(findings.notReached)) +
         (kept.empty() ? "" : "\nKept on this server:\n" + kept);
}

}  // namespace

// The designs need both the data directory and the library, the add-in only the library. A missing
// directory alone therefore never produces the add-in line.
std::vector<std::string> NotReachedLines(const RemovalScope& scope, const PlatformReach& reach,
                                         const std::string& dataDir) {
  std::vector<std::string> lines;
  const bool library = reach.libraryFault.empty();
  // When both are missing, this line gives the directory as the reason, and the library's fault
  // appears only in the add-in line. The administration design is named only as part of this line,
  // so scope.admin without scope.designs adds nothing.
  if (scope.designs && (!reach.dataDir || !library))
    lines.push_back(std::string("the KRN views in the mail templates") +
                    (scope.admin ? std::string(" and the administration design in ") +
                                       kAddressBookTemplateFile
                                 : "") +
                    ": " +
                    (reach.dataDir ? LibraryGone(reach)
                                   : "the Vornel data directory " + dataDir + " does not exist"));
  // The platform's settings file is found only through its library.
  if (scope.addin && !library)
    lines.push_back(std::string(kProductAddin) + " in the platform setting " + kAddinSetting +
                    ": " + LibraryGone(reach) +
                    ", and the platform's settings file is found only through it");
  return lines;
}

// These tests must match the ones in RemovedLines: the result is true exactly when that list has a
// line. What is kept or not reached does not count.
bool AnythingToRemove(const RemovalFindings& findings) {
  for (const TemplateFindings& target : findings.templates)
    if (!target.found.empty()) return true;
  return findings.addinListed || findings.registryWork;
}

// Presence decides, not content: an optional holding an empty string still gives its line.
std::vector<std::string> KeptLines(const RemovalFindings& findings) {
  std::vector<std::string> lines;
  if (findings.logDatabase)
    lines.push_back(*findings.logDatabase +
                    ", the KRN Error & Event Log: the product's data, to archive or delete by "
                    "hand");
  if (findings.adminDatabase)
    lines.push_back(*findings.adminDatabase +
                    ", the KRN administration database: the product's data, to archive or "
                    "delete by hand");
  if (findings.stateDir)
    lines.push_back("the state directory " + *findings.stateDir + ", with the state databases");
  if (findings.temp)
    lines.push_back("Temp in " + findings.tempKey + " (" + *findings.temp +
                    "): a system setting other software uses, and the temporary directory");
  return lines;
}

// With nothing to remove, the first heading would stand over an empty list, so AnythingToRemove
// has to be checked before asking.
std::string RemovalQuestion(const RemovalFindings& findings) {
  return "Install will remove the KRN configuration from this server:\n" +
         RemovedLines(findings) + OtherText(findings) + "\nRemove the KRN configuration now?";
}

// The text reports the removal as done but is built from the findings alone, so it belongs after
// the changes have succeeded. Findings altered in between would make it differ from the question.
std::string RemovalNotice(const RemovalFindings& findings) {
  // Anything not reached weakens both wordings: the notice then speaks only for what Install could
  // reach, even when it found nothing there.
  const bool all = findings.notReached.empty();
  if (!AnythingToRemove(findings))
    return std::string("Nothing of the KRN configuration ") + (all ? "" : "that Install can reach ") +
           "is on this server; nothing has been changed.\n" + OtherText(findings);
  return (all ? "The KRN configuration has been removed from this server:\n"
              : "What Install could reach of the KRN configuration has been removed from this "
                "server:\n") +
         RemovedLines(findings) + OtherText(findings);
}
