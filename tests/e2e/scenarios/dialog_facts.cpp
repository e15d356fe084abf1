// The seven dialogs as they open: controls in template order, texts after
// the initialisation, the database radio chosen, the first tab stop focused.
#include "dialog_facts.h"

#include <algorithm>
#include <vector>

#include "res/resource.h"

const char kConfirmText[] =
    "If you exit from Setup program now, the KRN installation will be incomplete. The setup "
    "program has copied the KRN files to your computer, but has not completed the KRN "
    "configuration.\n\nClick OK to complete the KRN installation, including KRN "
    "configuration.\nClick Cancel to exit the Setup program.";
const char kCaption[] = "Kestrune Install";

namespace {

// Placeholders for the texts that the initialisation fills in.
const char kState[] = "{state}";
const char kTemp[] = "{temp}";
const char kNotice1009[] = "{1009}";
const char kNotice1008[] = "{1008}";

const char kStateLabel[] = "Enter the drive and directory where KRN State DB files should reside";
const char kTempLabel[] = "Enter the drive and directory to be used for tmp files";
const char kCopyRadio[] = "Copy KRN admin forms and views to the Peoplefile";
const char kDatabaseRadio[] = "Create a separate database for KRN administration";

struct ControlFact {
  int id;
  const char* className;
  const char* text;
};

struct DialogFact {
  int resource;
  const char* flags;
  const char* caption;
  int focusId;  // the first control with a tab stop
  std::vector<ControlFact> controls;
};

const ControlFact kOk = {1, "Button", "OK"};
const ControlFact kCancel = {2, "Button", "Cancel"};
const ControlFact kStateEdit = {IDC_STATE_DIR, "Edit", kState};
const ControlFact kTempEdit = {IDC_TEMP_DIR, "Edit", kTemp};
const ControlFact kCopy = {IDC_COPY_TO_PEOPLEFILE, "Button", kCopyRadio};
const ControlFact kDatabase = {IDC_SEPARATE_DATABASE, "Button", kDatabaseRadio};
const ControlFact kStateText = {kStaticId, "Static", kStateLabel};
const ControlFact kTempText = {kStaticId, "Static", kTempLabel};
const ControlFact k1008 = {IDC_NOTICE_SEPARATE, "Static", kNotice1008};
const ControlFact k1009 = {IDC_NOTICE_COPY, "Static", kNotice1009};
const ControlFact kMaxLabel = {IDC_MAX_CONNECTIONS_LABEL, "Static", "Max number of connections"};
const ControlFact kMaxEdit = {IDC_MAX_CONNECTIONS, "Edit", "50"};

const std::vector<DialogFact>& Dialogs() {
  static const std::vector<DialogFact> dialogs = {
      {IDD_REQUEST_AGENT,
       "0|1|0",
       "KRN Request Agent",
       1,
       {kOk, kCancel, kMaxLabel, kMaxEdit, kTempEdit, kTempText}},
      {IDD_SERVER_ADMIN,
       "1|0|1",
       "Kestrune Installation",
       IDC_STATE_DIR,
       {kStateEdit, kTempEdit, kCopy, kDatabase, kOk, kStateText, kTempText, kCancel, k1008,
        k1009}},
      {IDD_CORE_SERVER,
       "1|0|0",
       "KRN Core Server Software Install",
       IDC_STATE_DIR,
       {kStateEdit, kTempEdit, kOk, kStateText, kTempText, kCancel}},
      {IDD_FULL_INSTALL,
       "1|1|1",
       "Kestrune Installation",
       IDC_STATE_DIR,
       {kStateEdit,
        kTempEdit,
        kCopy,
        kDatabase,
        kOk,
        kStateText,
        kTempText,
        kCancel,
        k1008,
        k1009,
        {IDC_MAX_CONNECTIONS_LABEL, "Static", "Request Agent Max number of connections"},
        kMaxEdit}},
      {IDD_SERVER_AGENT,
       "1|1|0",
       "Kestrune Installation",
       IDC_STATE_DIR,
       {kStateEdit, kTempEdit, kOk, kStateText, kTempText, kCancel, kMaxLabel, kMaxEdit}},
      {IDD_AGENT_ADMIN,
       "0|1|1",
       "Kestrune Installation",
       IDC_TEMP_DIR,
       {kTempEdit, kCopy, kDatabase, kOk, kTempText, kCancel, k1008, k1009, kMaxLabel, kMaxEdit}},
      // Its first tab stop is the radio group; the dialog manager focuses
      // the group's selected button.
      {IDD_ADMIN_TEMPLATES,
       "0|0|1",
       "KRN System Administration Templates Install",
       IDC_SEPARATE_DATABASE,
       {kCopy, kDatabase, kOk, kCancel, k1008, k1009}},
  };
  return dialogs;
}

const DialogFact* FindDialog(int resource) {
  for (const DialogFact& dialog : Dialogs()) {
    if (dialog.resource == resource) return &dialog;
  }
  return nullptr;
}

std::string Expand(const char* text, const Proposals& proposals) {
  const std::string t = text;
  if (t == kState) return proposals.stateDir;
  if (t == kTemp) return proposals.tempDir;
  if (t == kNotice1009)
    return "Install program backs up these files:  PUBVPL.BAK for PUBNAMES.VPL;  MAILVPL.BAK for " +
           proposals.mailTemplate + "; and MAILBVPL.BAK for MAILBOX.VPL.";
  if (t == kNotice1008)
    return "Install program backs up these files:  MAILVPL.BAK for " + proposals.mailTemplate +
           "; and MAILBVPL.BAK for MAILBOX.VPL.";
  return t;
}

std::string Shown(const ControlState& control) {
  return std::to_string(control.id) + " " + control.className + " \"" + control.text + "\"";
}

}  // namespace

std::string FlagsOf(int resource) {
  const DialogFact* dialog = FindDialog(resource);
  return dialog ? dialog->flags : "";
}

std::string CompareOpenedDialog(int resource, const Proposals& proposals,
                                const WindowState& shown) {
  const DialogFact* dialog = FindDialog(resource);
  if (!dialog) return "no such dialog " + std::to_string(resource) + "\n";
  std::string differences;
  auto differ = [&](const std::string& what) { differences += what + "\n"; };
  if (shown.caption != dialog->caption)
    differ("caption \"" + shown.caption + "\", expected \"" + dialog->caption + "\"");
  if (!shown.visible) differ("the dialog is not visible");
  if (shown.focusId != dialog->focusId)
    differ("focus on control " + std::to_string(shown.focusId) + ", expected " +
           std::to_string(dialog->focusId));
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
    const ControlFact& fact = dialog->controls[i];
    const std::string text = Expand(fact.text, proposals);
    if (control.id != fact.id || control.className != fact.className || control.text != text)
      differ(place + Shown(control) + ", expected " + std::to_string(fact.id) + " " +
             fact.className + " \"" + text + "\"");
    if (fact.id == IDC_COPY_TO_PEOPLEFILE && control.check != BST_UNCHECKED)
      differ("1004 is selected");
    if (fact.id == IDC_SEPARATE_DATABASE && control.check != BST_CHECKED)
      differ("1005 is not selected");
  }
  return differences;
}
