// Prints the field table for the package's side, one field a line, tab
// separated: the option, the answer-file key, the package's public
// property, the kind, and the setup program's flags whose components need
// the field (core, agent, admin; comma separated). The package's tables
// test reads it, so that the package's properties and option actions are
// checked against the one table.
#include <cstdio>
#include <string>

#include "configuration/fields.h"

int main() {
  for (const Field& field : AllFields()) {
    std::string flags;
    const struct {
      unsigned component;
      const char* name;
    } names[] = {{kCoreServer, "core"}, {kRequestAgent, "agent"}, {kAdminTemplates, "admin"}};
    for (const auto& name : names)
      if (field.components & name.component)
        flags += (flags.empty() ? "" : ",") + std::string(name.name);
    const char* kind = field.kind == FieldKind::Directory ? "directory"
                       : field.kind == FieldKind::Number  ? "number"
                                                          : "choice";
    std::printf("%s\t%s\t%s\t%s\t%s\n", field.option, field.key, PackageProperty(field), kind,
                flags.c_str());
  }
  return 0;
}
