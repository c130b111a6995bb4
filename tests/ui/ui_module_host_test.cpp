// The property-sheet host over the test UI modules: the blocks' layout, binding modules by
// name (only from the UI library's folder), counting and filling pages, the single page of
// the duplex instructions, adding pages, and the two callbacks the pages talk back through.
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/services/os_version.h"
#include "engine/services/provider.h"
#include "tests/ui/module_fixture.h"
#include "ui/core/common_property_sheet_ui.h"

#include <cstddef>
#include <cstring>
#include <memory>

using namespace uitest;

namespace {

// What the add-page function was asked: every entry offered (a copy) and every result set.
struct SheetCalls {
  // Copies taken at the moment of the call, so what a test reads here is what the host offered
  // then, whatever happens to the host's own page array afterwards.
  std::vector<PROPSHEETPAGEW> offered;
  std::vector<std::pair<LPARAM, LPARAM>> results;  // page handle, result
};

// AddPage is a plain function pointer with no argument for a test's own data, so its record lives
// in one static object. It outlasts a test, which is why SetUp puts a new one in its place.
SheetCalls& Calls() {
  static SheetCalls calls;
  return calls;
}

// Takes entries with a template, as the common property-sheet library does, answering 100, 101, ...
LONG_PTR AddPage(HANDLE sheet, UINT function, LPARAM first, LPARAM second) {
  // The number is a marker that MakeHost puts into the block's propertySheet. A host that handed
  // on some other handle would get 0 for its pages and fail the page counts below.
  if (sheet != reinterpret_cast<HANDLE>(0x5EE7)) return 0;
  SheetCalls& calls = Calls();
  // For a result the two parameters are the page handle and the result, which is the pair the
  // apply test compares.
  if (function == CPSFUNC_SET_RESULT) {
    calls.results.emplace_back(first, second);
    return 1;
  }
  if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return 0;
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(first);
  calls.offered.push_back(*page);
  // The handle follows the place in the order of offering, since the entry is already stored when
  // the size is read: the first entry gives 99 + 1 = 100. An entry without a template is refused
  // with 0 but still takes a number, so after 100, 101 and a refusal the next page would get 103.
  return page->pszTemplate ? LONG_PTR(99 + calls.offered.size()) : 0;
}

// Holds the printer instance that makes and destroys request blocks, with at most one block at a
// time in host_. A test sets up its module scripts, takes a block from MakeHost, runs a GCPSOSUI
// on it and calls Destroy before the fixture takes the block back.
class HostTest : public ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    Calls() = SheetCalls();
    instance_.reset(new GUIDriverInstance(Open(), RWWString(kPrinter), RWWString(kDriver), RWWString(kPort)));
    // A fatal failure here skips the test's body but not TearDown, which then finds host_ still
    // null and has just the instance to drop.
    ASSERT_EQ(server_->LoadDataFile(instance_.get()), 1);
  }
  void TearDown() override {
    // The block goes back through the instance that made it, so this has to come before the reset.
    // A test that destroyed its block itself must have set host_ to null.
    if (host_) instance_->DestroyUIData(host_);
    instance_.reset();
    ModuleHostTest::TearDown();
  }
  // A request block for the modules, pages going to AddPage.
  GUIHostData* MakeHost(const std::vector<const char*>& modules) {
    // A second call in the same test overwrites host_, so the earlier block must have been
    // destroyed by then.
    host_ = instance_->CreateUIData();
    EXPECT_NE(host_, nullptr);
    // The fatal ASSERT macros cannot be used in a function that returns a value. The null is
    // passed on instead, and the tests assert on it before they touch the block.
    if (!host_) return nullptr;
    SetModuleNames(host_->settings, modules);
    host_->propertySheet = reinterpret_cast<HANDLE>(0x5EE7);
    host_->addPage = AddPage;
    host_->sheetKind = kUISheetDocument;
    return host_;
  }

  // Made anew for each test after the base fixture is up, and dropped before the base fixture goes
  // down.
  std::unique_ptr<GUIDriverInstance> instance_;
  // Not to be deleted: a block is given back with DestroyUIData.
  GUIHostData* host_ = nullptr;
};

// Each field lies after the one before it, in this order.
template <size_t N>
void ExpectRising(const size_t (&offsets)[N]) {
  // Starts at the second field, as each is compared with the one before. The comparison is strict,
  // so two fields at the same offset fail as well.
  for (size_t at = 1; at < N; ++at) EXPECT_LT(offsets[at - 1], offsets[at]) << "field " << at;
}

