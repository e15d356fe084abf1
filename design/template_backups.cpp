// The backups of the repair and the removal.
#include "design/template_backups.h"

#include "core/fatal.h"
#include "core/writes.h"
#include "design/data_paths.h"
#include "design/design_elements.h"
#include "design/design_files.h"
#include "platform/platform_calls.h"

bool HoldsProductElements(const std::string& path) {
  const DatabaseStep step;
  DBHANDLE db = 0;
  if (platform::OpenDatabase(path, &db) != 0) return true;
  bool any = false;
  for (const DesignElement& element : kDesignElements) {
    NOTEID id = 0;
    any = any || (element.install != InstallAction::keptInTemplate &&
                  platform::FindDesignNote(db, element.name, element.lookupClass, &id) == 0);
  }
  platform::CloseDatabase(db);
  return any;
}

std::string RunBackupFile(const std::string& templateFile) {
  const std::string backup = OtherTemplateBackupFile(templateFile);
  const std::string path = DataFilePath(backup);
  if (!WhatIfFileThere(path) || HoldsProductElements(path)) return backup;
  return templateFile + ".LAST.BAK";
}
