// The Paper tab's source over the shipped model: the trays of the installed input devices, the
// paper type names after them, what a choice writes on each page of the selector, and when the
// back-cover source may be chosen.
#include "engine/core/form_tray.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_source_feature.h"

#include <optional>

namespace papertest {
namespace {

// Each test drives GPaperSourceFeature directly, or through GPaperSourceWrapper on dialog 2000,
// and then compares settings, levels or list items with a table. Settings and UI state live in
// context_, which the feature reads at the moment of the call, so the page selector and the
// back-cover mode must be set before a value is written or read. The table tests run their rows
// over one context, so each row first puts back whatever an earlier row could have changed.
constexpr int16_t kTray1 = 6;
constexpr int16_t kTray2 = 1;
// Paper types share the list with the trays, so a type's id travels as an int16_t just as a tray's
// does. The eleven types end with Rough Paper at 11112, which is 11102 + 10.
constexpr int16_t kPlainPaper = 11102;

// RemoveAll ends when no node with the key is left, so a missing key does no harm. Each node it
// detaches is no longer held by the settings and is deleted here.
class PaperSourceTest : public PaperTest {
 public:
  // Both the document and the job attributes may carry the key.
  void RemoveAll(int32_t key) {
    while (MPersistentObject* removed = context_->GetSettings()->RemoveDescendantByKey(key)) delete removed;
  }
};

TEST_F(PaperSourceTest, TheListHoldsTheInstalledTraysAndThenThePaperTypes) {
  GPaperSourceFeature feature(context_.get());
  std::vector<int16_t> ids;
  std::vector<RWWString> names;
  // The two vectors run in parallel: names[i] is the text of the source ids[i].
  feature.FillSourceList(ids, names);
  // The order is that of the trays, not of their ids: Tray 1 has id 6 and stands before Tray 2
  // with id 1.
  EXPECT_EQ(ids, (std::vector<int16_t>{kTray1, kTray2}));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].std(), u"Tray 1");
  EXPECT_EQ(names[1].std(), u"Tray 2");

  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  GPaperSourceWrapper wrapper(context_.get());
  // This has to be set before Attach, which already fills the list.
  Set(keys::pages::kListPaperTypes, 0);
  wrapper.Attach(dialog);
  EXPECT_EQ(Items(dialog, kSourceListControl),
            (std::vector<std::pair<std::u16string, LRESULT>>{{u"Tray 1", kTray1}, {u"Tray 2", kTray2}}));
  Set(keys::pages::kListPaperTypes, 1);
  Set(keys::job::kSource, kTray2);
  // Refresh picks up both changes: the types follow the trays, and the selection moves to the item
  // whose data is 1.
  wrapper.Refresh(1);
  auto items = Items(dialog, kSourceListControl);
  // The two trays keep the indexes 0 and 1, so items[2] below is the first paper type.
  ASSERT_EQ(items.size(), 2u + 11u);
  EXPECT_EQ(items[2], std::make_pair(std::u16string(u"Plain Paper"), LRESULT(kPlainPaper)));
  EXPECT_EQ(items.back(), std::make_pair(std::u16string(u"Rough Paper"), LRESULT(11112)));
  EXPECT_EQ(ItemText(dialog, kSourceListControl), u"Tray 2");
}

// "By paper type" (19) has no item: where the list offers the types it shows the type the
// page's name gives (none is plain paper), on each page of the selector; without the types it
// shows nothing, as no item stands for it.
TEST_F(PaperSourceTest, ByPaperTypeShowsThePagesPaperType) {
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  GPaperSourceWrapper wrapper(context_.get());
  Set(keys::pages::kListPaperTypes, 1);
  // Both the first page and the later pages stand at 19, so on either selector page the text must
  // come from a paper type name and not from a tray.
  Set(keys::job::kSource, 19);
  Set(keys::job::kLaterSource, 19);
  context_->GetSettingsCursor().SetString(keys::pages::kPaperTypeName, RWWString(u""));
  // Only the other pages' name is Labels, so that text appearing after the selector moves to 1
  // proves which name was read.
  context_->GetSettingsCursor().SetString(keys::pages::kOtherPaperTypeName, RWWString(u"Labels"));
  wrapper.Attach(dialog);
  SetUIState(kUIStatePageSelector, 0);
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kSourceListControl), u"Plain Paper");
  SetUIState(kUIStatePageSelector, 1);
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kSourceListControl), u"Labels");
  Set(keys::pages::kListPaperTypes, 0);
  wrapper.Refresh(1);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kSourceListControl, CB_GETCURSEL, 0, 0), CB_ERR);
}