// The first part compares the order of the fields and not their exact offsets, so it holds for any
// pointer size and padding. The second part runs one page through the host and follows the links
// between the blocks: host block to module block, page entry to page record, and record back to
// module block.
TEST_F(HostTest, BlocksKeepTheirFieldOrderAndCarryTheirOwnSizes) {
  ExpectRising(
      {offsetof(GUIHostData, size), offsetof(GUIHostData, driverObject), offsetof(GUIHostData, platformVersion),
       offsetof(GUIHostData, settings), offsetof(GUIHostData, configuration), offsetof(GUIHostData, moduleHandle),
       offsetof(GUIHostData, sheetKind), offsetof(GUIHostData, access), offsetof(GUIHostData, propertySheet),
       offsetof(GUIHostData, addPage), offsetof(GUIHostData, ownerWindow), offsetof(GUIHostData, sheetCallback),
       offsetof(GUIHostData, sheetParameter), offsetof(GUIHostData, result), offsetof(GUIHostData, moduleBlock)});
  ExpectRising({offsetof(GUIData, size), offsetof(GUIData, driverObject), offsetof(GUIData, settings),
                offsetof(GUIData, configuration), offsetof(GUIData, moduleHandle), offsetof(GUIData, sheetKind),
                offsetof(GUIData, access), offsetof(GUIData, dialogHook), offsetof(GUIData, pageCount),
                offsetof(GUIData, pages), offsetof(GUIData, hostBlock), offsetof(GUIData, moduleContext),
                offsetof(GUIData, driverName), offsetof(GUIData, printerName), offsetof(GUIData, portName)});
  ExpectRising({offsetof(GUIPageRecord, size), offsetof(GUIPageRecord, pageWindow), offsetof(GUIPageRecord, pageHandle),
                offsetof(GUIPageRecord, data), offsetof(GUIPageRecord, created), offsetof(GUIPageRecord, released),
                offsetof(GUIPageRecord, pageObject)});

  Modules().scripts["FIRST.DLL"].count = 1;
  GUIHostData* host = MakeHost({"FIRST.DLL"});
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->size, sizeof(GUIHostData));
  // The value before any page has applied. The callback test shows an apply changing it to 1 and a
  // reset leaving it at 2.
  EXPECT_EQ(host->result, 2);
  // The cast takes the address of the instance's GUIDevice part, which may differ from the address
  // of the whole object.
  EXPECT_EQ(host->driverObject, static_cast<GUIDevice*>(instance_.get()));
  EXPECT_NE(host->platformVersion, nullptr);
  EXPECT_EQ(host->configuration, instance_->GetConfiguration());
  EXPECT_EQ(host->moduleHandle, library_);
  EXPECT_EQ(host->moduleBlock, nullptr);
  GCPSOSUI sheet;
  // Run answers the number of added pages as a negative number, here -1 for one page, and 0 when
  // nothing was shown.
  EXPECT_EQ(sheet.Run(host, 0), -1);
  GUIData* data = host->moduleBlock;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->size, sizeof(GUIData));
  EXPECT_EQ(data->settings, host->settings);
  EXPECT_EQ(data->hostBlock, host);
  EXPECT_EQ(data->dialogHook, &GCPSOSUI::DlgProcHook);
  EXPECT_EQ(std::u16string(data->printerName), kPrinter);
  EXPECT_EQ(std::u16string(data->driverName), kDriver);
  EXPECT_EQ(std::u16string(data->portName), kPort);
  ASSERT_EQ(data->pageCount, 1);
  EXPECT_EQ(data->pages[0].dwSize, sizeof(PROPSHEETPAGEW));
  // The entry's lParam is the one link from a property-sheet page to its record. Both page
  // callbacks depend on it.
  auto* record = reinterpret_cast<GUIPageRecord*>(data->pages[0].lParam);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->size, sizeof(GUIPageRecord));
  EXPECT_EQ(record->data, data);
  // The first answer of AddPage, so the host has stored the returned handle in the record of the
  // page it belongs to.
  EXPECT_EQ(record->pageHandle, 100);
  EXPECT_EQ(sheet.Destroy(host), 0);
  EXPECT_EQ(host->moduleBlock, nullptr);

  // A block whose size field is not ours is no request.
  host->size = 60;
  // Emptied so that the check after the refused run can tell that no module was asked even for its
  // version.
  Modules().calls.clear();
  EXPECT_EQ(sheet.Run(host, 0), 0);
  EXPECT_TRUE(Modules().calls.empty());
  // The true size is put back before TearDown hands the block to DestroyUIData.
  host->size = sizeof(GUIHostData);
}

