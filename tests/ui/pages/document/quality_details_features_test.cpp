// The Print Quality Details features: the resolution index of a setting triple, the list from
// the printer's resolutions, what choosing a resolution writes, and the states of "Print Images
// Lighter", complex graphics and edge smoothing.
#include "ui/pages/document/quality_details_features.h"
#include "tests/ui/pages/document/finishing_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace finishingtest {
namespace {

// Drives the resolution, image, graphics and edge-smoothing features straight on the settings and
// capability trees, with no dialog. SetUp gives the settings an edge smoothing (250) and a
// resolution composite (249); the tests then alter the trees and check either a feature's answer
// or the values it wrote. Setting 910 decides whether screen frequencies count, so the resolution
// tests add it and then build a new feature. resolution_ points into the settings tree and must
// not be used once 249 has been deleted.
class DetailsTest : public FinishingTest {
 protected:
  void SetUp() override {
    FinishingTest::SetUp();
    Add(settings_, {{250, 7}});
    resolution_ = AddComposite(settings_, 249, {{323, 600}, {324, 600}, {325, 1}, {911, 0}});
  }
  void HoldHalftone() { Add(settings_, {{910, 22}}); }
  // Writes into the existing composite 249. The results of SetValue are not looked at, so 249 must
  // already hold all four keys, as SetUp leaves it. A failed ASSERT ends only this helper, and the
  // calling test runs on.
  void SetResolution(int16_t x, int16_t y, int16_t depth, int16_t screen = 0) {
    GAttributeCursor cursor = context_->GetSettingsCursor();
    ASSERT_TRUE(cursor.EnterComposite(249));
    cursor.SetValue(323, x);
    cursor.SetValue(324, y);
    cursor.SetValue(325, depth);
    cursor.SetValue(911, screen);
  }
  GAttributeComposite* resolution_ = nullptr;
};

TEST(ResolutionIndex, OfEveryTriple) {
  struct Row {
    int16_t x, y, depth, screen;
    int16_t without, with;  // the index without and with screen choices
  };
  // Depth and screen matter only at certain sizes. 600 x 600 gives 2 at depth 1 but 0 at depth 2,
  // while 300 x 300 at depth 2 falls back to 2. At 1200 x 1200 x 1 a screen of 100 is 1 without
  // screen choices, yet 2 with them, because it is none of 0, 141, 180 and 212.
  const Row rows[] = {
      {300, 300, 1, 0, 3, 3},     {600, 600, 1, 0, 2, 2},     {600, 600, 2, 0, 0, 0},     {1200, 1200, 1, 0, 1, 1},
      {1200, 1200, 1, 141, 1, 4}, {1200, 1200, 1, 180, 1, 5}, {1200, 1200, 1, 212, 1, 6}, {1200, 1200, 1, 100, 1, 2},
      {1200, 1200, 2, 0, 1, 1},   {300, 300, 2, 0, 2, 2},     {600, 300, 1, 0, 2, 2},     {1200, 600, 1, 0, 2, 2},
      {0, 0, 0, 0, 2, 2},         {600, 600, 1, 141, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "x" << row.y << "x" << row.depth << " s" << row.screen);
    EXPECT_EQ(ResolutionIndexOf(row.x, row.y, row.depth, row.screen, false), row.without);
    EXPECT_EQ(ResolutionIndexOf(row.x, row.y, row.depth, row.screen, true), row.with);
  }
}

TEST_F(DetailsTest, CurrentIndexReadsTheSettings) {
  GResolutionFeature plain(context_.get());
  // With no 910 in the settings the 180 is ignored and the answer is plain Truedot; the same
  // values give Truedot180 below once 910 is there.
  SetResolution(1200, 1200, 1, 180);
  EXPECT_EQ(plain.GetResolution(), kResolutionTruedot);
  HoldHalftone();
  GResolutionFeature screens(context_.get());
  EXPECT_TRUE(screens.HasScreenChoices());
  EXPECT_EQ(screens.GetResolution(), kResolutionTruedot180);
  // Clear keeps composite 249 but takes its values out; the delete further down removes the
  // composite itself. Both cases have to end at 600 dpi.
  resolution_->Clear();
  EXPECT_EQ(screens.GetResolution(), kResolution600) << "an empty resolution reads as 600 dpi";
  delete settings_->RemoveDescendantByKey(249);
  EXPECT_EQ(screens.GetResolution(), kResolution600);
}

TEST_F(DetailsTest, ListFollowsThePrintersResolutions) {
  // Each child of capability 206 is one resolution, and the list keeps their order. Only the
  // second entry depends on 910: 1200 x 1200 with screen 141 is index 1 without screen choices and
  // 4 with them.
  auto* list = AddComposite(Capabilities(), 206, {});
  AddComposite(list, 0, {{323, 600}, {324, 600}, {325, 1}});
  AddComposite(list, 0, {{323, 1200}, {324, 1200}, {325, 1}, {911, 141}});
  AddComposite(list, 0, {{323, 300}, {324, 300}, {325, 1}});
  AddComposite(list, 0, {{323, 600}, {324, 600}, {325, 2}});
  GResolutionFeature plain(context_.get());
  std::vector<int16_t> indices;
  plain.FillList(indices);
  EXPECT_EQ(indices, (std::vector<int16_t>{2, 1, 3, 0}));
  HoldHalftone();
  GResolutionFeature screens(context_.get());
  // The vector still holds the four indices of the first call. Four come back and not eight, so
  // FillList replaces the content; with 206 gone it leaves the vector empty.
  screens.FillList(indices);
  EXPECT_EQ(indices, (std::vector<int16_t>{2, 4, 3, 0}));
  delete Capabilities()->RemoveDescendantByKey(206);
  screens.FillList(indices);
  EXPECT_TRUE(indices.empty());
  EXPECT_EQ(GResolutionFeature::GetResolutionName(4), 12130);
  EXPECT_EQ(GResolutionFeature::GetResolutionName(6), 12132);
  EXPECT_EQ(GResolutionFeature::GetResolutionName(7), kNoStringId);
}

TEST_F(DetailsTest, ChoosingAResolutionWithoutScreenChoices) {
  struct Row {
    int16_t index, x, y, depth, smoothing;
  };
  // Edge smoothing starts at 7 each time: only Truedot 1200 writes it.
  const Row rows[] = {{0, 600, 600, 2, 7}, {1, 1200, 1200, 1, 0}, {2, 600, 600, 1, 7}, {3, 300, 300, 1, 7},
                      {4, 600, 600, 1, 7}, {5, 600, 600, 1, 7},   {6, 600, 600, 1, 7}, {9, 600, 600, 1, 7}};
  GResolutionFeature feature(context_.get());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    Set(250, 7);
    // None of the rows expects a 1 for x or y, so these two can only come from the call under
    // test. The 99 is there to show whether the screen is touched.
    SetResolution(1, 1, 1, 99);
    feature.SetResolution(row.index);
    EXPECT_EQ(Inside(249, 323), row.x);
    EXPECT_EQ(Inside(249, 324), row.y);
    EXPECT_EQ(Inside(249, 325), row.depth);
    EXPECT_EQ(Inside(249, 911), 99) << "no screen frequency is written";
    EXPECT_EQ(Value(250), row.smoothing);
  }
}

