// The UI library's resource module TRVRES.DLL as the build installs it beside libtrvuie.so:
// the texts the pages show read back exactly, every dialog template holds the controls the pages
// bind with their kinds, texts and help ids, the printer picture has the fill points and areas
// the Paper and Configure tabs use, the masks match their pictures, and the version block
// carries the translation the watermark code reads.
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/printer.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "os/win32/basics.h"
#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "os/win32/resources.h"
#include "os/win32/user.h"
#include "os/win32/version.h"
#include "os/win32k/utf.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Right and bottom edges excluded, as the hit test's rectangles are.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Keeps what stands before the last slash: "/a/b/TRVRES.DLL" gives "/a/b". A path without a slash
// comes back whole.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Loads the resource module once for a whole suite and shares the handle through a static member.
// PrinterPicture derives from this class, so the same pair of functions loads and frees the module
// again for that suite.
class UiResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folders have to be known before the load below, which gives a bare file name and no
    // path.
    Win32HostAddModuleFolder(FolderOf(TRV_UI_RESOURCE_MODULE));
    Win32HostAddModuleFolder(FolderOf(TRV_TEST_RESOURCE_MODULE_932));
    // The result is not checked here. SetUp does that, so a failed load is reported by each test
    // of the suite.
    module_ = LoadLibraryW(u"TRVRES.DLL");
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    // Cleared so that a later suite whose load fails sees null instead of a freed handle.
    module_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "TRVRES.DLL does not load beside the UI library"; }

  // Static because the suite's set-up runs before any fixture object exists.
  static HMODULE module_;
};

HMODULE UiResources::module_ = nullptr;

// A row with a null text is a check as well: it demands that the module has no string under that
// id.
struct StringRow {
  UINT id;
  const char16_t* text;  // null: the id has no string
};

// Written from the pages' message texts; \n is a line break of the message box.
const StringRow kStrings[] = {
    {5100, u"Incompatible Options"},
    {5101, u"The \"Print on Both Sides\" (duplexing) feature is not available with the paper type you selected."},
    {5102, u"The \"Print on Both Sides\" (duplexing) feature is not available with the paper size you selected."},
    {5103,
     u"The selected paper type cannot be used with the current tray. The paper Source setting will be changed "
     u"to Tray 1."},
    {5104,
     u"The selected paper size cannot be used with the current tray. The paper Source setting will be changed "
     u"to Tray 1."},
    {5105, u"The selected tray is incompatible with the currently selected paper type."},
    {5106, u"The selected tray is incompatible with the currently selected paper size."},
    {5107, nullptr},
    {5108, u"To use this feature, set \"% of Normal Size\" to 100 (see \"Effects\" tab)."},
    {5109, u"To use this feature, set \"Pages Per Sheet\" to 1 (see \"Finishing\" tab)."},
    {5110,
     u"To use this feature, turn off the \"Send TrueType as Bitmaps\" option (see \"Finishing\" tab, click "
     u"\"Details...\")."},
    {5111, u"This feature is not available with the currently selected paper size (see \"Paper\" tab)."},
    {5112, u"This feature is not available with the currently selected paper type (see \"Paper\" tab)."},
    {5113, nullptr},
    {5114, nullptr},
    {5115, u"To use this feature, set the \"Booklet Printing\" option to Off (see \"Finishing\" tab)."},
    {5116, u"To use this feature, set the paper size to Letter or A4 (see \"Paper\" tab)."},
    {5117, u"To use this feature, turn off the \"Staple\" option (see \"Finishing\" tab)."},
    {5118, u"The \"Staple\" feature is not available with the paper size you selected."},
    {5119, nullptr},
    {5134, nullptr},
    {5135, u"To use this feature, turn off the \"Print Document On:\" option (see \"Effects\" tab)."},
    {5136,
     u"These options were automatically set to match your printer's configuration. \nClick the \"Update Now\" "
     u"button to reload these settings."},
    {5137,
     u"This feature is not available because you do not have permission \nto save system settings on this "
     u"computer."},
    {5138, u"The \"Staple\" feature is not available with the paper type you selected."},
    {5139, nullptr},
    {5140,
     u"The selected paper size cannot be used with the current destination bin. \nThe destination bin setting "
     u"will be changed to Top Bin (Face-Down)."},
    {5141,
     u"The selected paper type cannot be used with the current destination bin. \nThe destination bin setting "
     u"will be changed to Top Bin (Face-Down)."},
    {5142, u"This destination bin cannot be used with the currently selected paper size (see \"Paper\" tab)."},
    {5143, u"This destination bin cannot be used with the currently selected paper type (see \"Paper\" tab)."},
    {5144,
     u"The configuration settings cannot be updated automatically because \nbidirectional communication is "
     u"not available now."},
    {5145,
     u"This feature is not available when the paper type is Cardstock, Labels, or Transparency (see \"Paper\" "
     u"tab)."},
    {5146, nullptr},
    {5151, nullptr},
    {5152, u"This feature is not available when Resolution is set to Truedot 1200."},
    {5153, u"To use this feature, turn off the \"Send Page as Raster\" option."},
    {5301,
     u"Although your document will be formatted for the paper size indicated, it will be printed \non the "
     u"paper size specified on the \"Effects\" tab."},
    {5302,
     u"If you're getting unexpected results, turn off the \"Collate\" option in your \napplicaton's Print "
     u"dialog before using the stapler.  Also, please note that \nthe stapler can handle no more than 20 pages "
     u"at a time."},
    {7095, u"Paper Type Warning"},
    {7096,
     u"Attention : You have optimized your printing mode for Cardstock. Printing on other media (especially "
     u"transparencies or thin paper) could result in performance problems with your printer."},
    {7097, u" Change the setting before printing on other media."},
    {11008, u"A custom paper already exists with that name.  Do you want to replace the existing item?"},
    {11009, u"A custom paper already exists with that name.  Please choose another name."},
    {11010, u"There are too many custom papers defined.  Please delete some before adding new ones."},
    {11011, u"Custom Paper Problem"},
    {11012, u"There are too many Quick Sets defined.  Please delete some before adding new ones."},
    {11013, u"This feature is always selected with the currently selected paper size (see \"Paper\" tab)."},
    {11014,
     u"The paper size you selected will require setting \"% of Normal Size\" to 100,\n\"Pages Per Sheet\" to 1 "
     u"and \"Booklet Printing\" to Off.\nContinue?"},
    {11017, nullptr},
    {11053, u"A Quick Set with that name already exists.  \nDo you want to replace it with the current settings?"},
    {11054, u"A Quick Set with that name already exists and cannot \nbe replaced.  Please use another name."},
    {11081,
     u"You cannot add a new watermark because the list is full.  You may edit existing watermarks, \nor you "
     u"may delete unused ones to make more room."},
    {11902, nullptr},
    {11909, u"For Your Information"},
    {12001, u"Invalid DEVMODE structure"},
    {12002, u"Invalid resolution"},
    {12003, u"Paper size not supported on the device"},
    {12004, u"Mismatch: User selected a tray that has not been installed."},
    {12005, u"Mismatch: User selected duplexing when duplex unit not installed."},
    {12006, u"Mismatch: User selected collation when Printer Based Collation not enabled."},
    {12132, nullptr},
    {13002, nullptr},
    {13005, nullptr},
    {13111,
     u"This driver could not install a system font. Please upgrade your driver with the latest version, "
     u"available on the QX web site."},
    {13112, u"Driver Upgrade Required"},
    {13600, u"Are you sure you want to delete the selected item?"},
    {13601, u"Warning"},
    {13602, u"That item can't be added because the name is either reserved, in use or zero-length."},
    {13620, nullptr},
    {13623, nullptr},
    {13626, nullptr},
    {14001, nullptr},
    {14004, nullptr},
    // The paper types that are named but never listed hold the stored names.
    {11101, u"Auto Select"},
    {11103, u"Preprinted"},
    {11104, u"Letterhead"},
    {11106, u"Prepunched"},
    {11109, u"Recycled"},
    {11110, u"Color"},
    {11111, u"Cardstock"},
    // A new font DIMM of slot s is named by the string 13194 + s (slots 6 to 9).
    {13199, nullptr},
    {13200, u"DIMM Fonts 1"},
    {13201, u"DIMM Fonts 2"},
    {13202, u"DIMM Fonts 3"},
    {13203, u"DIMM Fonts 4"},
    {13204, nullptr},
    // Texts the lists and the About box build from.
    {11060, u" (none)"},
    {11052, u" Factory Defaults"},
    {11015, u"Version "},
    {11016, u"4.3.2.192"},
    {11018, u"1256 - CRel. 1256"},
    {11020, u" by "},
    {11021, u" mm."},
    {11022, u" inches"},
    {11072, u" #"},
    {13102, u" (Enabled)"},
    {7068, u"(base)"},
    {7079, u"136 MB"},
    {8004, u"QX Corvane 9100DTN"},
    {10120, u"Custom Size"},
    {11617, u"&Print Document On:"},
    {13105, u"Font Files (*.pfm; *.pcm; *.qxd)"},
    {13110, u"TRVFMG32.DLL"},
};

