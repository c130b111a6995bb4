// A sheet for option-constraint tables: the shipped Corvane 9100 model's printer attributes as
// the capabilities, settings holding every value the constraints read (each row sets its own),
// the resource module for the conflict boxes' texts, and a page message simulated as the
// property pages run one: an update bracket, the writes, the propagation.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/custom_size.h"
#include "engine/core/form_tray.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "os/win32/modules.h"
#include "os/win32/user.h"
#include "tests/ui/pages/framework/context_fixture.h"
#include "tools/lib/c9100_parts.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace constrainttest {

// A 16-bit setting (or UI-state id, where a row says so) and its value.
struct V {
  int32_t key;
  int16_t value;
};
// A string setting and its text.
struct T {
  int32_t key;
  const char* text;
};

// The model's printer attributes stand for the capabilities; the rest of the device is the
// framework tests' double.
class ModelDevice : public contexttest::FakeDevice {
 public:
  ModelDevice() : attributes_(corvane9100::BuildPrinterAttributes()) {}
  ~ModelDevice() override { delete attributes_; }
  MPersistentObject* GetPrinterAttributes() const override { return attributes_; }
  // Capability bit 0 of set 135 in item 112: TrueType as bitmaps together with layout options.
  void SetTrueTypeLayoutBit(bool set) {
    MPersistentObject* sets = attributes_->FindByKey(keys::printer::kCapabilitySets);
    auto* flags = sets ? DynCast<GCapabilities>(sets->FindByKey(keys::printer::kPageCapabilities)) : nullptr;
    ASSERT_NE(flags, nullptr);
    if (set) {
      flags->SetBit(0);
    } else {
      flags->ClearBit(0);
    }
  }
  // Installs (or removes) the optional unit with the name.
  void SetInstalled(const char* name, int installed) {
    MPersistentObject* units = attributes_->FindByKey(keys::printer::kPaperHandlingDevices);
    deviceutil::ForEachChild(units, [&](MPersistentObject* child) {
      auto* unit = DynCast<GPaperHandlingDevice>(child);
      if (unit && unit->GetName().std() == name) unit->SetInstalled(installed);
      return true;
    });
  }

 private:
  MPersistentObject* attributes_;
};

// Every setting the constraints read, at a plain document's values: Letter from Tray 1, one
// side, the duplex unit, no stapler, no accessories, 600 dpi.
inline GAttributeComposite* MakeSettings() {
  auto* settings = new GAttributeComposite(360);
  const V values[] = {{239, 0}, {245, 0}, {248, 1}, {253, 0},   {255, 0}, {258, 6}, {260, 1},
                      {263, 6}, {264, 0}, {265, 0}, {269, 100}, {270, 0}, {272, 1}, {274, 0},
                      {275, 0}, {278, 0}, {279, 0}, {287, 0},   {288, 0}, {293, 0}, {308, 1},
                      {311, 0}, {313, 2}, {318, 0}, {441, 0},   {915, 0}, {921, 6}, {927, 8001}};
  for (const V& v : values) settings->AddChild(new GValueAttribute(v.value, v.key));
  for (int32_t key : {240, 261, 262, 973, 315, 316}) settings->AddChild(new GStringAttribute("", key));
  auto* resolution = new GAttributeComposite(249);
  resolution->AddChild(new GValueAttribute(600, 323));
  resolution->AddChild(new GValueAttribute(600, 324));
  settings->AddChild(resolution);
  auto* layout = new GAttributeComposite(329);
  layout->AddChild(new GValueAttribute(1, 266));
  settings->AddChild(layout);
  settings->AddChild(new GAttributeComposite(276));
  settings->AddChild(new GFormToTrayDatabase(510));
  return settings;
}

// One property-sheet request over the model device.
class Sheet {
 public:
  explicit Sheet(ModelDevice& device) : settings_(MakeSettings()) {
    data_.size = sizeof(GUIData);
    data_.driverObject = &device;
    data_.settings = settings_;
    context_ = std::make_unique<GUIContext>(&data_);
  }
  ~Sheet() {
    context_.reset();
    delete data_.settings;
  }

  GUIContext& Context() { return *context_; }
  GUIData& Data() { return data_; }

  // Sets values as they were before the user's change: nothing is recorded.
  void Put(const V& v) {
    auto* found = DynCast<GValueAttribute>(context_->GetSettings()->FindByKey(v.key));
    ASSERT_NE(found, nullptr) << "no setting " << v.key;
    found->SetValue(v.value);
  }
  void Put(const T& t) {
    ASSERT_NE(DynCast<GStringAttribute>(context_->GetSettings()->FindByKey(t.key)), nullptr) << "no setting " << t.key;
    GStringAttribute text(t.text, t.key);
    context_->GetSettings()->ReplaceDescendantByKey(t.key, &text);
  }
  // A saved custom size (tenths of a millimetre) with the id.
  void AddCustomSize(int16_t id, const char* name, uint32_t widthMicrons, uint32_t heightMicrons) {
    MPersistentObject* list = context_->GetSettings()->FindByKey(keys::settings::kCustomSizes);
    list->AddChild(new GCustomMediaSize(id, RWCString(name), kMediaUnitMicrometre, widthMicrons, heightMicrons));
  }
  GFormToTrayDatabase* FormTrays() {
    return DynCast<GFormToTrayDatabase>(context_->GetSettings()->FindByKey(keys::settings::kFormToTrayDatabase));
  }

