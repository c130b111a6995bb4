// The UI library's own module over the shipped printer and the shipped resource module:
// counting and filling the tab pages, the constraints in their order, resources that do not
// load, the resources living until UI_DESTROY after a sheet, the manual-duplex instructions
// drawn and owned as they should be, and discovery's configuration copied into the settings.
#include "ui/pages/module/builtinmodule.h"

#include "engine/core/attributekeys.h"
#include "engine/core/bin.h"
#include "engine/core/papdev.h"
#include "engine/core/rangeattr.h"
#include "engine/core/strattr.h"
#include "engine/core/valueattr.h"
#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"
#include "tests/ui/modulefixture.h"
#include "ui/pages/constraints/pendingconstraint.h"
#include "ui/pages/framework/propertypage.h"
#include "ui/pages/framework/uicontext.h"
#include "ui/pages/framework/uiresources.h"
#include "ui/pages/module/duplexinstructions.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Calls the module's entry points on a host block that a real driver instance has made. SetUp
// copies the pointers of that block into data_; a test then picks a sheetKind, sizes the page
// array with MakeEntries, calls UI_INITIALIZE and reads what the call left in the entries, the
// page records and moduleContext. A live context has to go through UI_DESTROY before MakeEntries
// runs again, because the records that lead to its pages are replaced there. Tests that open a
// dialog or a sheet register their idle callback first, since the opening call returns after the
// window has closed.
class BuiltinModuleTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    // The resource module has to lie in the library folder before UI_INITIALIZE is asked for
    // pages; with the file gone the answer is 0 pages.
    std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    instance_.reset(new GUIDriverInstance(Open(), RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    host_ = instance_->CreateUIData();
    ASSERT_NE(host_, nullptr);
    data_.size = sizeof(GUIData);
    data_.driverObject = host_->driverObject;
    data_.settings = host_->settings;
    data_.configuration = host_->configuration;
    data_.moduleHandle = host_->moduleHandle;
    data_.hostBlock = host_;
  }
  void TearDown() override {
    // Some tests end with a live context and leave it to this line. It comes first because data_
    // still points at the settings and driver object taken from host_, which is given back next.
    if (data_.moduleContext) UI_DESTROY(&data_);
    // host_ is null when an assertion in SetUp failed early, as TearDown runs even then.
    if (host_) {
      // DestroyUIData is handed host_ and not data_, so the settings pointer goes back first in
      // case a call has put another one into data_.
      host_->settings = data_.settings;
      instance_->DestroyUIData(host_);
    }
    instance_.reset();
    ModuleHostTest::TearDown();
  }
  // A zeroed page array of `total` entries, each with its page record, as the host makes it.
  void MakeEntries(uint16_t total) {
    // assign may move both arrays, so pointers into the earlier ones, including data_.pages, are
    // dead until they are set again below.
    entries_.assign(total, PROPSHEETPAGEW{});
    records_.assign(total, GUIPageRecord{});
    for (uint16_t i = 0; i < total; ++i) {
      records_[i] = GUIPageRecord{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
      entries_[i].dwSize = sizeof(PROPSHEETPAGEW);
      // The entry carries the address of its record, so records_ must keep its size from here
      // until the pages are destroyed.
      entries_[i].lParam = reinterpret_cast<LPARAM>(&records_[i]);
    }
    data_.pageCount = total;
    data_.pages = entries_.data();
  }
  GUIContext* Context() const { return static_cast<GUIContext*>(data_.moduleContext); }
  // Null for an entry the module did not fill, and null again after UI_DESTROY. The index is not
  // checked against the size of records_.
  GPropertyPage* PageAt(size_t index) const { return static_cast<GPropertyPage*>(records_[index].pageObject); }
  // Setting 905 of the job settings, made when missing.
  void SetStraightPaperPath(int16_t value) {
    // A later call in the same test finds the attribute added by the first one and just changes
    // its value.
    auto* path = DynCast<GValueAttribute>(data_.settings->FindByKey(keys::pages::kStraightPaperPath));
    if (!path) {
      path = new GValueAttribute(0, keys::pages::kStraightPaperPath);
      data_.settings->AddChild(path);
    }
    path->SetValue(value);
  }

  std::unique_ptr<GUIDriverInstance> instance_;
  GUIHostData* host_ = nullptr;
  GUIData data_{};
  std::vector<PROPSHEETPAGEW> entries_;
  std::vector<GUIPageRecord> records_;
};

TEST_F(BuiltinModuleTest, InterfaceVersionIsTwo) { EXPECT_EQ(UI_INTERFACEVERSION(), 2u); }

TEST_F(BuiltinModuleTest, CountingCallsAnswerBySheetKindAndBuildNothing) {
  struct Case {
    uint32_t sheetKind;
    int16_t count;
  } cases[] = {{kUISheetDocument, 4}, {1, 4}, {2, 4}, {kUISheetDevice, 1}, {kUISheetDocument | kUISheetDevice, 5},
               {0, 0}};
  for (const Case& c : cases) {
    data_.sheetKind = c.sheetKind;
    // A second argument of 0 asks for the count alone. MakeEntries has not run, so data_.pages is
    // still null and counting has to manage without a page array. The combined kind adds up: 4
    // document tabs and 1 device tab make 5.
    EXPECT_EQ(UI_INITIALIZE(&data_, 0), c.count) << c.sheetKind;
    EXPECT_EQ(data_.moduleContext, nullptr);
    EXPECT_EQ(GetResourceModule(), nullptr) << "counting loads no resources";
  }
}

TEST_F(BuiltinModuleTest, FillingPutsEachTabIntoItsEntry) {
  struct Tab {
    uint16_t dialogId, helpId;
  };
  struct Case {
    const char* what;
    uint32_t sheetKind;
    // total is the length of the whole array and first the index where this module's tabs begin.
    // With first 1 and total 6, the five tabs take entries 1 to 5 and entry 0 stays with its
    // zeroes.
    uint16_t first, total;
    std::vector<Tab> tabs;  // from the first index on
  } cases[] = {
      {"device sheet from index 3", kUISheetDevice, 3, 4, {{7000, 600}}},
      {"document and device sheets from index 1", kUISheetDocument | kUISheetDevice, 1, 6,
       {{3000, 300}, {6000, 500}, {2000, 200}, {1000, 100}, {7000, 600}}},
      {"document sheets", kUISheetDocument, 0, 4, {{3000, 300}, {6000, 500}, {2000, 200}, {1000, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_.sheetKind = c.sheetKind;
    MakeEntries(c.total);
    ASSERT_EQ(UI_INITIALIZE(&data_, UIPageArgument(c.first, c.total)), int16_t(c.tabs.size()));
    ASSERT_NE(Context(), nullptr);
    HMODULE resources = GetResourceModule();
    ASSERT_NE(resources, nullptr);
    for (uint16_t i = 0; i < c.total; ++i) {
      const PROPSHEETPAGEW& entry = entries_[i];
      if (i < c.first || i >= c.first + c.tabs.size()) {
        EXPECT_EQ(entry.pszTemplate, nullptr) << "entry " << i << " belongs to another module";
        EXPECT_EQ(records_[i].pageObject, nullptr);
        continue;
      }
      const Tab& tab = c.tabs[i - c.first];
      // This compares pointer values, not text: MAKEINTRESOURCEW turns the dialog number itself
      // into the pointer.
      EXPECT_EQ(entry.pszTemplate, MAKEINTRESOURCEW(tab.dialogId)) << i;
      EXPECT_EQ(entry.hInstance, resources);
      EXPECT_EQ(entry.pfnDlgProc, &PropertyPageProc);
      EXPECT_EQ(entry.dwFlags, kPageRightToLeftReading | kPageHasHelp);
      ASSERT_NE(PageAt(i), nullptr);
      EXPECT_EQ(PageAt(i)->GetDialogId(), tab.dialogId);
      EXPECT_EQ(PageAt(i)->GetHelpId(), tab.helpId);
      EXPECT_EQ(PageAt(i)->GetContext(), Context());
    }
    EXPECT_EQ(UI_DESTROY(&data_), 0);
    for (const GUIPageRecord& record : records_) EXPECT_EQ(record.pageObject, nullptr);
    EXPECT_EQ(data_.moduleContext, nullptr);
    EXPECT_EQ(GetResourceModule(), nullptr) << "the last reference is gone";
    // The handle was kept from before UI_DESTROY, because GetResourceModule no longer returns it;
    // here it serves just as a key for the lookup.
    EXPECT_EQ(ModuleResources(resources), nullptr) << "and with it the module";
  }
}

TEST_F(BuiltinModuleTest, ConstraintsComeInTheirOrder) {
  const std::vector<std::string> options = {
      "GPaperSizeConstraint",    "GDestinationBinConstraint", "GTrayMediaConstraint",   "GDuplexConstraint",
      "GBookletConstraint",      "GStapleConstraint",         "GResolutionConstraint",  "GPermissionConstraint",
      "GJobRetentionConstraint", "GScaleConstraint",          "GFitToPaperConstraint",  "GAutoConfigConstraint",
      "GSourceMirrorConstraint", "GTrueTypeBitmapConstraint", "GMediaTypeConstraint",   "GPrinterModelConstraint"};
  // A document sheet puts one constraint ahead of the 16 shared ones. The combined kind expects
  // the same 17 names, so the shared ones must not appear a second time for the device sheet.
  std::vector<std::string> document = {"GFinishingLayoutConstraint"};
  document.insert(document.end(), options.begin(), options.end());
  struct Case {
    uint32_t sheetKind;
    std::vector<std::string> names;
  } cases[] = {{kUISheetDocument, document}, {kUISheetDevice, options}, {kUISheetDocument | kUISheetDevice, document}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheetKind);
    data_.sheetKind = c.sheetKind;
    // Five entries hold the largest case, 4 document tabs and 1 device tab; the smaller cases
    // leave the rest unfilled.
    MakeEntries(5);
    ASSERT_GT(UI_INITIALIZE(&data_, UIPageArgument(0, 5)), 0);
    std::vector<std::string> names;
    for (const auto& constraint : Context()->GetConstraints()) {
      const auto* pending = dynamic_cast<const GPendingConstraint*>(constraint.get());
      // A constraint of another type becomes "?", so it shows up as a difference in the list
      // instead of a null dereference.
      names.push_back(pending ? pending->GetName() : "?");
    }
    EXPECT_EQ(names, c.names);
    UI_DESTROY(&data_);
  }
}

TEST_F(BuiltinModuleTest, ResourcesThatDoNotLoadGiveNoPages) {
  std::filesystem::remove(libraryFolder_.File("TRVRES.DLL"));
  data_.sheetKind = kUISheetDocument;
  MakeEntries(4);
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(0, 4)), 0);
  EXPECT_EQ(data_.moduleContext, nullptr);
  for (const PROPSHEETPAGEW& entry : entries_) EXPECT_EQ(entry.pszTemplate, nullptr);
  EXPECT_EQ(UI_INITIALIZE(&data_, kUIDuplexInstructions), 0) << "nor instructions";
  // Destroying without a context is allowed and answers 0, which a host relies on when the fill
  // gave no pages.
  EXPECT_EQ(UI_DESTROY(&data_), 0);
  EXPECT_EQ(GetResourceModule(), nullptr);

  // The failed loads hold nothing: once the file is back, the next request loads it.
  std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"));
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(0, 4)), 4);
  EXPECT_NE(GetResourceModule(), nullptr);
}

