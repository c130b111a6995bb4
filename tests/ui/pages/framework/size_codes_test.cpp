// Saved custom sizes that carry a standard size's name stand for that size's code and back,
// and the form-to-tray table counts as empty until it assigns something.
#include "ui/pages/framework/ui_resources.h"

#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/form_tray.h"
#include "engine/core/media_unit.h"
#include "tests/ui/pages/framework/context_fixture.h"

#include <gtest/gtest.h>

namespace {

using contexttest::ContextTest;

class SizeCodesTest : public ContextTest {
 protected:
  void SaveSizes(std::initializer_list<std::pair<int16_t, const char*>> sizes) {
    auto* list = new GEnumAttribute(276);
    for (const auto& size : sizes) {
      list->AddChild(
          new GCustomMediaSize(size.first, RWCString(size.second), kMediaUnitTenThousandthInch, 40000, 60000));
    }
    settings_->AddChild(list);
  }
};

TEST_F(SizeCodesTest, CustomSizesNamedAfterStandardSizesMapBothWays) {
  SaveSizes({{0x4001, "Letter"}, {0x4002, "8K"}, {0x4003, "Executive (JIS)"}, {0x4004, "8k"}});
  struct Case {
    int16_t code;
    int16_t expected;
  } toCode[] = {
      {0x4002, 44},     {0x4003, 42}, {0x4001, 0x4001},  // "Letter" is no name of the table
      {0x4004, 0x4004},                                  // names match exactly, letter case included
      {0x4005, 0x4005},                                  // no saved size with the id
      {44, 44},                                          // a standard code is left alone
      {1, 1},
  };
  for (const Case& c : toCode) EXPECT_EQ(MapCustomSizeToCode(context_.get(), c.code), c.expected) << c.code;

  Case toSize[] = {
      {44, 0x4002},
      {42, 0x4003},
      {43, 0},  // no saved size is named "16K"
      {1, 0},   // not a code of the table
  };
  for (const Case& c : toSize) EXPECT_EQ(MapCodeToCustomSize(context_.get(), c.code), c.expected) << c.code;
}

TEST_F(SizeCodesTest, WithoutSavedSizesNothingMaps) {
  EXPECT_EQ(MapCustomSizeToCode(context_.get(), 0x4002), 0x4002);
  EXPECT_EQ(MapCodeToCustomSize(context_.get(), 44), 0);
}

TEST_F(SizeCodesTest, FormToTrayTableIsEmptyUntilItAssignsSomething) {
  EXPECT_EQ(IsFormToTrayTableEmpty(context_.get()), 1) << "no table";
  auto* table = new GFormToTrayDatabase(510);
  settings_->AddChild(table);
  EXPECT_EQ(IsFormToTrayTableEmpty(context_.get()), 1) << "a table without associations";
  table->ResetTray(2);
  EXPECT_EQ(IsFormToTrayTableEmpty(context_.get()), 1) << "a tray holding the defaults";
  table->SetAssignment(3, 5, 0);
  EXPECT_EQ(IsFormToTrayTableEmpty(context_.get()), 0);
}

}  // namespace