// The attribute is settled when the block is created: the first block still says 1 after its
// provider has been taken out of the registry. Three blocks are compared, made with a provider,
// without one, and with one that declines.
TEST_F(HostTest, AttributeOf313TellsWhetherADiscoveryProviderIsRegistered) {
  class Discovery : public GProvider {
   public:
    RWCollectable* newSpecies() const override { return nullptr; }
    MPersistentObject* CreateForDevice(GPlatformDevice*, const RWWString&, uint32_t, const RWWString&) override {
      return nullptr;
    }
    // The same bit as the provider further down reports. The two differ in Supports, which this
    // one leaves to the base class.
    uint32_t GetCapabilityMask() const override { return 0x10000; }
  } discovery;
  ASSERT_EQ(GProviderRegistry::Instance().Register(&discovery, u"Discovery"), 0);
  GUIHostData* with = instance_->CreateUIData();
  // The provider is a local object, so it leaves the registry before any assertion can end the
  // test early.
  GProviderRegistry::Instance().Unregister(u"Discovery");
  GUIHostData* without = instance_->CreateUIData();
  ASSERT_NE(with, nullptr);
  ASSERT_NE(without, nullptr);
  auto* on = DynCast<GValueAttribute>(with->settings->FindByKey(keys::pages::kAutoConfiguration));
  auto* off = DynCast<GValueAttribute>(without->settings->FindByKey(keys::pages::kAutoConfiguration));
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(on->GetValue(), 1);
  EXPECT_EQ(off->GetValue(), 0);
  // Separate settings for each block, as otherwise the second block's 0 would replace the first
  // one's 1.
  EXPECT_NE(with->settings, without->settings);
  instance_->DestroyUIData(with);
  instance_->DestroyUIData(without);

  // A provider of the capability that cannot serve it now (its outside program is not running)
  // does not count.
  class Unreachable : public GProvider {
   public:
    RWCollectable* newSpecies() const override { return nullptr; }
    uint32_t GetCapabilityMask() const override { return 0x10000; }
    // Declines whatever capability it is asked for, although the mask names it. The 0 expected
    // below shows that the mask alone does not decide.
    int Supports(uint32_t) override { return 0; }
  } unreachable;
  ASSERT_EQ(GProviderRegistry::Instance().Register(&unreachable, u"Unreachable"), 0);
  GUIHostData* idle = instance_->CreateUIData();
  GProviderRegistry::Instance().Unregister(u"Unreachable");
  ASSERT_NE(idle, nullptr);
  auto* state = DynCast<GValueAttribute>(idle->settings->FindByKey(keys::pages::kAutoConfiguration));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetValue(), 0);
  instance_->DestroyUIData(idle);
}

struct BindCase {
  const char* name;
  bool bound;
  // The complete log of module calls expected from Bind. It tells a module that was loaded and
  // then refused, which leaves its version call, from one that was not loaded at all and leaves
  // nothing.
  std::vector<std::string> calls;
};

