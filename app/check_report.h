// The end of a check run (/VERIFY, /REPAIR): its items, as text or as one
// JSON document (/FORMAT=JSON), where the options send a report; and the
// document of a plain what-if run with /FORMAT=JSON.
#ifndef KRN_APP_CHECK_REPORT_H
#define KRN_APP_CHECK_REPORT_H

#include <string>
#include <vector>

#include "app/options.h"
#include "configuration/check.h"

// What the report is of: a verification, a repair, or a repair's what-if.
// (A plain what-if run's document is of its changes alone.)
enum class CheckKind { Verify, Repair, RepairWhatIf, WhatIf };

// Sends the report of `items` (after a repair: as checked before it, each
// marked mended or not) with the run's exit code.
void ReportCheck(const InstallOptions& options, CheckKind kind,
                 const std::vector<CheckedItem>& items, int exitCode);

// The JSON document of `items` and the run's changes (core/what_if.h).
// `reason`: why a run that ends with exit code 1 could not check (or
// configure); "" otherwise.
std::string CheckDocument(CheckKind kind, const std::vector<CheckedItem>& items, int exitCode,
                          const std::string& reason = "");

// Text in the system's code page (the utility's) as UTF-8, for a JSON
// document.
std::string Utf8Of(const std::string& ansi);

// Whether the options ask for the JSON document.
bool JsonReport(const InstallOptions& options);

#endif