TEST_F(DetailsTest, ChoosingAResolutionWithScreenChoices) {
  HoldHalftone();
  struct Row {
    int16_t index, x, y, depth, screen, smoothing;
  };
  // With screen choices the screen is written for every index, 0 replacing the 99 where none is
  // meant, and edge smoothing no longer stays at 7. It reads 4 for indices 0, 2 and 3, 0 for 1 and
  // 6, and -1 for 4 and 5. Indices outside the range, 8 and -3, act like 2.
  const Row rows[] = {{0, 600, 600, 2, 0, 4},     {1, 1200, 1200, 1, 0, 0},    {2, 600, 600, 1, 0, 4},
                      {3, 300, 300, 1, 0, 4},     {4, 1200, 1200, 1, 141, -1}, {5, 1200, 1200, 1, 180, -1},
                      {6, 1200, 1200, 1, 212, 0}, {8, 600, 600, 1, 0, 4},      {-3, 600, 600, 1, 0, 4}};
  GResolutionFeature feature(context_.get());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    Set(250, 7);
    SetResolution(1, 1, 1, 99);
    feature.SetResolution(row.index);
    EXPECT_EQ(Inside(249, 323), row.x);
    EXPECT_EQ(Inside(249, 324), row.y);
    EXPECT_EQ(Inside(249, 325), row.depth);
    EXPECT_EQ(Inside(249, 911), row.screen);
    EXPECT_EQ(Value(250), row.smoothing);
  }
}

