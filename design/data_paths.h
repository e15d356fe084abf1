// Full paths of the files in the platform data directory, refused when they
// would not fit a path buffer.
#ifndef KRN_DESIGN_DATA_PATHS_H
#define KRN_DESIGN_DATA_PATHS_H

#include <initializer_list>
#include <string>

#include "platform/vornel.h"

// dataDir followed by `literal`, which begins with a backslash.
std::string DataPath(const char* literal,
                     std::initializer_list<DBHANDLE> openHandles = {});
// dataDir, a backslash and `fileName` (the mail template, the address book).
std::string DataFilePath(const std::string& fileName,
                         std::initializer_list<DBHANDLE> openHandles = {});

#endif