TEST_F(UiResources, MessageCaptionAndLabelTextsReadBackExactly) {
  for (const StringRow& row : kStrings) {
    // Longer than the longest text in the table. LoadStringW cuts a string that does not fit, and
    // a cut text would fail the comparison.
    WCHAR text[512];
    // The answer is the number of characters without the terminator, and 0 when the string does
    // not exist.
    INT length = LoadStringW(module_, row.id, text, 512);
    if (!row.text) {
      EXPECT_EQ(length, 0) << row.id << " should have no string";
      continue;
    }
    EXPECT_EQ(std::u16string(text), row.text) << row.id;
    // Compared apart from the text because the text above ends at the first null character. A
    // string with a null inside it could pass that comparison, but its length would be too great.
    EXPECT_EQ(length, static_cast<INT>(std::char_traits<char16_t>::length(row.text))) << row.id;
  }
}

// Kinds of controls, by class and the low style bits that tell them apart.
enum class Kind {
  kGroup,
  kCheck,
  kRadio,
  kPush,
  kOwnerDraw,
  kStatic,
  kEdit,
  kUpDown,
  kDropList,
  kComboEdit,
  kList,
  kScrollBar
};

// Indexes the names by the enumerator's value, so the array has to follow the order of Kind. A
// kind inserted in one of the two alone would shift the names after it, and one added at the end
// of the enum alone would read past the array.
const char* KindName(Kind kind) {
  static const char* const names[] = {"group",          "check box",       "radio",    "push button",
                                      "owner-drawn",    "static",          "edit",     "up-down",
                                      "drop-down list", "combo with edit", "list box", "scroll bar"};
  return names[static_cast<int>(kind)];
}

// Compares the whole text, with case and ampersands. The second argument must not be null, which
// the caller ensures by leaving rows without a text before it gets here.
bool SameText(const std::u16string& a, const char16_t* b) { return a == b; }

// Decides by the window class first, and for buttons and combo boxes also by the type bits in the
// style. The edit, list, static, scroll bar and up-down kinds need just the class.
bool IsKind(const DialogControl& control, Kind kind) {
  std::u16string name = control.className;
  // Class names are matched without regard to case, so "Button" and "BUTTON" are one class.
  // Characters from 128 up pass through unchanged, since tolower is defined only for the values of
  // an unsigned char.
  std::transform(name.begin(), name.end(), name.begin(), [](char16_t c) { return c < 128 ? std::tolower(c) : c; });
  // The low four bits of a button's style hold its type as one number, not as separate flags, so
  // they are compared as a whole.
  const DWORD type = control.style & 0xF;
  switch (kind) {
    case Kind::kGroup:
      return name == u"button" && type == BS_GROUPBOX;
    case Kind::kCheck:
      // The self-switching type and the one the page switches by itself both count as a check box.
      // Radio buttons below are treated alike.
      return name == u"button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
    case Kind::kRadio:
      return name == u"button" && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
    case Kind::kPush:
      // The default button of a dialog has a type of its own, so an OK button would not be
      // recognized without the second comparison.
      return name == u"button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    case Kind::kOwnerDraw:
      return name == u"button" && type == BS_OWNERDRAW;
    case Kind::kStatic:
      return name == u"static";
    case Kind::kEdit:
      return name == u"edit";
    case Kind::kUpDown:
      return name == u"msctls_updown32";
    case Kind::kDropList:
      // The low two bits form a number here: 3 is the pure drop-down list and 2 the one with an
      // edit field. Testing a single bit would mix them up, as 3 contains the bit of 2.
      return name == u"combobox" && (control.style & 3) == CBS_DROPDOWNLIST;
    case Kind::kComboEdit:
      return name == u"combobox" && (control.style & 3) == CBS_DROPDOWN;
    case Kind::kList:
      return name == u"listbox";
    case Kind::kScrollBar:
      return name == u"scrollbar";
  }
  // Reached only with a value that is not one of the enumerators.
  return false;
}

// One control: the text is the control's own, or (label) that of the static or group right
// before it, which names it; hidden controls start without WS_VISIBLE.
struct ControlRow {
  int32_t id;
  Kind kind;
  const char16_t* text;  // null: not checked
  DWORD help;
  // Rows that leave out the last two fields describe a visible control with its own text. A row
  // ending in kLabel takes its text from the control before it, and one ending in "false, true" is
  // a hidden control.
  bool label = false;
  bool hidden = false;
};

// Lists what a template has to hold. A control of the template that has no row is not an error,
// and the order of the rows means nothing, since the controls are looked up by id.
struct DialogRow {
  UINT id;
  // May be null, and then the title is not compared; the row of dialog 11535 uses this.
  const char16_t* title;
  DWORD help;
  std::vector<ControlRow> controls;
};

using K = Kind;
// Gives the bare true at the end of a row a name that can be read in the table.
constexpr bool kLabel = true;

// The controls every document tab shares.
std::vector<ControlRow> WithCommon(std::vector<ControlRow> rows, bool accessTip) {
  // The tab's own rows come in by value and the shared ones are added behind them. A mistake in
  // these rows therefore shows in all four tabs that are built with this function.
  rows.push_back({1010, K::kGroup, u"&Quick Sets", 0});
  rows.push_back({1011, K::kComboEdit, nullptr, 902});
  rows.push_back({1012, K::kPush, nullptr, 903});
  // Set for the tabs 1000 and 3000. For the other two the row is just left out, which does not
  // demand that the control is missing.
  if (accessTip) rows.push_back({1013, K::kOwnerDraw, nullptr, 0});
  rows.push_back({1070, K::kOwnerDraw, nullptr, 901});
  rows.push_back({11525, K::kOwnerDraw, nullptr, 0});
  return rows;
}

// Dialogs 9000 and 13000 share this list and differ in the four rows at the end. The fields are
// given once so that the two templates cannot drift apart in what is asked of them.
std::vector<ControlRow> QualityDetails(bool edgeSmoothing) {
  std::vector<ControlRow> rows = {
      {9001, K::kGroup, u"Current Setting", 0},
      {9002, K::kStatic, nullptr, 0},
      {9004, K::kGroup, u"&Graphics Settings", 0},
      {9007, K::kGroup, u"&Output Settings", 0},
      {9003, K::kGroup, u"&Font Settings", 0},
      {9025, K::kStatic, u"Complex Graphics:", 0},
      {9027, K::kStatic, u"Halftone:", 0},
      {9020, K::kStatic, u"Rendering Mode:", 0},
      {9008, K::kStatic, u"Resolution:", 326},
      {9009, K::kDropList, nullptr, 326},
      {9005, K::kRadio, u"Use QX Vorlix", 316},
      {9006, K::kRadio, u"Use More Memory", 317},
      {9021, K::kRadio, u"Automatic", 335},
      {9022, K::kRadio, u"Send Graphics as Vector", 336},
      {9023, K::kRadio, u"Send Graphics as Raster", 337},
      {9024, K::kRadio, u"Send Page as Raster", 338},
      {9028, K::kCheck, u"Print Images Lighter", 352},
      {9015, K::kCheck, u"Scale Patterns (WYSIWYG)", 331},
      {9026, K::kCheck, u"Print all Text as Black", 346},
      {3021, K::kCheck, u"Send TrueType as Bitmaps", 313},
      {3023, K::kOwnerDraw, nullptr, 0},
      {1, K::kPush, u"OK", 0},
      {2, K::kPush, u"Cancel", 0},
      {9, K::kPush, u"Help", 0},
  };
  // Added for dialog 9000. For 13000 these controls are not looked for, and their absence is not
  // checked.
  if (edgeSmoothing) {
    rows.push_back({9012, K::kStatic, u"Sheravel (Velmar):", 0});
    rows.push_back({9013, K::kRadio, u"On", 329});
    rows.push_back({9014, K::kRadio, u"Off", 330});
    rows.push_back({9018, K::kOwnerDraw, nullptr, 0});
  }
  return rows;
}