TEST_F(DetailsTest, ResolutionValuesStopAtTheFirstMissingOne) {
  GResolutionFeature feature(context_.get());
  SetResolution(1200, 1200, 1, 141);
  // No resolution value here is -5, so an output that still holds it was never written.
  int16_t x = -5, y = -5, depth = -5, screen = -5;
  EXPECT_EQ(feature.GetResolutionValues(&x, &y, &depth), 1);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 1200);
  EXPECT_EQ(depth, 1);
  // The overload with four outputs takes the screen before the depth. All are int16_t pointers, so
  // the compiler would not notice a swap.
  EXPECT_EQ(feature.GetResolutionValues(&x, &y, &screen, &depth), 1);
  EXPECT_EQ(screen, 141);
  delete resolution_->RemoveDescendantByKey(324);
  // Values are read in the order x, y, depth. With 324 gone x is still read, y is set to 0 as the
  // missing one, and depth is not reached.
  x = y = depth = -5;
  EXPECT_EQ(feature.GetResolutionValues(&x, &y, &depth), 0);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(depth, -5) << "the reading stops at the missing value";
  delete settings_->RemoveDescendantByKey(249);
  x = -5;
  EXPECT_EQ(feature.GetResolutionValues(&x, &y, &screen, &depth), 0);
  EXPECT_EQ(x, 0);
}

TEST_F(DetailsTest, ImagesLighterIsDisabledWithoutAScreen) {
  // State 2 hides the box, 1 disables it and 0 leaves it usable. With 910 and 953 = 1 the state is
  // 1 while the screen is 0 and turns to 0 at screen 141. With 953 missing or 0 it is 0 even
  // without a screen.
  GImagesLighterFeature feature(context_.get());
  EXPECT_EQ(feature.GetState(), 2) << "no 910 keeps the choice: the box is not offered";
  Add(settings_, {{953, 1}});
  EXPECT_EQ(feature.GetState(), 2) << "hidden whatever the screen";
  delete settings_->RemoveDescendantByKey(953);
  HoldHalftone();
  EXPECT_EQ(feature.GetState(), 0) << "no 953";
  Add(settings_, {{953, 1}});
  EXPECT_EQ(feature.GetState(), 1);
  SetResolution(1200, 1200, 1, 141);
  EXPECT_EQ(feature.GetState(), 0);
  SetResolution(1200, 1200, 1, 0);
  Set(953, 0);
  EXPECT_EQ(feature.GetState(), 0);
}

TEST_F(DetailsTest, StatesOfTheOtherFeatures) {
  GComplexGraphicsFeature graphics(context_.get());
  EXPECT_EQ(graphics.GetState(), 2) << "capability 610 missing reads as 0";
  Add(Capabilities(), {{610, 0}});
  EXPECT_EQ(graphics.GetState(), 2);
  Capabilities()->ReplaceDescendantByKey(610, std::make_unique<GValueAttribute>(1, 610).get());
  EXPECT_EQ(graphics.GetState(), 0);

  GRenderingModeFeature mode(context_.get());
  EXPECT_FALSE(mode.IsOffered());
  // The capability is added after the feature was built and the same object now answers true, so
  // IsOffered looks at the capabilities on each call.
  Add(Capabilities(), {{566, 1}});
  EXPECT_TRUE(mode.IsOffered());
  EXPECT_EQ(mode.GetState(), 0);

  GTrueTypeAsBitmapFeature trueType(context_.get());
  GVelmarFeature velmar(context_.get());
  // The two levels differ so that a feature reading the other one's level would fail.
  SetLevel(76, 1);
  SetLevel(79, 2);
  EXPECT_EQ(trueType.GetState(), 1);
  EXPECT_EQ(velmar.GetState(), 2);
}

TEST_F(DetailsTest, EdgeSmoothingSeesTheResolutionClass) {
  GVelmarFeature velmar(context_.get());
  struct Row {
    int16_t x, y, depth, screen, resolutionClass;
  };
  // These classes follow the index without screen choices: a screen of 141 stays in class 1, and
  // 300 x 300 at depth 2 falls to 2.
  const Row rows[] = {{300, 300, 1, 0, 3},     {600, 600, 2, 0, 0}, {1200, 1200, 1, 0, 1},
                      {1200, 1200, 1, 141, 1}, {600, 600, 1, 0, 2}, {300, 300, 2, 0, 2}};
  for (const Row& row : rows) {
    SetResolution(row.x, row.y, row.depth, row.screen);
    EXPECT_EQ(velmar.GetResolutionClass(), row.resolutionClass) << row.x << " " << row.depth << " " << row.screen;
  }
  // Starts a new comparison from the last row's 300 x 300 x 2. Only composite 249 changes
  // afterwards, not 250, and the feature must still report a change.
  NewPass();
  EXPECT_EQ(velmar.IsChanged(), 0);
  SetResolution(600, 600, 2, 141);
  EXPECT_EQ(velmar.IsChanged(), 1) << "a resolution change is an edge-smoothing change";
}

}  // namespace
}  // namespace finishingtest