TEST_F(HostTest, ModulesBindByPlainNameFromTheLibrarysFolderOnly) {
  // With this version the module is loaded and asked, but not bound.
  Modules().scripts["OLD.DLL"].version = 1;
  // A module library of the manager's name would show if it were loaded.
  CopyModuleForTest("GExtensionUIManager");
  const std::string stray = strayFolder_.File("STRAY.DLL");
  // Takes the last part of the stray folder's path, so that a folder /tmp/s1 gives
  // ../s1/STRAY.DLL, a relative path beside the absolute one.
  const std::string strayRelative =
      "../" + strayFolder_.Path().substr(strayFolder_.Path().rfind('/') + 1) + "/STRAY.DLL";
  const BindCase cases[] = {
      {"FIRST.DLL", true, {"FIRST.DLL version"}},
      {"OLD.DLL", false, {"OLD.DLL version"}},
      {"PARTIAL.DLL", false, {"PARTIAL.DLL version"}},
      {"GExtensionUIManager", true, {}},
      {"NOSUCH.DLL", false, {}},
      // Only the UI library's folder: not another folder the loader knows, nor a path.
      {"STRAY.DLL", false, {}},
      {stray.c_str(), false, {}},
      {strayRelative.c_str(), false, {}},
      {"..\\STRAY.DLL", false, {}},
      {"C:STRAY.DLL", false, {}},
      {"..", false, {}},
      {"", false, {}},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Modules().calls.clear();
    GUIModule module;
    // Widens the name character by character, which is right for the plain ASCII names of the
    // table.
    RWWString name(std::u16string(c.name, c.name + std::strlen(c.name)));
    EXPECT_EQ(module.Bind(name), c.bound ? 1 : 0);
    EXPECT_EQ(module.IsBound(), c.bound ? 1 : 0);
    // The name is kept after a refusal too, so a caller can still say which module failed.
    EXPECT_EQ(module.GetName(), name);
    EXPECT_EQ(Modules().calls, c.calls);
    if (!c.bound) {
      EXPECT_EQ(module.GetLibrary(), nullptr);
      // An unbound module answers 0 to Initialize, here even with a null block.
      EXPECT_EQ(module.Initialize(nullptr, 0), 0);
    }
  }
  // The manager's name is exact: another case is a library name like any other.
  Modules().calls.clear();
  // The logged version call shows that the library copied at the start of the test was found under
  // the lower-case spelling and loaded. The exact spelling in the table binds without any call.
  GUIModule lower;
  EXPECT_EQ(lower.Bind(RWWString(u"gextensionuimanager")), 1);
  EXPECT_EQ(Modules().calls, std::vector<std::string>{"GExtensionUIManager version"});
}

TEST_F(HostTest, TwoModulesCountThenFillTheirEntriesAndThePagesAreAdded) {
  Modules().scripts["FIRST.DLL"].count = 3;
  Modules().scripts["SECOND.DLL"].count = 2;
  Modules().scripts["OLD.DLL"].version = 1;
  // A count that must not be used: if the refused module were asked, the run would answer -9
  // instead of -5.
  Modules().scripts["OLD.DLL"].count = 4;
  GUIHostData* host = MakeHost({"FIRST.DLL", "OLD.DLL", "PARTIAL.DLL", "GExtensionUIManager", "SECOND.DLL"});
  ASSERT_NE(host, nullptr);
  GCPSOSUI sheet;
  EXPECT_EQ(sheet.Run(host, 0), -5);
  EXPECT_EQ(sheet.GetCount(), 3u);  // FIRST, the manager, SECOND
  // The order matters: all modules are bound first, then each bound library counts, and then each
  // one fills. The fill argument carries the total in the high half and the module's first entry
  // in the low half, so 0x50003 means five entries in all, with SECOND.DLL starting at index 3
  // behind FIRST.DLL's three. The manager takes part in none of these calls.
  const std::vector<std::string> calls{"FIRST.DLL version",
                                       "OLD.DLL version",
                                       "PARTIAL.DLL version",
                                       "SECOND.DLL version",
                                       "FIRST.DLL initialize 0x0 count",
                                       "SECOND.DLL initialize 0x0 count",
                                       "FIRST.DLL initialize 0x50000",
                                       "SECOND.DLL initialize 0x50003"};
  EXPECT_EQ(Modules().calls, calls);
  GUIData* data = host->moduleBlock;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->pageCount, 5);
  ASSERT_EQ(Calls().offered.size(), 5u);
  for (size_t at = 0; at < 5; ++at) {
    SCOPED_TRACE(at);
    const PROPSHEETPAGEW& entry = Calls().offered[at];
    EXPECT_TRUE(entry.dwFlags & PSP_USECALLBACK);
    EXPECT_EQ(entry.pfnCallback, &GCPSOSUI::PropPageCallback);
    // The modules number their titles from 1 within their own pages: entries 0 to 2 end in 1 to 3,
    // and entries 3 and 4 start again at 1 and 2.
    EXPECT_EQ(std::u16string(entry.pszTitle), at < 3 ? u"FIRST.DLL " + std::u16string(1, char16_t(u'1' + at))
                                                     : u"SECOND.DLL " + std::u16string(1, char16_t(u'1' + at - 3)));
    EXPECT_EQ(reinterpret_cast<GUIPageRecord*>(data->pages[at].lParam)->pageHandle, LONG_PTR(100 + at));
  }

  Modules().calls.clear();
  EXPECT_EQ(sheet.Destroy(host), 0);
  // Only the modules that were initialized are told to destroy, in the order in which they were
  // bound.
  EXPECT_EQ(Modules().calls, (std::vector<std::string>{"FIRST.DLL destroy", "SECOND.DLL destroy"}));
  EXPECT_EQ(host->moduleBlock, nullptr);
  EXPECT_EQ(sheet.GetCount(), 0u);
}

