// What each of the seven configuration dialogs shows when it opens: its
// caption, its controls in template order with their texts after the
// initialisation, the radio choice, and where the focus is. Checked against
// the real dialog read by the driver.
#ifndef KRN_TESTS_E2E_SCENARIOS_DIALOG_FACTS_H
#define KRN_TESTS_E2E_SCENARIOS_DIALOG_FACTS_H

#include <string>

#include "driver/remote_windows.h"

extern const char kConfirmText[];  // the Cancel action's question
extern const char kCaption[];      // "Kestrune Install"

// The mode flags "c|a|t" that select dialog `resource`.
std::string FlagsOf(int resource);

// What the proposals are made from: each directory field's proposal from
// the field table (under the installation directory, or the system's
// temporary directory), the backup notices' mail template.
struct Proposals {
  std::string installDir;
  std::string mailTemplate = "MAIL4.VPL";
};

// Compares the dialog read from the screen with what dialog `resource`
// must show; returns every difference, one a line, or "" when it matches.
std::string CompareOpenedDialog(int resource, const Proposals& proposals,
                                const WindowState& dialog);

#endif
