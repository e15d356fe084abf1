// Files of the data directory that the utility handles itself, beside the
// databases the platform handles.
#ifndef KRN_CORE_DATA_FILES_H
#define KRN_CORE_DATA_FILES_H

#include <string>

// Deletes a file (DeleteFileA) and logs it; the result is the caller's to
// ignore. A what-if run lists the delete of a file that is there.
bool DeleteDataFile(const std::string& path);

// The size of a file in bytes; -1 when it cannot be read.
long long FileSize(const std::string& path);

#endif