// Builds the table anew at each call, and the four tests that use it each loop over their own
// copy. A help id of 0 in a row is compared like any other, so it demands that the template gives
// none.
std::vector<DialogRow> Dialogs() {
  return {
      {1000, u"Basics", 100,
       WithCommon({{1020, K::kGroup, u"&Copies", 0},
                   {1021, K::kEdit, u"1", 101},
                   {1022, K::kUpDown, nullptr, 101},
                   {1024, K::kStatic, u"Copy", 101},
                   {1023, K::kStatic, u"Copies", 101, false, true},
                   {1030, K::kGroup, u"&Orientation", 0},
                   {1031, K::kRadio, u"Portrait", 102},
                   {1032, K::kRadio, u"Landscape", 103},
                   {1033, K::kCheck, u"Rotated", 104},
                   {1050, K::kPush, u"A&bout...", 105}},
                  true)},
      {2000, u"Paper", 200,
       WithCommon(
           {{2013, K::kStatic, u"Size is:", 0},
            {2015, K::kDropList, nullptr, 0},
            {2014, K::kStatic, nullptr, 0},
            {2016, K::kPush, u"Custom...", 0},
            {2024, K::kOwnerDraw, nullptr, 0},
            {2025, K::kOwnerDraw, nullptr, 0},
            {2019, K::kStatic, u"Source Tray is:", 0},
            {2020, K::kDropList, nullptr, 0},
            {2017, K::kStatic, u"&Optimize for:", 0},
            {2018, K::kDropList, nullptr, 0},
            {2021, K::kOwnerDraw, nullptr, 0},
            {2010, K::kOwnerDraw, nullptr, 0},
            {2011, K::kStatic, nullptr, 0, false, true},
            {2012, K::kStatic, nullptr, 0, false, true},
            {2022, K::kCheck, u"&Use different paper for first page", 0},
            {2023, K::kStatic, nullptr, 0, false, true},
            {2056, K::kRadio, u"No back cover", 0},
            {2057, K::kRadio, u"Use the first page source", 0},
            {2058, K::kRadio, u"Use an alternate source:", 0},
            // Shown by the back-cover wrapper for its page only.
            {2059, K::kStatic, u"All pages after the first page will print using this source.", 0, false, true},
            {2060, K::kStatic, u"This option appends a blank page from an alternate paper source.", 0, false, true}},
           false)},
      {3000, u"Finishing", 300,
       WithCommon({{3010, K::kGroup, u"&Document Options", 0},
                   {3011, K::kCheck, u"Print on Both Sides", 302},
                   {3036, K::kStatic, u"(Manually)", 0},
                   {3012, K::kCheck, u"Flip Pages Up", 303},
                   {3042, K::kCheck, u"Straight Paper Path", 353},
                   {3024, K::kStatic, u"Booklet Printing:", 301},
                   {3025, K::kDropList, nullptr, 301},
                   {3027, K::kCheck, u"Staple", 305},
                   {3015, K::kEdit, u"1", 323},
                   {3016, K::kUpDown, nullptr, 323},
                   {3017, K::kStatic, u"Pages per &Sheet", 323},
                   {3019, K::kCheck, u"Print Page Borders", 324},
                   {3040, K::kStatic, u"Page Order:", 0},
                   {3041, K::kDropList, nullptr, 325},
                   {3030, K::kGroup, u"&Print Quality", 0},
                   {3031, K::kRadio, u"Best Quality", 310},
                   {3032, K::kRadio, u"", 315},
                   {3033, K::kRadio, u"Custom", 312},
                   {3034, K::kPush, u"Details...", 321},
                   {3035, K::kCheck, u"Sparnix (Save Toner)", 314},
                   {3013, K::kOwnerDraw, nullptr, 0},
                   {3018, K::kOwnerDraw, nullptr, 0},
                   {3026, K::kOwnerDraw, nullptr, 0},
                   {3028, K::kOwnerDraw, nullptr, 0}},
                  true)},
      {5000,
       u"Watermark Details",
       0,
       {{5002, K::kList, u"&Current Watermarks", 510, kLabel},
        {5003, K::kPush, u"New", 511},
        {5004, K::kPush, u"Delete", 512},
        {5006, K::kEdit, u"&Watermark Message", 521, kLabel},
        {5020, K::kOwnerDraw, nullptr, 0},
        {5008, K::kRadio, u"Diagonal", 513},
        {5009, K::kRadio, u"Horizontal", 528},
        {5021, K::kRadio, u"Angle", 527},
        {5022, K::kEdit, nullptr, 525},
        {5025, K::kUpDown, nullptr, 524},
        {5012, K::kDropList, u"Name:", 515, kLabel},
        {5014, K::kDropList, u"Shading:", 516, kLabel},
        {5019, K::kDropList, u"Style:", 517, kLabel},
        {5024, K::kDropList, u"Color:", 523, kLabel},
        {5016, K::kEdit, u"Size:", 0, kLabel},
        {5017, K::kUpDown, nullptr, 0},
        {1070, K::kOwnerDraw, nullptr, 0},
        {1, K::kPush, u"OK", 0},
        {2, K::kPush, u"Cancel", 0},
        {9, K::kPush, u"Help", 0}}},
      {6000, u"Effects", 500,
       WithCommon({{6019, K::kOwnerDraw, nullptr, 0},
                   {6020, K::kGroup, nullptr, 0},
                   {6024, K::kCheck, u"&Print Document On:", 507},
                   {6033, K::kDropList, nullptr, 508},
                   {6034, K::kCheck, u"Scale to Fit", 509},
                   {6026, K::kOwnerDraw, nullptr, 0},
                   {6021, K::kEdit, nullptr, 0},
                   {6022, K::kStatic, u"% of Normal Size", 0},
                   {6023, K::kScrollBar, nullptr, 506},
                   {6025, K::kOwnerDraw, nullptr, 0},
                   {6014, K::kOwnerDraw, nullptr, 0},
                   {6011, K::kDropList, nullptr, 501},
                   {6012, K::kCheck, u"First Page Only", 503},
                   {6013, K::kPush, u"Edit...", 502}},
                  false)},
      {7000,
       u"Configure",
       600,
       {{7054, K::kGroup, u"Printer Model", 0},
        {7081, K::kDropList, nullptr, 612},
        {7020, K::kGroup, u"&Paper Handling Options", 0},
        {7039, K::kCheck, u"Duplexing Unit", 607},
        {7023, K::kCheck, u"Allow Manual Duplexing", 628},
        {7025, K::kCheck, u"Allow Scaling from Large Paper", 629},
        {7038, K::kStatic, u"Optional Paper Sources:", 0},
        {7037, K::kDropList, nullptr, 604},
        {7040, K::kGroup, u"&Memory Options", 0},
        {7067, K::kStatic, u"Printer Memory", 0},
        {7066, K::kDropList, nullptr, 631},
        {7071, K::kGroup, u"&Fonts", 0},
        {7047, K::kCheck, u"Font DIMM(s)", 614},
        {7048, K::kPush, u"Configure...", 615},
        {2021, K::kOwnerDraw, nullptr, 606},
        {11525, K::kOwnerDraw, nullptr, 0}}},
      {7100,
       u"Configure Font DIMMs",
       616,
       {{7102, K::kStatic,
         u"Click \"Add...\" to add a new font DIMM and register the DIMM fonts with the driver.  You can also enable "
         u"or disable specific fonts on a DIMM.",
         0},
        {7110, K::kPush, u"Add...", 619},
        {7104, K::kStatic, u"Installed DIMMs:", 0},
        {7105, K::kList, nullptr, 620},
        {7108, K::kStatic, u"Fonts on DIMM:", 0},
        {7109, K::kList, nullptr, 621},
        {7106, K::kPush, u"Enable Font", 623},
        {7107, K::kPush, u"Remove", 622},
        {1, K::kPush, u"OK", 0},
        {2, K::kPush, u"Cancel", 0},
        {9, K::kPush, u"Help", 0}}},
      {7200,
       u"Add Font DIMM",
       0,
       {{7202, K::kStatic,
         u"Click \"Browse...\" to change the location of the font files that will be used by the driver for this "
         u"font DIMM.",
         0},
        {7206, K::kStatic, u"Printer Font File Location:", 0},
        {7205, K::kStatic, u"A:\\", 624},
        {7201, K::kPush, u"Browse...", 625},
        {7203, K::kStatic, u"Font DIMM Name:", 0},
        {7204, K::kEdit, nullptr, 626},
        {1, K::kPush, u"OK", 0},
        {2, K::kPush, u"Cancel", 0}}},
      {7300,
       u"Error Configuring DIMM Fonts",
       0,
       {{7308, K::kStatic,
         u"The TrueType font(s) listed below must be installed into Windows before the driver can select the font "
         u"on the DIMM.",
         0},
        {7309, K::kList, nullptr, 0},
        {7305, K::kStatic,
         u"The font file(s) listed below could not be added because this driver does not support the font file "
         u"format.",
         0},
        {7306, K::kList, nullptr, 0},
        {7302, K::kStatic,
         u"The font file(s) listed below could not be added because the files were invalid or damaged", 0},
        {7303, K::kList, nullptr, 0},
        {1, K::kPush, u"OK", 0}}},
      {7400,
       u"Print on Both Sides Instructions",
       0,
       {{2070, K::kOwnerDraw, nullptr, 0},
        {2071, K::kOwnerDraw, nullptr, 0},
        {2072, K::kOwnerDraw, nullptr, 0},
        {1, K::kPush, u"Close", 0}}},
      {8000,
       u"Custom Paper Size",
       219,
       {{2050, K::kComboEdit, nullptr, 0},
        {2051, K::kPush, nullptr, 0},
        {8, K::kPush, u"Close", 0},
        {11411, K::kEdit, nullptr, 0},
        {11412, K::kUpDown, nullptr, 0},
        {11430, K::kStatic, u"in.", 0},
        {11432, K::kStatic, u"mm.", 0, false, true},  // the unit labels start in inches
        {11421, K::kEdit, nullptr, 0},
        {11422, K::kUpDown, nullptr, 0},
        {11431, K::kStatic, u"in.", 0},
        {11433, K::kStatic, u"mm.", 0, false, true},
        {2052, K::kPush, u"&Use Millimeters", 0},
        {9, K::kPush, u"Help", 0}}},
      {9000, u"Print Quality Details", 332, QualityDetails(true)},
      {13000, u"Print Quality Details", 332, QualityDetails(false)},
      {11511,
       u"Quick Sets",
       0,
       {{11513, K::kStatic, nullptr, 0},
        {11514, K::kEdit, nullptr, 0},
        {1, K::kPush, u"OK", 0},
        {2, K::kPush, u"Cancel", 0}}},
      {11520,
       u"About This Driver",
       0,
       {{11521, K::kStatic, nullptr, 0},
        {11522, K::kList, nullptr, 0},
        {11523, K::kStatic, nullptr, 0},
        {11524, K::kStatic, nullptr, 0},
        {11527, K::kOwnerDraw, nullptr, 0},
        {1, K::kPush, u"OK", 0}}},
      {11535, nullptr, 0, {{11530, K::kCheck, nullptr, 0}, {1, K::kPush, u"OK", 0}}},
  };
}