// A tray is written as it is into the source of the page shown. A paper type is written there as
// 19, with its name in a type name key, while kLastSource keeps the raw id. Plain Paper on page 1
// thus gives a later source of 19 and a last source of 11102. kChosenSource follows only choices
// made on page 0.
TEST_F(PaperSourceTest, AChoiceWritesTheSourcesOfThePageTheSelectorShows) {
  struct Expect {
    int16_t first, other, backCover, last, chosen;
    const char16_t* firstType;
    const char16_t* otherType;
  };
  struct Case {
    const char* name;
    // The page is the selector's: 0 for the first or all pages, 1 for the other pages, 2 for the
    // back cover. A backCoverMode of 0 means no back cover, 1 the first page's tray, 2 an
    // alternate source.
    int16_t page, differentFirst, backCoverMode, value;
    Expect expect;
  };
  // Starting point of every case: all sources Tray 2, no type names, 923 and 931 by paper type.
  const Case cases[] = {
      {"Plain Paper on all pages",
       0,
       0,
       0,
       kPlainPaper,
       {19, 19, kTray2, kPlainPaper, kPlainPaper, u"Plain Paper", u"Plain Paper"}},
      {"Plain Paper on a different first page",
       0,
       1,
       0,
       kPlainPaper,
       {19, kTray2, kTray2, kPlainPaper, kPlainPaper, u"Plain Paper", u""}},
      {"Tray 1 on all pages", 0, 0, 0, kTray1, {kTray1, kTray1, kTray1, kTray1, kTray1, u"", u""}},
      {"Tray 1 on a different first page", 0, 1, 0, kTray1, {kTray1, kTray2, kTray2, kTray1, kTray1, u"", u""}},
      {"Tray 1 on the other pages", 1, 1, 0, kTray1, {kTray2, kTray1, kTray2, kTray1, 19, u"", u""}},
      {"Plain Paper on the other pages",
       1,
       1,
       0,
       kPlainPaper,
       {kTray2, 19, kTray2, kPlainPaper, 19, u"", u"Plain Paper"}},
      {"Tray 1 for an alternate back cover", 2, 0, 2, kTray1, {kTray2, kTray2, kTray1, kTray1, 19, u"", u""}},
      {"Tray 1 for a back cover from the first page's tray",
       2,
       0,
       1,
       kTray1,
       {kTray2, kTray2, kTray2, kTray1, 19, u"", u""}},
      {"Plain Paper for the back cover",
       2,
       0,
       2,
       kPlainPaper,
       {kTray2, kTray2, 19, kPlainPaper, 19, u"", u"Plain Paper"}},
      // Nothing selected chooses source 19, the tray by paper type, like a tray.
      {"no selection", 0, 0, 0, 19, {19, 19, 19, 19, 19, u"", u""}},
  };
  GPaperSourceFeature feature(context_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t key : {keys::job::kSource, keys::job::kLaterSource, keys::pages::kBackCoverSource}) Set(key, kTray2);
    Set(keys::pages::kLastSource, 19);
    // A choice on page 1 or 2 must leave this 19 in place, which is why those rows expect 19 as
    // the chosen source.
    Set(keys::pages::kChosenSource, 19);
    context_->GetSettingsCursor().SetString(keys::pages::kPaperTypeName, RWWString(u""));
    context_->GetSettingsCursor().SetString(keys::pages::kOtherPaperTypeName, RWWString(u""));
    Set(keys::job::kOwnFirstPageSource, c.differentFirst);
    Set(keys::pages::kBackCover, c.backCoverMode);
    // SetValue takes no page argument and finds its target through this state, so it must be set
    // first.
    SetUIState(kUIStatePageSelector, c.page);
    feature.SetValue(c.value);
    EXPECT_EQ(Value(keys::job::kSource), c.expect.first);
    EXPECT_EQ(Value(keys::job::kLaterSource), c.expect.other);
    EXPECT_EQ(Value(keys::pages::kBackCoverSource), c.expect.backCover);
    EXPECT_EQ(Value(keys::pages::kLastSource), c.expect.last);
    EXPECT_EQ(Value(keys::pages::kChosenSource), c.expect.chosen);
    EXPECT_EQ(Text(keys::pages::kPaperTypeName), c.expect.firstType);
    EXPECT_EQ(Text(keys::pages::kOtherPaperTypeName), c.expect.otherType);
  }
}

