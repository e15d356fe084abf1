// Paths in the platform data directory.
#include "design/data_paths.h"

#include "core/fatal.h"
#include "core/install_params.h"

std::string DataFilePath(const std::string& fileName) {
  return CheckedPath(installParams.dataDir + "\\" + fileName);
}
