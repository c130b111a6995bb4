// The built-in extension pages' module as the property-sheet host calls it, over settings that
// list the scripted extension: which sheets get pages, how pages are counted and put into the
// entries, the release at the end, and the settings calls the pages make through the query
// function they are handed.
#include "ui/core/extension_ui_manager.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/extension_table.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "tests/ui/extension_fixture.h"
#include "ui/core/ui_module_interface.h"

#include <algorithm>

using namespace exttest;

namespace {

namespace ext = keys::extension;

struct Listing {
  int16_t index;
  const char* identifier;
  int32_t flags;
};

class ExtensionManagerTest : public ExtensionTest {
 protected:
  void SetUp() override {
    ExtensionTest::SetUp();
    settings_.reset(new GAttributeComposite(0));
    data_.size = sizeof data_;
    data_.driverObject = instance_.get();
    data_.settings = settings_.get();
    data_.sheetKind = kUISheetDocument;
  }
  // Lists the extensions in item 368 and their settings strings (empty: none) in item 367.
  void List(std::initializer_list<Listing> listings,
            std::initializer_list<std::pair<int16_t, const char*>> strings = {}) {
    GAttributeComposite* item = new GAttributeComposite(keys::settings::kPrinterItem368);
    GAttributeComposite* list = new GAttributeComposite(ext::kInstalled);
    for (const Listing& listing : listings) {
      const GExtensionRecord record = FullRecord(listing.identifier, listing.flags);
      GAttributeComposite* element = new GAttributeComposite(0);
      element->AddChild(new GStringAttribute(record.name, ext::kName));
      element->AddChild(new GStringAttribute(record.identifier, ext::kIdentifier));
      element->AddChild(new GStringAttribute(record.version, kExtensionTextBKey));
      element->AddChild(new GStringAttribute(record.uiModuleName, kExtensionUIModuleKey));
      // The rendering side's module, which the sheet never loads.
      element->AddChild(new GStringAttribute(kExtension, kExtensionModuleKey));
      element->AddChild(new GValueAttribute(static_cast<int16_t>(listing.flags), kExtensionFlagsKey));
      element->AddChild(new GValueAttribute(listing.index, ext::kIndex));
      list->AddChild(element);
    }
    item->AddChild(list);
    settings_->AddChild(item);
    GAttributeComposite* own = new GAttributeComposite(ext::kDocumentSettings);
    GAttributeComposite* texts = new GAttributeComposite(ext::kSettingsList);
    for (const auto& [index, text] : strings) {
      GAttributeComposite* element = new GAttributeComposite(0);
      element->AddChild(new GStringAttribute(text, ext::kSettingsText));
      element->AddChild(new GValueAttribute(index, ext::kIndex));
      texts->AddChild(element);
    }
    own->AddChild(texts);
    settings_->AddChild(own);
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(Current().calls.begin(), Current().calls.end(), call));
  }
  std::string SettingsText(int16_t index) {
    std::string found = "(none)";
    deviceutil::ForEachChild(
        settings_->FindByKey(ext::kDocumentSettings)->FindByKey(ext::kSettingsList), [&](MPersistentObject* element) {
          if (deviceutil::ValueOf(element, ext::kIndex, -1) != index) return true;
          found = DynCast<GStringAttribute>(element->FindByKey(ext::kSettingsText))->GetValue().std();
          return false;
        });
    return found;
  }

  std::unique_ptr<GAttributeComposite> settings_;
  GUIData data_{};
};

