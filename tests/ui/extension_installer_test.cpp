// Installing and removing driver extensions through the UI driver instance, as the export
// QXDrv_RegisterExtension does, on the shipped model: the statuses, the extension list and the
// extensions' settings strings in what is stored, and the trays and bins merged into the
// printer's stored paper-handling set-up and taken out again.
#include "ui/core/extension_installer.h"
#include "engine/core/association.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/bin.h"
#include "engine/core/configuration.h"
#include "engine/core/display_string.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/peripheral.h"
#include "engine/core/resource_mapping.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tray.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "tests/support/object_bytes.h"
#include "tests/ui/extension_fixture.h"

#include <cstdio>
#include <functional>
#include <utility>

using namespace exttest;

namespace {

typedef std::vector<std::pair<std::string, int>> Listed;

std::string TextOf(const MPersistentObject* element, int32_t key) {
  const GStringAttribute* text = element ? DynCast<GStringAttribute>(element->FindByKey(key)) : nullptr;
  return text ? text->GetValue().std() : std::string("(none)");
}

// (text under textKey, index) of each element of the list.
Listed ElementsOf(const MPersistentObject* list, int32_t textKey) {
  Listed elements;
  deviceutil::ForEachChild(list, [&](MPersistentObject* element) {
    elements.emplace_back(TextOf(element, textKey), deviceutil::ValueOf(element, keys::extension::kIndex, -1));
    return true;
  });
  return elements;
}

class ExtensionInstallTest : public ExtensionTest {
 protected:
  uint16_t Install(const char* name = kExtension) { return instance_->RegisterExtension(name, 0); }
  uint16_t Remove(const char* name = kExtension) { return instance_->RegisterExtension(name, 1); }