// Walks the templates as data, without creating windows. Each template is first indexed by control
// id, and then the rows of the table are looked up in that index.
TEST_F(UiResources, EveryTemplateHoldsTheControlsThePagesBind) {
  for (const DialogRow& dialog : Dialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(dialog.id));
    std::shared_ptr<const DialogTemplate> form = FindDialogTemplate(module_, dialog.id);
    // A missing template ends the test here, so the dialogs after it in the table are not checked
    // in that run.
    ASSERT_NE(form, nullptr);
    if (dialog.title) {
      EXPECT_EQ(form->title, dialog.title);
    }
    EXPECT_EQ(form->helpId, dialog.help);
    // Holds the control's position in the template and not just its presence, because a label is
    // found as the control one position earlier.
    std::map<int32_t, size_t> where;
    for (size_t i = 0; i < form->controls.size(); ++i) {
      int32_t id = form->controls[i].id;
      // Texts and frames that no code looks up share the id -1, so it may occur many times and is
      // kept out of the index.
      if (id == -1) continue;
      // The insertion fails when the id is already there, which shows two controls with one id.
      // The index then keeps the first of them.
      EXPECT_TRUE(where.emplace(id, i).second) << "control " << id << " twice";
    }
    for (const ControlRow& row : dialog.controls) {
      auto found = where.find(row.id);
      if (found == where.end()) {
        // Not fatal, so one run reports all missing controls of the dialog.
        ADD_FAILURE() << "control " << row.id << " missing";
        continue;
      }
      const DialogControl& control = form->controls[found->second];
      EXPECT_TRUE(IsKind(control, row.kind)) << "control " << row.id << " is not a " << KindName(row.kind);
      EXPECT_EQ(control.helpId, row.help) << "control " << row.id;
      // Works both ways: a hidden row must lack WS_VISIBLE and a row not marked so must have it. A
      // control that starts in the wrong state is found either way.
      EXPECT_EQ((control.style & WS_VISIBLE) == 0, row.hidden) << "control " << row.id;
      EXPECT_NE(control.style & WS_CHILD, 0u) << "control " << row.id;
      // A null text and an empty one differ: null skips the comparison, while the empty text of
      // control 3032 demands that the template leaves the text blank.
      if (!row.text) continue;
      if (!row.label) {
        EXPECT_TRUE(SameText(control.text, row.text)) << "control " << row.id << " text";
        continue;
      }
      // The first control of a template has nothing before it, and the unsigned index minus one
      // would wrap round to a huge number.
      ASSERT_GT(found->second, 0u);
      // The order of the template counts here. For the list 5012 the text "Name:" has to stand in
      // the control directly before it, so moving a label elsewhere in the template breaks the
      // row.
      const DialogControl& label = form->controls[found->second - 1];
      EXPECT_TRUE(IsKind(label, K::kStatic) || IsKind(label, K::kGroup)) << "label of " << row.id;
      EXPECT_TRUE(SameText(label.text, row.text)) << "label of " << row.id;
    }
  }
}

// Answers 0 to each message, which tells the dialog manager to do its default handling. The
// dialogs thus appear as their templates make them, without the code of any page.
INT_PTR QuietProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The layer's dialog code builds each template: every control's class exists and every control
// the pages look up is there.
TEST_F(UiResources, EveryTemplateBuildsADialog) {
  for (const DialogRow& dialog : Dialogs()) {
    // Makes a modeless dialog, so the call returns at once and no message loop is needed. An owner
    // is not given.
    HWND window = CreateDialogParamW(module_, MAKEINTRESOURCEW(dialog.id), nullptr, QuietProcedure, 0);
    ASSERT_NE(window, nullptr) << "dialog " << dialog.id;
    for (const ControlRow& row : dialog.controls) {
      // Uses the window tree this time and not the template, so it would also find a control that
      // the template holds but the dialog code did not create.
      EXPECT_NE(GetDlgItem(window, row.id), nullptr) << dialog.id << "/" << row.id;
    }
    // Destroyed before the next one is made, so at most one of these dialogs exists at a time.
    EXPECT_TRUE(DestroyWindow(window));
  }
}

