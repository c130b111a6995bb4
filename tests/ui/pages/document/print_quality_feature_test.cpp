// The print-quality presets: applying a preset's rows under their conditions, recognising the
// current preset, saving "Custom", and which changes count.
#include "ui/pages/document/print_quality_feature.h"
#include "tests/ui/pages/document/finishing_fixture.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace finishingtest {
namespace {

// Runs the preset feature against two attribute trees: the settings, which also hold the Custom
// preset as composite 328, and the printer's capabilities, which hold the printer presets 326 and
// 327. A setting and its preset row carry different keys, so applying copies row 218 to setting
// 250, saving copies it back, and recognising compares the two. Optional pairs take part only when
// a capability, or setting 910, allows it. Capabilities added after the feature is built still
// affect comparisons and change checks, but 910 has to be in place before construction.
class PresetTest : public FinishingTest {
 protected:
  void SetUp() override {
    FinishingTest::SetUp();
    // These values match neither printer preset, since 277 is 0 where both presets hold 1 in row
    // 221. 255, 293 and 585 start above 0 so that a preset writing 0 there leaves a visible
    // change.
    Add(settings_, {{250, 0},
                    {277, 0},
                    {442, 0},
                    {251, 0},
                    {255, 3},
                    {293, 1},
                    {585, 1},
                    {582, 0},
                    {583, 0},
                    {584, 0},
                    {703, 0},
                    {702, 0},
                    {900, 0}});
    AddComposite(settings_, 249, {{323, 300}, {324, 300}, {325, 1}, {911, 0}});
    // Custom starts without the optional rows 402, 404, 913 and 912, so a test can tell a row that
    // saving added from one that was there before.
    GAttributeComposite* custom =
        AddComposite(settings_, 328, {{218, 4}, {221, 1}, {443, 0}, {219, 1}, {242, 2}, {220, 0}, {589, 0}});
    AddComposite(custom, 222, {{223, 1200}, {224, 1200}, {225, 1}});
    best_ = Preset(326, 2, 600);
    second_ = Preset(327, 0, 300);
    Add(second_, {{550, 11904}, {551, 11905}});
  }
  // A printer preset with every row.
  GAttributeComposite* Preset(int32_t key, int16_t smoothing, int16_t dpi) {
    // The optional rows are present in both printer presets. When one is not copied or compared,
    // the cause is therefore its condition and not a missing row.
    GAttributeComposite* preset = AddComposite(Capabilities(), key,
                                               {{218, smoothing},
                                                {221, 1},
                                                {443, 0},
                                                {219, 1},
                                                {242, 0},
                                                {220, 0},
                                                {589, 0},
                                                {586, 7},
                                                {587, 8},
                                                {588, 9},
                                                {402, 3},
                                                {913, 18},
                                                {705, 5},
                                                {704, 6},
                                                {404, 1}});
    AddComposite(preset, 222, {{223, dpi}, {224, dpi}, {225, 1}, {912, 141}});
    return preset;
  }
  // The settings of the best preset's always-rows.
  void MatchBest() {
    // 250 gets 4 while the best preset's row 218 holds 2, so a match depends on both being
    // nonzero. The other six values equal rows 221, 443, 219, 242, 220 and 589 exactly.
    for (auto [key, value] :
         {std::pair<int32_t, int16_t>{250, 4}, {277, 1}, {442, 0}, {251, 1}, {255, 0}, {293, 0}, {585, 0}}) {
      Set(key, value);
    }
    SetResolution(600, 600, 1);
  }
  // Leaves 911 as it was. A failed ASSERT here returns from this helper only, and the calling test
  // carries on.
  void SetResolution(int16_t x, int16_t y, int16_t depth) {
    GAttributeCursor cursor = context_->GetSettingsCursor();
    ASSERT_TRUE(cursor.EnterComposite(249));
    cursor.SetValue(323, x);
    cursor.SetValue(324, y);
    cursor.SetValue(325, depth);
  }
  // The presence of 910 lets both 910 and 911 take part. The value 22 differs from the 18 in the
  // presets' row 913, so a copy or a mismatch shows.
  void HoldHalftone() { Add(settings_, {{910, 22}}); }

