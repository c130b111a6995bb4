// The Finishing tab's features: the duplex value against orientation and straight path, the
// booklet index table and its choices, pages per sheet with borders and order, and the top of
// the options group.
#include "ui/pages/document/finishing_features.h"
#include "engine/core/code_list.h"
#include "os/win32/modules.h"
#include "tests/ui/pages/document/finishing_fixture.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/framework/ui_resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace finishingtest {
namespace {

// Each case builds a feature over the fixture's context, then either writes through the feature
// and checks the raw keys, or stores raw keys and reads them back through the feature. The
// features are built before most keys are set, so the expectations hold only if a call looks at
// the current settings, capabilities and UI-state levels. IsChanged depends on the update pass,
// which is why NewPass separates the setup from the change being measured. Objects given to
// AddChild are left to their parent, while those returned by RemoveDescendantByKey are deleted
// here.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The writes of one duplex value at one orientation: 253, 905 and 248.
struct DuplexRow {
  // Goes into 265 before the write; the other fields after value are what 253, 905 and 248 must
  // then hold.
  int16_t angle;
  int16_t value;
  int16_t mode;
  int16_t straight;
  int16_t bin;
};

// Upright pages (0 and 180 degrees) bind a flipped sheet on edge 1, turned pages on edge 2.
const DuplexRow kDuplexRows[] = {
    {0, 0, 0, 0, 1},   {0, 1, 2, 0, 1},   {0, 2, 1, 0, 1},   {0, 3, 2, 1, 2},   {0, 4, 1, 1, 2},
    {90, 0, 0, 0, 1},  {90, 1, 1, 0, 1},  {90, 2, 2, 0, 1},  {90, 3, 1, 1, 2},  {90, 4, 2, 1, 2},
    {180, 0, 0, 0, 1}, {180, 1, 2, 0, 1}, {180, 2, 1, 0, 1}, {180, 3, 2, 1, 2}, {180, 4, 1, 1, 2},
    {270, 0, 0, 0, 1}, {270, 1, 1, 0, 1}, {270, 2, 2, 0, 1}, {270, 3, 1, 1, 2}, {270, 4, 2, 1, 2},
};

// Values 3 and 4 are 1 and 2 with the straight path: the same 253, but 905 is 1 and 248 is 2. At
// 90 degrees, value 3 stores 253 = 1, 905 = 1 and 248 = 2.
TEST_F(FinishingTest, DuplexValueIsWrittenAndReadBackAtEveryOrientation) {
  GDuplexFeature feature(context_.get());
  for (const DuplexRow& row : kDuplexRows) {
    SCOPED_TRACE(testing::Message() << "angle " << row.angle << " value " << row.value);
    Set(265, row.angle);
    // Start from the opposite straight-path state, so that every write shows.
    Set(905, row.straight ? 0 : 1);
    Set(248, row.straight ? 1 : 2);
    EXPECT_EQ(feature.SetValue(row.value), 1);
    EXPECT_EQ(Value(253), row.mode);
    EXPECT_EQ(Value(905), row.straight);
    EXPECT_EQ(Value(248), row.bin);
    // Reading back needs the angle as well: 253 = 1 with 905 = 0 means value 2 at 0 degrees but
    // value 1 at 90.
    EXPECT_EQ(feature.GetValue(), row.value);
  }
}

TEST_F(FinishingTest, DuplexAtHalfTurnKeepsFlipAsChosen) {
  // Testing 265 for 0 alone would store edge 1 for "no flip" at 180 degrees, which reads back
  // as "flip".
  GDuplexFeature feature(context_.get());
  Set(265, 180);
  feature.SetValue(kDuplexValuePlain);
  EXPECT_EQ(Value(253), 2);
  EXPECT_EQ(feature.GetValue(), kDuplexValuePlain);
}

TEST_F(FinishingTest, DuplexReadsStoredModesAndRefusesValuesOutsideTheRange) {
  GDuplexFeature feature(context_.get());
  struct Read {
    int16_t angle, mode, straight, value;
  };
  // Two rows are special: with 253 at 0 the value is 0 even though 905 is 1, and a stored 3,
  // outside the modes SetValue writes, reads as value 3 although 905 is 0.
  const Read reads[] = {{0, 1, 0, 2},  {0, 1, 1, 4},  {0, 2, 0, 1},  {0, 2, 1, 3}, {90, 1, 0, 1},
                        {90, 1, 1, 3}, {90, 2, 0, 2}, {90, 2, 1, 4}, {0, 0, 1, 0}, {0, 3, 0, 3}};
  for (const Read& read : reads) {
    Set(265, read.angle);
    Set(253, read.mode);
    Set(905, read.straight);
    EXPECT_EQ(feature.GetValue(), read.value) << read.angle << " " << read.mode << " " << read.straight;
  }
  // The loop above leaves 3 in 253; a known 1 makes any write by a refused call visible. -1 and 5
  // lie just outside the range 0 to 4.
  Set(253, 1);
  for (int16_t bad : {int16_t(-1), int16_t(5)}) {
    EXPECT_EQ(feature.SetValue(bad), 0);
    EXPECT_EQ(Value(253), 1) << "nothing is written for " << bad;
  }
}

TEST_F(FinishingTest, DuplexOffTurnsBookletOffAndChangesShow) {
  GDuplexFeature feature(context_.get());
  Set(279, 2);
  Set(280, 21);
  Set(905, 1);
  Set(253, 1);
  // Without a new pass the Set calls above would still count as changes and IsChanged would return
  // 1.
  NewPass();
  EXPECT_EQ(feature.IsChanged(), 0);
  feature.SetValue(kDuplexValueOff);
  EXPECT_EQ(Value(279), 0);
  EXPECT_EQ(Value(280), 21) << "the booklet paper stays";
  EXPECT_EQ(Value(253), 0);
  EXPECT_EQ(Value(905), 0);
  EXPECT_EQ(Value(248), 1);
  EXPECT_EQ(feature.IsChanged(), 1);
  // The switch to off has already marked this pass as changed, so 279 needs a fresh one to show
  // that it counts by itself.
  NewPass();
  Set(279, 1);
  EXPECT_EQ(feature.IsChanged(), 1) << "a booklet change is a duplex change";
  SetLevel(31, 1);
  EXPECT_EQ(feature.GetState(), 1);
}

TEST_F(FinishingTest, BookletIndexTable) {
  GBookletFeature feature(context_.get());
  struct Row {
    int16_t index, binding, paper;
  };
  // Indexes 1 to 4 use binding 1 and 5 to 8 repeat the same papers with binding 2; from 9 on, the
  // binding alternates for each paper. Index 7 therefore writes 279 = 2 and 280 = 23, and index 10
  // writes 2 and 6.
  const Row rows[] = {{1, 1, 1},  {2, 1, 21}, {3, 1, 23}, {4, 1, 22},  {5, 2, 1},   {6, 2, 21},  {7, 2, 23},
                      {8, 2, 22}, {9, 1, 6},  {10, 2, 6}, {11, 1, 39}, {12, 2, 39}, {13, 1, 40}, {14, 2, 40}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(feature.SetValue(row.index), 1);
    EXPECT_EQ(Value(279), row.binding);
    EXPECT_EQ(Value(280), row.paper);
    EXPECT_EQ(feature.GetValue(), row.index);
  }
  EXPECT_EQ(feature.SetValue(0), 1);
  EXPECT_EQ(Value(279), 0);
  EXPECT_EQ(Value(280), 40) << "index 0 writes only the binding";
  EXPECT_EQ(feature.GetValue(), 0);
  for (int16_t bad : {int16_t(-1), int16_t(15)}) EXPECT_EQ(feature.SetValue(bad), 0);
  EXPECT_EQ(Value(279), 0);
  // The binding must be on here, or the 0 read below would come from 279 and say nothing about the
  // paper.
  Set(279, 1);
  Set(280, 99);
  EXPECT_EQ(feature.GetValue(), 0) << "a paper without an index reads as off";
  EXPECT_EQ(GBookletFeature::GetChoiceName(0), 11032);
  EXPECT_EQ(GBookletFeature::GetChoiceName(10), 13525);
  EXPECT_EQ(GBookletFeature::GetChoiceName(11), 13625);
  EXPECT_EQ(GBookletFeature::GetChoiceName(-1), kNoStringId);
}

TEST_F(FinishingTest, BookletChoicesComeFromThePrintersListsPerPaper) {
  auto* lists = new GAttributeComposite(909);
  // Legal's list goes in first, so taking the first list instead of matching the paper in 260
  // would give 9 and 10 for Letter.
  auto* legal = new GBookletComposite(6, 0);
  legal->AddEntryPair(9, 10);
  auto* letter = new GBookletComposite(1, 0);
  letter->AddEntryPair(1, 2);
  letter->AddEntryPair(5, 6);
  letter->AddEntryPair(-1, 4);  // nothing after -1 counts
  // A second list for the same paper is ignored: 7 must not appear in any result below.
  auto* secondLetter = new GBookletComposite(1, 0);
  secondLetter->AddEntryPair(7, 7);
  lists->AddChild(legal);
  lists->AddChild(letter);
  lists->AddChild(secondLetter);
  Capabilities()->AddChild(lists);
  GBookletFeature feature(context_.get());
  // The same vector serves every call, so FillChoices has to replace its contents rather than
  // append to them.
  std::vector<int16_t> choices;
  feature.FillChoices(choices);
  EXPECT_EQ(choices, (std::vector<int16_t>{0, 1, 5})) << "2 and 6 need both large media";
  GiveMedia({21});
  feature.FillChoices(choices);
  EXPECT_EQ(choices, (std::vector<int16_t>{0, 1, 5})) << "11x17 alone is not enough";
  // GiveMedia adds a new pool under 189 each time, so the old one must go first.
  delete Capabilities()->RemoveDescendantByKey(189);
  GiveMedia({21, 22});
  feature.FillChoices(choices);
  EXPECT_EQ(choices, (std::vector<int16_t>{0, 1, 2, 5, 6}));
  // A printer whose largest sheet (medium 17384) is 8.5 x 14 inches feeds no 11x17 sheet.
  auto* pool = DynCast<GMediaPool>(Capabilities()->FindByKey(189));
  ASSERT_NE(pool, nullptr);
  // At 600 dpi, 5100 by 8400 dots is 8.5 by 14 inches. Media 21 and 22 stay in the pool, so this
  // medium alone takes 2 and 6 away.
  pool->AddChild(new GMedia("", GPoint16{5100, 8400}, GPoint16{4900, 8200}, GPoint16{100, 100}, 0, 17384, 600, 600));
  feature.FillChoices(choices);
  EXPECT_EQ(choices, (std::vector<int16_t>{0, 1, 5})) << "no booklet of sheets the printer cannot feed";
  // Having lists but none for this paper leaves only 0; the choices by paper size, which give 3
  // and 7 for paper 23, are not used instead.
  Set(260, 23);
  feature.FillChoices(choices);
  EXPECT_EQ(choices, (std::vector<int16_t>{0})) << "no list for A4: only Off";
}

class BookletFallbackTest : public FinishingTest {
 protected:
  void SetUp() override {
    FinishingTest::SetUp();
    // The folder must be registered before the load, which names the module without a path.
    Win32HostAddModuleFolder(FolderOf(TRV_UI_RESOURCE_MODULE));
    ASSERT_EQ(LoadResourceModule(u"TRVRES.DLL"), 1);
  }
  void TearDown() override {
    FreeResourceModule();
    FinishingTest::TearDown();
  }
};

TEST_F(BookletFallbackTest, ChoicesByPaperSizeWithoutThePrintersLists) {
  EXPECT_EQ(LocaleLayoutCount(), 4);
  GBookletFeature feature(context_.get());
  struct Row {
    int16_t paper;
    bool large;
    std::vector<int16_t> choices;
  };
  // Order matters in the comparison: choices that need the large media follow the others, so
  // Letter gets 10, 2 and 6 after 9.
  const Row rows[] = {
      {1, false, {0, 1, 5, 9}}, {1, true, {0, 1, 5, 9, 10, 2, 6}}, {6, false, {0, 9}},    {6, true, {0, 9, 10}},
      {23, false, {0, 3, 7}},   {23, true, {0, 3, 7, 4, 8}},       {9, false, {0, 3, 7}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "paper " << row.paper << (row.large ? " large" : ""));
    // Drops the pool of an earlier row, so that a row without large media really runs without one.
    delete Capabilities()->RemoveDescendantByKey(189);
    if (row.large) GiveMedia({21, 22});
    Set(260, row.paper);
    std::vector<int16_t> choices;
    feature.FillChoices(choices);
    EXPECT_EQ(choices, row.choices);
  }
}

TEST_F(FinishingTest, PagesPerSheetLivesInItsGroup) {
  GPagesPerSheetFeature feature(context_.get());
  EXPECT_EQ(feature.GetValue(), 1);
  EXPECT_EQ(feature.SetValue(4), 1);
  EXPECT_EQ(Inside(329, 266), 4);
  EXPECT_EQ(feature.SetBorders(1), 1);
  EXPECT_EQ(feature.GetBorders(), 1);
  EXPECT_EQ(feature.SetPageOrder(3), 1);
  EXPECT_EQ(feature.GetPageOrder(), 3);
  EXPECT_EQ(Inside(329, 268), 3);
  NewPass();
  EXPECT_EQ(feature.IsChanged(), 0);
  feature.SetBorders(0);
  EXPECT_EQ(feature.IsChanged(), 1);
  // With the group gone, reading falls back to 1 but writing fails, as SetValue does not create
  // the group.
  delete settings_->RemoveDescendantByKey(329);
  EXPECT_EQ(feature.GetValue(), 1) << "a missing count is one page per sheet";
  EXPECT_EQ(feature.SetValue(2), 0);
  SetLevel(40, 2);
  EXPECT_EQ(feature.GetState(), 2);
}

TEST_F(FinishingTest, StapleAndTonerSavingFollowTheirLevels) {
  GStapleFeature staple(context_.get());
  GSparnixFeature sparnix(context_.get());
  staple.SetValue(1);
  sparnix.SetValue(1);
  EXPECT_EQ(Value(278), 1);
  EXPECT_EQ(Value(252), 1);
  // Different levels for the two ids would expose a feature that reads the other's.
  SetLevel(58, 1);
  SetLevel(115, 2);
  EXPECT_EQ(staple.GetState(), 1);
  EXPECT_EQ(sparnix.GetState(), 2);
}

TEST_F(FinishingTest, GroupTopFollowsTheDevicesAndTheDuplexLevels) {
  struct Row {
    int16_t stapler, duplexUnit, option613, option981;
    bool manualDuplexOffered;
    int16_t bookletLevel, duplexLevel;
    int16_t top;
  };
  // With the four device values at 0, the top is 46 only if 245 is offered and neither level is 2,
  // otherwise 115. With a device present, level 2 no longer matters in these rows: the top is 46
  // if 245 is offered or the duplex unit is 1, otherwise 103.
  const Row rows[] = {
      {0, 0, 0, 0, true, 0, 0, 46},   {0, 0, 0, 0, true, 2, 0, 115},  {0, 0, 0, 0, true, 0, 2, 115},
      {0, 0, 0, 0, true, 1, 1, 46},   {0, 0, 0, 0, false, 0, 0, 115}, {1, 0, 0, 0, false, 0, 0, 103},
      {0, 1, 0, 0, false, 0, 0, 46},  {0, 2, 0, 0, false, 0, 0, 103}, {0, 2, 0, 0, true, 2, 2, 46},
      {0, 0, 1, 0, false, 0, 0, 103}, {0, 0, 0, 1, true, 2, 0, 46},
  };
  // The fixture does not add these keys, and Set fails on a key that the settings lack.
  Add(settings_, {{311, 0}, {613, 0}, {981, 0}});
  GFinishingGroupsFeature feature(context_.get());
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.stapler << row.duplexUnit << row.option613 << row.option981
                                    << row.manualDuplexOffered << row.bookletLevel << row.duplexLevel);
    Set(311, row.stapler);
    Set(308, row.duplexUnit);
    Set(613, row.option613);
    Set(981, row.option981);
    delete Capabilities()->RemoveDescendantByKey(245);
    // Being present in the capabilities is what counts as offered, even with value 0. The settings
    // hold their own 245, which stays untouched.
    if (row.manualDuplexOffered) Add(Capabilities(), {{245, 0}});
    // Here 46 is a UI-state id, unrelated to the group top of the same number. Levels persist
    // between rows, so each row sets both.
    SetLevel(46, row.bookletLevel);
    SetLevel(31, row.duplexLevel);
    EXPECT_EQ(feature.GetGroupTop(), row.top);
  }
  delete settings_->RemoveDescendantByKey(613);
  // The last row left 981 at 1, so removing it takes away the only device; with 245 gone as well,
  // the top falls from 46 to 115.
  delete settings_->RemoveDescendantByKey(981);
  delete settings_->RemoveDescendantByKey(311);
  Set(308, 0);
  delete Capabilities()->RemoveDescendantByKey(245);
  EXPECT_EQ(feature.GetGroupTop(), 115) << "absent options read as 0";
}

}  // namespace
}  // namespace finishingtest