TEST_F(ExtensionManagerTest, DocumentSheetsCountTheExtensionsPagesAndDestroyReleasesThem) {
  List({{0, "QXALPHA", kExtensionFlagPages},
        {1, "QXBETA", kExtensionFlagPages | kExtensionFlagRenderModule},
        {2, "QXNOPAGES", 0},
        {5, "QXOUTSIDE", kExtensionFlagPages}});
  Current().pageCount = 2;
  Current().releaseStatus = 7;
  GExtensionUIManager manager;

  // A device sheet shows no extension pages and loads nothing.
  data_.sheetKind = kUISheetDevice;
  EXPECT_EQ(manager.Initialize(&data_, 0), 0);
  EXPECT_TRUE(Current().calls.empty());

  data_.sheetKind = kUISheetDocument;
  EXPECT_EQ(manager.Initialize(&data_, 0), 4);
  EXPECT_EQ(manager.GetRecordCount(), 3);  // index 5 is no slot
  EXPECT_EQ(manager.GetLoadedCount(), 2);  // only extensions with pages are loaded
  EXPECT_EQ(Count("QXTSTPG.DLL query 1"), 2);
  // The pages come from the library at 116 (991); the module at 146 (992) is the renderer's.
  EXPECT_EQ(Count("QXTSTPG.DLL attach"), 1);
  EXPECT_EQ(Count("QXTSTEXT.DLL attach"), 0);
  EXPECT_EQ(Count("count"), 2);
  EXPECT_EQ(Current().manager, &manager);
  EXPECT_EQ(Current().query, &GExtensionUIManager::QueryInterface);

  EXPECT_EQ(manager.Destroy(&data_), 7);
  EXPECT_EQ(Count("release"), 2);
  EXPECT_EQ(Current().calls.back(), "QXTSTPG.DLL detach");
  EXPECT_EQ(manager.GetLoadedCount(), 0);
  EXPECT_EQ(manager.GetRecord(0), nullptr);
  // Nothing loaded, nothing released.
  EXPECT_EQ(manager.Destroy(&data_), 1);

  // A page library that is no plain file name is not loaded from anywhere.
  Current() = Script{};
  settings_.reset(new GAttributeComposite(0));
  data_.settings = settings_.get();
  List({{0, "QXALPHA", kExtensionFlagPages}});
  DynCast<GStringAttribute>(settings_->FindByKey(kExtensionUIModuleKey))->SetValue("../plugins/QXTSTPG.DLL");
  EXPECT_EQ(manager.Initialize(&data_, 0), 0);
  EXPECT_EQ(Count("QXTSTPG.DLL attach"), 0);
}

TEST_F(ExtensionManagerTest, PagesFillTheEntriesFromTheFirstIndexAndTheFirstOnesGiveWayWhenShort) {
  List({{0, "QXALPHA", kExtensionFlagPages}});
  Current().pageCount = 3;
  struct Case {
    uint16_t entries;
    uint16_t first;
    std::vector<int> templates;  // per entry, 0 for one left alone
  };
  for (const Case& c : {Case{4, 1, {0, 100, 101, 102}}, Case{2, 0, {101, 102}}, Case{3, 1, {0, 101, 102}}}) {
    GExtensionUIManager manager;
    ASSERT_EQ(manager.Initialize(&data_, 0), 3);
    std::vector<PROPSHEETPAGEW> pages(c.entries);
    for (PROPSHEETPAGEW& page : pages) page.dwSize = sizeof page;
    data_.pages = pages.data();
    data_.pageCount = c.entries;
    EXPECT_EQ(manager.Initialize(&data_, UIPageArgument(c.first, c.entries)), 3);
    HMODULE library = LoadLibraryA(kPageLibrary);
    for (uint16_t at = 0; at < c.entries; ++at) {
      const int expected = c.templates[at];
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pages[at].pszTemplate), uintptr_t(expected)) << at;
      EXPECT_EQ(pages[at].hInstance, expected ? library : nullptr) << at;
      EXPECT_EQ(pages[at].pfnDlgProc, expected ? &ScriptedPageProc : nullptr) << at;
    }
    FreeLibrary(library);
    data_.pages = nullptr;
    data_.pageCount = 0;
    EXPECT_EQ(manager.Destroy(&data_), 0);
  }
}

