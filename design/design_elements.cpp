// The removal's deletes of the product's design elements.
#include "design/design_elements.h"

#include "core/fatal.h"
#include "platform/platform_calls.h"

void RemoveDesignElements(const std::string& path, DesignTemplate from) {
  const DatabaseStep step;
  DBHANDLE db = 0;
  if (platform::OpenDatabase(path, &db) != 0) FatalExit("Error opening " + path);
  for (const DesignElement& element : kDesignElements) {
    if (!RemovalTakes(element, from)) continue;
    for (int lookups = 0; lookups < kMaxDesignLookups; ++lookups) {
      NOTEID id = 0;
      const VSTATUS status = platform::FindDesignNote(db, element.name, element.removalClass, &id);
      if (status == VERR_NOT_FOUND) break;
      if (status != 0) FatalExit("Error reading " + path);
      if (platform::DeleteNote(db, id, 0) != 0)
        FatalExit("Error deleting " + std::string(element.name) + " from " + path);
    }
  }
  if (platform::CloseDatabase(db) != 0) FatalExit("Error closing " + path);
}