  // The extension list as printer data keeps it: (identifier, index).
  Listed Installed() {
    std::unique_ptr<MPersistentObject> item(Stored(u"368"));
    return ElementsOf(item ? item->FindByKey(keys::extension::kInstalled) : nullptr, keys::extension::kIdentifier);
  }
  // The settings strings as the last call stored them in the DEVMODE: (string, index).
  Listed SettingsStrings() {
    MPersistentObject* item = instance_->GetJobSettings()->FindByKey(keys::extension::kDocumentSettings);
    return ElementsOf(item ? item->FindByKey(keys::extension::kSettingsList) : nullptr, keys::extension::kSettingsText);
  }
  bool StoredAnything() {
    for (const char16_t* name :
         {u"365", u"366", u"368", u"OstrelBinPool", u"OstrelOSTrayMap", u"OstrelPDLTrayMap", u"OstrelPJLBinMap"}) {
      std::unique_ptr<MPersistentObject> object(Stored(name));
      if (object) return true;
    }
    std::vector<uint8_t> devmode;
    return Spooler::GetDefaultDevMode(printer_, devmode) == ERROR_SUCCESS && !devmode.empty();
  }
  bool Loaded(const char* library) {
    for (const std::string& call : Current().calls) {
      if (call == std::string(library) + " attach") return true;
    }
    return false;
  }
  void ScriptExtension(const char* identifier, int32_t flags = 0, const char* defaults = nullptr) {
    Current() = Script{};
    Current().record = FullRecord(identifier, flags);
    Current().getDefaults = defaults != nullptr;
    if (defaults) Current().defaults = defaults;
  }
};

TEST_F(ExtensionInstallTest, EachRefusalAnswersItsStatusAndStoresNothing) {
  struct Case {
    const char* what;
    std::function<void(Script&)> script;
    std::string name;
    uint16_t status;
  };
  const std::string absolute = std::string(TRV_PLUGIN_DIR) + "/" + kExtension;
  const Case cases[] = {
      {"no such library", nullptr, "QXNONE.DLL", 1},
      {"a library without QXExt_QueryInterface", nullptr, "TRVUIMOD.DLL", 1},
      {"a parent folder", nullptr, std::string("../plugins/") + kExtension, 1},
      {"a Windows parent folder", nullptr, std::string("..\\") + kExtension, 1},
      {"a drive", nullptr, std::string("C:") + kExtension, 1},
      {"a full path", nullptr, absolute, 1},
      {"the parent itself", nullptr, "..", 1},
      // A failed query leaves no call to make, so nothing describes the record.
      {"a failing query", [](Script& s) { s.queryStatus = 3; }, kExtension, 14},
      {"describe fails", [](Script& s) { s.describeStatus = 33; }, kExtension, 33},
      {"no describe", [](Script& s) { s.describe = false; }, kExtension, 14},
      {"no name", [](Script& s) { s.record.name[0] = 0; }, kExtension, 14},
      {"no identifier", [](Script& s) { s.record.identifier[0] = 0; }, kExtension, 14},
      {"no text at 80", [](Script& s) { s.record.version[0] = 0; }, kExtension, 14},
      {"no library at 116", [](Script& s) { s.record.uiModuleName[0] = 0; }, kExtension, 14},
      {"no text at 176", [](Script& s) { s.record.support[0] = 0; }, kExtension, 14},
      {"no text at 216", [](Script& s) { s.record.note[0] = 0; }, kExtension, 14},
      {"flag 8 without a module at 146", [](Script& s) { s.record.flags = kExtensionFlagRenderModule; }, kExtension,
       14},
      {"defaults of 51 bytes",
       [](Script& s) {
         s.getDefaults = true;
         s.defaults = std::string(51, 'd');
       },
       kExtension, 15},
      {"trays without their call",
       [](Script& s) {
         s.record.flags = kExtensionFlagTrays;
         s.getTrays = false;
       },
       kExtension, 1},
      {"bins without their call",
       [](Script& s) {
         s.record.flags = kExtensionFlagBins;
         s.getBins = false;
       },
       kExtension, 1},
  };
  for (const Case& c : cases) {
    ScriptExtension("QXCASE");
    if (c.script) c.script(Current());
    EXPECT_EQ(Install(c.name.c_str()), c.status) << c.what;
    EXPECT_FALSE(StoredAnything()) << c.what;
    for (const std::string& call : Current().calls) EXPECT_NE(call, "installed") << c.what;
    const bool mayLoad = c.name == kExtension;
    if (!mayLoad) {
      EXPECT_FALSE(Loaded(kExtension)) << c.what << " loaded the library";
    }
    // Every library loaded for the call is let go again.
    if (Loaded(kExtension)) {
      EXPECT_EQ(Current().calls.back(), std::string(kExtension) + " detach") << c.what;
    }
  }

  // The module text at 146 is needed with flag 8 only; with it given, flag 8 installs too.
  ScriptExtension("QXPLAIN");
  EXPECT_EQ(Install(), 0);
  ScriptExtension("QXRENDER", kExtensionFlagRenderModule);
  std::snprintf(Current().record.moduleName, sizeof Current().record.moduleName, "pjlextension.so");
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(Installed(), (Listed{{"QXPLAIN", 0}, {"QXRENDER", 1}}));

  // With extensions off the name is refused before the library is asked.
  delete instance_->GetPrinterAttributes()->RemoveDescendantByKey(keys::printer::kExtensionsOn);
  instance_->GetPrinterAttributes()->AddChild(new GValueAttribute(0, keys::printer::kExtensionsOn));
  ScriptExtension("QXOFF");
  EXPECT_EQ(Install(), 5);
  EXPECT_TRUE(Current().calls.empty());
  EXPECT_EQ(Remove(), 5);
}

TEST_F(ExtensionInstallTest, TheListKeepsFourExtensionsByIndexAndRenumbersAtRemoval) {
  // The shipped model lists only the placeholder of an empty list.
  std::unique_ptr<MPersistentObject> defaults(instance_->CreateJobSettings());
  MPersistentObject* item = defaults->FindByKey(keys::settings::kPrinterItem368);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ElementsOf(item->FindByKey(keys::extension::kInstalled), keys::extension::kIdentifier),
            (Listed{{"(none)", 100}}));

