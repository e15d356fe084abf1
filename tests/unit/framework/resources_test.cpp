// The resources built into the program: the seven dialog templates as the
// resource holds them and as the dialog manager makes them, the icon, the
// string table with its formatting, the manifest and the version record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework_probe.h"
#include "res/resource.h"
#include "tests/support/dialog_table.h"

namespace {

// ------------------------------------------------------- template reading

struct ItemTemplate {
  // The fields keep the order of the item in the resource data. Positions and sizes are in dialog
  // units, not pixels.
  DWORD style, exStyle;
  short x, y, cx, cy;
  WORD id;
  WORD classAtom;  // 0x80 button, 0x81 edit, 0x82 static
  std::string text;
};

// The point size and font are filled only when the style has DS_SETFONT. The items keep the order
// of the resource, which the tests compare by index.
struct DialogTemplate {
  DWORD style, exStyle;
  short x, y, cx, cy;
  std::string caption;
  WORD pointSize;
  std::string font;
  std::vector<ItemTemplate> items;
};

// Returns a pointer into the loaded module, so nothing is copied and the caller frees nothing.
// When the resource is not found the result is null and `*size` is left as it was.
const void* ResourceData(LPCSTR type, LPCSTR name, DWORD* size,
                         WORD language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceExA(module, type, name, language);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  return LockResource(LoadResource(module, found));
}

// A cursor over resource data. Each read moves it forward, so the calls must follow the order of
// the fields exactly; one read too many or too few shifts everything after it.
class Reader {
 public:
  explicit Reader(const void* data) : base_(static_cast<const BYTE*>(data)), at_(base_) {}
  // memcpy reads the value from any byte position without relying on alignment.
  WORD Word() { WORD v; std::memcpy(&v, at_, 2); at_ += 2; return v; }
  DWORD Dword() { DWORD v; std::memcpy(&v, at_, 4); at_ += 4; return v; }
  short Short() { return static_cast<short>(Word()); }
  std::string Text() {  // the ASCII texts of this program, one byte per character
    std::string text;
    // Texts are stored as 16-bit characters ended by a zero word. The cast keeps the low byte,
    // which is enough for ASCII.
    for (WORD c = Word(); c != 0; c = Word()) text += static_cast<char>(c);
    return text;
  }
  // A name or an ordinal: 0xFFFF then the ordinal, or a text.
  std::string TextOrOrdinal(WORD* ordinal) {
    *ordinal = 0;
    // Peek leaves the cursor in place, so when this is not an ordinal, Text() still reads the
    // first character. A lone zero word comes out as an empty text with ordinal 0.
    if (Peek() == 0xFFFF) {
      Word();
      *ordinal = Word();
      return std::string();
    }
    return Text();
  }
  // Rounds the offset from the start of the data up to a multiple of 4: 26 becomes 28, and 28
  // stays 28.
  void AlignDword() { at_ = base_ + ((at_ - base_ + 3) & ~3); }
  void Skip(std::size_t bytes) { at_ += bytes; }

 private:
  WORD Peek() const { WORD v; std::memcpy(&v, at_, 2); return v; }
  const BYTE* base_;
  const BYTE* at_;
};

// Walks a dialog template in its stored order: the fixed header, menu, class, caption, optional
// font, then the controls. Returns false when the template is missing, names a menu or its own
// window class, or has a control whose class is given by name; `dialog` may then be only partly
// filled.
bool ReadTemplate(UINT id, DialogTemplate* dialog) {
  DWORD size = 0;
  const void* data = ResourceData(MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(id), &size);
  if (!data) return false;
  Reader in(data);
  dialog->style = in.Dword();
  dialog->exStyle = in.Dword();
  const WORD count = in.Word();
  dialog->x = in.Short();
  dialog->y = in.Short();
  dialog->cx = in.Short();
  dialog->cy = in.Short();
  WORD ordinal;
  // An absent menu is a single zero word, which reads as empty text and ordinal 0. Either a name
  // or an ordinal means there is one.
  if (!in.TextOrOrdinal(&ordinal).empty() || ordinal) return false;  // no menu
  if (!in.TextOrOrdinal(&ordinal).empty() || ordinal) return false;  // no own class
  dialog->caption = in.Text();
  // The font fields exist in the data only with this style bit. Reading them without it would
  // consume part of the first control.
  if (dialog->style & DS_SETFONT) {
    dialog->pointSize = in.Word();
    dialog->font = in.Text();
  }
  for (WORD i = 0; i < count; ++i) {
    // Each control starts on a 4-byte boundary, while the texts before it can end on any 2-byte
    // one.
    in.AlignDword();
    ItemTemplate item;
    item.style = in.Dword();
    item.exStyle = in.Dword();
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    item.id = in.Word();
    if (!in.TextOrOrdinal(&item.classAtom).empty()) return false;  // a system class by atom
    // A control's title may also be an ordinal; the text is then empty and the ordinal is not
    // kept.
    item.text = in.TextOrOrdinal(&ordinal);
    in.Skip(in.Word());
    dialog->items.push_back(item);
  }
  return true;
}

// ------------------------------------------------------------ the table

DWORD StyleOf(ControlKind kind) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case ControlKind::Edit: return child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
    case ControlKind::Label: return child | WS_GROUP | SS_LEFT;
    case ControlKind::FirstRadio: return child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
    case ControlKind::Radio: return child | BS_AUTORADIOBUTTON | WS_TABSTOP;
    case ControlKind::OkButton: return child | BS_DEFPUSHBUTTON | WS_TABSTOP;
    case ControlKind::Button: return child | BS_PUSHBUTTON | WS_TABSTOP;
  }
  return 0;
}

