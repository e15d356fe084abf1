// The wildcard search for MAIL*.VPL and the product template renames.
#include "app/mail_template.h"

#include <windows.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "app/mail_template_choice.h"
#include "core/fatal.h"
#include "core/handles.h"
#include "core/install_params.h"
#include "core/run_log.h"
#include "core/what_if.h"

const char kNoMailTemplate[] = "Install cannot find Mail Template file: MAIL*.VPL";

int FindMailTemplate() {
  std::string pattern = installParams.dataDir;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "MAIL*.VPL";
  CheckedPath(pattern);

  MailTemplateChoice choice;
  WIN32_FIND_DATAA entry;
  UniqueFind search(FindFirstFileA(pattern.c_str(), &entry));
  if (search) {
    do {
      choice.Consider(entry.cFileName);
    } while (FindNextFileA(search.get(), &entry));
  }

  std::string name;
  if (!choice.Chosen(&name)) {
    LogEvent("no mail template " + pattern);
    return 0;
  }
  installParams.mailTemplateName = name;
  installParams.mailTemplates = choice.Templates();
  LogEvent("mail template found by " + pattern + ": stored as " + name);
  return 1;
}

namespace {

// std::rename; a what-if run renames nothing but tells whether the rename
// would succeed: the source there, the target not. False with the Windows
// error when it fails.
bool RenameFile(const std::string& from, const std::string& to, unsigned long* error) {
  if (WhatIf()) {
    *error = !WhatIfFileThere(from) ? ERROR_FILE_NOT_FOUND
             : WhatIfFileThere(to)  ? ERROR_ALREADY_EXISTS
                                    : ERROR_SUCCESS;
    if (*error == ERROR_SUCCESS) NoteWhatIfRename(from, to);
    return *error == ERROR_SUCCESS;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  *error = _doserrno;
  return false;
}

}  // namespace

void PrepareProductTemplates() {
  struct Rename {
    bool wanted;
    const char* from;
    const char* to;
  };
  const bool admin = IsSet(installParams.adminTemplatesFlag);
  const bool coreOrAdmin = IsSet(installParams.coreServerFlag) || admin;
  const Rename renames[] = {
      {coreOrAdmin, "\\krmail4.vpl", "\\krmail.vpl"},
      {admin, "\\krnames5.vpl", "\\krnames.vpl"},
      {admin, "\\krnamesi4.vpl", "\\krnamesi.vpl"},
  };
  // A missing source or an existing target makes a rename fail; that is
  // expected on a second run and is not reported.
  for (const Rename& rename : renames) {
    if (!rename.wanted) continue;
    const std::string from = installParams.dataDir + rename.from;
    const std::string to = installParams.dataDir + rename.to;
    unsigned long error = 0;
    if (RenameFile(from, to, &error))
      LogChange("renamed " + from + " to " + to);
    else
      LogEvent("did not rename " + from + " to " + to + ": " + WindowsErrorText(error));
  }
}
