// The prefix walk of directory creation.
#include "configuration/directory_walk.h"

std::vector<std::string> DirectoryPrefixes(const std::string& path) {
  std::vector<std::string> prefixes;
  const std::size_t end = path.size();
  std::size_t pos = 0;
  // Every pass moves on by at least one character, so the walk ends.
  while (pos < end) {
    // Only the first pass of a path not beginning with a backslash finds a
    // component here.
    while (pos < end && path[pos] != '\\') ++pos;
    while (pos < end && path[pos] == '\\') ++pos;
    while (pos < end && path[pos] != '\\') ++pos;
    prefixes.push_back(path.substr(0, pos));
  }
  return prefixes;
}