WORD ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit: return 0x81;
    case ControlKind::Label: return 0x82;
    default: return 0x80;
  }
}

TEST(DialogTemplates, HoldTheControlsOfTheTable) {
  const DWORD frame = DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  for (const DialogRow& row : DialogTable()) {
    SCOPED_TRACE("dialog " + std::to_string(row.resource));
    DialogTemplate dialog;
    ASSERT_TRUE(ReadTemplate(row.resource, &dialog)) << "no US-English template, or not a plain one";
    EXPECT_EQ(dialog.style, frame);
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, row.cx);
    EXPECT_EQ(dialog.cy, row.cy);
    EXPECT_EQ(dialog.caption, row.caption);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");
    ASSERT_EQ(dialog.items.size(), row.controls.size());
    for (std::size_t i = 0; i < row.controls.size(); ++i) {
      const DialogControl& want = row.controls[i];
      const ItemTemplate& got = dialog.items[i];
      SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(want.id) + ")");
      EXPECT_EQ(got.id, static_cast<WORD>(want.id));
      EXPECT_EQ(got.classAtom, ClassOf(want.kind));
      EXPECT_EQ(got.style, StyleOf(want.kind)) << std::hex << got.style;
      EXPECT_EQ(got.exStyle, 0u);
      EXPECT_EQ(got.text, want.text);
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.cx, want.cx);
      EXPECT_EQ(got.cy, want.cy);
    }
  }
}

TEST(DialogTemplates, MakeDialogsWithTheirCaptionControlsAndTexts) {
  for (const DialogRow& row : DialogTable()) {
    SCOPED_TRACE("dialog " + std::to_string(row.resource));
    CLiveDialog dialog(row.resource);
    ASSERT_NE(dialog.m_hWnd, nullptr);
    char text[512] = "";
    GetWindowTextA(dialog.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, row.caption);
    EXPECT_FALSE(GetWindowLongA(dialog.m_hWnd, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    std::size_t i = 0;
    for (HWND child = GetWindow(dialog.m_hWnd, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT), ++i) {
      ASSERT_LT(i, row.controls.size()) << "more controls than the table";
      EXPECT_EQ(static_cast<WORD>(GetDlgCtrlID(child)), static_cast<WORD>(row.controls[i].id))
          << "control " << i;
      GetWindowTextA(child, text, sizeof text);
      EXPECT_STREQ(text, row.controls[i].text) << "control " << i;
    }
    EXPECT_EQ(i, row.controls.size());
  }
}

// ---------------------------------------------------------------- icon

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Icon, HasA32And16PixelImageOf16Colours) {
  DWORD size = 0;
  const BYTE* group = static_cast<const BYTE*>(
      ResourceData(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEA(IDR_MAINFRAME), &size));
  ASSERT_NE(group, nullptr);
  // The group begins with three words: a reserved one, the type, which is 1 for icons, and the
  // number of images. The entries follow at offset 6.
  WORD header[3];
  std::memcpy(header, group, sizeof header);
  ASSERT_EQ(header[1], 1) << "an icon group";
  ASSERT_EQ(header[2], 2) << "images";
  // The order matters: the 32-pixel image must come first in the group.
  const int sides[2] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group + 6 + i * sizeof entry, sizeof entry);
    EXPECT_EQ(entry.width, sides[i]) << "image " << i;
    EXPECT_EQ(entry.height, sides[i]) << "image " << i;
    EXPECT_EQ(entry.colours, 16) << "image " << i;
    EXPECT_EQ(entry.bitCount, 4) << "image " << i;
    DWORD imageSize = 0;
    // The group entry only describes the image; its id leads to the separate RT_ICON resource that
    // holds the pixels.
    const void* image = ResourceData(MAKEINTRESOURCEA(3) /* RT_ICON */, MAKEINTRESOURCEA(entry.id),
                                     &imageSize);
    ASSERT_NE(image, nullptr) << "image " << i;
    BITMAPINFOHEADER bitmap;
    std::memcpy(&bitmap, image, sizeof bitmap);
    // The height is not compared with the side, because an icon's bitmap header counts the colour
    // image and the mask together, 64 rows for a 32-pixel icon.
    EXPECT_EQ(bitmap.biWidth, sides[i]) << "image " << i;
    EXPECT_EQ(bitmap.biBitCount, 4) << "image " << i;
  }
}