  ScriptExtension("QXALPHA", 0, "alpha=1");
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(Current().calls, (std::vector<std::string>{"QXTSTEXT.DLL attach", "QXTSTEXT.DLL query 0", "describe 11",
                                                       "defaults", "installed", "QXTSTEXT.DLL detach"}));
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}}));
  EXPECT_EQ(SettingsStrings(), (Listed{{"alpha=1", 0}}));
  std::vector<uint8_t> published;
  EXPECT_EQ(Spooler::GetDefaultDevMode(printer_, published), ERROR_SUCCESS);
  EXPECT_EQ(published.size(), 1172u);

  // An extension without defaults has no settings string; the next one's string keeps the
  // extension's own index, by which its pages and the renderer find it.
  ScriptExtension("QXBETA");
  EXPECT_EQ(Install(), 0);
  ScriptExtension("QXGAMMA", 0, std::string(50, 'g').c_str());
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}, {"QXBETA", 1}, {"QXGAMMA", 2}}));
  EXPECT_EQ(SettingsStrings(), (Listed{{"alpha=1", 0}, {std::string(50, 'g'), 2}}));

  // The same identifier again, and a fifth extension, change nothing.
  ScriptExtension("QXBETA", 0, "again");
  EXPECT_EQ(Install(), 13);
  ScriptExtension("QXDELTA", 0, "delta");
  EXPECT_EQ(Install(), 0);
  ScriptExtension("QXEPSILON", 0, "epsilon");
  EXPECT_EQ(Install(), 9);
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}, {"QXBETA", 1}, {"QXGAMMA", 2}, {"QXDELTA", 3}}));

  // Removing index 1 moves the later ones up, in both lists.
  ScriptExtension("QXBETA");
  EXPECT_EQ(Remove(), 0);
  EXPECT_EQ(Current().calls.end()[-2], "removed");
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}, {"QXGAMMA", 1}, {"QXDELTA", 2}}));
  ScriptExtension("QXGAMMA", 0, "");
  EXPECT_EQ(Remove(), 0);
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}, {"QXDELTA", 1}}));
  EXPECT_EQ(SettingsStrings(), (Listed{{"alpha=1", 0}, {"delta", 1}}));

  // An extension that is not listed, or listed under another name, is not removed.
  ScriptExtension("QXBETA");
  EXPECT_EQ(Remove(), 10);
  ScriptExtension("QXALPHA");
  std::snprintf(Current().record.name, sizeof Current().record.name, "Renamed");
  EXPECT_EQ(Remove(), 10);
  EXPECT_EQ(Installed(), (Listed{{"QXALPHA", 0}, {"QXDELTA", 1}}));
}

// A flat copy of the objects that make the printer's paper handling, as the stream stores them.
struct PaperBytes {
  objectbytes::Bytes pool, osTrayMap, pdlTrayMap, pjlBinMap;
};

