// The Print Quality Details wrappers on the shipped template 9000: the description of the
// current preset, "Print Images Lighter", the complex-graphics and rendering-mode blocks, edge
// smoothing at 1200 x 1200 and the resolution list.
#include "ui/pages/document/quality_details_wrappers.h"
#include "tests/ui/pages/document/page_fixture.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_features.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace finishingtest {
namespace {

// Checks the quality wrappers in both directions: what the controls show after Attach or Refresh,
// and what Store or a selection message writes to the settings. Each table here lists control ids
// with a second number and ends at {0, 0}. The fixture fills the settings and two presets before
// it opens the dialog, and the tests add further capabilities before Attach, which already brings
// the controls up to date. A setting changed afterwards shows only after Refresh, and a changed
// button reaches the settings only through Store.
constexpr GControlEntry kDescription[] = {{9002, -1}, {0, 0}};
constexpr GControlEntry kLighter[] = {{9028, 352}, {0, 0}};
constexpr GControlEntry kGraphics[] = {{9005, 316}, {9006, 317}, {9025, -1}, {0, 0}};
constexpr GControlEntry kResolution[] = {{9008, 326}, {9009, 326}, {0, 0}};
constexpr GControlEntry kRendering[] = {{9020, -1}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}, {0, 0}};
constexpr GControlEntry kVelmar[] = {{9013, 329}, {9014, 330}, {0, 0}};
constexpr GControlEntry kTextAsBlack[] = {{9026, 346}, {0, 0}};

class DetailsPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Add(settings_, {{250, 4}, {251, 1}, {255, 0}, {277, 1}, {585, 0}});
    AddComposite(settings_, 249, {{323, 600}, {324, 600}, {325, 1}, {911, 0}});
    // The starting settings fit this preset: level 4 at 600 x 600 x 1. The second one, 327, is met
    // with level 0 at 300 x 300 x 1 and also carries the string ids 550 and 551.
    GAttributeComposite* best = AddComposite(Capabilities(), 326, {{218, 4}, {221, 1}, {219, 1}});
    AddComposite(best, 222, {{223, 600}, {224, 600}, {225, 1}});
    GAttributeComposite* second =
        AddComposite(Capabilities(), 327, {{218, 0}, {221, 1}, {219, 1}, {550, 11904}, {551, 11905}});
    AddComposite(second, 222, {{223, 300}, {224, 300}, {225, 1}});
    dialog_ = Open(9000);
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
    // dialog_ without checking it.
    ASSERT_NE(dialog_, nullptr);
  }
  void SetResolution(int16_t x, int16_t y, int16_t depth, int16_t screen) {
    GAttributeCursor cursor = context_->GetSettingsCursor();
    ASSERT_TRUE(cursor.EnterComposite(249));
    cursor.SetValue(323, x);
    cursor.SetValue(324, y);
    cursor.SetValue(325, depth);
    cursor.SetValue(911, screen);
  }
  HWND dialog_ = nullptr;
};

TEST_F(DetailsPageTest, DescriptionNamesTheCurrentPreset) {
  auto* wrapper =
      Attach(new GQualityDescriptionWrapper(new GPrintQualityFeature(context_.get()), kDescription), dialog_);
  EXPECT_EQ(Text(dialog_, 9002), u"This is the \"Best Quality\" setting.");
  // Both the level and the resolution have to move to reach preset 327; the text follows at the
  // Refresh.
  Set(250, 0);
  SetResolution(300, 300, 1, 0);
  wrapper->Refresh(0);
  EXPECT_EQ(Text(dialog_, 9002), u"This is the \"Faster Printing\" setting.") << "the string the preset's 551 names";
  // Level and resolution still fit preset 327. Setting 277 alone is enough to make the description
  // Custom.
  Set(277, 0);
  wrapper->Refresh(0);
  EXPECT_EQ(Text(dialog_, 9002), u"This is a \"Custom\" setting.");
}

