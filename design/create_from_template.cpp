// Database creation from a template.
#include "design/create_from_template.h"

#include "app/fatal.h"

VTIMEDATE SinceTheBeginning() { return VTIMEDATE{{0xFFFFFFFFu, 0xFFFFFFFFu}}; }

void CreateDatabaseFromTemplate(std::string templatePath, std::string databasePath) {
  // Refused before anything is opened or created.
  CheckedPath(templatePath);
  CheckedPath(databasePath);

  DBHANDLE templateDb = 0;
  DBHANDLE database = 0;
  if (OpenDatabase(templatePath.c_str(), &templateDb) != 0)
    FatalExit("Error opening " + templatePath);
  if (CreateDatabase(databasePath.c_str(), VDB_CLASS_DEFAULT, 1) != 0)
    FatalExit("Error creating " + databasePath, {templateDb});
  if (OpenDatabase(databasePath.c_str(), &database) != 0)
    FatalExit("Error opening " + databasePath, {templateDb});
  if (CopyDatabaseAcl(templateDb, database) != 0)
    FatalExit("Error copying ACL from " + templatePath + " to " + databasePath,
              {templateDb, database});
  if (CopyNoteClasses(templateDb, database, SinceTheBeginning(), kAllNoteClasses) != 0)
    FatalExit("Error copying views, forms from " + templatePath + " to " + databasePath,
              {templateDb, database});
  if (CloseDatabase(templateDb) != 0)
    FatalExit("Error closing " + templatePath, {database});
  if (CloseDatabase(database) != 0)
    FatalExit("Error closing " + databasePath);
}
