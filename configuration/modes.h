// The installation modes, one row each: the setup program's three flags, the
// dialog that mode shows (its resource in res/resource.h), and what its OK
// action applies besides its fields' directories: the settings step and
// which designs. The mode's components (and so its fields) follow from its
// flags. The start-up's choice of dialog, the OK action's steps, the dialog
// classes and the log read this table. No Win32 here: this also builds for
// the host, under the sanitizers.
#ifndef KRN_CONFIGURATION_MODES_H
#define KRN_CONFIGURATION_MODES_H

#include <string>

#include "configuration/fields.h"
#include "res/resource.h"

// The designs a mode's OK action installs: none, with the administrator's
// choice of where the administration design goes, or into a separate
// database (the dialog offers no choice).
enum class Designs { None, Chosen, Separate };

struct Mode {
  const char* core;   // the setup program's three flags, as given
  const char* agent;
  const char* admin;
  int dialog;
  bool settings = true;  // ApplySystemSettings
  Designs designs = Designs::None;

  // The components the flags install.
  constexpr unsigned components() const {
    return ComponentsOf(core[0] == '1', agent[0] == '1', admin[0] == '1');
  }
  // The dialog shows the backup notices of the administration choices.
  constexpr bool backupNotices() const { return (components() & kAdminTemplates) != 0; }
};

// In the order the start-up tries them; each set of flags once.
inline constexpr Mode kModes[] = {
    {.core = "1", .agent = "1", .admin = "1", .dialog = IDD_FULL_INSTALL,
     .designs = Designs::Chosen},
    {.core = "1", .agent = "0", .admin = "1", .dialog = IDD_SERVER_ADMIN,
     .designs = Designs::Chosen},
    // No choice is offered; a separate administration database is asked for.
    {.core = "1", .agent = "1", .admin = "0", .dialog = IDD_SERVER_AGENT,
     .designs = Designs::Separate},
    {.core = "0", .agent = "1", .admin = "1", .dialog = IDD_AGENT_ADMIN,
     .designs = Designs::Chosen},
    {.core = "0", .agent = "1", .admin = "0", .dialog = IDD_REQUEST_AGENT},
    {.core = "0", .agent = "0", .admin = "1", .dialog = IDD_ADMIN_TEMPLATES, .settings = false,
     .designs = Designs::Chosen},
    {.core = "1", .agent = "0", .admin = "0", .dialog = IDD_CORE_SERVER},
};

// The mode of the three flags, or of a dialog; null for none.
inline const Mode* ModeOfFlags(const std::string& core, const std::string& agent,
                               const std::string& admin) {
  for (const Mode& mode : kModes)
    if (core == mode.core && agent == mode.agent && admin == mode.admin) return &mode;
  return nullptr;
}

constexpr const Mode* ModeOfDialog(int dialog) {
  for (const Mode& mode : kModes)
    if (mode.dialog == dialog) return &mode;
  return nullptr;
}

#endif