TEST(Icon, LoadsThroughTheApplicationObject) {
  HICON icon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  ICONINFO info;
  // GetIconInfo makes new bitmaps that belong to the caller, hence the two deletions below. A
  // black and white icon has no colour bitmap.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP mask;
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  // LoadIcon delivers the system's icon size, which depends on the display settings, so the width
  // is not compared with a fixed 32.
  EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXICON));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(AfxGetApp()->LoadIcon(999), nullptr) << "no such icon";
}

// -------------------------------------------------------------- strings

const char kViewsCopied[] =
    "KRN views have been copied into %1.  If some KRN users are not using %1 as their mail "
    "template, please copy KRN views to their mail template manually.";

TEST(StringTable, HoldsTheViewsCopiedNotice) {
  CString text;
  ASSERT_TRUE(text.LoadString(IDS_VIEWS_COPIED));
  EXPECT_EQ(text.str(), kViewsCopied);
  // Starts with some text so that the check shows a failed load empties the string and does not
  // leave the old content.
  CString missing("left over");
  EXPECT_FALSE(missing.LoadString(59143));
  EXPECT_TRUE(missing.IsEmpty());
}

struct FormatRow {
  const char* argument;
  const char* expected;
};

// The notice contains %1 twice, so each expected text holds the argument twice. The empty argument
// leaves "into ." and two blanks before "as".
const FormatRow kFormatRows[] = {
    {"MAIL4.VPL",
     "KRN views have been copied into MAIL4.VPL.  If some KRN users are not using MAIL4.VPL as "
     "their mail template, please copy KRN views to their mail template manually."},
    {"",
     "KRN views have been copied into .  If some KRN users are not using  as their mail "
     "template, please copy KRN views to their mail template manually."},
    // The argument is put in as it is, not formatted again.
    {"A%1B",
     "KRN views have been copied into A%1B.  If some KRN users are not using A%1B as their mail "
     "template, please copy KRN views to their mail template manually."},
};

TEST(AfxFormatString1, PutsTheArgumentForEveryPercentOne) {
  for (const FormatRow& row : kFormatRows) {
    // The earlier content must be replaced, not added to.
    CString result("left over");
    AfxFormatString1(result, IDS_VIEWS_COPIED, row.argument);
    EXPECT_EQ(result.str(), row.expected) << "argument \"" << row.argument << "\"";
  }
  CString result("left over");
  // With an id that has no string, the result must be empty, neither the old text nor the bare
  // argument.
  AfxFormatString1(result, 59143, "MAIL4.VPL");
  EXPECT_TRUE(result.IsEmpty()) << "no such string: " << result.str();
}

// -------------------------------------------------- manifest and version

TEST(Manifest, AsksForTheInvokersRightsOnly) {
  DWORD size = 0;
  const char* data = static_cast<const char*>(
      ResourceData(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, MAKEINTRESOURCEA(1), &size));
  ASSERT_NE(data, nullptr);
  // Built with the resource's size, because resource data has no terminating zero to rely on.
  const std::string manifest(data, size);
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
            std::string::npos)
      << manifest;
}

TEST(VersionRecord, NamesTheProductAndItsVersion) {
  HMODULE version = LoadLibraryA("version.dll");
  ASSERT_NE(version, nullptr);
  // The functions are looked up at run time, so the compiler cannot check these signatures; they
  // must match the Windows declarations, calling convention included.
  auto sizeOf = reinterpret_cast<DWORD(WINAPI*)(LPCSTR, LPDWORD)>(
      reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoSizeA")));
  auto read = reinterpret_cast<BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID)>(
      reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoA")));
  auto query = reinterpret_cast<BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT)>(
      reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueA")));
  // All three pointers are needed below, and calling a null one would crash the test program
  // instead of failing the case.
  ASSERT_TRUE(sizeOf && read && query);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  DWORD handle = 0;
  // A size of 0 means that the program has no version record, and the empty block then fails the
  // next check.
  std::vector<char> block(sizeOf(path, &handle));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(read(path, 0, static_cast<DWORD>(block.size()), block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path gives the fixed part of the record. The pointer leads into `block`, so the block
  // must outlive its use; the same holds for the texts queried below.
  ASSERT_TRUE(query(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  const struct {
    const char* key;
    const char* value;
  } kValues[] = {{"ProductName", "Kestrune"},
                 {"ProductVersion", "1.2.0.0"},
                 {"FileVersion", "1.2.0.0"},
                 {"FileDescription", "Kestrune configuration utility"},
                 {"CompanyName", "Ostrel"}};
  for (const auto& row : kValues) {
    char* value = nullptr;
    // The block name is the language 0409, US English, followed by the code page 04B0, which is
    // 1200, Unicode. Another language or code page in the resource would make every lookup fail.
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + row.key;
    ASSERT_TRUE(query(block.data(), key.c_str(), reinterpret_cast<LPVOID*>(&value), &length))
        << row.key;
    EXPECT_STREQ(value, row.value) << row.key;
  }
  FreeLibrary(version);
}

}  // namespace
