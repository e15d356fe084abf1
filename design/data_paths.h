// Full paths of the files in the platform data directory, refused when they
// would not fit a path buffer.
#ifndef KRN_DESIGN_DATA_PATHS_H
#define KRN_DESIGN_DATA_PATHS_H

#include <string>

// dataDir, a backslash and `fileName`.
std::string DataFilePath(const std::string& fileName);

#endif
