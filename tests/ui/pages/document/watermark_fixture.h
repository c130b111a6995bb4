// Settings that hold the watermark choice (364 -> 379 {381, 382, 383}) and the printer-wide part
// 366 where the list is made, over the shipped resource module's strings.
#pragma once

#include "engine/core/attribute_composite.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "os/win32/code_page.h"
#include "tests/ui/pages/page_fixture.h"
#include "ui/pages/document/watermark_features.h"

#include <string>
#include <vector>

namespace watermarktest {

// Gives page tests a watermark choice with nothing chosen: composite 379 inside job composite 364,
// holding the values 0 and 0 and an empty name. A test changes the settings or the capabilities,
// calls the watermark functions on context_, and reads the outcome back through Current, Names,
// ItemValue and ItemText. The list itself is not built in SetUp; FillListTo has the feature create
// it and then lengthens it.
class WatermarkTest : public pagetest::PageTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the lines below add to settings_, which this class
    // never creates.
    pagetest::PageTest::SetUp();
    auto* job = new GAttributeComposite(364);
    auto* choice = new GAttributeComposite(379);
    choice->AddChild(new GValueAttribute(0, 381));
    choice->AddChild(new GValueAttribute(0, keys::job::kPeripheralSource));
    choice->AddChild(new GStringAttribute("", keys::job::kPeripheralName));
    job->AddChild(choice);
    settings_->AddChild(job);
    // The range runs from 8 to 300 in steps of 1 and stands at 90.
    device_.Capabilities()->AddChild(new GRangeAttribute(8, 300, 1, 90, keys::ui::kWatermarkSizeRange));
  }

  std::string Current() { return watermarks::CurrentName(context_.get()).std(); }
  void SetColourCapability(int16_t value) { device_.Capabilities()->AddChild(new GValueAttribute(value, 339)); }
  // The names of the list's items in order ("" for the no-watermark item).
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    watermarks::ForEachItem(context_.get(),
                            [&](GAttributeComposite& item) { names.push_back(watermarks::ItemName(&item).std()); });
    return names;
  }
  // An item that really holds -1 reads the same as one without such a value.
  static int16_t ItemValue(const MPersistentObject* item, int32_t key) {
    const auto* value = DynCast<GValueAttribute>(item->FindByKey(key));
    return value ? value->GetValue() : -1;
  }
  // The marker keeps an absent text apart from an empty one, which is a legitimate name here.
  static std::string ItemText(const MPersistentObject* item, int32_t key) {
    const auto* text = DynCast<GStringAttribute>(item->FindByKey(key));
    return text ? text->GetValue().std() : "<missing>";
  }
  // Adds items named "Mark 1" .. until the list holds `count` entries.
  void FillListTo(GWatermarkFeature& feature, uint32_t count) {
    // The defaults come first because the list found on the next line is used without a null
    // check.
    feature.EnsureDefaults();
    MPersistentObject* list = watermarks::FindList(context_.get());
    // Numbering starts at the present length: a list of 1 filled to 4 gains "Mark 1", "Mark 2" and
    // "Mark 3". A list already that long is left as it is.
    for (uint32_t i = list->GetCount(); i < count; ++i) {
      auto* item = new GAttributeComposite(keys::watermark::kItem);
      std::string name = "Mark " + std::to_string(i);
      item->AddChild(new GStringAttribute(name.c_str(), keys::watermark::kName));
      item->AddChild(new GStringAttribute(name.c_str(), keys::watermark::kText));
      list->AddChild(item);
    }
  }
};

}  // namespace watermarktest