TEST_F(ExtensionManagerTest, PagesReadAndWriteTheirOwnSettingsStringThroughTheQuery) {
  void* functions[3] = {};
  EXPECT_EQ(GExtensionUIManager::QueryInterface(2, functions), 5);
  EXPECT_EQ(functions[0], nullptr);
  ASSERT_EQ(GExtensionUIManager::QueryInterface(50, functions), 0);
  EXPECT_EQ(functions[0], reinterpret_cast<void*>(&QXDrv_UIGetValue));
  EXPECT_EQ(functions[1], reinterpret_cast<void*>(&QXDrv_UIGetExtSettings));
  EXPECT_EQ(functions[2], reinterpret_cast<void*>(&QXDrv_UISetExtSettings));

  List({{0, "QXALPHA", kExtensionFlagPages}, {1, "QXBETA", 0}}, {{0, "abcdef"}});
  GExtensionUIManager manager;
  ASSERT_EQ(manager.Initialize(&data_, 0), 0);

  struct Read {
    const char* identifier;
    uint16_t length;
    uint16_t status;
    const char* buffer;  // what the buffer of 8 '#' holds after
  };
  for (const Read& r :
       {Read{"QXALPHA", 6, 0, "abcdef##"}, Read{"QXALPHA", 8, 11, "abcdef##"}, Read{"QXALPHA", 4, 2, "abcd####"},
        Read{"QXBETA", 8, 10, "########"}, Read{"QXNONE", 8, 10, "########"}}) {
    char buffer[9] = "########";
    EXPECT_EQ(QXDrv_UIGetExtSettings(buffer, r.length, r.identifier, &manager), r.status) << r.identifier << r.length;
    EXPECT_STREQ(buffer, r.buffer) << r.identifier << r.length;
  }
  char buffer[8] = {};
  int stranger = 0;
  EXPECT_EQ(QXDrv_UIGetExtSettings(buffer, 6, "QXALPHA", nullptr), 1);
  EXPECT_EQ(QXDrv_UIGetExtSettings(buffer, 6, "QXALPHA", &stranger), 1);

  // Writes: at most 50 bytes, into the element of the extension's index only.
  const std::string tooLong(51, 'x');
  EXPECT_EQ(QXDrv_UISetExtSettings(tooLong.data(), 51, "QXALPHA", &manager), 15);
  EXPECT_EQ(SettingsText(0), "abcdef");
  EXPECT_EQ(QXDrv_UISetExtSettings("beta", 4, "QXBETA", &manager), 1);
  // An identifier no loaded extension has is told apart from a known one with nothing to change.
  EXPECT_EQ(QXDrv_UISetExtSettings("none", 4, "QXNONE", &manager), 100);
  EXPECT_EQ(SettingsText(1), "(none)");
  EXPECT_EQ(QXDrv_UISetExtSettings("xyz", 3, "QXALPHA", &manager), 0);
  EXPECT_EQ(SettingsText(0), "xyz");
  EXPECT_EQ(manager.GetSettingsString(0), "xyz");
  char read[4] = "###";
  EXPECT_EQ(QXDrv_UIGetExtSettings(read, 3, "QXALPHA", &manager), 0);
  EXPECT_STREQ(read, "xyz");
  const std::string fifty(50, 'f');
  EXPECT_EQ(QXDrv_UISetExtSettings(fifty.data(), 50, "QXALPHA", &manager), 0);
  EXPECT_EQ(SettingsText(0), fifty);

  // Job values come from the request's settings and the printer: item 10 names the language.
  uint16_t value = 0;
  EXPECT_EQ(QXDrv_UIGetValue(10, &value, &manager), 0);
  EXPECT_EQ(value, 11);
  EXPECT_EQ(QXDrv_UIGetValue(10, nullptr, &manager), 1);
  EXPECT_EQ(QXDrv_UIGetValue(10, &value, nullptr), 1);
}

}  // namespace
