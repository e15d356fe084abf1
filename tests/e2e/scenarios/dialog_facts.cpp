// The seven dialogs as they open: the template's controls in its order
// (tests/support/dialog_table.h), their texts after the initialisation
// (the field table's proposals), the database radio chosen, the first tab
// stop focused; each dialog's flags are its mode's (configuration/modes.h).
#include "dialog_facts.h"

#include <algorithm>
#include <vector>

#include "configuration/fields.h"
#include "configuration/modes.h"
#include "driver/machine.h"
#include "res/resource.h"
#include "tests/support/dialog_table.h"

// Keeps the expected opening state of the dialogs in one table and checks a window read by the
// driver against it. FlagsOf and CompareOpenedDialog both look a dialog up by resource number
// through FindDialog. CompareOpenedDialog then goes through caption, visibility, focus and
// controls, letting Expand turn placeholder texts into the caller's proposals, and gathers the
// differences in one string instead of stopping at the first.
const char kConfirmText[] =
    "If you exit from Setup program now, the KRN installation will be incomplete. The setup "
    "program has copied the KRN files to your computer, but has not completed the KRN "
    "configuration.\n\nClick OK to complete the KRN installation, including KRN "
    "configuration.\nClick Cancel to exit the Setup program.";
const char kCaption[] = "Kestrune Install";

namespace {

const Mode* ModeOf(int resource) {
  for (const Mode& mode : kModes)
    if (mode.dialog == resource) return &mode;
  return nullptr;
}

const DialogRow* FindDialog(int resource) {
  for (const DialogRow& dialog : DialogTable())
    if (dialog.resource == resource) return &dialog;
  return nullptr;
}

// Where the focus is when the dialog opens: on its first tab stop, or, when
// that is a radio group, on the group's chosen button (the administration
// choice's default).
int FocusOf(const DialogRow& dialog) {
  for (const DialogControl& control : dialog.controls) {
    if (!TabStop(control.kind)) continue;
    if (control.kind == ControlKind::FirstRadio) return control.id + kDefaultAdminChoice;
    return control.id;
  }
  return 0;
}

// What a control shows after the initialisation: a field's box its
// proposal, the backup notices the mail template's name; anything else its
// template's text.
std::string ShownText(const DialogControl& control, const Proposals& proposals) {
  for (const Field& field : AllFields()) {
    if (field.control != control.id || control.kind != ControlKind::Edit) continue;
    if (field.kind == FieldKind::Number) return std::to_string(field.proposedNumber);
    if (field.proposal == Proposal::UnderInstallDir)
      return proposals.installDir + field.proposedText;
    return SystemTempPath();
  }
  if (control.id == IDC_NOTICE_COPY)
    return "Install program backs up these files:  PUBVPL.BAK for PUBNAMES.VPL;  MAILVPL.BAK for " +
           proposals.mailTemplate + "; and MAILBVPL.BAK for MAILBOX.VPL.";
  if (control.id == IDC_NOTICE_SEPARATE)
    return "Install program backs up these files:  MAILVPL.BAK for " + proposals.mailTemplate +
           "; and MAILBVPL.BAK for MAILBOX.VPL.";
  return control.text;
}

// Gives, for example, 1 Button "OK", the same form in which the expected control is written after
// it.
std::string Shown(const ControlState& control) {
  return std::to_string(control.id) + " " + control.className + " \"" + control.text + "\"";
}

}  // namespace

std::string FlagsOf(int resource) {
  const Mode* mode = ModeOf(resource);
  return mode ? std::string(mode->core) + "|" + mode->agent + "|" + mode->admin : "";
}

std::string CompareOpenedDialog(int resource, const Proposals& proposals,
                                const WindowState& shown) {
  const DialogRow* dialog = FindDialog(resource);
  if (!dialog) return "no such dialog " + std::to_string(resource) + "\n";
  std::string differences;
  auto differ = [&](const std::string& what) { differences += what + "\n"; };
  if (shown.caption != dialog->caption)
    differ("caption \"" + shown.caption + "\", expected \"" + dialog->caption + "\"");
  if (!shown.visible) differ("the dialog is not visible");
  if (shown.focusId != FocusOf(*dialog))
    differ("focus on control " + std::to_string(shown.focusId) + ", expected " +
           std::to_string(FocusOf(*dialog)));
  const size_t count = std::max(shown.controls.size(), dialog->controls.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string place = "control " + std::to_string(i + 1) + ": ";
    if (i >= shown.controls.size()) {
      differ(place + "missing, expected " + std::to_string(dialog->controls[i].id));
      continue;
    }
    const ControlState& control = shown.controls[i];
    if (i >= dialog->controls.size()) {
      differ(place + "unexpected " + Shown(control));
      continue;
    }
    const DialogControl& fact = dialog->controls[i];
    const std::string text = ShownText(fact, proposals);
    if (control.id != fact.id || control.className != ClassName(fact.kind) || control.text != text)
      differ(place + Shown(control) + ", expected " + std::to_string(fact.id) + " " +
             ClassName(fact.kind) + " \"" + text + "\"");
    if (fact.id == IDC_COPY_TO_PEOPLEFILE && control.check != BST_UNCHECKED)
      differ("1004 is selected");
    if (fact.id == IDC_SEPARATE_DATABASE && control.check != BST_CHECKED)
      differ("1005 is not selected");
  }
  return differences;
}
