// Full paths of the files in the platform data directory, refused when they
// would not fit a path buffer.
#ifndef KRN_DESIGN_DATA_PATHS_H
#define KRN_DESIGN_DATA_PATHS_H

#include <initializer_list>
#include <string>

#include "platform/vornel.h"

// dataDir, a backslash and `fileName`.
std::string DataFilePath(const std::string& fileName,
                         std::initializer_list<DBHANDLE> openHandles = {});

#endif