  GAttributeComposite* best_ = nullptr;
  GAttributeComposite* second_ = nullptr;
};

TEST_F(PresetTest, ApplyCopiesTheUnconditionalRowsOnly) {
  GPrintQualityFeature feature(context_.get());
  feature.ApplyPreset(kSecondQualityPreset);
  // The values come from rows 218, 221, 443, 219, 242, 220 and 589, in that order. For example,
  // row 242 takes 255 from 3 to 0.
  const std::pair<int32_t, int16_t> copied[] = {{250, 0}, {277, 1}, {442, 0}, {251, 1}, {255, 0}, {293, 0}, {585, 0}};
  for (auto [key, value] : copied) EXPECT_EQ(Value(key), value) << key;
  EXPECT_EQ(Inside(249, 323), 300);
  EXPECT_EQ(Inside(249, 325), 1);
  EXPECT_EQ(Inside(249, 911), 0) << "no screen frequency without 910 in the settings";
  for (int32_t key : {582, 583, 584, 245, 703, 900}) EXPECT_EQ(Value(key), 0) << key << " needs its capability";
  feature.ApplyPreset(kCustomQualityPreset);
  EXPECT_EQ(Value(250), 4);
  EXPECT_EQ(Value(255), 2);
  EXPECT_EQ(Inside(249, 323), 1200);
  feature.ApplyPreset(3);
  EXPECT_EQ(Value(255), 2) << "no fourth preset";
}

TEST_F(PresetTest, ApplyCopiesTheConditionalRowsUnderTheirConditions) {
  HoldHalftone();
  // 402, 703 and 404 count by existing, so 0 is enough for them, while 593 must also be nonzero,
  // as the next test shows.
  Add(Capabilities(), {{593, 1}, {402, 0}, {703, 0}, {404, 0}});
  GPrintQualityFeature feature(context_.get());
  feature.ApplyPreset(kBestQualityPreset);
  const std::pair<int32_t, int16_t> copied[] = {{582, 7}, {583, 8}, {584, 9}, {245, 3}, {910, 18}, {703, 5}, {900, 1}};
  for (auto [key, value] : copied) EXPECT_EQ(Value(key), value) << key;
  EXPECT_EQ(Inside(249, 911), 141);
  EXPECT_EQ(Value(702), 0) << "702 is only compared";
}

TEST_F(PresetTest, HalftoneRowsStayOutWhenTheirCapabilityIsZero) {
  Add(Capabilities(), {{593, 0}});
  GPrintQualityFeature feature(context_.get());
  feature.ApplyPreset(kBestQualityPreset);
  EXPECT_EQ(Value(582), 0);
}

TEST_F(PresetTest, CurrentPresetComparesAsTheRowsSay) {
  GPrintQualityFeature feature(context_.get());
  // Custom is the answer when no printer preset matches; the settings need not equal Custom's own
  // rows, and here they do not.
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset);
  MatchBest();
  EXPECT_EQ(feature.GetCurrentPreset(), kBestQualityPreset) << "edge smoothing 4 and 2 are both on";
  Set(250, 0);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset);
  Set(250, 1);
  Set(442, -1);
  EXPECT_EQ(feature.GetCurrentPreset(), kBestQualityPreset) << "442 = -1 is not compared";
  Set(442, 1);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset);
  Set(442, 0);

  // The second preset: no edge smoothing at 300 dpi.
  Set(250, 0);
  SetResolution(300, 300, 1);
  EXPECT_EQ(feature.GetCurrentPreset(), kSecondQualityPreset);
  // The removed node belongs to the caller, hence the delete. The preset's row 589 is 0, so the
  // absent setting still matches.
  delete settings_->RemoveDescendantByKey(585);
  EXPECT_EQ(feature.GetCurrentPreset(), kSecondQualityPreset) << "a missing setting reads as 0";
  // Row 221 held 1 and now reads as 0, while setting 277 is still 1.
  delete second_->RemoveDescendantByKey(221);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset) << "a missing preset row reads as 0";
}

TEST_F(PresetTest, CurrentPresetComparesConditionalRows) {
  HoldHalftone();
  GPrintQualityFeature feature(context_.get());
  MatchBest();
  Set(910, 18);
  // The cursor stays inside 249, so the later writes to 911 need no new EnterComposite.
  GAttributeCursor resolution = context_->GetSettingsCursor();
  resolution.EnterComposite(249);
  resolution.SetValue(911, 141);
  EXPECT_EQ(feature.GetCurrentPreset(), kBestQualityPreset);
  Set(910, 22);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset) << "910 takes part when the settings hold it";
  Set(910, 18);
  resolution.SetValue(911, 180);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset) << "so does 911";
  resolution.SetValue(911, 141);

  struct Row {
    int32_t capability;
    std::vector<std::pair<int32_t, int16_t>> matching;
  };
  // 703 is compared with the preset's 705 only when capability 705 exists (703's existence
  // is what applying tests), and 702 with 704 when capability 704 exists.  The presets hold
  // rows 402, 404, 704 and 705 themselves: only the printer's own capabilities count.
  const Row rows[] = {{402, {{245, 3}}},
                      {705, {{703, 5}}},
                      {704, {{702, 6}}},
                      {404, {{900, 1}}},
                      {593, {{582, 7}, {583, 8}, {584, 9}}}};
  // Capabilities pile up from one round to the next, so each final check also needs the earlier
  // rows to keep matching. In the first round 245 differs from row 402's 3 unnoticed until
  // capability 402 exists.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capability);
    EXPECT_EQ(feature.GetCurrentPreset(), kBestQualityPreset) << "without the capability the row is not compared";
    Add(Capabilities(), {{row.capability, 1}});
    EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset);
    for (const auto& setting : row.matching) Set(setting.first, setting.second);
    EXPECT_EQ(feature.GetCurrentPreset(), kBestQualityPreset);
  }
  // Capability 703 does not replace 705 as the condition: setting 703 is 0 against the preset's 5,
  // and that still rules the preset out.
  Add(Capabilities(), {{703, 0}});
  Set(703, 0);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset) << "with 705 present 703 still counts";
}

