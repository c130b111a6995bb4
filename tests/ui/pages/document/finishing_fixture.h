// A UI context whose settings hold what the Finishing tab and the Print Quality Details dialog
// read, with helpers to set, add and read settings, capabilities and UI-state levels, and to
// give the printer media at 600 dpi.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/value_attribute.h"
#include "tests/ui/pages/framework/context_fixture.h"
#include "ui/pages/framework/ui_state.h"

#include <initializer_list>
#include <utility>

namespace finishingtest {

typedef std::initializer_list<std::pair<int32_t, int16_t>> Values;

class FinishingTest : public contexttest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    // 260 (Letter) and 253 come with the defaults.
    Add(settings_, {{265, 0}, {905, 0}, {248, 1}, {279, 0}, {280, 1}, {278, 0}, {252, 0}, {245, 0}, {308, 1}});
    auto* layout = new GAttributeComposite(329);
    Add(layout, {{266, 1}, {267, 0}, {268, 0}});
    settings_->AddChild(layout);
  }

  static void Add(MPersistentObject* composite, Values values) {
    for (const auto& value : values) composite->AddChild(new GValueAttribute(value.second, value.first));
  }
  // A sub-composite of the settings or the capabilities with values.
  static GAttributeComposite* AddComposite(MPersistentObject* parent, int32_t key, Values values) {
    auto* composite = new GAttributeComposite(key);
    Add(composite, values);
    parent->AddChild(composite);
    return composite;
  }
  void Set(int32_t key, int16_t value) { ASSERT_EQ(context_->GetSettingsCursor().SetValue(key, value), 1) << key; }
  void SetLevel(uint16_t id, int16_t level) { context_->GetUIStateCursor().SetValue(UIStateKey(id), level); }
  // The value inside a sub-composite of the settings, -100 when it is missing.
  int16_t Inside(int32_t composite, int32_t key) {
    GAttributeCursor cursor = context_->GetSettingsCursor();
    int16_t value = -100;
    if (!cursor.EnterComposite(composite) || !cursor.GetValue(key, &value)) return -100;
    return value;
  }
  GAttributeComposite* Capabilities() { return device_.Capabilities(); }
  // Media 11x17 (21) and A3 (22), or only the given ones, at 600 dpi upright.
  void GiveMedia(std::initializer_list<int16_t> papers) {
    auto* pool = new GMediaPool(189);
    for (int16_t paper : papers) {
      pool->AddChild(
          new GMedia("", GPoint16{6600, 10200}, GPoint16{6400, 10000}, GPoint16{100, 100}, 0, paper, 600, 600));
    }
    Capabilities()->AddChild(pool);
  }
  // A new propagation pass: the changes so far are no longer new.
  void NewPass() {
    while (context_->GetUpdateCount() > 0) context_->EndUpdate();
    context_->BeginUpdate(nullptr);
  }
};

}  // namespace finishingtest