  // A page message: the user's writes inside the update bracket, then the propagation.
  void Change(const std::vector<V>& values, const std::vector<T>& texts = {}) {
    context_->BeginUpdate(window_);
    GAttributeCursor settings = context_->GetSettingsCursor();
    for (const V& v : values) EXPECT_EQ(settings.SetValue(v.key, v.value), 1) << "write of " << v.key;
    for (const T& t : texts) EXPECT_EQ(settings.SetString(t.key, RWCString(t.text)), 1) << "write of " << t.key;
    context_->PropagateChanges(0);
    context_->EndUpdate();
  }
  // The first propagation of the sheet.
  void Open() {
    context_->BeginUpdate(window_);
    context_->PropagateChanges(1);
    context_->EndUpdate();
  }

  int16_t Value(int32_t key) {
    int16_t value = -1;
    context_->GetSettingsCursor().GetValue(key, &value);
    return value;
  }
  std::string Text(int32_t key) {
    RWCString text;
    context_->GetSettingsCursor().GetString(key, &text);
    return text.std();
  }
  // -1 for a UI-state id that was never written.
  int16_t State(uint16_t id) {
    GAttributeCursor state = context_->GetUIStateCursor();
    int16_t value = -1;
    if (state.Exists(UIStateKey(id))) state.GetValue(UIStateKey(id), &value);
    return value;
  }
  void SetWindow(HWND window) { window_ = window; }

 private:
  GAttributeComposite* settings_;
  GUIData data_{};
  std::unique_ptr<GUIContext> context_;
  HWND window_ = nullptr;
};

// The string-table text of an id, as the boxes show it.
inline std::u16string StringText(uint16_t id) {
  RWWString text;
  LoadResourceString(id, text);
  return text.std();
}

// The boxes shown since the host was reset, as string ids of their texts (0 for a text that is
// no conflict message); each must carry caption 5100 and the information icon.
inline std::vector<uint16_t> ShownBoxes() {
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].caption, u"Incompatible Options");
    EXPECT_TRUE(boxes[i].type & MB_ICONINFORMATION);
    uint16_t found = 0;
    for (uint16_t id = 5100; id < 5200 && !found; ++id) {
      if (boxes[i].text == StringText(id)) found = id;
    }
    ids.push_back(found);
  }
  return ids;
}

// One row of a constraint's table: the settings before, the user's change (none: the sheet's
// first propagation), the answers to the boxes, and what the sheet holds afterwards.
struct Row {
  const char* name = "";
  std::vector<V> before = {};
  std::vector<T> beforeTexts = {};
  std::vector<V> change = {};
  std::vector<T> changeTexts = {};
  std::vector<INT> answers = {};
  std::vector<V> after = {};
  std::vector<T> afterTexts = {};
  std::vector<V> state = {};  // UI-state ids and their values
  std::vector<uint16_t> boxes = {};
  std::function<void(Sheet&)> prepare = {};
};

// Runs each row on a new sheet whose only constraints are those `add` puts in.
inline void RunRows(ModelDevice& device, const std::vector<Row>& rows, const std::function<void(GUIContext&)>& add) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UserHostReset();
    Sheet sheet(device);
    for (const V& v : row.before) sheet.Put(v);
    for (const T& t : row.beforeTexts) sheet.Put(t);
    if (row.prepare) row.prepare(sheet);
    add(sheet.Context());
    for (INT answer : row.answers) UserHostExpectMessageBox(answer);
    if (row.change.empty() && row.changeTexts.empty()) {
      sheet.Open();
    } else {
      sheet.Change(row.change, row.changeTexts);
    }
    for (const V& v : row.after) EXPECT_EQ(sheet.Value(v.key), v.value) << "setting " << v.key;
    for (const T& t : row.afterTexts) EXPECT_EQ(sheet.Text(t.key), t.text) << "setting " << t.key;
    for (const V& v : row.state) EXPECT_EQ(sheet.State(uint16_t(v.key)), v.value) << "UI state " << v.key;
    EXPECT_EQ(ShownBoxes(), row.boxes);
    EXPECT_EQ(UserHostPendingMessageBoxAnswers(), 0u) << "an answer was left for a box never shown";
  }
}

// The resource module of the UI library, for the boxes' texts; the model device.
class ConstraintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string module = TRV_UI_RESOURCE_MODULE;
    Win32HostAddModuleFolder(module.substr(0, module.rfind('/')));
    loaded_ = LoadResourceModule(u"TRVRES.DLL");
  }
  static void TearDownTestSuite() {
    if (loaded_) FreeResourceModule();
    loaded_ = 0;
  }
  void SetUp() override {
    ASSERT_EQ(loaded_, 1) << "TRVRES.DLL does not load";
    UserHostReset();
    factory_ = new contexttest::MemoryFactory;
  }
  void TearDown() override {
    EXPECT_EQ(UserHostPendingMessageBoxAnswers(), 0u) << "a box the test answered was never shown";
    UserHostReset();
    GOSFactory::DestroyRecorded();
  }

  static int loaded_;
  contexttest::MemoryFactory* factory_ = nullptr;
  ModelDevice device_;
};

inline int ConstraintTest::loaded_ = 0;

}  // namespace constrainttest
