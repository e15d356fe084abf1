// Files that the utility handles itself, beside the databases the platform
// handles: the data directory's deletes and sizes, and the names of the
// files a run is given (the log, the answer files).
#ifndef KRN_CORE_DATA_FILES_H
#define KRN_CORE_DATA_FILES_H

#include <string>

// Deletes a file (through core/writes.h) and logs it; the result is the
// caller's to ignore. A what-if run lists the delete of a file that is there.
bool DeleteDataFile(const std::string& path);

// The size of a file in bytes; -1 when it cannot be read.
long long FileSize(const std::string& path);

// The full path of `path`, taken from the current directory; `path` as it
// stands when Windows cannot make one of it.
std::string FullPath(const std::string& path);

// Whether `a` and `b` name one file: the same full path, or, when both
// exist, the same file by its volume and index (a short name, a share).
bool SameFile(const std::string& a, const std::string& b);

#endif
