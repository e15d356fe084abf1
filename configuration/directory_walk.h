// The prefixes of a directory path that its creation tries, shortest first.
// Portable: no Win32, so it also builds natively for the sanitizers.
#ifndef KRN_CONFIGURATION_DIRECTORY_WALK_H
#define KRN_CONFIGURATION_DIRECTORY_WALK_H

#include <string>
#include <vector>

// Each prefix ends after one more backslash run and the component behind it;
// the first also holds the path's first component, so a drive such as D: is
// never a prefix of its own. Backslash runs are kept as they are, a forward
// slash is an ordinary character, and the last prefix is the whole path.
// An empty path has none.
std::vector<std::string> DirectoryPrefixes(const std::string& path);

#endif
