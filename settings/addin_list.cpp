// The add-in list's entries.
#include "settings/addin_list.h"

#include <vector>

#include "core/text.h"

// Edits comma-separated text purely in memory: the lookup and the removal split it into pieces and
// compare each one trimmed and ignoring case, and adding runs that lookup first so an entry is not
// doubled.
const char kAddinSetting[] = "EXTMGR_ADDINS";
const char kProductAddin[] = "KRVORNCO.DLL";

namespace {

// The text between the commas, each piece as written, blanks included.
std::vector<std::string> Pieces(const std::string& list) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos
                                                                    : comma - start));
    if (comma == std::string::npos) return pieces;
    // After a trailing comma this equals the list's size, which substr accepts, so "A," ends with
    // an empty piece.
    start = comma + 1;
  }
}

bool IsEntry(const std::string& piece, const char* addin) {
  return SameIgnoringCase(Trimmed(piece), addin);
}

}  // namespace

bool ListsAddin(const std::string& list, const char* addin) {
  for (const std::string& piece : Pieces(list))
    if (IsEntry(piece, addin)) return true;
  return false;
}

std::string WithAddin(const std::string& list, const char* addin) {
  if (ListsAddin(list, addin)) return list;
  // Blanks and commas alone name no add-in: nothing there to keep.
  if (list.find_first_not_of(" \t,") == std::string::npos) return addin;
  return list + "," + addin;
}

std::string WithoutAddin(const std::string& list, const char* addin) {
  std::string kept;
  bool first = true;
  for (const std::string& piece : Pieces(list)) {
    if (IsEntry(piece, addin)) continue;
    // A flag, not kept.empty(), decides this: the first kept piece may itself be empty, and ",B"
    // must keep its comma.
    if (!first) kept += ',';
    kept += piece;
    first = false;
  }
  return kept;
}
