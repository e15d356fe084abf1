// The setup program's argument, parsed into the installation parameters, and
// the mode table that picks the dialog for the three component flags.
#ifndef KRN_APP_ARGUMENTS_H
#define KRN_APP_ARGUMENTS_H

#include <string>

#include "core/install_params.h"

// The argument holds at most this many characters (a 200-byte work area).
constexpr std::size_t kMaxArgumentLength = 199;

// Stores the argument in `commandLine` and fills the six fields. Returns
// false, and fills no field, when the argument is longer than 199 characters
// or lacks the '|' that ends any of its six fields.
bool ParseInstallArguments(const std::string& argument, InstallParameters& params);

// The dialog resource of the mode the three flags select (kModes), or 0
// for none.
int ChooseModeDialog(const InstallParameters& params);

// Shown when the argument is refused.
extern const char kArgumentRefused[];

#endif
