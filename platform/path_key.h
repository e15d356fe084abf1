// The one rule by which the utility takes two paths for the same file or
// directory, as Windows reads them: case aside, either slash a separator, a
// run of them one, final ones left out. The what-if overlay (core/writes)
// and the platform wrapper's record of the databases a what-if run would
// create or change compare by it.
#ifndef KRN_PLATFORM_PATH_KEY_H
#define KRN_PLATFORM_PATH_KEY_H

#include <windows.h>

#include <string>

// `path` in the form the rule compares: backslashes, one for each run of
// separators (a share's leading two kept), no final one, upper case.
inline std::string PathKey(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
  std::string key;
  for (char c : trimmed) {
    if (c == '/') c = '\\';
    if (c != '\\' || key.size() < 2 || key.back() != '\\') key += c;
  }
  if (!key.empty()) CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

#endif