TEST_F(HostTest, AModuleFillingMoreThanItCountedTakesItsPagesBack) {
  Modules().scripts["FIRST.DLL"].count = 2;
  Modules().scripts["SECOND.DLL"].count = 1;
  // One more than counted. The array has 2 + 1 = 3 entries and this module starts at index 2, so
  // its second page has no entry to go to.
  Modules().scripts["SECOND.DLL"].fill = 2;
  GUIHostData* host = MakeHost({"FIRST.DLL", "SECOND.DLL"});
  ASSERT_NE(host, nullptr);
  GCPSOSUI sheet;
  // Three entries are offered but two are added, because AddPage answers 0 for the empty one.
  EXPECT_EQ(sheet.Run(host, 0), -2);
  const std::vector<std::string> tail{"FIRST.DLL initialize 0x30000", "SECOND.DLL initialize 0x30002",
                                      "SECOND.DLL destroy"};
  // Keeps the step back from the end of the log below from running past its beginning.
  ASSERT_GE(Modules().calls.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(Modules().calls.end() - long(tail.size()), Modules().calls.end()), tail);
  // The entry they filled stays empty and is offered as such.
  ASSERT_EQ(Calls().offered.size(), 3u);
  EXPECT_EQ(Calls().offered[2].pszTemplate, nullptr);
  EXPECT_EQ(Calls().offered[2].pfnDlgProc, nullptr);
  // The entry still has its record, but no page object stands behind it.
  EXPECT_EQ(reinterpret_cast<GUIPageRecord*>(host->moduleBlock->pages[2].lParam)->pageObject, nullptr);
  EXPECT_EQ(sheet.Destroy(host), 0);
}

// Both modules are bound, but there is no counting pass and the second one is not initialized. The
// three pages scripted for the first play no part, since a single entry is made for it.
TEST_F(HostTest, DuplexInstructionsAskTheFirstModuleForOnePage) {
  Modules().scripts["FIRST.DLL"].count = 3;
  Modules().scripts["SECOND.DLL"].count = 2;
  GUIHostData* host = MakeHost({"FIRST.DLL", "SECOND.DLL"});
  ASSERT_NE(host, nullptr);
  GCPSOSUI sheet;
  EXPECT_EQ(sheet.Run(host, kUIDuplexInstructions), -1);
  EXPECT_EQ(Modules().calls,
            (std::vector<std::string>{"FIRST.DLL version", "SECOND.DLL version", "FIRST.DLL initialize 0x789a"}));
  EXPECT_EQ(host->moduleBlock->pageCount, 1);
  EXPECT_EQ(Calls().offered.size(), 1u);
  EXPECT_EQ(sheet.Destroy(host), 0);
}

TEST_F(HostTest, NoModulesOrNoPagesShowNothing) {
  struct Case {
    std::vector<const char*> modules;
    int16_t count;
  };
  // No module at all, one that does not load, one that counts zero pages and one that counts a
  // negative number: all four must end as a run without pages. The count goes to FIRST.DLL in each
  // round, which the first two cases do not use.
  const Case cases[] = {{{}, 0}, {{"NOSUCH.DLL"}, 0}, {{"FIRST.DLL"}, 0}, {{"FIRST.DLL"}, -3}};
  for (const Case& c : cases) {
    Modules().scripts["FIRST.DLL"].count = c.count;
    GUIHostData* host = MakeHost(c.modules);
    ASSERT_NE(host, nullptr);
    GCPSOSUI sheet;
    EXPECT_EQ(sheet.Run(host, 0), 0);
    EXPECT_EQ(sheet.Run(host, kUIDuplexInstructions), 0);  // a run is going on
    EXPECT_TRUE(Calls().offered.empty());
    EXPECT_EQ(sheet.Destroy(host), 0);
    // The loop makes a block per case, so it also destroys each one. Setting host_ to null keeps
    // TearDown from destroying the last one a second time.
    instance_->DestroyUIData(host);
    host_ = nullptr;
  }
}