TEST_F(PresetTest, SaveCustomCopiesTheSettingsIntoItsRows) {
  HoldHalftone();
  Set(245, 3);
  // Saving tests capability 245 for row 402, whereas applying and comparing test capability 402.
  // Existence is enough, so both values are 0.
  Add(Capabilities(), {{245, 0}, {404, 0}});
  GPrintQualityFeature feature(context_.get());
  Set(250, 4);
  Set(255, 1);
  Set(900, 2);
  Set(910, 18);
  GAttributeCursor resolution = context_->GetSettingsCursor();
  resolution.EnterComposite(249);
  resolution.SetValue(911, 180);
  feature.SaveCustomPreset();
  EXPECT_EQ(Inside(328, 218), 4);
  EXPECT_EQ(Inside(328, 242), 1);
  EXPECT_EQ(Inside(328, 402), 3) << "245 is kept when capability 245 exists";
  EXPECT_EQ(Inside(328, 404), 2) << "a row Custom lacked is added";
  EXPECT_EQ(Inside(328, 913), -100) << "910 is not saved";
  // This 222 is the one inside Custom. It held 1200 and takes 300 from setting 323.
  EXPECT_EQ(Inside(222, 223), 300);
  EXPECT_EQ(Inside(222, 912), 180);
  // Row 242 held 2 before the save, so reading 1 back shows that applying uses the saved rows.
  feature.ApplyPreset(kCustomQualityPreset);
  EXPECT_EQ(Value(255), 1);
}

TEST_F(PresetTest, SaveCustomGivesCustomAResolutionWhenItHasNone) {
  delete settings_->RemoveDescendantByKey(222);
  GPrintQualityFeature feature(context_.get());
  SetResolution(600, 600, 2);
  feature.SaveCustomPreset();
  EXPECT_EQ(Inside(222, 225), 2);
}

TEST_F(PresetTest, ChangesCountUnderTheConditionsOfTheirRows) {
  // 910 is present only while the first feature is built. That feature goes on counting 911 after
  // the removal, so the order of these four statements matters.
  Add(settings_, {{910, 22}});
  GPrintQualityFeature withHalftone(context_.get());
  delete settings_->RemoveDescendantByKey(910);
  GPrintQualityFeature feature(context_.get());
  for (int32_t key : {250, 251, 255, 277, 293, 442, 585}) {
    // A new pass drops the changes counted so far; without it the previous key would keep
    // IsChanged at 1.
    NewPass();
    Set(key, 5);
    EXPECT_EQ(feature.IsChanged(), 1) << key;
  }
  NewPass();
  SetResolution(1200, 1200, 1);
  EXPECT_EQ(feature.IsChanged(), 1);
  struct Row {
    int32_t setting;
    int32_t capability;
  };
  // These conditions are not always those used for comparing: a change of 703 needs capability 703
  // and one of 702 needs 702, while comparing looks for 705 and 704.
  const Row rows[] = {{582, 593}, {900, 404}, {245, 245}, {703, 703}, {702, 702}};
  for (const Row& row : rows) {
    NewPass();
    Set(row.setting, 1);
    EXPECT_EQ(feature.IsChanged(), 0) << row.setting;
    // The setting is not written again. The same change starts to count once the capability
    // exists, so the condition is read when IsChanged is called.
    Add(Capabilities(), {{row.capability, 1}});
    EXPECT_EQ(feature.IsChanged(), 1) << row.setting;
  }
  NewPass();
  GAttributeCursor resolution = context_->GetSettingsCursor();
  resolution.EnterComposite(249);
  resolution.SetValue(911, 141);
  EXPECT_EQ(feature.IsChanged(), 0) << "911 counts only where the settings held 910";
  EXPECT_EQ(withHalftone.IsChanged(), 1);
}

TEST_F(PresetTest, SecondPresetNamesItsLabelAndDescription) {
  GPrintQualityFeature feature(context_.get());
  EXPECT_EQ(feature.GetSecondPresetLabel(), 11904);
  EXPECT_EQ(feature.GetSecondPresetDescription(), 11905);
  // This frees the composite second_ points to, so second_ must not be used afterwards. The
  // feature was built earlier yet returns 0 for the label, so it looks the preset up on each call.
  delete Capabilities()->RemoveDescendantByKey(327);
  EXPECT_EQ(feature.GetSecondPresetLabel(), 0);
  EXPECT_EQ(feature.GetCurrentPreset(), kCustomQualityPreset);
}

}  // namespace
}  // namespace finishingtest