TEST_F(BuiltinModuleTest, EntriesPastThePageArrayAreNotFilled) {
  data_.sheetKind = kUISheetDocument;
  MakeEntries(5);
  // Four tabs from index 2 would need entries 2 to 5, but the array ends at 4. The call still
  // answers 4, yet it fills none, not even the three that would fit, and loads no resources.
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(2, 5)), 4) << "the host sees too many and takes them back";
  for (const PROPSHEETPAGEW& entry : entries_) EXPECT_EQ(entry.pszTemplate, nullptr);
  EXPECT_EQ(GetResourceModule(), nullptr);
}

// The sheet function of the test: hands compstui the module's entries.
std::vector<PROPSHEETPAGEW>* sheetEntries = nullptr;
// The entries come through the global sheetEntries, which the test must set before it opens the
// sheet; the LPARAM is unused. A page that cannot be added gives a negative answer, which reports
// failure to compstui.
LONG AddEntries(PROPSHEETUI_INFO* info, LPARAM) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
  for (PROPSHEETPAGEW& entry : *sheetEntries) {
    if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, LPARAM(&entry), 0)) return -1;
  }
  return 1;
}

TEST_F(BuiltinModuleTest, ResourcesStayThroughTheSheetAndGoWithUIDestroy) {
  data_.sheetKind = kUISheetDocument | kUISheetDevice;
  MakeEntries(5);
  ASSERT_EQ(UI_INITIALIZE(&data_, UIPageArgument(0, 5)), 5);
  HMODULE resources = GetResourceModule();
  bool loadedDuringSheet = false;
  bool pageKnowsItsWindow = false;
  // Runs while the sheet is open, so both flags are taken at a moment the test body cannot reach.
  // The click on OK ends the sheet; without it CommonPropertySheetUIW would not return.
  UserHostOnModalIdle([&](HWND sheet) {
    loadedDuringSheet = ModuleResources(resources) != nullptr;
    // Entry 0 is asked because a property sheet creates a page's window when the page is first
    // shown, and the sheet opens on its first page.
    pageKnowsItsWindow = PageAt(0)->GetWindow() != nullptr;
    SendMessageW(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
    return true;
  });
  sheetEntries = &entries_;
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, AddEntries, 0, &result), 1);
  EXPECT_TRUE(loadedDuringSheet);
  EXPECT_TRUE(pageKnowsItsWindow);
  EXPECT_NE(ModuleResources(resources), nullptr) << "the pages keep the resources after the sheet closed";
  UI_DESTROY(&data_);
  EXPECT_EQ(ModuleResources(resources), nullptr);
}

