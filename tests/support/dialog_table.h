// The seven configuration dialogs as their templates in res/krnconfig.rc
// hold them: the caption, the size, and each control in template order by
// its name (its kind, text and place). The resources test compares the
// templates and the dialogs the dialog manager makes with it; the
// end-to-end dialog facts derive what each dialog shows when it opens from
// it, the modes' flags and the field table.
#ifndef KRN_TESTS_SUPPORT_DIALOG_TABLE_H
#define KRN_TESTS_SUPPORT_DIALOG_TABLE_H

#include <windows.h>

#include <vector>

#include "res/resource.h"

// Holds the expected layout of the configuration dialogs as plain data, plus two small rules that
// follow from a control's kind. DialogTable returns one DialogRow for each dialog, and each row
// owns its list of DialogControl entries. A control's kind is the only input to ClassName and
// TabStop, so a caller walks the rows and asks these two about the entries it finds. Edits and
// labels have window classes of their own, while both radio kinds and both push-button kinds share
// the Button class, so the class alone cannot tell those four apart. Wording used by several
// dialogs is kept in shared constants.
enum class ControlKind { Edit, Label, FirstRadio, Radio, OkButton, Button };

struct DialogControl {
  // Not unique within a row: IDC_STATIC stands twice in IDD_SERVER_ADMIN, for the state and the
  // temporary-files label. Tell such entries apart by text or by position in the list.
  int id;
  ControlKind kind;
  // Empty for the edit controls. The pointer is not owned; the table points it at string literals,
  // which live as long as the program.
  const char* text;  // as the template holds it
  // In dialog units, not pixels, measured from the dialog's upper left corner. The OK button of
  // IDD_REQUEST_AGENT, 50, 80, 50, 14, ends at 100 across and 94 down, inside that dialog's 217 by
  // 98.
  short x, y, cx, cy;
};

struct DialogRow {
  int resource;
  const char* caption;
  short cx, cy;
  // The order is data too: the dialog manager creates controls and moves the focus in template
  // order, so sorting the entries by id or by place would lose what the template says.
  std::vector<DialogControl> controls;
};

inline constexpr char kStateLabel[] =
    "Enter the drive and directory where KRN State DB files should reside";
inline constexpr char kTempLabel[] = "Enter the drive and directory to be used for tmp files";
inline constexpr char kCopyRadio[] = "Copy KRN admin forms and views to the Peoplefile";
inline constexpr char kDatabaseRadio[] = "Create a separate database for KRN administration";
// Shown by IDC_NOTICE_SEPARATE; the longer text below belongs to IDC_NOTICE_COPY and names
// PUBNAMES.VPL as well.
inline constexpr char kTemplateNotice1008[] =
    "Install program backs up these files: MAILVPL.BAK for MAIL4.VPL; and MAILBVPL.BAK for "
    "MAILBOX.VPL.";
// The two blanks after "PUBNAMES.VPL;" are part of the text, and an exact comparison fails without
// them.
inline constexpr char kTemplateNotice1009[] =
    "Install program backs up these files: PUBVPL.BAK for PUBNAMES.VPL;  MAILVPL.BAK for "
    "MAIL4.VPL; and MAILBVPL.BAK for MAILBOX.VPL.";

// The control's class, as the dialog manager names it.
inline const char* ClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit: return "Edit";
    case ControlKind::Label: return "Static";
    // A kind added to the enum lands here and is reported as a Button unless it gets its own case.
    default: return "Button";
  }
}

// Whether the dialog manager stops at the control when Tab is pressed.
inline bool TabStop(ControlKind kind) { return kind != ControlKind::Label; }

