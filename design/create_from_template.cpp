// Database creation from a template.
#include "design/create_from_template.h"

#include "core/data_files.h"
#include "core/fatal.h"
#include "core/run_log.h"
#include "core/what_if.h"
#include "platform/platform_calls.h"

// Builds a database by opening the template, creating and opening the target, then copying the
// access list and the notes across. The steps run in that order, each failure goes to FatalExit
// with the paths involved, and the change is logged after both handles are closed.
// SinceTheBeginning supplies the since-time for the note copy.
VTIMEDATE SinceTheBeginning() { return VTIMEDATE{{0xFFFFFFFFu, 0xFFFFFFFFu}}; }

void CreateDatabaseFromTemplate(std::string templatePath, std::string databasePath) {
  const DatabaseStep step;
  // Refused before anything is opened or created.
  CheckedPath(templatePath);
  CheckedPath(databasePath);

  DBHANDLE templateDb = 0;
  DBHANDLE database = 0;
  if (platform::OpenDatabase(templatePath, &templateDb) != 0)
    FatalExit("Error opening " + templatePath);
  if (platform::CreateDatabase(databasePath, VDB_CLASS_DEFAULT, 1) != 0)
    FatalExit("Error creating " + databasePath);
  // Creating the database gives no handle, so it is opened separately before anything can be
  // copied into it.
  if (platform::OpenDatabase(databasePath, &database) != 0)
    FatalExit("Error opening " + databasePath);
  if (platform::CopyDatabaseAcl(templateDb, database) != 0)
    FatalExit("Error copying ACL from " + templatePath + " to " + databasePath);
  if (platform::CopyNoteClasses(templateDb, database, SinceTheBeginning(), kAllNoteClasses) != 0)
    FatalExit("Error copying views, forms from " + templatePath + " to " + databasePath);
  if (platform::CloseDatabase(templateDb) != 0)
    FatalExit("Error closing " + templatePath);
  // Closed before the log line below asks for the file's size.
  if (platform::CloseDatabase(database) != 0)
    FatalExit("Error closing " + databasePath);
  // Its size is known only once it is made.
  LogChange("made " + databasePath + " from template " + templatePath +
            (WhatIf() ? "" : ": " + std::to_string(FileSize(databasePath)) + " bytes"));
}