// What the instructions dialog showed: its owner, and per picture whether every probed pixel
// was the one of the expected bitmap (centred in the control).
struct Shown {
  HWND owner = nullptr;
  std::vector<int> matches;     // probes that showed the expected bitmap, per picture
  std::vector<int> probes;      // probes made, per picture
  int rearDiffersFromTop = 0;   // probes where 2210 and 2211 differ
};

// The old bitmap is selected back before the DC goes, since a bitmap can be in one memory DC at a
// time and the next probe selects it again.
COLORREF BitmapPixel(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return colour;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

void ProbePictures(HWND dialog, bool straight, Shown& shown) {
  shown.owner = GetWindow(dialog, GW_OWNER);
  // Painting has to come before the probes, which read the pixels the controls have drawn.
  UserHostPaintWindow(dialog);
  const std::pair<INT, UINT> pictures[] = {
      {kTakeSheetsPictureId, straight ? kTakeFromRearBitmapId : kTakeFromTopBitmapId},
      {kLoadTrayPictureId, kLoadTrayBitmapId},
      {kPressKeyPictureId, kPressKeyBitmapId}};
  HBITMAP top = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(kTakeFromTopBitmapId));
  HBITMAP rear = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(kTakeFromRearBitmapId));
  for (const auto& picture : pictures) {
    HWND control = GetDlgItem(dialog, picture.first);
    HBITMAP expected = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(picture.second));
    SIZE size = BitmapSize(expected);
    RECT client{};
    GetClientRect(control, &client);
    // Mirrors the centring of the picture: a bitmap 60 wide in a control 100 wide starts at 20. A
    // change in how the dialog places or rounds it must be made here too.
    const int left = (client.right - size.cx) / 2, topEdge = (client.bottom - size.cy) / 2;
    HDC dc = GetDC(control);
    int matches = 0, probes = 0;
    // Every third pixel in both directions is probed, about one in nine; a bitmap 7 wide is read
    // at x 0, 3 and 6.
    for (int y = 0; y < size.cy; y += 3) {
      for (int x = 0; x < size.cx; x += 3) {
        ++probes;
        if (GetPixel(dc, left + x, topEdge + y) == BitmapPixel(expected, x, y)) ++matches;
        // Counted for the first picture alone, the one that depends on the paper path. If the two
        // bitmaps agreed at all probes, a full match would not show which of them was drawn.
        if (picture.first == kTakeSheetsPictureId && BitmapPixel(top, x, y) != BitmapPixel(rear, x, y)) {
          ++shown.rearDiffersFromTop;
        }
      }
    }
    ReleaseDC(control, dc);
    DeleteObject(expected);
    shown.matches.push_back(matches);
    shown.probes.push_back(probes);
  }
  DeleteObject(top);
  DeleteObject(rear);
}

