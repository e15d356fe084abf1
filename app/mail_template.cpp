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
#include "core/writes.h"
#include "design/product_templates.h"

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
    // The box says what the setup program's always said; the log names
    // the directory when it is not there at all.
    const DWORD attributes = GetFileAttributesA(installParams.dataDir.c_str());
    const bool there = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    LogEvent("no mail template " + pattern +
             (there ? "" : ": the Vornel data directory " + installParams.dataDir + " does not exist"));
    return 0;
  }
  installParams.mailTemplateName = name;
  installParams.mailTemplates = choice.Templates();
  LogEvent("mail template found by " + pattern + ": stored as " + name);
  return 1;
}

void PrepareProductTemplates() {
  struct Rename {
    bool wanted;
    const char* from;
    const char* to;
  };
  const bool admin = IsSet(installParams.adminTemplatesFlag);
  const bool coreOrAdmin = IsSet(installParams.coreServerFlag) || admin;
  const Rename renames[] = {
      {coreOrAdmin, "\\" KRN_TEMPLATE_MAIL_DESIGN_SHIPPED, "\\" KRN_TEMPLATE_MAIL_DESIGN_RENAMED},
      {admin, "\\" KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED, "\\" KRN_TEMPLATE_ADMIN_DATABASE_RENAMED},
      {admin, "\\" KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED, "\\" KRN_TEMPLATE_ADMIN_DESIGN_RENAMED},
  };
  // A missing source or an existing target makes a rename fail; that is
  // expected on a second run and is not reported.
  for (const Rename& rename : renames) {
    if (!rename.wanted) continue;
    const std::string from = installParams.dataDir + rename.from;
    const std::string to = installParams.dataDir + rename.to;
    unsigned long error = 0;
    if (RenameFileOnMachine(from, to, &error))
      LogChange("renamed " + from + " to " + to);
    else
      LogEvent("did not rename " + from + " to " + to + ": " + WindowsErrorText(error));
  }
}