// A page's control that stands where another one stands would cover it; the templates keep every
// control inside its dialog.
TEST_F(UiResources, ControlsLieInsideTheirDialogs) {
  for (const DialogRow& dialog : Dialogs()) {
    std::shared_ptr<const DialogTemplate> form = FindDialogTemplate(module_, dialog.id);
    ASSERT_NE(form, nullptr);
    // Goes through all controls of the template, also those with the id -1 and those without a row
    // in the table.
    for (const DialogControl& control : form->controls) {
      // Combo boxes give the height of their open list.
      const bool combo = IsKind(control, K::kDropList) || IsKind(control, K::kComboEdit);
      EXPECT_GE(control.x, 0) << dialog.id << "/" << control.id;
      EXPECT_GE(control.y, 0) << dialog.id << "/" << control.id;
      // Position, width and the dialog's own size are all in dialog units, so no conversion is
      // needed. Touching the edge is allowed: a control at 10 with a width of 50 fits a dialog 60
      // wide.
      EXPECT_LE(control.x + control.cx, form->cx) << dialog.id << "/" << control.id;
      if (!combo) {
        EXPECT_LE(control.y + control.cy, form->cy) << dialog.id << "/" << control.id;
      }
    }
  }
}

// A label as the control shows it: "&" marks the key letter and is not drawn, "&&" is one "&".
std::u16string Shown(const std::u16string& text) {
  // Used before measuring, since the marks in the stored text would make a label seem wider than
  // it is drawn.
  std::u16string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the mark and takes the next character whatever it is: "&Copies" becomes "Copies",
    // and "A && B" becomes "A & B" because the second mark is copied without being looked at
    // again. A mark at the very end has nothing after it and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown.push_back(text[i]);
  }
  return shown;
}

// Texts the pages put into a template's control in place of its own (string ids).
struct OtherText {
  // The three ids together are one case. A control may occur in several rows, and each of its
  // texts is then measured.
  UINT dialog;
  int32_t control;
  UINT string;
};
constexpr OtherText kOtherTexts[] = {
    {8000, 2052, 11002},
    {8000, 2052, 11003},  // the units button names the other unit
    {7100, 7106, 13100},
    {7100, 7106, 13101},  // Enable Font, Disable Font
};

// Every one-line text of every dialog of the module (a button's label; the text of a static or
// multi-line check box where it has room for one line, or does not wrap) fits its control in
// the dialog's font: a push button less a frame and a pixel each side, a check box or radio
// button less its 13-pixel box and 4-pixel gap, a group box less the label's indent (10) and
// the corner (2).
TEST_F(UiResources, EveryOneLineTextFitsItsControl) {
  // The bundle lists the module's templates themselves, so a dialog that has no row in Dialogs()
  // is measured too.
  std::shared_ptr<const ResourceBundle> bundle = ModuleResources(module_);
  ASSERT_NE(bundle, nullptr);
  // Without this an empty or half-read bundle would leave little to measure and the loop would
  // pass.
  ASSERT_GE(bundle->dialogs.size(), Dialogs().size());
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // Counts the texts that were really compared. The check at the end uses it to show that the
  // exceptions in the loop have not skipped nearly all of them.
  int measured = 0;
  for (const auto& entry : bundle->dialogs) {
    const DialogTemplate& form = entry.second;
    SCOPED_TRACE("dialog " + std::to_string(entry.first));
    LOGFONTW face{};
    // Turns points into pixels at 96 dots per inch: 8 points give 8 * 96 / 72 = 10.67, which
    // MulDiv rounds to 11. The minus sign asks for that height of the characters themselves,
    // without the leading above them.
    face.lfHeight = -MulDiv(form.pointSize, 96, 72);
    face.lfWeight = FW_NORMAL;
    // Strictly less, so that at least one zero of the cleared structure stays behind the copied
    // name as its terminator.
    ASSERT_LT(form.fontFace.size(), size_t(LF_FACESIZE));
    std::copy(form.fontFace.begin(), form.fontFace.end(), face.lfFaceName);
    HFONT font = CreateFontIndirectW(&face);
    ASSERT_NE(font, nullptr);
    // The former font is kept because a font must not be deleted while a device context still
    // holds it.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE line{0, 0};
    // Just the height is used later, as the height of one line. The extent's cy belongs to the
    // font and does not depend on the letters.
    GetTextExtentPoint32W(dc, u"Ag", 2, &line);
    // Created for MapDialogRect below, which needs a real dialog because the size of a dialog unit
    // in pixels comes from that dialog's font.
    HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(entry.first), nullptr, QuietProcedure, 0);
    ASSERT_NE(dialog, nullptr);
    for (const DialogControl& control : form.controls) {
      const bool button = IsKind(control, K::kGroup) || IsKind(control, K::kCheck) || IsKind(control, K::kRadio) ||
                          IsKind(control, K::kPush);
      if (!button && !IsKind(control, K::kStatic)) continue;
      // The template gives a position and a size, but MapDialogRect wants a rectangle. The right
      // and bottom edges are therefore made first, and the size is taken from the mapped edges
      // afterwards.
      RECT place{control.x, control.y, control.x + control.cx, control.y + control.cy};
      ASSERT_TRUE(MapDialogRect(dialog, &place));
      const LONG width = place.right - place.left, height = place.bottom - place.top;
      constexpr DWORD kMultiLine = 0x2000;  // BS_MULTILINE
      const bool boxed = IsKind(control, K::kCheck) || IsKind(control, K::kRadio);
      // The static types up to SS_RIGHT (left, centred and right) break lines on their own, while
      // the other types do not. A check box or radio button wraps only with the multi-line style.
      // Push buttons and groups are measured as one line in any case.
      const bool wraps = (!button && (control.style & 0x1F) <= SS_RIGHT) || (boxed && (control.style & kMultiLine));
      // Room for two lines means the text may wrap, and its full width says nothing then. With a
      // line of 13 pixels, a wrapping control 26 high is left out and one 25 high is measured.
      if (wraps && height >= 2 * line.cy) continue;
      // What is left for the text after the control's own drawing. Of 100 pixels a push button
      // leaves 96, a check box or radio button 83 and a group 88; a static text has all 100.
      LONG room = width;
      if (IsKind(control, K::kPush)) room -= 4;
      if (IsKind(control, K::kCheck) || IsKind(control, K::kRadio)) room -= 13 + 4;
      if (IsKind(control, K::kGroup)) room -= 10 + 2;
      std::vector<std::u16string> texts = {control.text};
      // Adds the texts that a page may set later to the one in the template. The units button 2052
      // of dialog 8000 is measured with three texts this way.
      for (const OtherText& other : kOtherTexts) {
        if (other.dialog != entry.first || other.control != control.id) continue;
        WCHAR buffer[256] = {};
        // A missing string ends the test, since an empty replacement would otherwise be skipped
        // and seem to fit.
        ASSERT_GT(LoadStringW(module_, other.string, buffer, 256), 0) << other.string;
        texts.emplace_back(buffer);
      }
      for (const std::u16string& text : texts) {
        // Controls that get their text at run time are blank in the template; there is nothing to
        // measure, and they do not count.
        if (text.empty()) continue;
        const std::u16string shown = Shown(text);
        SIZE extent{0, 0};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, shown.data(), INT(shown.size()), &extent));
        ++measured;
        EXPECT_LE(extent.cx, room) << "control " << control.id << " \"" << Utf16ToUtf8(shown) << "\" needs "
                                   << extent.cx << " pixels, has " << room;
      }
    }
    // The dialog goes first, then the context gets its old font back, and only then is the font
    // deleted.
    EXPECT_TRUE(DestroyWindow(dialog));
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
  // Shows that the loop did its work. A wrong kind test or an overly wide exception would bring
  // the count down without failing any single text.
  EXPECT_GT(measured, 100);
}

