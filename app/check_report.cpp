// The report of a check run: text lines, or one JSON document.
#include "app/check_report.h"

#include <windows.h>


#include "app/dsc_instance.h"
#include "app/what_if_report.h"
#include "configuration/configuration.h"
#include "core/install_params.h"
#include "core/run_log.h"
#include "core/text.h"
#include "core/what_if.h"
#include "res/resource.h"
#include "settings/product_registry.h"

namespace {

// Turns the items of a check into text lines or a JSON document. ReportCheck picks the form: for
// JSON it logs the lines of CheckLines and sends what CheckDocument builds, otherwise the same
// lines go to SendReport. Both forms take the reason an item stays unmended from NotMended, and
// read installParams and WhatIfChanges, so the flags and the run's changes must be in place before
// a report is built. Item texts are in the ANSI code page and pass through Utf8Of on their way
// into JSON.
const char* KindName(CheckKind kind) {
  switch (kind) {
    case CheckKind::Verify: return "verify";
    case CheckKind::Repair: return "repair";
    case CheckKind::RepairWhatIf: return "repairWhatIf";
    case CheckKind::WhatIf: return "whatIf";
  }
  return "";
}

// A mended item still counts, because a repair's items keep the state found before it: after 3 of
// 3 are mended this still gives 3.
std::size_t DriftCount(const std::vector<CheckedItem>& items) {
  std::size_t count = 0;
  for (const CheckedItem& item : items) count += Drifted(item) ? 1 : 0;
  return count;
}

std::string ServerName() {
  // The size goes in as the buffer's length with its terminator and comes back as the name's
  // length without it. On failure the name is empty and the report goes on.
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

// The ANSI text as UTF-8, escaped for a JSON string.
std::string JsonString(const std::string& text) { return JsonQuoted(Utf8Of(text)); }

// Why a drifted item is not (or would not be) mended; "" when it is.
std::string NotMended(CheckKind kind, const CheckedItem& item) {
  // CheckDocument asks for intact items too, so "" there can also mean that there was nothing to
  // mend.
  if (!Drifted(item)) return "";
  // The fallback text keeps an unmended item from giving "", which ItemLine would print as ";
  // mended".
  if (kind == CheckKind::Repair) return item.mended ? "" : item.notMended.empty() ? "the repair did not mend it" : item.notMended;
  if (kind != CheckKind::RepairWhatIf) return "";
  if (item.mend == Mend::Unmendable) return item.notMended;
  return item.wouldMend ? "" : "the repair would change nothing for it";
}

std::string ItemLine(CheckKind kind, const CheckedItem& item) {
  std::string line = std::string(StateName(item.state)) + ": " + item.what + " " + item.where +
                     ": expected " + item.expected + ", found " + item.found + " (" +
                     item.reason + ")";
  // An intact item gets no ending about mending, and neither does a verification, since both tests
  // of the kind fail for it.
  if (Drifted(item)) {
    const std::string why = NotMended(kind, item);
    if (kind == CheckKind::Repair) line += why.empty() ? "; mended" : "; not mended: " + why;
    if (kind == CheckKind::RepairWhatIf)
      line += why.empty() ? "; would be mended" : "; would not be mended: " + why;
  }
  return line + "; expected from " + item.expectedFrom;
}

std::vector<std::string> CheckLines(CheckKind kind, const std::vector<CheckedItem>& items,
                                    int exitCode) {
  const std::size_t drifted = DriftCount(items);
  std::vector<std::string> lines;
  if (kind == CheckKind::Verify)
    lines.push_back("Verification (/VERIFY): each item the configuration of this mode makes, as "
                    "expected and as found. Nothing has been changed.");
  else if (kind == CheckKind::RepairWhatIf)
    lines.push_back("What-if repair (/REPAIR /WHATIF): each item, and what a repair would mend. "
                    "Nothing has been changed.");
  else
    lines.push_back("Repair (/REPAIR): each item as found before the repair, and what was "
                    "mended.");
  for (const CheckedItem& item : items) lines.push_back(OneLine(ItemLine(kind, item)));
  if (kind == CheckKind::RepairWhatIf)
    for (const std::string& change : WhatIfChanges()) lines.push_back("would: " + OneLine(change));
  std::string last;
  // The order of the cases matters: an empty list has no drift either, so tested later it would be
  // reported as intact. With 2 drifted items, a repair ending in 0 says "2 items mended", one
  // ending in 3 says that some could not be mended, and a verification counts 2 missing or
  // different.
  if (items.empty() && exitCode == 0)
    last = "Nothing to check: the flags " + installParams.coreServerFlag + "|" +
           installParams.requestAgentFlag + "|" + installParams.adminTemplatesFlag +
           " install no component of the product, so the configuration makes nothing.";
  else if (exitCode == 0 && drifted == 0)
    last = kind == CheckKind::Repair ? "End of the repair: every item is intact; nothing has been changed."
                                     : "End of the check: every item is intact.";
  else if (kind == CheckKind::Repair)
    last = exitCode == 0 ? "End of the repair: " + std::to_string(drifted) +
                               " items mended; every item is intact now."
                         : "End of the repair: some items could not be mended (see above).";
  else
    last = "End of the check: " + std::to_string(drifted) + " items missing or different.";
  lines.push_back(last);
  return lines;
}

}  // namespace

bool JsonReport(const InstallOptions& options) { return SameIgnoringCase(options.format, "JSON"); }

std::string CheckDocument(CheckKind kind, const std::vector<CheckedItem>& items, int exitCode,
                          const std::string& reason) {
  // Exit code 1 is never the desired state, whatever the items say. A repair goes by its exit
  // code, not by the drift: with 2 of 2 items mended DriftCount is still 2, yet the state is now
  // the desired one.
  const bool intact = exitCode != 1 && (kind == CheckKind::WhatIf ? WhatIfChanges().empty()
                                        : kind == CheckKind::Repair ? exitCode == 0
                                                                    : DriftCount(items) == 0);
  std::string doc = "{\n";
  doc += "  \"schema\": \"kestrune-check/2\",\n";
  doc += "  \"product\": \"Kestrune\",\n";
  doc += "  \"version\": " + JsonString(KRN_VERSION_TEXT) + ",\n";
  doc += "  \"server\": " + JsonString(ServerName()) + ",\n";
  doc += std::string("  \"run\": \"") + KindName(kind) + "\",\n";
  doc += "  \"mode\": " + JsonString(installParams.coreServerFlag + "|" +
                                     installParams.requestAgentFlag + "|" +
                                     installParams.adminTemplatesFlag) + ",\n";
  doc += std::string("  \"inDesiredState\": ") + (intact ? "true" : "false") + ",\n";
  doc += "  \"exitCode\": " + std::to_string(exitCode) + ",\n";
  doc += "  \"reason\": " + JsonString(OneLine(reason)) + ",\n";
  doc += "  \"items\": [";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CheckedItem& item = items[i];
    // The comma goes before every item but the first, so none trails the last, which JSON forbids.
    doc += std::string(i == 0 ? "\n" : ",\n") + "    {\"what\": " + JsonString(item.what) +
           ", \"where\": " + JsonString(item.where) + ", \"expected\": " +
           JsonString(item.expected) + ", \"found\": " + JsonString(item.found) +
           ", \"state\": \"" + StateName(item.state) + "\", \"reason\": " +
           JsonString(item.reason) + ", \"expectedFrom\": " + JsonString(item.expectedFrom);
    // Documents of the other kinds lack both keys, so a reader must not count on them.
    if (kind == CheckKind::Repair || kind == CheckKind::RepairWhatIf)
      doc += std::string(", \"mended\": ") + (item.mended ? "true" : "false") +
             ", \"notMended\": " + JsonString(NotMended(kind, item));
    doc += "}";
  }
  doc += items.empty() ? "],\n" : "\n  ],\n";
  doc += "  \"changes\": [";
  // A verification keeps the key with an empty array. One arm of the choice is a temporary, so the
  // result is one too, and the reference keeps it alive to the end of the function.
  const std::vector<std::string>& changes =
      kind == CheckKind::Verify ? std::vector<std::string>() : WhatIfChanges();
  for (std::size_t i = 0; i < changes.size(); ++i)
    doc += std::string(i == 0 ? "\n    " : ",\n    ") + JsonString(OneLine(changes[i]));
  doc += changes.empty() ? "]\n" : "\n  ]\n";
  return doc + "}\n";
}

void ReportCheck(const InstallOptions& options, CheckKind kind,
                 const std::vector<CheckedItem>& items, int exitCode) {
  if (JsonReport(options)) {
    // The JSON goes out alone, so the log gets the readable lines here.
    for (const std::string& line : CheckLines(kind, items, exitCode)) LogEvent(line);
    SendDocument(options, CheckDocument(kind, items, exitCode));
  } else {
    SendReport(options, CheckLines(kind, items, exitCode));
  }
}

std::string Utf8Of(const std::string& ansi) {
  // Empty text must return here, as MultiByteToWideChar fails on a length of 0.
  if (ansi.empty() || GetACP() == CP_UTF8) return ansi;
  // Each conversion runs twice, first for the size, then into the buffer. With explicit lengths no
  // terminator is counted: in code page 1252 the byte E9 becomes 1 unit, then the 2 bytes C3 A9.
  const int units =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  // Text that cannot be widened is returned unchanged rather than dropped.
  if (units <= 0) return ansi;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], units);
  // The last two arguments must be null for CP_UTF8, or the call fails.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}
