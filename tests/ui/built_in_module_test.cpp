// The UI library's own module over the shipped printer and the shipped resource module:
// counting and filling the tab pages, the constraints in their order, resources that do not
// load, the resources living until UI_DESTROY after a sheet, the manual-duplex instructions
// drawn and owned as they should be, and discovery's configuration copied into the settings.
#include "ui/pages/module/built_in_module.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/win32/gdi.h"
#include "os/win32/modules.h"
#include "os/win32/resources.h"
#include "tests/ui/module_fixture.h"
#include "ui/pages/constraints/layout_constraints.h"
#include "ui/pages/constraints/paper_constraints.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/module/duplex_instructions.h"

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

using namespace uitest;

namespace {

// Plays the host for the module's entry points: it opens a driver instance, takes the UI block the
// instance creates, and hands the module a GUIData of its own, so that each test can choose the
// sheet kind and supply its own page array. The tests call UI_INITIALIZE, look at the entries, the
// context and the resource module, and then call UI_DESTROY or leave that to TearDown.
class BuiltinModuleTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    // The module finds its resources under this name in the library folder. Each test gets its own
    // copy, so one test can delete the file without touching the shipped module.
    std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    instance_.reset(new GUIDriverInstance(Open(), RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
    host_ = instance_->CreateUIData();
    ASSERT_NE(host_, nullptr);
    // The module works on the same settings, configuration and driver object as the host block,
    // not on substitutes, so what it writes shows up in the instance's own trees.
    data_.size = sizeof(GUIData);
    data_.driverObject = host_->driverObject;
    data_.settings = host_->settings;
    data_.configuration = host_->configuration;
    data_.moduleHandle = host_->moduleHandle;
    data_.hostBlock = host_;
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT, or simply ends after UI_INITIALIZE, still has a
    // context here. It has to go first, while the settings, the page records and the instance it
    // was built on are alive.
    if (data_.moduleContext) UI_DESTROY(&data_);
    if (host_) {
      // The block goes back with the settings pointer data_ holds now, so DestroyUIData works on
      // the current tree even if a call has replaced it.
      host_->settings = data_.settings;
      instance_->DestroyUIData(host_);
    }
    instance_.reset();
    ModuleHostTest::TearDown();
  }
  // A zeroed page array of `total` entries, each with its page record, as the host makes it.
  void MakeEntries(uint16_t total) {
    // Assigning anew also wipes what an earlier round of a loop left. The old arrays are lost with
    // it, so a context that filled them must be destroyed before this is called again.
    entries_.assign(total, PROPSHEETPAGEW{});
    records_.assign(total, GUIPageRecord{});
    for (uint16_t i = 0; i < total; ++i) {
      // Each record leads back to data_, and the entry's lParam leads to the record. The addresses
      // are taken only after both vectors have their full size, because a later resize could move
      // the elements.
      records_[i] = GUIPageRecord{sizeof(GUIPageRecord), nullptr, 0, &data_, 0, 0, nullptr};
      entries_[i].dwSize = sizeof(PROPSHEETPAGEW);
      entries_[i].lParam = reinterpret_cast<LPARAM>(&records_[i]);
    }
    data_.pageCount = total;
    data_.pages = entries_.data();
  }
  GUIContext* Context() const { return static_cast<GUIContext*>(data_.moduleContext); }
  // Null until UI_INITIALIZE has filled that entry, and null again after UI_DESTROY.
  GPropertyPage* PageAt(size_t index) const { return static_cast<GPropertyPage*>(records_[index].pageObject); }
  // Setting 905 of the job settings, made when missing.
  void SetStraightPaperPath(int16_t value) {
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
  // data_.pages and the lParam of each entry point into these two vectors, so they must not be
  // resized while the module has a context.
  std::vector<PROPSHEETPAGEW> entries_;
  std::vector<GUIPageRecord> records_;
};

TEST_F(BuiltinModuleTest, InterfaceVersionIsTwo) { EXPECT_EQ(UI_INTERFACEVERSION(), 2u); }

TEST_F(BuiltinModuleTest, CountingCallsAnswerBySheetKindAndBuildNothing) {
  struct Case {
    uint32_t sheetKind;
    int16_t count;
  } cases[] = {
      {kUISheetDocument, 4}, {1, 4}, {2, 4}, {kUISheetDevice, 1}, {kUISheetDocument | kUISheetDevice, 5}, {0, 0}};
  // A second argument of 0 asks only for the number of tabs. No page array has been made at this
  // point, so the call has to answer from sheetKind alone: four tabs for the document kinds, one
  // for the device kind, and 4 + 1 = 5 for both together.
  for (const Case& c : cases) {
    data_.sheetKind = c.sheetKind;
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
    uint16_t first, total;
    std::vector<Tab> tabs;  // from the first index on
  } cases[] = {
      {"device sheet from index 3", kUISheetDevice, 3, 4, {{7000, 600}}},
      {"document and device sheets from index 1",
       kUISheetDocument | kUISheetDevice,
       1,
       6,
       {{3000, 300}, {6000, 500}, {2000, 200}, {1000, 100}, {7000, 600}}},
      {"document sheets", kUISheetDocument, 0, 4, {{3000, 300}, {6000, 500}, {2000, 200}, {1000, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_.sheetKind = c.sheetKind;
    MakeEntries(c.total);
    // The argument carries the first free index and the size of the whole array, while the return
    // value counts only the tabs this module added. With first 1 and total 6 the answer is 5.
    ASSERT_EQ(UI_INITIALIZE(&data_, UIPageArgument(c.first, c.total)), int16_t(c.tabs.size()));
    ASSERT_NE(Context(), nullptr);
    HMODULE resources = GetResourceModule();
    ASSERT_NE(resources, nullptr);
    for (uint16_t i = 0; i < c.total; ++i) {
      const PROPSHEETPAGEW& entry = entries_[i];
      // Entries outside the module's own range must stay as MakeEntries left them. For the device
      // sheet with first 3 and one tab, entries 0 to 2 are skipped here and only entry 3 is
      // compared.
      if (i < c.first || i >= c.first + c.tabs.size()) {
        EXPECT_EQ(entry.pszTemplate, nullptr) << "entry " << i << " belongs to another module";
        EXPECT_EQ(records_[i].pageObject, nullptr);
        continue;
      }
      // Tabs are numbered from the first index: with first 1, entry 3 is compared with tabs[2],
      // dialog 2000 and help 200.
      const Tab& tab = c.tabs[i - c.first];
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
    // The handle saved before UI_DESTROY is asked about, since GetResourceModule no longer returns
    // it. This tells a module that was really unloaded from one that was merely forgotten.
    EXPECT_EQ(ModuleResources(resources), nullptr) << "and with it the module";
  }
}

TEST_F(BuiltinModuleTest, ConstraintsComeInTheirOrder) {
  const std::vector<std::type_index> options = {
      typeid(GPaperSizeConstraint),    typeid(GDestinationBinConstraint), typeid(GTrayMediaConstraint),
      typeid(GDuplexConstraint),       typeid(GBookletConstraint),        typeid(GStapleConstraint),
      typeid(GResolutionConstraint),   typeid(GPermissionConstraint),     typeid(GJobRetentionConstraint),
      typeid(GScaleConstraint),        typeid(GFitToPaperConstraint),     typeid(GAutoConfigConstraint),
      typeid(GSourceMirrorConstraint), typeid(GTrueTypeBitmapConstraint), typeid(GMediaTypeConstraint),
      typeid(GPrinterModelConstraint)};
  // A document sheet puts the finishing layout constraint ahead of the sixteen shared ones. With
  // both sheet kinds the list is the same as for the document sheet alone, so nothing is added
  // twice.
  std::vector<std::type_index> document = {typeid(GFinishingLayoutConstraint)};
  document.insert(document.end(), options.begin(), options.end());
  struct Case {
    uint32_t sheetKind;
    std::vector<std::type_index> kinds;
  } cases[] = {{kUISheetDocument, document}, {kUISheetDevice, options}, {kUISheetDocument | kUISheetDevice, document}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheetKind);
    data_.sheetKind = c.sheetKind;
    MakeEntries(5);
    ASSERT_GT(UI_INITIALIZE(&data_, UIPageArgument(0, 5)), 0);
    std::vector<std::type_index> kinds;
    for (const auto& constraint : Context()->GetConstraints()) {
      // typeid gives the dynamic type only for an expression that refers to the object itself.
      // Applied to the pointer, it would yield the same type for every constraint.
      const auto& object = *constraint;
      kinds.push_back(typeid(object));
    }
    // Has to stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(kinds.size(), c.kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], c.kinds[i]) << "constraint " << i;
    UI_DESTROY(&data_);
  }
}

TEST_F(BuiltinModuleTest, ResourcesThatDoNotLoadGiveNoPages) {
  // Removes the fixture's copy before the first request, so the load fails for the page request
  // and for the instructions request alike. UI_DESTROY must also cope with the null context that
  // remains.
  std::filesystem::remove(libraryFolder_.File("TRVRES.DLL"));
  data_.sheetKind = kUISheetDocument;
  MakeEntries(4);
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(0, 4)), 0);
  EXPECT_EQ(data_.moduleContext, nullptr);
  for (const PROPSHEETPAGEW& entry : entries_) EXPECT_EQ(entry.pszTemplate, nullptr);
  EXPECT_EQ(UI_INITIALIZE(&data_, kUIDuplexInstructions), 0) << "nor instructions";
  EXPECT_EQ(UI_DESTROY(&data_), 0);
  EXPECT_EQ(GetResourceModule(), nullptr);

  // The failed loads hold nothing: once the file is back, the next request loads it.
  std::filesystem::copy_file(TRV_UI_RESOURCE_MODULE, libraryFolder_.File("TRVRES.DLL"));
  // The same data_ and the same entries serve again, which shows that the failed calls left
  // nothing behind in them. TearDown destroys the context made here.
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(0, 4)), 4);
  EXPECT_NE(GetResourceModule(), nullptr);
}

TEST_F(BuiltinModuleTest, EntriesPastThePageArrayAreNotFilled) {
  data_.sheetKind = kUISheetDocument;
  MakeEntries(5);
  // Four tabs from index 2 would need entries 2 to 5, but the array ends at entry 4. The module
  // fills none of them, not even the three that would fit, and still returns 4 so that the host
  // can notice the excess.
  EXPECT_EQ(UI_INITIALIZE(&data_, UIPageArgument(2, 5)), 4) << "the host sees too many and takes them back";
  for (const PROPSHEETPAGEW& entry : entries_) EXPECT_EQ(entry.pszTemplate, nullptr);
  EXPECT_EQ(GetResourceModule(), nullptr);
}

// The sheet function of the test: hands compstui the module's entries.
std::vector<PROPSHEETPAGEW>* sheetEntries = nullptr;
// Called by CommonPropertySheetUIW for several reasons, but pages can be added only at INIT; the
// others are just acknowledged. It reads sheetEntries, which must therefore be set before the
// sheet is opened. A page that is refused ends the call with a negative result.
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
  // CommonPropertySheetUIW returns only when the sheet closes, so what holds during the sheet has
  // to be recorded from inside the modal loop. The click on OK then ends that loop; without it the
  // test would hang.
  UserHostOnModalIdle([&](HWND sheet) {
    loadedDuringSheet = ModuleResources(resources) != nullptr;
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
  std::vector<int> matches;    // probes that showed the expected bitmap, per picture
  std::vector<int> probes;     // probes made, per picture
  int rearDiffersFromTop = 0;  // probes where 2210 and 2211 differ
};

// Reads one pixel through a memory DC. The previous object is selected back before the DC is
// deleted, because a bitmap can be selected into only one DC at a time and callers read the same
// bitmap again and delete it later.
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

// Must run while the dialog is open: it reads the controls' pixels and loads the expected bitmaps
// from the module's resources. Painting comes before any probe, since the comparison is with what
// the controls have actually drawn.
void ProbePictures(HWND dialog, bool straight, Shown& shown) {
  shown.owner = GetWindow(dialog, GW_OWNER);
  UserHostPaintWindow(dialog);
  // Only the first picture depends on the paper path: sheets are taken from the rear when it is
  // straight, otherwise from the top. The other two are the same in both rounds.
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
    // Half of the spare room lies on each side: a bitmap 40 wide in a control 100 wide starts at
    // (100 - 40) / 2 = 30.
    const int left = (client.right - size.cx) / 2, topEdge = (client.bottom - size.cy) / 2;
    HDC dc = GetDC(control);
    int matches = 0, probes = 0;
    // Every third pixel in both directions is enough to recognise a picture and saves most of the
    // slow GetPixel calls. A width of 10 is probed at 0, 3, 6 and 9.
    for (int y = 0; y < size.cy; y += 3) {
      for (int x = 0; x < size.cx; x += 3) {
        ++probes;
        if (GetPixel(dc, left + x, topEdge + y) == BitmapPixel(expected, x, y)) ++matches;
        // Counts where the two candidates for the first picture differ at the probed points. If
        // this stayed 0, a full match would not prove that the right one of the two was shown.
        if (picture.first == kTakeSheetsPictureId && BitmapPixel(top, x, y) != BitmapPixel(rear, x, y)) {
          ++shown.rearDiffersFromTop;
        }
      }
    }
    ReleaseDC(control, dc);
    // LoadBitmapW gives the caller a bitmap of its own, which must be freed with DeleteObject.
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
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, application,
                              reinterpret_cast<HMENU>(uintptr_t(5)), nullptr, nullptr);
  for (bool straight : {false, true}) {
    SCOPED_TRACE(straight ? "straight paper path" : "top bin");
    SetStraightPaperPath(straight ? 1 : 0);
    // The focus is on a child control, yet the expected owner is the window that contains it. That
    // makes the test tell the two apart.
    SetFocus(edit);
    MakeEntries(1);
    Shown shown;
    UserHostOnModalIdle([&](HWND dialog) {
      ProbePictures(dialog, straight, shown);
      SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      return true;
    });
    // Returns after the callback has closed the dialog, so shown is complete by the next line.
    EXPECT_EQ(UI_INITIALIZE(&data_, kUIDuplexInstructions), 1);
    EXPECT_EQ(shown.owner, application) << "the focus window's dialog owns it";
    ASSERT_EQ(shown.matches.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown.matches[i], shown.probes[i]) << "picture " << i;
    EXPECT_GT(shown.rearDiffersFromTop, 0) << "the probes tell the two first pictures apart";
    EXPECT_NE(Context(), nullptr) << "the context waits for UI_DESTROY";
    EXPECT_TRUE(IsWindowEnabled(application));
    // Each round needs a fresh context; this also lets the next line check that the resources went
    // with it.
    UI_DESTROY(&data_);
    EXPECT_EQ(GetResourceModule(), nullptr);
  }
}

TEST_F(BuiltinModuleTest, InstructionsWithoutAFocusBelongToTheDesktopsTopWindow) {
  CreateWindowExW(0, u"#32770", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  SetFocus(nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  // Taken before the call, because the instructions dialog is itself a top-level window and would
  // change the answer once it is open.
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

namespace {

// Puts the attribute in place of the parent's direct child with its key.
void Put(MPersistentObject* parent, MPersistentObject* attribute) {
  ASSERT_NE(parent, nullptr);
  // The removed attribute belongs to the caller and is deleted here; when the key is absent,
  // deleting null does nothing. The new attribute then belongs to the parent.
  delete parent->RemoveDescendantByKey(attribute->GetKey());
  parent->AddChild(attribute);
}

// The texts all get key 0, so only their order in the list tells them apart.
GAttributeComposite* Strings(int32_t key, std::initializer_list<const char*> texts) {
  auto* list = new GAttributeComposite(key);
  for (const char* text : texts) list->AddChild(new GStringAttribute(text, 0));
  return list;
}

// Each configuration receives its own GBin objects with the same names and numbers, since a
// composite holds its children itself. The selected id should be one of the ids listed.
GPaperHandlingDevice* Unit(const char* name, int32_t kind, int32_t optional, int32_t installed,
                           std::initializer_list<uint16_t> configurations, uint16_t selected,
                           std::initializer_list<std::pair<const char*, int16_t>> bins = {}) {
  auto* unit = new GPaperHandlingDevice(RWCString(name), kind, optional, installed, 0, 0);
  for (uint16_t id : configurations) {
    auto* configuration = new GAttributeComposite(0);
    for (const auto& bin : bins) configuration->AddChild(new GBin(RWCString(bin.first), bin.second));
    unit->AddConfiguration(id, configuration);
  }
  unit->SelectConfiguration(selected);
  return unit;
}

// Checks the copy from found_, the device settings under the instance's printer attributes, to
// options_, the printer options of the job settings. Options start with marker values (-7, "old",
// "old bin", "old type"), so a test can tell a value that was written from one left alone.
class ConfigToSettingsTest : public BuiltinModuleTest {
 protected:
  void SetUp() override {
    BuiltinModuleTest::SetUp();
    found_ = instance_->GetPrinterAttributes()->FindByKey(keys::printer::kDeviceSettings);
    ASSERT_NE(found_, nullptr);
    options_ = data_.settings->FindByKey(keys::settings::kPrinterOptions);
    ASSERT_NE(options_, nullptr);
    // Every setting the copy may write, with a value that no copy writes.
    for (int32_t key : {313, 307, 308, 310, 239, 275, 213, 274, 520}) Put(options_, new GValueAttribute(-7, key));
    for (int32_t key : {315, 316}) Put(options_, new GStringAttribute("old", key));
    Put(options_, Strings(314, {"old bin"}));
    Put(options_, Strings(701, {"old type"}));
  }
  // The key must be present with a plain value, which SetUp ensures; the result of the cast is
  // used without a check.
  int16_t Option(int32_t key) { return DynCast<GValueAttribute>(options_->FindByKey(key))->GetValue(); }
  std::string Text(int32_t key) { return DynCast<GStringAttribute>(options_->FindByKey(key))->GetValue().std(); }
  // The iterator belongs to the caller and stands before the first child, so Next comes before
  // Current. Texts keep the order of the tree.
  std::vector<std::string> List(int32_t key) {
    std::vector<std::string> texts;
    std::unique_ptr<MPersistentIterator> it(options_->FindByKey(key)->CreateIterator());
    while (it->Next()) texts.push_back(DynCast<GStringAttribute>(it->Current())->GetValue().std());
    return texts;
  }
  // Lays out a full discovery result in which only the status varies: with 1 the copy stops after
  // the status, with 2 it goes through. The units are chosen so that each rule for picking one has
  // a candidate that must be passed over.
  void Discovered(int16_t status) {
    Put(found_, new GValueAttribute(status, 313));
    // The range's value is 24, its fourth argument, and that is what has to arrive in option 307,
    // not one of the bounds 4 and 40.
    Put(found_, new GRangeAttribute(4, 40, 2, 24, 202));
    Put(found_, new GValueAttribute(1, 204));
    Put(found_, new GValueAttribute(1, 231));
    Put(found_, Strings(701, {"Bond", "Card"}));
    Put(found_, new GValueAttribute(2, 226));
    Put(found_, new GValueAttribute(3, 441));
    auto* units = new GAttributeComposite(90);
    // Comes first among the output units and has a bin numbered within 4 to 17, so its name or bin
    // would appear in the options if the installed flag were not respected.
    units->AddChild(Unit("Z9007", kOutputUnit, 1, 0, {9}, 9, {{"Ignored", 5}}));  // not installed
    units->AddChild(
        Unit("Mailbox", kOutputUnit, 1, 1, {2, 3}, 3, {{"Bin 3", 3}, {"Bin 4", 4}, {"Bin 17", 17}, {"Bin 18", 18}}));
    // Also installed and optional, with bin 5 in the accepted range: only the rule that the first
    // such unit wins keeps "Stack" and configuration 6 out.
    units->AddChild(Unit("Stacker", kOutputUnit, 1, 1, {6}, 6, {{"Stack", 5}}));  // a second one
    units->AddChild(Unit("Z9002", kInputUnit, 1, 1, {1}, 1));
    units->AddChild(Unit("Z9003", kInputUnit, 1, 1, {1}, 1));  // a second optional input
    units->AddChild(Unit("Z9004", kInputUnit, 1, 1, {1}, 1));
    // Not optional and with two configurations, so its selected one, 5, goes to option 274. The
    // unit after it would make that 8 if a single configuration counted.
    units->AddChild(Unit("Trays", kInputUnit, 0, 1, {4, 5}, 5));
    units->AddChild(Unit("Fixed", kOutputUnit, 0, 1, {8}, 8));  // one configuration: nothing
    Put(found_, units);
  }

  MPersistentObject* found_ = nullptr;
  MPersistentObject* options_ = nullptr;
};

TEST_F(ConfigToSettingsTest, IncompleteDiscoveryChangesOnlyItsStatus) {
  Discovered(1);
  // The call reports 0 here just as it does for a completed discovery, so the options themselves
  // have to show the difference.
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data_), 0);
  EXPECT_EQ(Option(313), 1);
  for (int32_t key : {307, 308, 310, 239, 275, 213, 274, 520}) EXPECT_EQ(Option(key), -7) << key;
  EXPECT_EQ(Text(315), "old");
  EXPECT_EQ(Text(316), "old");
  EXPECT_EQ(List(314), std::vector<std::string>{"old bin"});
  EXPECT_EQ(List(701), std::vector<std::string>{"old type"});
}

TEST_F(ConfigToSettingsTest, CompletedDiscoveryFillsThePrinterOptions) {
  Discovered(2);
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data_), 0);
  const struct {
    int32_t key;
    int16_t value;
    const char* what;
  } values[] = {
      {313, 2, "status"},
      {307, 24, "memory: the range's value"},
      {308, 1, "duplex unit"},
      {310, 1, "collation"},
      {239, 1, "job storage: a disk is there"},
      {213, 3, "the installed output unit's configuration"},
      {275, 1, "the Z9004 feeder"},
      {274, 5, "the fixed unit with several configurations"},
      {520, 3, "held jobs"},
  };
  // Key 226 was discovered as 2 but option 239 is expected as 1: the option says whether there is
  // a disk, not the discovered number. Held jobs, in contrast, pass through unchanged as 3.
  for (const auto& v : values) EXPECT_EQ(Option(v.key), v.value) << v.key << ": " << v.what;
  EXPECT_EQ(Text(316), "Mailbox") << "the first installed optional output unit";
  EXPECT_EQ(Text(315), "Z9001") << "Z9002 is stored as Z9001, and a second input unit is ignored";
  EXPECT_EQ(List(314), (std::vector<std::string>{"Bin 4", "Bin 17"})) << "bins 4 to 17 only";
  EXPECT_EQ(List(701), (std::vector<std::string>{"Bond", "Card"}));
}

TEST_F(ConfigToSettingsTest, CompletedDiscoveryWithoutOptionsClearsTheOldOnes) {
  Discovered(2);
  // The list of units is present but empty, which is a finding in itself: no options are
  // installed. Names and the feeder flag are therefore cleared rather than kept.
  Put(found_, new GAttributeComposite(90));
  Put(found_, new GValueAttribute(0, 226));
  // Here the attribute is missing altogether instead of being 0, and so option 520 must keep its
  // marker. Compare key 226 above, whose discovered 0 is copied.
  delete found_->RemoveDescendantByKey(441);
  EXPECT_EQ(UI_CONFIGTOSETTINGS(&data_), 0);
  EXPECT_EQ(Text(315), "");
  EXPECT_EQ(Text(316), "");
  EXPECT_EQ(Option(275), 0);
  EXPECT_EQ(Option(239), 0) << "no disk";
  EXPECT_EQ(Option(520), -7) << "nothing discovered about held jobs";
  EXPECT_EQ(Option(274), -7);
  EXPECT_EQ(List(314), std::vector<std::string>{"old bin"}) << "listed only for an installed output unit";
}

}  // namespace
