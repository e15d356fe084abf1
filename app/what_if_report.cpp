// The what-if list: logged, printed, or shown.
#include "app/what_if_report.h"

#include <windows.h>

#include <vector>

#include "app/check_report.h"
#include "core/messages.h"
#include "core/run_log.h"
#include "core/what_if.h"

namespace {

// The options of the run, for a failure's report from the fatal exit.
InstallOptions reportOptions;

// The list; with a `failure`, the changes up to it and then the failure.
std::vector<std::string> ListLines(const InstallOptions& options,
                                   const std::string* failure = nullptr) {
  const std::string run = options.remove ? "removal" : "configuration";
  std::vector<std::string> lines = {
      "What-if run (/WHATIF): the changes this " + run + " would make, in the order it would "
      "make them" + (failure ? ", up to the failure that would end it" : "") +
      ". Nothing has been changed. Whether each "
      "write succeeds (a delete the platform refuses, a full disk) cannot be known before it "
      "is made."};
  for (const std::string& change : WhatIfChanges()) lines.push_back(OneLine(change));
  if (failure) lines.push_back("The " + run + " would then fail: " + OneLine(*failure));
  lines.push_back("End of the what-if run: nothing has been changed.");
  return lines;
}

// The handle the run inherited as its standard output, or the console of
// the program that started it: a program of the Windows subsystem has none
// of its own.
HANDLE StandardOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) return output;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
  return CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void PrintOutput(const std::string& text) {
  const HANDLE output = StandardOutput();
  if (output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

namespace {

// The box's text: the heading and the last line set apart by a blank line.
std::string BoxText(const std::vector<std::string>& lines) {
  std::string text = lines.front() + "\n\n";
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) text += lines[i] + "\n";
  return text + "\n" + lines.back();
}

}  // namespace

void SendReport(const InstallOptions& options, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) LogEvent(line);
  if (!options.silent) {
    ShowMessageBox(nullptr, BoxText(lines), kInstallCaption,
                   MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  } else if (options.logPath.empty() && options.dsc.empty()) {
    // A DSC call prints its state alone.
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    PrintOutput(text);
  }
}

void SendDocument(const InstallOptions& options, const std::string& document) {
  if (!options.logPath.empty()) {
    // Beside the log, replaced whole: the log's lines stay text. Written
    // aside and then put in place, so that runs sharing the log (checks
    // side by side) each leave a whole document, never a torn one.
    const std::string path = options.logPath + ".json";
    const std::string aside = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE file = CreateFileA(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool whole = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, document.data(), static_cast<DWORD>(document.size()), &written,
                           nullptr) &&
                 written == document.size();
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Another run's putting its document in place, or a reader, may hold
    // the file a moment.
    for (int attempt = 0; whole && attempt < 50; ++attempt) {
      if (MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) break;
      error = GetLastError();
      if (attempt == 49) whole = false;
      Sleep(20);
    }
    if (!whole) {
      DeleteFileA(aside.c_str());
      LogEvent("the report " + path + " could not be written: " + WindowsErrorText(error));
    } else {
      LogEvent("the report went to " + path);
    }
  } else if (options.silent && options.dsc.empty()) {
    PrintOutput(document);
  }
  if (!options.silent)
    ShowMessageBox(nullptr, document, kInstallCaption, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

namespace {

// A run that fails gives no JSON document (its exit code is 1): its list
// goes to the log alone, so that nothing but a document is ever printed.
void ReportFailure(const std::string& failure) {
  const std::vector<std::string> lines = ListLines(reportOptions, &failure);
  if (!JsonReport(reportOptions)) return SendReport(reportOptions, lines);
  for (const std::string& line : lines) LogEvent(line);
}

}  // namespace

void PrintError(const std::string& text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

namespace {

InstallOptions failureOptions;

void ReportFatal(const std::string& failure) {
  PrintError("krnconfig: " + OneLine(failure) + "\r\n");
  if (!JsonReport(failureOptions)) return;
  const CheckKind kind = failureOptions.verify                             ? CheckKind::Verify
                         : failureOptions.repair && failureOptions.whatIf ? CheckKind::RepairWhatIf
                         : failureOptions.repair                          ? CheckKind::Repair
                                                                          : CheckKind::WhatIf;
  SendDocument(failureOptions, CheckDocument(kind, {}, 1, failure));
}

}  // namespace

void StartFailureReport(const InstallOptions& options) {
  failureOptions = options;
  SetFatalReport(ReportFatal);
}

void StartWhatIfReport(const InstallOptions& options) {
  reportOptions = options;
  SetWhatIfFailureReport(ReportFailure);
}

void ReportWhatIf(const InstallOptions& options) {
  if (!JsonReport(options)) return SendReport(options, ListLines(options));
  for (const std::string& line : ListLines(options)) LogEvent(line);
  SendDocument(options, CheckDocument(CheckKind::WhatIf, {}, 0));
}