TEST_F(HostTest, CallbacksMarkTheirPageAndApplyReportsForThatPageOnly) {
  Modules().scripts["FIRST.DLL"].count = 2;
  GUIHostData* host = MakeHost({"FIRST.DLL"});
  ASSERT_NE(host, nullptr);
  GCPSOSUI sheet;
  ASSERT_EQ(sheet.Run(host, 0), -2);
  GUIData* data = host->moduleBlock;
  PROPSHEETPAGEW first = data->pages[0];  // the library works on its copy
  auto* record = reinterpret_cast<GUIPageRecord*>(first.lParam);
  // Windows reads the answer to PSPCB_CREATE as leave to create the page: nonzero goes ahead and 0
  // stops it. The foreign entries further down must get 0.
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_CREATE, &first), 1u);
  EXPECT_EQ(record->created, 1u);

  // A page that holds its entry hears the sheet's apply.
  HWND window = CreateWindowExW(0, u"#32770", u"", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The window's DWL_USER slot holds the page entry. The hook finds its way from the window to the
  // entry and on to the record through it, which is why the test later swaps just this pointer.
  SetWindowLongW(window, DWL_USER, reinterpret_cast<LONG_PTR>(&first));
  EXPECT_EQ(GCPSOSUI::DlgProcHook(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&first), data), FALSE);
  EXPECT_EQ(record->pageWindow, window);
  // A cancelled sheet must not change the result. It is sent first, while the result still has its
  // starting value.
  PSHNOTIFY reset{NMHDR{nullptr, 0, PSN_RESET}, 0};
  GCPSOSUI::DlgProcHook(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset), data);
  EXPECT_EQ(host->result, 2);
  PSHNOTIFY apply{NMHDR{nullptr, 0, PSN_APPLY}, TRUE};
  EXPECT_EQ(GCPSOSUI::DlgProcHook(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), data), FALSE);
  EXPECT_EQ(host->result, 1);
  // One report, for the page whose window got the message. The second page of the run, handle 101,
  // reports nothing.
  EXPECT_EQ(Calls().results, (std::vector<std::pair<LPARAM, LPARAM>>{{100, CPSUI_OK}}));

  // Blocks and pages that no running host made are not touched.
  GUIData stranger = *data;
  // Put back so that a wrongly accepted apply would show as a change to 1.
  host->result = 2;
  EXPECT_EQ(GCPSOSUI::DlgProcHook(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), &stranger), FALSE);
  PROPSHEETPAGEW foreign = first;
  // Right in its size and its data pointer, so neither of these is enough: the record has to be
  // one that the running host made for its own pages.
  GUIPageRecord other{sizeof(GUIPageRecord), nullptr, 0, data, 0, 0, nullptr};
  foreign.lParam = reinterpret_cast<LPARAM>(&other);
  SetWindowLongW(window, DWL_USER, reinterpret_cast<LONG_PTR>(&foreign));
  EXPECT_EQ(GCPSOSUI::DlgProcHook(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), data), FALSE);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_CREATE, &foreign), 0u);
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_CREATE, nullptr), 0u);
  EXPECT_EQ(host->result, 2);
  EXPECT_EQ(Calls().results.size(), 1u);
  EXPECT_EQ(other.created, 0u);

  // A module that put other settings in place: the release hands them to the host block.
  GAttributeComposite* original = host->settings;
  auto* replaced = new GAttributeComposite(0);
  data->settings = replaced;
  EXPECT_EQ(GCPSOSUI::PropPageCallback(nullptr, PSPCB_RELEASE, &first), 0u);
  EXPECT_EQ(record->released, 1u);
  EXPECT_EQ(host->settings, replaced);
  // The host block holds the replacement by now, so the test has to free the old settings itself,
  // while the new ones go with the block.
  delete original;
  DestroyWindow(window);
  EXPECT_EQ(sheet.Destroy(host), 0);
}

TEST_F(HostTest, WithoutAnAddPageFunctionTheHostRunsASheetOfItsOwn) {
  Modules().scripts["FIRST.DLL"].count = 1;
  GUIHostData* host = MakeHost({"FIRST.DLL"});
  ASSERT_NE(host, nullptr);
  // Takes out the function that MakeHost put in, so Run has to open a sheet itself and use the
  // callback set below.
  host->addPage = nullptr;
  // A sheet function that adds no page: the library fails, and so does the run.
  host->sheetCallback = [](PROPSHEETUI_INFO*, LPARAM) -> LONG { return 1; };
  GCPSOSUI sheet;
  EXPECT_EQ(sheet.Run(host, 0), 0);
  // A run that failed is still ended with Destroy, which answers 0 as after a good one.
  EXPECT_EQ(sheet.Destroy(host), 0);
}

}  // namespace