class ExtensionPaperTest : public ExtensionInstallTest {
 protected:
  void SetUp() override {
    ExtensionInstallTest::SetUp();
    ScriptExtension("QXPAPER", kExtensionFlagTrays | kExtensionFlagBins);
    Script& script = Current();
    script.trays.Add(GExtensionTrayGroup{"Envelope Feeder", 3, 0});
    script.trays.Add(GExtensionTrayEntry{"Feeder A", 0, 8});
    script.trays.Add(GExtensionTrayEntry{"Feeder B", 19, 9});
    script.trays.Add(GExtensionTrayEntry{"Too far", 20, 10});
    script.trays.Add(GExtensionTrayGroup{"Lower Deck", 1, 0});
    script.trays.Add(GExtensionTrayEntry{"Deck", 1, 5});
    script.trayGroups = 2;
    script.bins.Add(GExtensionBinGroup{"Mailbox", 3, 0});
    script.bins.Add(GExtensionBinEntry{"Bin 1", 0, 0, "MAILBOX1"});
    script.bins.Add(GExtensionBinEntry{"Top bin", 18, 0, "TOP"});
    script.bins.Add(GExtensionBinEntry{"Past the names", 19, 0, "OVER"});
    script.binGroups = 1;
    kept_ = script;
  }
  // The stored objects, or else the data file's own.
  PaperBytes Paper() {
    PaperBytes bytes;
    MPersistentObject* attributes = instance_->GetPrinterAttributes();
    bytes.pool = Saved(u"OstrelBinPool", attributes->FindByKey(keys::printer::kPaperHandlingDevices));
    bytes.osTrayMap = Saved(u"OstrelOSTrayMap", instance_->GetOSTrayMap());
    bytes.pdlTrayMap = Saved(u"OstrelPDLTrayMap", attributes->FindByKey(keys::printer::kPdlTrayMap));
    bytes.pjlBinMap = Saved(u"OstrelPJLBinMap", PjlBinMap());
    return bytes;
  }
  // The stored form with serial numbers cleared: copies made on the way number their
  // containers afresh, which says nothing about what they hold.
  objectbytes::Bytes Saved(const char16_t* name, const MPersistentObject* own) {
    std::unique_ptr<MPersistentObject> stored(Stored(name));
    if (!stored) stored = objectbytes::RestoreStream<MPersistentObject>(objectbytes::SaveStream(own));
    if (!stored) return objectbytes::Bytes();
    stored->ClearSerials();
    return objectbytes::SaveStream(stored.get());
  }
  MPersistentObject* PjlBinMap() {
    GPeripheral* writer = DynCast<GPeripheral>(instance_->GetConfiguration()->FindByKey(keys::peripherals::kPjlWriter));
    MPersistentObject* set = writer ? static_cast<MPersistentObject*>(writer->GetConfiguration()) : nullptr;
    return set ? set->FindByKey(keys::printer::kPjlBinMap) : nullptr;
  }
  std::string Option(int32_t key) {
    std::unique_ptr<MPersistentObject> options(Stored(u"365"));
    return TextOf(options.get(), key);
  }
  // The units of the extension in the stored pool: (name, ids in order), as often as each is there.
  std::vector<std::pair<std::string, std::vector<int>>> Units(int32_t kind) {
    std::vector<std::pair<std::string, std::vector<int>>> units;
    std::unique_ptr<MPersistentObject> pool(Stored(u"OstrelBinPool"));
    deviceutil::ForEachChild(pool.get(), [&](MPersistentObject* child) {
      const GPaperHandlingDevice* unit = DynCast<GPaperHandlingDevice>(child);
      if (!unit || unit->GetKind() != kind || !unit->IsOptional()) return true;
      const std::string name = unit->GetName().std();
      if (name != "Envelope Feeder" && name != "Lower Deck" && name != "Mailbox") return true;
      units.emplace_back(name, std::vector<int>());
      std::vector<int>& ids = units.back().second;
      deviceutil::ForEachChild(unit->FindConfiguration(0), [&](MPersistentObject* entry) {
        if (const GTray* tray = DynCast<GTray>(entry)) ids.push_back(tray->GetId());
        if (const GBin* bin = DynCast<GBin>(entry)) ids.push_back(bin->GetId());
        return true;
      });
      return true;
    });
    return units;
  }

  Script kept_;
};

