// The readable text description of a database (docs/vdb.md): a strict
// parser that names the failing line, and the printer of the same text.
#ifndef KRN_VORNEL_DESCRIPTION_H
#define KRN_VORNEL_DESCRIPTION_H

#include <stddef.h>

#include <string>
#include <string_view>

#include "vornel/codec.h"

namespace vornel {

struct DescriptionError {
  size_t line = 0;  // 1-based
  std::string message;
};

// Fills `db` from the description; on failure tells the line and why. A
// database it accepts obeys every rule of the file image.
bool ParseDescription(std::string_view text, Database &db, DescriptionError &error);

// The description in its canonical form: parsing it gives `db` back, and it
// is the text ParseDescription accepted when that was canonical.
std::string PrintDescription(const Database &db);

}  // namespace vornel

#endif