TEST_F(DetailsPageTest, ImagesLighterIsWrittenNormalWhileDisabled) {
  // 910 starts at 18, the value a ticked box stores, and the screen is 0, so the box is disabled.
  // The 22 expected below appears without any Store: attaching the wrapper already writes it.
  Add(settings_, {{910, 18}, {953, 1}});
  Attach(new GImagesLighterWrapper(new GImagesLighterFeature(context_.get()), kLighter), dialog_);
  EXPECT_FALSE(Enabled(dialog_, 9028));
  EXPECT_EQ(Value(910), 22);
  EXPECT_FALSE(Checked(dialog_, 9028));
  // A screen of 141 makes the box usable. From here on Store decides: ticked writes 18, cleared
  // writes 22.
  SetResolution(1200, 1200, 1, 141);
  wrappers_.back()->Refresh(0);
  EXPECT_TRUE(Enabled(dialog_, 9028));
  Check(dialog_, 9028, true);
  wrappers_.back()->Store();
  EXPECT_EQ(Value(910), 18);
  Check(dialog_, 9028, false);
  wrappers_.back()->Store();
  EXPECT_EQ(Value(910), 22);
}

TEST_F(DetailsPageTest, ImagesLighterIsHiddenWhereNoSettingKeepsIt) {
  Attach(new GImagesLighterWrapper(new GImagesLighterFeature(context_.get()), kLighter), dialog_);
  EXPECT_FALSE(Visible(dialog_, 9028)) << "the settings hold no 910: a tick would be lost";
  EXPECT_EQ(settings_->FindByKey(910), nullptr) << "nothing is written for it";
}

TEST_F(DetailsPageTest, BlocksHideWhenThePrinterOffersNoChoice) {
  Add(Capabilities(), {{566, 0}, {610, 0}});
  Attach(new GComplexGraphicsWrapper(new GComplexGraphicsFeature(context_.get()), kGraphics), dialog_);
  Attach(new GRenderingModeWrapper(new GRenderingModeFeature(context_.get()), kRendering), dialog_);
  for (int id : {9005, 9006, 9025, 9020, 9021, 9022, 9023, 9024}) EXPECT_FALSE(Visible(dialog_, id)) << id;
  // The last wrapper attached is the rendering-mode one. Refresh updates its radios and must not
  // bring them back into view.
  wrappers_.back()->Refresh(0);
  EXPECT_FALSE(Visible(dialog_, 9021)) << "a later refresh keeps the block hidden";
}

TEST_F(DetailsPageTest, OfferedBlocksShowAndStoreTheirRadios) {
  Add(Capabilities(), {{566, 1}, {610, 1}});
  auto* graphics = Attach(new GComplexGraphicsWrapper(new GComplexGraphicsFeature(context_.get()), kGraphics), dialog_);
  auto* rendering = Attach(new GRenderingModeWrapper(new GRenderingModeFeature(context_.get()), kRendering), dialog_);
  for (int id : {9005, 9025, 9020, 9024}) EXPECT_TRUE(Visible(dialog_, id)) << id;
  EXPECT_TRUE(Checked(dialog_, 9005));
  EXPECT_TRUE(Checked(dialog_, 9021));
  // This moves only the buttons. Setting 251 stays at 1 until Store turns the choice of 9006 into
  // 0.
  CheckRadioButton(dialog_, 9005, 9006, 9006);
  graphics->Store();
  EXPECT_EQ(Value(251), 0);
  // 9021 comes last because mode 0 is already set at the start. In this order each Store has to
  // change the value: 0 to 1, 2, 3 and back to 0.
  const std::pair<int, int16_t> modes[] = {{9022, 1}, {9023, 2}, {9024, 3}, {9021, 0}};
  for (auto [radio, mode] : modes) {
    CheckRadioButton(dialog_, 9021, 9024, radio);
    rendering->Store();
    EXPECT_EQ(Value(255), mode) << radio;
  }
  Set(255, 7);
  rendering->Refresh(1);
  EXPECT_TRUE(Checked(dialog_, 9024)) << "any other mode shows as page as raster";
}