// The printer picture, drawn with the layer's GDI as the illustration draws it.
class PrinterPicture : public UiResources {
 protected:
  void SetUp() override {
    UiResources::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    // Loaded from the module for each test, so a test may paint over it without changing what the
    // next one sees.
    picture_ = LoadBitmapW(module_, MAKEINTRESOURCEW(2200));
    ASSERT_NE(picture_, nullptr);
    // A new memory context holds a bitmap of a single pixel, so drawing needs the picture in its
    // place. That first bitmap is kept because it has to be selected again before the picture can
    // be deleted.
    old_ = SelectObject(dc_, picture_);
    // Read once the picture is selected. The corner pixel stands for the background of the whole
    // picture.
    background_ = GetPixel(dc_, 0, 0);
    face_ = GetSysColor(COLOR_BTNFACE);
    // If the two colours were equal, the fills would change nothing and the checks on them would
    // prove nothing.
    ASSERT_NE(background_, face_);
  }
  void TearDown() override {
    if (dc_) {
      // Releases the picture from the context, without which the deletion below would fail.
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    // Deletes what picture_ holds at the end, which may be a later copy than the one loaded in
    // SetUp.
    if (picture_) DeleteObject(picture_);
  }

  // Replaces the colour at a point with a solid brush, as the illustration does.
  static void Fill(HDC dc, int x, int y, COLORREF color, COLORREF with) {
    HBRUSH brush = CreateSolidBrush(with);
    HGDIOBJ old = SelectObject(dc, brush);
    // In this mode the fill spreads from the point over joined pixels of the given colour and
    // stops at any other. If the point itself has another colour, nothing is painted, so filling a
    // place twice does no harm.
    ExtFloodFill(dc, x, y, color, FLOODFILLSURFACE);
    // The brush has to leave the context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  void FillBackground() {
    // One fill per closed pocket, as a flood cannot cross the printer's outlines. All four look
    // for the original background colour read in SetUp.
    for (POINT p : kFillPoints) Fill(dc_, p.x, p.y, background_, face_);
  }
  // Draws overlay `id` over the picture: XOR, AND with the mask of its background, XOR.
  void Overlay(UINT id) {
    HBITMAP image = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
    // Loaded twice because two versions are needed: this one gets its background recoloured to
    // make the mask, while the other keeps its pixels for the two XOR steps.
    HBITMAP copy = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(copy, nullptr);
    HDC imageDc = CreateCompatibleDC(dc_), copyDc = CreateCompatibleDC(dc_), maskDc = CreateCompatibleDC(dc_);
    // One bit per pixel, which makes the copy from the coloured picture below turn into a
    // yes-or-no choice by colour.
    HBITMAP mask = CreateBitmap(kWidth, kHeight, 1, 1, nullptr);
    HGDIOBJ oldImage = SelectObject(imageDc, image), oldCopy = SelectObject(copyDc, copy),
            oldMask = SelectObject(maskDc, mask);
    // Marks the background. A pixel of the overlay's drawing with this very colour would be taken
    // for background too and not be drawn.
    const COLORREF key = RGB(128, 128, 0);
    // A flood from the corner and not an exchange of the colour everywhere: places inside the
    // drawing that have the background's colour but are closed off keep it, and so count as part
    // of the drawing.
    Fill(copyDc, 0, 0, GetPixel(copyDc, 0, 0), key);
    // Copying colour into a one-bit bitmap sets the pixels that equal the source context's
    // background colour to 1 and all others to 0. The mask thus becomes white around the drawing
    // and black on it.
    SetBkColor(copyDc, key);
    BitBlt(maskDc, 0, 0, kWidth, kHeight, copyDc, 0, 0, SRCCOPY);
    // For one colour byte, take 0x0F in the printer and 0x33 in the overlay: this gives 0x3C.
    // Where the mask is white the AND keeps 0x3C, and the second XOR gives 0x0F back. Where it is
    // black the AND gives 0, and the second XOR leaves 0x33, the overlay.
    BitBlt(dc_, 0, 0, kWidth, kHeight, imageDc, 0, 0, SRCINVERT);
    // The one-bit mask is turned into colours by the target's text and background colours. A new
    // context has black and white there, which the AND needs; other colours set on dc_ would tint
    // the result.
    BitBlt(dc_, 0, 0, kWidth, kHeight, maskDc, 0, 0, SRCAND);
    BitBlt(dc_, 0, 0, kWidth, kHeight, imageDc, 0, 0, SRCINVERT);
    // The three bitmaps are taken out of their contexts first, since a selected bitmap cannot be
    // deleted.
    SelectObject(imageDc, oldImage);
    SelectObject(copyDc, oldCopy);
    SelectObject(maskDc, oldMask);
    DeleteDC(imageDc);
    DeleteDC(copyDc);
    DeleteDC(maskDc);
    DeleteObject(image);
    DeleteObject(copy);
    DeleteObject(mask);
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> pixels;
    // Row by row from the top, so the pixel at x, y is found at y * kWidth + x, the index the part
    // test uses.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc_, x, y));
    return pixels;
  }

  // The overlays are copied with this size as well, so the picture and both overlays have to share
  // it. The tests check that they do.
  static constexpr int kWidth = 150;
  static constexpr int kHeight = 165;
  // The corner reaches the space around the printer, and the other three lie in pockets that its
  // outlines close off.
  static constexpr POINT kFillPoints[] = {{0, 0}, {56, 138}, {30, 125}, {117, 26}};
  HDC dc_ = nullptr;
  HBITMAP picture_ = nullptr;
  // The context's first bitmap, needed to free the picture from it.
  HGDIOBJ old_ = nullptr;
  COLORREF background_ = 0;
  COLORREF face_ = 0;
};

// Fills the corner alone first and looks at the other points while they must still be untouched,
// then fills all four. Checking only the end state would not show whether the extra points are
// needed.
TEST_F(PrinterPicture, FloodFillsTurnTheBackgroundAroundAndInsideThePrinterToTheDialogColour) {
  BITMAP info{};
  // The answer is the number of bytes written, so this makes sure the whole structure was filled
  // before its size fields are read.
  ASSERT_EQ(GetObjectW(picture_, sizeof info, &info), static_cast<INT>(sizeof info));
  EXPECT_EQ(info.bmWidth, kWidth);
  EXPECT_EQ(info.bmHeight, kHeight);
  // Each point starts in a closed pocket of the background: the fill from the corner does not
  // reach the others.
  Fill(dc_, 0, 0, background_, face_);
  for (POINT p : kFillPoints) {
    // The corner is the point that was just filled, so it is left out of the check.
    if (p.x == 0 && p.y == 0) continue;
    EXPECT_EQ(GetPixel(dc_, p.x, p.y), background_) << p.x << "," << p.y;
  }
  // Fills the corner a second time, which does nothing because its pixel no longer has the
  // background colour.
  FillBackground();
  for (POINT p : kFillPoints) EXPECT_EQ(GetPixel(dc_, p.x, p.y), face_) << p.x << "," << p.y;
  // The printer's body and its trays keep their colours.
  for (POINT p : {POINT{50, 40}, POINT{86, 74}, POINT{85, 110}}) EXPECT_NE(GetPixel(dc_, p.x, p.y), face_);
}

struct PrinterPart {
  int number;
  UINT overlay;  // 0: the printer alone
  // Where the fill of a chosen part starts. It has to lie on the part's face and not on a line or
  // a detail, or the fill would colour only that.
  POINT point;
  // Right and bottom edges are outside, as Inside treats them: the area {21, 49, 129, 100} holds
  // columns 21 to 128 and rows 49 to 99.
  RECT area;
};

// Draws the printer anew for each part, floods from the part's point with a colour of its own and
// compares all pixels before and after. What changed is the flood's true extent, which has to stay
// within the part's area.
TEST_F(PrinterPicture, PartPointsLieInTheirAreasOnAFaceThatAFillKeepsInside) {
  const PrinterPart parts[] = {
      {6, 0, {86, 74}, {21, 49, 129, 100}},
      {1, 0, {85, 110}, {22, 93, 127, 122}},
      {3, 2201, {74, 135}, {24, 126, 126, 152}},
      {4, 2202, {74, 135}, {25, 126, 125, 159}},
  };
  for (const PrinterPart& part : parts) {
    SCOPED_TRACE("part " + std::to_string(part.number));
    EXPECT_TRUE(Inside(part.area, part.point));
    if (part.number == 1) {
      // Tray 2's point lies below Tray 1's area, which the hit test asks first.
      EXPECT_FALSE(Inside(parts[0].area, part.point));
    }
    // A fresh composition: the printer with the dialog colour around it and the overlay.
    SelectObject(dc_, old_);
    // Possible because the line above has put the old bitmap back into the context. The new
    // picture goes into picture_, so TearDown frees it.
    DeleteObject(picture_);
    picture_ = LoadBitmapW(module_, MAKEINTRESOURCEW(2200));
    ASSERT_NE(picture_, nullptr);
    SelectObject(dc_, picture_);
    // Before the overlay and not after it: the fill point 56, 138 lies within the areas of both
    // overlays, where the overlay's drawing could hide the background that the fill has to start
    // from.
    FillBackground();
    if (part.overlay) Overlay(part.overlay);
    std::vector<COLORREF> before = Pixels();
    const COLORREF green = RGB(0, 255, 0);
    // Uses whatever colour the point has at this moment, so the test does not have to know the
    // colour of each part's face.
    Fill(dc_, part.point.x, part.point.y, GetPixel(dc_, part.point.x, part.point.y), green);
    std::vector<COLORREF> after = Pixels();
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Compares the snapshots and does not look for green, so a pixel that was green beforehand
        // would not count as recoloured.
        if (before[size_t(y) * kWidth + x] == after[size_t(y) * kWidth + x]) continue;
        ++changed;
        POINT p{x, y};
        EXPECT_TRUE(Inside(part.area, p)) << "recoloured outside the area at " << x << "," << y;
      }
    }
    // Most of the tray's face turns green.
    EXPECT_GT(changed, 500);
  }
}

