// Log database creation.
#include "design/log_database.h"

#include "core/fatal.h"
#include "design/create_from_template.h"
#include "design/data_paths.h"
#include "design/design_files.h"
#include "platform/platform_calls.h"

void CreateLogDatabase(int* logDatabaseExisted) {
  const DatabaseStep step;
  *logDatabaseExisted = 0;

  const std::string templatePath = DataFilePath(kLogDatabaseTemplateFile);
  DBHANDLE templateDb = 0;
  if (platform::OpenDatabase(templatePath, &templateDb) != 0)
    FatalExit("Error opening " + templatePath);

  const std::string logPath = DataFilePath(kLogDatabaseFile);
  DBHANDLE logDb = 0;
  const VSTATUS probe = platform::OpenDatabase(logPath, &logDb);
  if (probe == 0) {
    platform::CloseDatabase(logDb);
    *logDatabaseExisted = 1;
  } else if (probe == VERR_NO_SUCH_FILE) {
    if (platform::CreateDatabase(logPath, VDB_CLASS_DEFAULT, 1) != 0)
      FatalExit("Error creating " + logPath);
  } else {
    // The file is there but does not open (damaged, unreadable, locked): the
    // forced create would replace it and lose the product's log, so the run
    // ends here and the file stays exactly as it is.
    FatalExit("Error opening " + logPath);
  }

  if (platform::OpenDatabase(logPath, &logDb) != 0)
    FatalExit("Error opening " + logPath);

  // The info written holds the title alone, for a new and an old database.
  char info[VINFO_SIZE + 1] = {};
  platform::SetInfoField(info, VINFO_TITLE, kLogDatabaseTitle);
  if (platform::WriteDatabaseInfo(logDb, info) != 0)
    FatalExit("Error setting info buffer in krlog.vdb.");

  // An existing log database keeps its own access list and design.
  if (*logDatabaseExisted == 0) {
    if (platform::CopyDatabaseAcl(templateDb, logDb) != 0)
      FatalExit("Error copying ACL from krlog.vpl to krlog.vdb.");
    if (platform::CopyNoteClasses(templateDb, logDb, SinceTheBeginning(), kAllNoteClasses) != 0)
      FatalExit("Error copying views/forms from krlog.vpl to krlog.vdb.");
  }

  if (platform::CloseDatabase(logDb) != 0)
    FatalExit("Error closing krlog.vdb.");
  if (platform::CloseDatabase(templateDb) != 0)
    FatalExit("Error closing krlog.vpl.");
}