TEST_F(DetailsPageTest, EdgeSmoothingShowsOffAtTruedotAndEverySmoothingLevelAsOn) {
  auto* wrapper = Attach(new GVelmarWrapper(new GVelmarFeature(context_.get()), kVelmar), dialog_);
  EXPECT_TRUE(Checked(dialog_, 9013));
  SetResolution(1200, 1200, 1, 0);
  wrapper->Refresh(0);
  EXPECT_TRUE(Checked(dialog_, 9014)) << "1200 x 1200 smooths no edges";
  // Off is only how 1200 x 1200 is shown. Refresh leaves the stored level at 4, so it counts again
  // when the resolution goes back to 600 below.
  EXPECT_EQ(Value(250), 4);
  SetResolution(600, 600, 1, 0);
  // Every level the job sends as smoothing shows On, and On stored over it keeps the level
  // (the presets' MEDIUM is what the job says); Off shows Off; On over Off is level 4.
  const struct {
    int16_t level;
    bool shownOn;
    int16_t afterOn;
  } cases[] = {{1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 4}, {0, false, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Set(250, c.level);
    wrapper->Refresh(0);
    EXPECT_EQ(Checked(dialog_, 9013), c.shownOn);
    EXPECT_EQ(Checked(dialog_, 9014), !c.shownOn);
    // For levels 1 to 4 On is already checked, so Store must look at the level in the settings
    // before writing. A plain 4 for On would turn level 2 into 4.
    CheckRadioButton(dialog_, 9013, 9014, 9013);
    wrapper->Store();
    EXPECT_EQ(Value(250), c.afterOn);
  }
  CheckRadioButton(dialog_, 9013, 9014, 9014);
  wrapper->Store();
  EXPECT_EQ(Value(250), 0) << "Off is level 0";
}

TEST_F(DetailsPageTest, ResolutionListNamesThePrintersResolutions) {
  // Screen choices need 910; without it the 141 entry would be index 1, the same as plain Truedot
  // 1200.
  Add(settings_, {{910, 22}});
  auto* list = AddComposite(Capabilities(), 206, {});
  AddComposite(list, 0, {{323, 600}, {324, 600}, {325, 1}});
  AddComposite(list, 0, {{323, 1200}, {324, 1200}, {325, 1}, {911, 141}});
  AddComposite(list, 0, {{323, 1200}, {324, 1200}, {325, 1}, {911, 212}});
  AddComposite(list, 0, {{323, 1200}, {324, 1200}, {325, 1}});
  auto* wrapper = Attach(new GResolutionWrapper(new GResolutionFeature(context_.get()), kResolution), dialog_);
  typedef std::vector<std::pair<std::u16string, LRESULT>> ItemList;
  // Each item carries its resolution index as data, not its place in the list: Truedot 1200 is the
  // third item but holds 1. The four capability entries give three items.
  EXPECT_EQ(Items(dialog_, 9009), (ItemList{{u"600 dpi", 2}, {u"Truedot 1200 (141 lpi)", 4}, {u"Truedot 1200", 1}}))
      << "212 lpi has no name";
  EXPECT_EQ(SelectedData(dialog_, 9009), 2);
  // Selecting in the list writes nothing by itself. The CBN_SELCHANGE notification, packed in the
  // high word of wParam, makes the wrapper write the resolution at once, with no Store. Index 4
  // writes 1200 with screen 141, and 250 reads -1 afterwards.
  SelectData(dialog_, 9009, 4);
  EXPECT_EQ(wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(9009, CBN_SELCHANGE), 0), 1);
  EXPECT_EQ(Inside(249, 323), 1200);
  EXPECT_EQ(Inside(249, 911), 141);
  EXPECT_EQ(Value(250), -1);
  SetResolution(1200, 1200, 1, 0);
  wrapper->Refresh(0);
  EXPECT_EQ(SelectedData(dialog_, 9009), 1);
}

TEST_F(DetailsPageTest, TextAsBlackIsACheckBox) {
  auto* wrapper = Attach(new GTextAsBlackWrapper(new GTextAsBlackFeature(context_.get()), kTextAsBlack), dialog_);
  EXPECT_FALSE(Checked(dialog_, 9026));
  // Setting 585 starts at 0 from SetUp, so the 1 can only come from Store.
  Check(dialog_, 9026, true);
  wrapper->Store();
  EXPECT_EQ(Value(585), 1);
}

}  // namespace
}  // namespace finishingtest