TEST_F(BuiltinModuleTest, InstructionsShowTheirPicturesOverTheFocusWindow) {
  HWND application = CreateWindowExW(0, u"#32770", u"Application", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                     nullptr, nullptr, nullptr);
  // For a child window the menu argument is its control number, here 5. The focus goes to this
  // child so that the test can tell the owning dialog from the focus window itself.
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, application,
                              reinterpret_cast<HMENU>(uintptr_t(5)), nullptr, nullptr);
  for (bool straight : {false, true}) {
    SCOPED_TRACE(straight ? "straight paper path" : "top bin");
    SetStraightPaperPath(straight ? 1 : 0);
    // Set anew each round, so the expected owner does not depend on where the closed dialog left
    // the focus.
    SetFocus(edit);
    MakeEntries(1);
    Shown shown;
    UserHostOnModalIdle([&](HWND dialog) {
      ProbePictures(dialog, straight, shown);
      SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      return true;
    });
    // The value in place of a page argument asks for the instructions dialog. The call returns
    // after the callback has clicked OK, so shown is filled by the next line.
    EXPECT_EQ(UI_INITIALIZE(&data_, kUIDuplexInstructions), 1);
    EXPECT_EQ(shown.owner, application) << "the focus window's dialog owns it";
    // Fatal on purpose, because the loop below indexes three elements.
    ASSERT_EQ(shown.matches.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown.matches[i], shown.probes[i]) << "picture " << i;
    EXPECT_GT(shown.rearDiffersFromTop, 0) << "the probes tell the two first pictures apart";
    EXPECT_NE(Context(), nullptr) << "the context waits for UI_DESTROY";
    // A modal dialog disables its owner while it is open, so the application must be usable again
    // afterwards.
    EXPECT_TRUE(IsWindowEnabled(application));
    UI_DESTROY(&data_);
    EXPECT_EQ(GetResourceModule(), nullptr);
  }
}

TEST_F(BuiltinModuleTest, InstructionsWithoutAFocusBelongToTheDesktopsTopWindow) {
  CreateWindowExW(0, u"#32770", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  SetFocus(nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  // Read before the dialog opens, since the dialog is itself a top-level window and could then be
  // the one on top.
  HWND expected = GetTopWindow(GetDesktopWindow());
  ASSERT_NE(expected, nullptr);
  MakeEntries(1);
  HWND owner = nullptr;
  UserHostOnModalIdle([&owner](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(UI_INITIALIZE(&data_, kUIDuplexInstructions), 1);
  EXPECT_EQ(owner, expected);
}

}  // namespace