TEST_F(PaperSourceTest, EachPageShowsItsOwnSourceAndLevel) {
  GPaperSourceFeature feature(context_.get());
  Set(keys::job::kSource, kTray1);
  Set(keys::job::kLaterSource, kTray2);
  Set(keys::pages::kBackCoverSource, 19);
  SetUIState(kUIStateFirstSourceLevel, 1);
  SetUIState(kUIStateOtherSourceLevel, 2);
  struct Case {
    int16_t page, backCoverMode, value, state;
  };
  // The order matters: the last row makes the back cover take over Tray 1, so the row that expects
  // its own source, 19, must come before it. In mode 1 the level also comes from the first page,
  // hence 1 and not 0.
  const Case cases[] = {{0, 2, kTray1, 1}, {1, 2, kTray2, 2}, {2, 2, 19, 0}, {2, 1, kTray1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Set(keys::pages::kBackCover, c.backCoverMode);
    SetUIState(kUIStatePageSelector, c.page);
    EXPECT_EQ(feature.GetValue(), c.value);
    EXPECT_EQ(feature.GetState(), c.state);
  }
  // The test never calls SetValue: reading the back cover in mode 1 was enough to replace the
  // stored 19.
  EXPECT_EQ(Value(keys::pages::kBackCoverSource), kTray1) << "a back cover from the first page's tray takes that tray";
}

TEST_F(PaperSourceTest, TheBackCoverListIsDisabledUnlessAnAlternateSourceMayBeChosen) {
  GPaperSourceFeature feature(context_.get());
  SetUIState(kUIStatePageSelector, 2);
  struct Case {
    const char* name;
    std::optional<int16_t> mode;  // none: the setting is missing
    int16_t level;
    bool assigned;
    int16_t state;
  };
  // Each disabled row differs from the first row in a single condition, so each condition is shown
  // to be enough by itself.
  const Case cases[] = {
      {"alternate source", 2, 0, false, kControlShown},
      {"no back cover", 0, 0, false, kControlDisabled},
      {"the first page's source", 1, 0, false, kControlDisabled},
      {"the constraint's level", 2, 1, false, kControlDisabled},
      {"forms assigned to trays", 2, 0, true, kControlDisabled},
      {"no mode setting reads as alternate", std::nullopt, 0, false, kControlShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The attribute of the row before has to go, both for the row without a mode and so that no
    // second node with the same key remains.
    RemoveAll(keys::pages::kBackCover);
    if (c.mode) context_->GetSettings()->AddChild(new GValueAttribute(*c.mode, keys::pages::kBackCover));
    SetUIState(kUIStateBackCoverSourceLevel, c.level);
    RemoveAll(keys::settings::kFormToTrayDatabase);
    if (c.assigned) {
      auto* database = new GFormToTrayDatabase(keys::settings::kFormToTrayDatabase);
      // One assignment is enough to disable the list, even though the mode is 2 and the level is
      // 0.
      database->SetAssignment(kTray1, 23, 1);
      context_->GetSettings()->AddChild(database);
      ASSERT_EQ(database->HasAssignments(), 1);
    }
    EXPECT_EQ(feature.GetState(), c.state);
  }
}

}  // namespace
}  // namespace papertest