TEST_F(ExtensionPaperTest, TraysAndBinsJoinTheStoredSetUpAndLeaveItAsItWas) {
  const PaperBytes before = Paper();
  EXPECT_EQ(Option(keys::options::kOptionalSource), "(none)");  // nothing stored yet
  ASSERT_EQ(Install(), 0);
  EXPECT_EQ(Current().calls[2], "describe 11");

  // Tray t is tray id t + 28, mapped while that is 47 or less.
  std::unique_ptr<MPersistentObject> stored(Stored(u"OstrelOSTrayMap"));
  GResourceMappingList* osMap = DynCast<GResourceMappingList>(stored.get());
  ASSERT_NE(osMap, nullptr);
  struct Mapped {
    int16_t id;
    int32_t datum;
    int16_t source;
  };
  for (const Mapped& m : {Mapped{28, 10550, 284}, Mapped{47, 10569, 303}, Mapped{29, 10551, 285}}) {
    const GResourceMapping* mapping = osMap->FindByTargetId(m.id);
    ASSERT_NE(mapping, nullptr) << m.id;
    EXPECT_EQ(mapping->GetDatum(), m.datum);
    EXPECT_EQ(mapping->GetSourceId(), m.source);
    EXPECT_EQ(mapping->GetKey(), 0);
  }
  EXPECT_EQ(osMap->FindByTargetId(48), nullptr);
  std::unique_ptr<MPersistentObject> pdl(Stored(u"OstrelPDLTrayMap"));
  MAssociationList* pdlMap = DynCast<MAssociationList>(pdl.get());
  ASSERT_NE(pdlMap, nullptr);
  for (auto [id, code] : {std::pair<int16_t, int16_t>{28, 8}, {47, 9}, {29, 5}}) {
    GValueAttribute key(id, 0);
    const GValueAttribute* value = DynCast<GValueAttribute>(pdlMap->FindValue(&key));
    ASSERT_NE(value, nullptr) << id;
    EXPECT_EQ(value->GetValue(), code) << id;
  }
  GValueAttribute beyond(48, 0);
  EXPECT_EQ(pdlMap->FindValue(&beyond), nullptr);

  // Bin b is bin id b + 41, and the PJL writer names it by that id while it is 59 or less.
  std::unique_ptr<MPersistentObject> pjl(Stored(u"OstrelPJLBinMap"));
  MAssociationList* pjlMap = DynCast<MAssociationList>(pjl.get());
  ASSERT_NE(pjlMap, nullptr);
  for (auto [id, name] : {std::pair<int16_t, const char*>{41, "MAILBOX1"}, {59, "TOP"}}) {
    GValueAttribute key(id, 0);
    const GSelectionString* text = DynCast<GSelectionString>(pjlMap->FindValue(&key));
    ASSERT_NE(text, nullptr) << id;
    EXPECT_EQ(text->GetText().std(), name);
    EXPECT_EQ(text->GetIndex(), id);
  }
  for (int16_t id : {int16_t(60), int16_t(30)}) {
    GValueAttribute key(id, 0);
    EXPECT_EQ(pjlMap->FindValue(&key), nullptr) << id;
  }

  typedef std::vector<std::pair<std::string, std::vector<int>>> UnitIds;
  EXPECT_EQ(Units(kInputUnit), (UnitIds{{"Envelope Feeder", {28, 47}}, {"Lower Deck", {29}}}));
  EXPECT_EQ(Units(kOutputUnit), (UnitIds{{"Mailbox", {41, 59, 60}}}));
  EXPECT_EQ(Option(keys::options::kOptionalSource), "Envelope Feeder");
  EXPECT_EQ(Option(keys::options::kSelectedOutputUnit), "Mailbox");

  // The printer's units come back on the next binding.
  std::unique_ptr<GUIDriverInstance> again = NewInstance();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->AttachDevMode(nullptr, 0), 1);
  EXPECT_NE(again->GetOSTrayMap()->FindByTargetId(47), nullptr);

  Current() = kept_;
  ASSERT_EQ(Remove(), 0);
  const PaperBytes after = Paper();
  EXPECT_FALSE(before.pool.empty());
  EXPECT_TRUE(after.pool == before.pool);
  EXPECT_TRUE(after.osTrayMap == before.osTrayMap);
  EXPECT_TRUE(after.pdlTrayMap == before.pdlTrayMap);
  EXPECT_TRUE(after.pjlBinMap == before.pjlBinMap);
  EXPECT_EQ(Option(keys::options::kOptionalSource), "");
  EXPECT_EQ(Option(keys::options::kSelectedOutputUnit), "");
}

TEST_F(ExtensionPaperTest, AMissingMapStoresNothingSoThatALaterInstallationAddsTheUnitsOnce) {
  // No tray map for the printer language: 7, and neither the pool nor the bins are stored.
  delete instance_->GetPrinterAttributes()->RemoveDescendantByKey(keys::printer::kPdlTrayMap);
  EXPECT_EQ(Install(), 7);
  EXPECT_FALSE(StoredAnything());
  // No PJL bin map: 8 for an extension of bins only.
  Current() = kept_;
  Current().record.flags = kExtensionFlagBins;
  for (int32_t key : {keys::peripherals::kPjlWriter, keys::peripherals::kGenerator}) {
    GPeripheral* peripheral = DynCast<GPeripheral>(instance_->GetConfiguration()->FindByKey(key));
    ASSERT_NE(peripheral, nullptr);
    delete static_cast<MPersistentObject*>(peripheral->GetConfiguration())
        ->RemoveDescendantByKey(keys::printer::kPjlBinMap);
  }
  delete instance_->GetPrinterAttributes()->RemoveDescendantByKey(keys::printer::kPjlBinMap);
  EXPECT_EQ(Install(), 8);
  EXPECT_FALSE(StoredAnything());

  // With the maps back the installation adds each unit once.
  instance_ = NewInstance();
  ASSERT_NE(instance_, nullptr);
  Current() = kept_;
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(Units(kInputUnit).size(), 2u);
  EXPECT_EQ(Units(kOutputUnit).size(), 1u);
}

}  // namespace