TEST_F(UiResources, OverlaysDrawOnlyInsideTheirAreas) {
  // The same two areas as those of parts 3 and 4 in the test above, so a change of one has to be
  // made in both.
  const std::pair<UINT, RECT> overlays[] = {{2201, {24, 126, 126, 152}}, {2202, {25, 126, 125, 159}}};
  for (const auto& [id, area] : overlays) {
    HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr) << id;
    // Reads the pixels straight from the bitmap, without a device context.
    std::shared_ptr<const Win32Image> image = ImageOfHandle(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 150);
    EXPECT_EQ(image->height, 165);
    // The corner pixel gives the background, as it does when the overlay's mask is made. Whatever
    // differs from it counts as drawn.
    const uint32_t background = image->pixels[0];
    int drawn = 0;
    for (LONG y = 0; y < image->height; ++y) {
      for (LONG x = 0; x < image->width; ++x) {
        if (image->pixels[size_t(y) * image->width + x] == background) continue;
        ++drawn;
        POINT p{x, y};
        EXPECT_TRUE(Inside(area, p)) << id << " draws at " << x << "," << y;
      }
    }
    // A blank overlay would draw nothing outside its area and pass the loop, so a minimum is
    // demanded as well.
    EXPECT_GT(drawn, 1000) << id;
    DeleteObject(bitmap);
  }
}

// Gives the pixels of a bitmap of the module, or null if it does not load. The bitmap itself is
// deleted before the return, and the shared pointer keeps the pixels for the caller.
std::shared_ptr<const Win32Image> Image(HMODULE module, UINT id) {
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
  if (!bitmap) return nullptr;
  std::shared_ptr<const Win32Image> image = ImageOfHandle(bitmap);
  DeleteObject(bitmap);
  return image;
}

// Pictures drawn through a mask: the mask has the picture's size and is black exactly where the
// picture differs from its background, so that nothing of the background shows and nothing of
// the picture is cut.
TEST_F(UiResources, MasksCoverTheirPicturesExactly) {
  // The picture comes first and its mask second. The last four pictures share the mask 11264, so
  // these four need drawings that all fit the same outline.
  const std::pair<UINT, UINT> pairs[] = {{11251, 11252}, {11253, 11254}, {11255, 11256}, {11260, 11264},
                                         {11261, 11264}, {11262, 11264}, {11263, 11264}};
  for (const auto& [pictureId, maskId] : pairs) {
    std::shared_ptr<const Win32Image> picture = Image(module_, pictureId), mask = Image(module_, maskId);
    ASSERT_NE(picture, nullptr) << pictureId;
    ASSERT_NE(mask, nullptr) << maskId;
    // Equal sizes are demanded first because the loop below uses one index for both pixel arrays.
    ASSERT_EQ(picture->width, mask->width) << pictureId;
    ASSERT_EQ(picture->height, mask->height) << pictureId;
    const uint32_t background = picture->pixels[0];
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
      // The top byte is no part of the colour and is dropped, so black is 0 and white is 0xFFFFFF
      // whatever it holds.
      const uint32_t m = mask->pixels[i] & 0xFFFFFF;
      // Fatal, so that a mask in the wrong colours gives one message and not one for each pixel.
      ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << maskId << " is not black and white";
      if (picture->pixels[i] != background) {
        EXPECT_EQ(m, 0u) << pictureId << " cut at pixel " << i;
      }
    }
  }
}

TEST_F(UiResources, EveryPictureLoadsWithTheSizeItsPlaceTakes) {
  struct Size {
    UINT id;
    LONG width, height;
  };
  // The duplex instructions fill their 68 by 52 dialog-unit buttons; tips and arrows are small.
  const Size bitmaps[] = {{2200, 150, 165}, {2201, 150, 165}, {2202, 150, 165}, {2210, 100, 80},
                          {2211, 100, 80},  {2212, 100, 80},  {2213, 100, 80},  {11280, 16, 16},
                          {11281, 16, 16},  {11282, 16, 16},  {11283, 16, 16}};
  // Loads all of the bitmaps and ends the test at the first that is missing. The comparisons below
  // can therefore use the pictures without testing for null.
  for (const Size& size : bitmaps) {
    std::shared_ptr<const Win32Image> image = Image(module_, size.id);
    ASSERT_NE(image, nullptr) << size.id;
    EXPECT_EQ(image->width, size.width) << size.id;
    EXPECT_EQ(image->height, size.height) << size.id;
  }
  // Pressed tips differ from the normal ones; each kind differs from the other.
  EXPECT_NE(Image(module_, 11280)->pixels, Image(module_, 11281)->pixels);
  // Compares the whole pixel arrays, so a single differing pixel is enough to tell the two
  // pictures apart.
  EXPECT_NE(Image(module_, 11282)->pixels, Image(module_, 11283)->pixels);
  EXPECT_NE(Image(module_, 11280)->pixels, Image(module_, 11282)->pixels);
  // Straight paper path on and off show different first steps.
  EXPECT_NE(Image(module_, 2210)->pixels, Image(module_, 2211)->pixels);

  HCURSOR hand = LoadCursorW(module_, MAKEINTRESOURCEW(11270));
  ASSERT_NE(hand, nullptr);
  std::shared_ptr<const Win32Image> cursor = ImageOfHandle(hand);
  ASSERT_NE(cursor, nullptr);
  // The four bounds are fatal checks because the hot spot is used as an index into the pixels
  // right after them. The pixel's top byte, its opacity, then has to be 0xFF.
  ASSERT_GE(cursor->hotspot.x, 0);
  ASSERT_GE(cursor->hotspot.y, 0);
  ASSERT_LT(cursor->hotspot.x, cursor->width);
  ASSERT_LT(cursor->hotspot.y, cursor->height);
  // The hot spot is on the fingertip, an opaque pixel.
  EXPECT_EQ(cursor->pixels[size_t(cursor->hotspot.y) * cursor->width + cursor->hotspot.x] >> 24, 0xFFu);
  EXPECT_TRUE(DestroyCursor(hand));
  HICON icon = LoadIconW(module_, MAKEINTRESOURCEW(64082));
  ASSERT_NE(icon, nullptr);
  // The width of the large icon size at 96 dots per inch.
  EXPECT_EQ(ImageOfHandle(icon)->width, 32);
  EXPECT_TRUE(DestroyIcon(icon));
}