inline const std::vector<DialogRow>& DialogTable() {
  using K = ControlKind;
  // Built on the first call and shared by every later one. In IDD_REQUEST_AGENT the entries that
  // pass TabStop run OK, Cancel, connections, temporary directory, although the directory box (y
  // 18) stands above the connections box (y 54). Places differ slightly between dialogs, as the
  // copy radio's x of 4, 5, 2 and 4 shows, so a row cannot be filled in from its neighbour.
  static const std::vector<DialogRow> table = {
      {IDD_REQUEST_AGENT, "KRN Request Agent", 217, 98,
       {{IDOK, K::OkButton, "OK", 50, 80, 50, 14},
        {IDCANCEL, K::Button, "Cancel", 116, 80, 50, 14},
        {IDC_MAX_CONNECTIONS_LABEL, K::Label, "Max number of connections", 7, 44, 92, 7},
        {IDC_MAX_CONNECTIONS, K::Edit, "", 5, 54, 128, 12},
        {IDC_TEMP_DIR, K::Edit, "", 5, 18, 185, 12},
        {IDC_STATIC, K::Label, kTempLabel, 5, 8, 190, 10}}},
      {IDD_SERVER_ADMIN, "Kestrune Installation", 230, 184,
       {{IDC_STATE_DIR, K::Edit, "", 5, 17, 185, 12},
        {IDC_TEMP_DIR, K::Edit, "", 5, 47, 185, 12},
        {IDC_COPY_TO_PEOPLEFILE, K::FirstRadio, kCopyRadio, 4, 74, 215, 10},
        {IDC_SEPARATE_DATABASE, K::Radio, kDatabaseRadio, 4, 118, 201, 10},
        {IDOK, K::OkButton, "OK", 59, 164, 50, 14},
        {IDC_STATIC, K::Label, kStateLabel, 5, 6, 223, 10},
        {IDC_STATIC, K::Label, kTempLabel, 5, 36, 190, 10},
        {IDCANCEL, K::Button, "Cancel", 125, 164, 50, 14},
        {IDC_NOTICE_SEPARATE, K::Label, kTemplateNotice1008, 38, 131, 191, 18},
        {IDC_NOTICE_COPY, K::Label, kTemplateNotice1009, 39, 87, 191, 30}}},
      {IDD_CORE_SERVER, "KRN Core Server Software Install", 230, 94,
       {{IDC_STATE_DIR, K::Edit, "", 5, 17, 185, 12},
        {IDC_TEMP_DIR, K::Edit, "", 5, 47, 185, 12},
        {IDOK, K::OkButton, "OK", 56, 72, 50, 14},
        {IDC_STATIC, K::Label, kStateLabel, 5, 6, 223, 10},
        {IDC_STATIC, K::Label, kTempLabel, 5, 36, 190, 10},
        {IDCANCEL, K::Button, "Cancel", 125, 72, 50, 14}}},
      {IDD_FULL_INSTALL, "Kestrune Installation", 230, 211,
       {{IDC_STATE_DIR, K::Edit, "", 5, 17, 185, 12},
        {IDC_TEMP_DIR, K::Edit, "", 5, 47, 185, 12},
        {IDC_COPY_TO_PEOPLEFILE, K::FirstRadio, kCopyRadio, 5, 96, 215, 10},
        {IDC_SEPARATE_DATABASE, K::Radio, kDatabaseRadio, 4, 139, 201, 10},
        {IDOK, K::OkButton, "OK", 59, 186, 50, 14},
        {IDC_STATIC, K::Label, kStateLabel, 5, 6, 223, 10},
        {IDC_STATIC, K::Label, kTempLabel, 5, 36, 190, 10},
        {IDCANCEL, K::Button, "Cancel", 125, 186, 50, 14},
        {IDC_NOTICE_SEPARATE, K::Label, kTemplateNotice1008, 34, 153, 191, 18},
        {IDC_NOTICE_COPY, K::Label, kTemplateNotice1009, 35, 109, 191, 27},
        {IDC_MAX_CONNECTIONS_LABEL, K::Label, "Request Agent Max number of connections", 5, 65,
         148, 9},
        {IDC_MAX_CONNECTIONS, K::Edit, "", 5, 77, 140, 12}}},
      {IDD_SERVER_AGENT, "Kestrune Installation", 230, 121,
       {{IDC_STATE_DIR, K::Edit, "", 5, 17, 185, 12},
        {IDC_TEMP_DIR, K::Edit, "", 5, 47, 185, 12},
        {IDOK, K::OkButton, "OK", 59, 103, 50, 14},
        {IDC_STATIC, K::Label, kStateLabel, 5, 6, 223, 10},
        {IDC_STATIC, K::Label, kTempLabel, 5, 36, 190, 10},
        {IDCANCEL, K::Button, "Cancel", 125, 103, 50, 14},
        {IDC_MAX_CONNECTIONS_LABEL, K::Label, "Max number of connections", 6, 66, 92, 7},
        {IDC_MAX_CONNECTIONS, K::Edit, "", 5, 77, 128, 12}}},
      {IDD_AGENT_ADMIN, "Kestrune Installation", 230, 172,
       {{IDC_TEMP_DIR, K::Edit, "", 5, 18, 185, 12},
        {IDC_COPY_TO_PEOPLEFILE, K::FirstRadio, kCopyRadio, 2, 69, 215, 10},
        {IDC_SEPARATE_DATABASE, K::Radio, kDatabaseRadio, 4, 114, 201, 10},
        {IDOK, K::OkButton, "OK", 59, 153, 50, 14},
        {IDC_STATIC, K::Label, kTempLabel, 5, 6, 190, 10},
        {IDCANCEL, K::Button, "Cancel", 125, 153, 50, 14},
        {IDC_NOTICE_SEPARATE, K::Label, kTemplateNotice1008, 34, 126, 191, 18},
        {IDC_NOTICE_COPY, K::Label, kTemplateNotice1009, 34, 81, 191, 30},
        {IDC_MAX_CONNECTIONS_LABEL, K::Label, "Max number of connections", 7, 38, 92, 7},
        {IDC_MAX_CONNECTIONS, K::Edit, "", 5, 51, 128, 12}}},
      {IDD_ADMIN_TEMPLATES, "KRN System Administration Templates Install", 230, 125,
       {{IDC_COPY_TO_PEOPLEFILE, K::FirstRadio, kCopyRadio, 4, 11, 215, 10},
        {IDC_SEPARATE_DATABASE, K::Radio, kDatabaseRadio, 4, 58, 201, 10},
        {IDOK, K::OkButton, "OK", 59, 104, 50, 14},
        {IDCANCEL, K::Button, "Cancel", 125, 104, 50, 14},
        {IDC_NOTICE_SEPARATE, K::Label, kTemplateNotice1008, 34, 73, 191, 18},
        {IDC_NOTICE_COPY, K::Label, kTemplateNotice1009, 33, 24, 191, 30}}},
  };
  return table;
}

#endif