// Reads the first language and code page pair from a file's version block. Each step that fails
// answers {0, 0}, which matches neither pair the test expects, so a missing version block shows as
// a failed comparison.
std::pair<WORD, WORD> Translation(const std::string& path) {
  const std::u16string name = Utf8ToUtf16(path);
  DWORD handle = 0;
  // Gives the number of bytes needed, and 0 when the file cannot be read or has no version
  // information.
  DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
  if (size == 0) return {0, 0};
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(name.c_str(), handle, size, block.data())) return {0, 0};
  PVOID pairs = nullptr;
  UINT length = 0;
  // The pointer it sets leads into the block and not to a copy, so the block has to live until the
  // bytes are read. Four bytes make one pair, and a shorter value is refused.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &pairs, &length) || length < 4) return {0, 0};
  const uint8_t* bytes = static_cast<const uint8_t*>(pairs);
  // Puts the numbers together from bytes with the low one first: 09 04 E4 04 gives 0x0409 and
  // 0x04E4, which is 1252. This does not depend on the alignment of the data or on the byte order
  // of the machine.
  return {WORD(bytes[0] | bytes[1] << 8), WORD(bytes[2] | bytes[3] << 8)};
}

TEST_F(UiResources, TranslationsReadUsEnglishAndTheTestModulesJapanese) {
  EXPECT_EQ(Translation(TRV_UI_RESOURCE_MODULE), std::make_pair(WORD(0x0409), WORD(1252)));
  EXPECT_EQ(Translation(TRV_TEST_RESOURCE_MODULE_932), std::make_pair(WORD(0x0411), WORD(932)));
  // Loaded by its path while the UI library's own module stays loaded, so two resource modules are
  // open at once.
  HMODULE japanese = LoadLibraryA(TRV_TEST_RESOURCE_MODULE_932);
  ASSERT_NE(japanese, nullptr);
  // A loader that handed back the module already open would fail here, before its texts are
  // mistaken for the other's.
  EXPECT_NE(japanese, module_);
  WCHAR text[64];
  // The string is asked of the second module's own handle, and 0 would mean that it has none under
  // that id.
  ASSERT_GT(LoadStringW(japanese, 11074, text, 64), 0);
  EXPECT_EQ(std::u16string(text), u"社外秘");
  EXPECT_TRUE(FreeLibrary(japanese));
}

// The printer model names its texts by string ids of this module: every one of them loads, and
// the accessories' names read as the model's own display texts.
TEST_F(UiResources, EveryStringIdOfThePrinterModelLoads) {
  // Declared before the buffer and the stream, so the bytes outlive both readers.
  const std::vector<uint8_t> bytes = FileByteVector(TRV_DRIVER_DATA_FILE);
  RWMemInBuf buffer(bytes.data(), bytes.size());
  RWbistream stream(&buffer);
  // Keeps the restored tree to the end of the test. The plain pointers found in it below are not
  // freed one by one.
  std::unique_ptr<MPersistentObject> root(RestoreObjectAs<MPersistentObject>(stream));
  ASSERT_NE(root, nullptr);
  MPersistentObject* tree = root->FindByKey(keys::datafile::kPeripheralTree);
  // A missing tree gives null without a lookup, and DynCast gives null for an object of another
  // class, so one assertion covers both failures.
  GPrinter* printer = tree ? DynCast<GPrinter>(tree->FindByKey(keys::peripherals::kPrinter)) : nullptr;
  ASSERT_NE(printer, nullptr);
  MPersistentObject* attributes = printer->GetConfiguration();
  // Gives the text of a string id, or an empty text when the module has none. It can use module_
  // without a capture because that member is static.
  auto loads = [](UINT id) {
    WCHAR text[256];
    return LoadStringW(module_, id, text, 256) > 0 ? std::u16string(text) : std::u16string();
  };

  GStringAttribute* file401 = DynCast<GStringAttribute>(attributes->FindByKey(keys::printer::kFileName));
  ASSERT_NE(file401, nullptr);
  // The model names the module its string ids belong to. It has to be the one the fixture loads,
  // or the checks below would look the ids up in the wrong place.
  EXPECT_EQ(file401->GetValue().std(), "TRVRES.DLL");

  int named = 0;
  MPersistentObject* devices = attributes->FindByKey(keys::printer::kPaperHandlingDevices);
  ASSERT_NE(devices, nullptr);
  std::unique_ptr<MPersistentIterator> it(devices->CreateIterator());
  // Next has to come before the first Current, as it moves to the first entry and tells whether
  // there is one.
  while (it->Next()) {
    GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(it->Current());
    ASSERT_NE(device, nullptr);
    UINT id = device->GetDisplayString().GetStringId();
    // An id of 0 means that the device's name is not taken from a string resource, so there is
    // nothing to load.
    if (id == 0) continue;
    ++named;
    // The model carries the text beside the id, in UTF-8, and the two must agree. Changing a
    // string in the module without the model, or the other way round, fails here.
    EXPECT_EQ(loads(id), Utf8ToUtf16(device->GetDisplayString().GetText().std())) << device->GetName().std();
  }
  // Keeps the loop honest: if the devices lost their ids they would all be skipped and no text
  // would be compared.
  EXPECT_EQ(named, 11);

  std::vector<UINT> ids;
  // Collects the string id held under a key and says whether the attribute was there. A null
  // object counts as not found, so a missing parent fails the caller's check and does not crash.
  auto value = [&](MPersistentObject* at, int32_t key) {
    GValueAttribute* found = at ? DynCast<GValueAttribute>(at->FindByKey(key)) : nullptr;
    // Goes through 16 bits, the width of a string id, so the sign of a stored value does not
    // spread: -1 becomes 65535 and not 4294967295.
    if (found) ids.push_back(UINT(uint16_t(found->GetValue())));
    return found != nullptr;
  };
  MPersistentObject* second = attributes->FindByKey(keys::ui::kSecondPreset);
  EXPECT_TRUE(value(second, keys::ui::kPresetLabel));
  EXPECT_TRUE(value(second, keys::ui::kPresetDescription));
  MPersistentObject* factory = attributes->FindByKey(keys::ui::kFactoryQuickSets);
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<MPersistentIterator> sets(factory->CreateIterator());
  while (sets->Next()) EXPECT_TRUE(value(sets->Current(), keys::ui::kFactoryQuickSetName));
  MPersistentObject* models = attributes->FindByKey(keys::printer::kModels);
  ASSERT_NE(models, nullptr);
  std::unique_ptr<MPersistentIterator> model(models->CreateIterator());
  // The models name themselves by string id; the printer's quick sets after them by text (370).
  while (model->Next()) {
    // The list of models also holds the quick sets, which are told apart by this key and have no
    // string id to collect.
    if (model->Current()->FindByKey(keys::printer::kQuickSetName)) continue;
    EXPECT_TRUE(value(model->Current(), keys::options::kPrinterModel));
  }
  // Two ids come from the second preset, and the rest from the factory quick sets and the models.
  // A list that came back short would show here, although the ids it did give would load.
  EXPECT_EQ(ids.size(), 9u);
  // The loading is left to the end, so the ids from all three places are checked in one way and a
  // failure names the id.
  for (UINT id : ids) EXPECT_FALSE(loads(id).empty()) << id;
}

}  // namespace
