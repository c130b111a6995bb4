// The Paper tab's "Optimize for:" list over the shipped model: the types it offers (all nine, or
// only those a tray holds in the current size once forms are assigned to trays), the user's own
// types, what a choice writes on each page of the selector, and the Cardstock warning.
#include "engine/core/form_tray.h"
#include "engine/core/string_attribute.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/document/paper_type_feature.h"

#include <array>

namespace papertest {
namespace {

// Pairs of shown text and item data in list order. Comparing two of them checks order, texts and
// data together.
typedef std::vector<std::pair<std::u16string, LRESULT>> ItemList;

// The order counts, because tests compare the whole list. The numbers are the item data that
// Choose looks up and Assign takes as a tray's type.
const ItemList kAllTypes = {{u"Plain Paper", 11102}, {u"Transparency", 11105}, {u"Labels", 11107},
                            {u"Bond Paper", 11108},  {u"Cardstock", 11111},    {u"Rough Paper", 11112},
                            {u"Heavy Paper", 11119}, {u"Envelope", 11123},     {u"Thin Paper", 11132}};

// Tests write settings through context_, call Refresh so the dialog follows, pick an entry with
// Choose, then read the settings back with Name, Value or MediaType.
class PaperTypeTest : public PaperTest {
 public:
  void SetUp() override {
    PaperTest::SetUp();
    // The model may leave the type settings out; the page writes them when they exist.
    for (int32_t key : {keys::pages::kPaperTypeName, keys::pages::kOtherPaperTypeName}) {
      // The Exists check keeps a model that already has the setting from getting a second child
      // under the same key.
      if (!context_->GetSettingsCursor().Exists(key)) context_->GetSettings()->AddChild(new GStringAttribute("", key));
    }
    if (!context_->GetSettingsCursor().Exists(keys::document::kPaperType)) {
      context_->GetSettings()->AddChild(new GValueAttribute(1, keys::document::kPaperType));
    }
    dialog_ = MakeDialog(2000);
    ASSERT_NE(dialog_, nullptr);
    wrapper_ = std::make_unique<GPaperTypeWrapper>(context_.get());
    // This is a raw pointer, while wrapper_ keeps ownership, so TearDown has to clear it.
    RoutedWrapper() = wrapper_.get();
    wrapper_->Attach(dialog_);
  }
  void TearDown() override {
    // Cleared before the reset so that the routed pointer never refers to a deleted wrapper. The
    // wrapper goes before the base fixture takes down what it was built on.
    RoutedWrapper() = nullptr;
    wrapper_.reset();
    PaperTest::TearDown();
  }
  void SetName(int32_t key, const char* name) {
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(context_->GetSettingsCursor().SetString(key, RWCString(name)), 1) << key;
  }
  std::string Name(int32_t key) {
    RWCString text;
    context_->GetSettingsCursor().GetString(key, &text);
    return text.std();
  }
  // Each triple is tray, paper code and type: {6, 1, 11107} puts Labels in Letter size in tray 6.
  // Earlier assignments are replaced, not extended.
  GFormToTrayDatabase* Assign(std::initializer_list<std::array<int16_t, 3>> trays) {
    // Loops until the lookup finds nothing, so no older database is left beside the new one. A
    // removed object belongs to the caller, hence the delete.
    while (MPersistentObject* old = context_->GetSettings()->RemoveDescendantByKey(keys::settings::kFormToTrayDatabase))
      delete old;
    auto* database = new GFormToTrayDatabase(keys::settings::kFormToTrayDatabase);
    for (const auto& tray : trays) database->SetAssignment(tray[0], tray[1], tray[2]);
    context_->GetSettings()->AddChild(database);
    return database;
  }
  // The model keeps an empty list of the types the printer reported.
  void AddUserTypes(std::initializer_list<const char*> names) {
    // Names are appended, so a name's place decides its item data: the first becomes 11139, the
    // second 11140.
    auto* list = DynCast<GAttributeComposite>(context_->FindMediaNames());
    ASSERT_NE(list, nullptr);
    for (const char* name : names) list->AddChild(new GStringAttribute(name, 0));
  }
  // Acts as the user would. CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification is
  // sent by hand afterwards.
  void Choose(LRESULT data) {
    ItemList items = Items(dialog_, kPaperTypeListControl);
    // Searches by item data because positions shift when the list is limited. If nothing matches,
    // the selection stays as it was and the notification is still sent.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].second == data) SendDlgItemMessageW(dialog_, kPaperTypeListControl, CB_SETCURSEL, WPARAM(i), 0);
    }
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(kPaperTypeListControl, CBN_SELCHANGE),
                 LPARAM(GetDlgItem(dialog_, kPaperTypeListControl)));
  }
  std::u16string Shown() { return ItemText(dialog_, kPaperTypeListControl); }
  // The media-type name the job prints for the first or the later pages (job attributes 605, 608).
  GStringAttribute* MediaType(int32_t key) {
    // Gives null when the job attributes are absent, so callers check the result before using it.
    MPersistentObject* job = context_->GetSettings()->FindByKey(keys::settings::kJobAttributes);
    return job ? DynCast<GStringAttribute>(job->FindByKey(key)) : nullptr;
  }

  HWND dialog_ = nullptr;
  // Reset in TearDown rather than left to the destructor, which would run only after the base
  // fixture's TearDown.
  std::unique_ptr<GPaperTypeWrapper> wrapper_;
};

TEST_F(PaperTypeTest, TheListOffersTheNineTypesAndShowsTheStoredNameOfThePage) {
  // No Refresh has been called yet, so SetUp alone must have filled the list.
  EXPECT_EQ(Items(dialog_, kPaperTypeListControl), kAllTypes);
  struct Case {
    const char* name;
    const char* first;
    const char* other;
    int16_t page;
    const char16_t* shown;
  };
  // Page 0 reads the first name, pages 1 and 2 the other. The order matters at the end: the
  // unknown name follows a case that shows Plain Paper, so the empty text proves the old selection
  // was cleared.
  const Case cases[] = {
      {"an empty name is plain paper", "", "Heavy", 0, u"Plain Paper"},
      {"the other pages read 262", "", "Heavy", 1, u"Heavy Paper"},
      {"the back cover reads 262 too", "Bond", "Card Stock", 2, u"Cardstock"},
      {"stored names map to their texts", "Thin", "", 0, u"Thin Paper"},
      {"Auto Select shows as plain paper", "Auto Select", "", 0, u"Plain Paper"},
      // The source list writes the shown text of a type; it matches the list's text as it is.
      {"a shown text stored by the source list", "Plain Paper", "", 0, u"Plain Paper"},
      {"an unknown name selects nothing", "Glossy", "", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetName(keys::pages::kPaperTypeName, c.first);
    SetName(keys::pages::kOtherPaperTypeName, c.other);
    SetUIState(kUIStatePageSelector, c.page);
    wrapper_->Refresh(1);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(wrapper_->GetFeature()->GetState(), kControlShown);
  }
}

TEST_F(PaperTypeTest, AChoiceWritesTheNamesOfThePageAndTheMediaTypeCode) {
  struct Case {
    const char* name;
    int16_t page, differentFirst;
    LRESULT type;
    const char* first;
    const char* other;
    int16_t code;
  };
  // Before each case both names are "Bond" and 907 is 7.
  const Case cases[] = {
      {"all pages change together", 0, 0, 11119, "Heavy", "Heavy", 17},
      {"a different first page changes alone", 0, 1, 11132, "Thin", "Bond", 26},
      {"the other pages", 1, 1, 11105, "Bond", "Transparency", 4},
      {"the back cover writes the other pages' name", 2, 1, 11123, "Bond", "Envelope", 16},
      {"plain paper", 0, 0, 11102, "Plain", "Plain", 1},
      {"labels", 0, 0, 11107, "Labels", "Labels", 6},
      {"rough paper", 0, 0, 11112, "Rough", "Rough", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case chooses Bond, so a name still reading "Bond" was left alone. With a different first
    // page, choosing 11132 on page 0 gives "Thin" and "Bond".
    SetName(keys::pages::kPaperTypeName, "Bond");
    SetName(keys::pages::kOtherPaperTypeName, "Bond");
    for (int32_t key : {keys::document::kFirstMediaType, keys::document::kLaterMediaType}) {
      ASSERT_NE(MediaType(key), nullptr) << key;
      MediaType(key)->SetValue("Bond");
    }
    Set(keys::document::kPaperType, 7);
    Set(keys::job::kOwnFirstPageSource, c.differentFirst);
    SetUIState(kUIStatePageSelector, c.page);
    wrapper_->Refresh(1);
    Choose(c.type);
    EXPECT_EQ(Name(keys::pages::kPaperTypeName), c.first);
    EXPECT_EQ(Name(keys::pages::kOtherPaperTypeName), c.other);
    // The job's media types follow the names the tab shows.
    EXPECT_EQ(MediaType(keys::document::kFirstMediaType)->GetValue().std(), c.first);
    EXPECT_EQ(MediaType(keys::document::kLaterMediaType)->GetValue().std(), c.other);
    // There is one code for both names: the back cover case writes 16 although the first page's
    // name stays "Bond".
    EXPECT_EQ(Value(keys::document::kPaperType), c.code);
    wrapper_->Refresh(1);
    LRESULT selected = SendDlgItemMessageW(dialog_, kPaperTypeListControl, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, which must not be passed on as an index.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, kPaperTypeListControl, CB_GETITEMDATA, WPARAM(selected), 0), c.type);
  }
  EXPECT_TRUE(UserHostMessageBoxes().empty());
}

TEST_F(PaperTypeTest, CardstockWarnsOnEveryPageAndWritesCodeTen) {
  for (int16_t page : {0, 1, 2}) {
    SCOPED_TRACE(page);
    Set(keys::job::kOwnFirstPageSource, 1);
    SetUIState(kUIStatePageSelector, page);
    // The answer is set up first because Choose sends its messages synchronously and the box opens
    // before it returns.
    UserHostExpectMessageBox(IDOK);
    Choose(kCardstockPaperType);
    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    // Records add up over the loop, so pages 0, 1 and 2 expect 1, 2 and 3 boxes, the newest last.
    ASSERT_EQ(boxes.size(), size_t(page + 1)) << "one warning per choice";
    EXPECT_EQ(boxes.back().text,
              u"Attention : You have optimized your printing mode for Cardstock. Printing on other media "
              u"(especially transparencies or thin paper) could result in performance problems with your printer. "
              u"Change the setting before printing on other media.");
    EXPECT_EQ(boxes.back().caption, u"Paper Type Warning");
    EXPECT_EQ(boxes.back().type, UINT(MB_ICONINFORMATION | MB_OK));
    EXPECT_EQ(Value(keys::document::kPaperType), 10);
    EXPECT_EQ(Name(page == 0 ? keys::pages::kPaperTypeName : keys::pages::kOtherPaperTypeName), "Card Stock");
  }
}

TEST_F(PaperTypeTest, AssignedFormsLimitTheListToTheTypesATrayHoldsInTheSize) {
  constexpr int16_t kLetter = 1;
  constexpr int16_t kA4 = 23;
  Set(keys::document::kPaperCode, kLetter);
  // In Letter, trays 6 and 3 count, giving Labels and the first user type, Glossy. Bond Paper
  // drops out as A4, and Matte because no tray holds it.
  Assign({{6, kLetter, 11107}, {1, kA4, 11108}, {3, kLetter, 11139}});
  AddUserTypes({"Glossy", "Matte"});
  wrapper_->Refresh(1);
  EXPECT_EQ(Items(dialog_, kPaperTypeListControl), (ItemList{{u"Labels", 11107}, {u"Glossy", 11139}}));

  // A change of size refreshes the list while forms are assigned.
  context_->BeginUpdate(dialog_);
  Set(keys::document::kPaperCode, kA4);
  // Runs inside the open update and passes 0, unlike the other calls, so the changed paper code
  // has to bring about the new list.
  wrapper_->Refresh(0);
  context_->EndUpdate();
  EXPECT_EQ(Items(dialog_, kPaperTypeListControl), (ItemList{{u"Bond Paper", 11108}}));

  // "Print Document On" puts its own size in place of the paper size.
  Set(keys::document::kFitToSize, 1);
  // The paper code is still A4 here, so the return of the Letter types shows that the fit size
  // decides.
  Set(keys::document::kFitPaperCode, kLetter);
  wrapper_->Refresh(1);
  EXPECT_EQ(Items(dialog_, kPaperTypeListControl), (ItemList{{u"Labels", 11107}, {u"Glossy", 11139}}));

  // Assignments that only name the defaults list everything again.
  Assign({{6, 0, kUnspecifiedMediaType}});
  wrapper_->Refresh(1);
  ItemList expected = kAllTypes;
  expected.push_back({u"Glossy", 11139});
  expected.push_back({u"Matte", 11140});
  EXPECT_EQ(Items(dialog_, kPaperTypeListControl), expected);
}

TEST_F(PaperTypeTest, UserTypesAreTheFirstFiveOfTheListAndAChoiceKeepsItsOwnName) {
  AddUserTypes({"Glossy", "Matte", "Vellum", "Kraft", "Linen", "Sixth"});
  wrapper_->Refresh(1);
  ItemList items = Items(dialog_, kPaperTypeListControl);
  ItemList expected = kAllTypes;
  for (auto& [name, data] :
       ItemList{{u"Glossy", 11139}, {u"Matte", 11140}, {u"Vellum", 11141}, {u"Kraft", 11142}, {u"Linen", 11143}}) {
    expected.emplace_back(name, data);
  }
  // Item data run from 11139 to 11143 for the five places.
  EXPECT_EQ(items, expected) << "a sixth entry is never listed";

  Set(keys::job::kOwnFirstPageSource, 0);
  SetUIState(kUIStatePageSelector, 0);
  // Starts from a code other than 1, so the later check proves that the choice wrote it.
  Set(keys::document::kPaperType, 7);
  Choose(11141);
  EXPECT_EQ(Name(keys::pages::kPaperTypeName), "Vellum");
  EXPECT_EQ(Name(keys::pages::kOtherPaperTypeName), "Vellum");
  // Vellum gets the same code as Plain Paper, so only the stored name tells the two apart when the
  // list is refreshed.
  EXPECT_EQ(Value(keys::document::kPaperType), 1);
  wrapper_->Refresh(1);
  EXPECT_EQ(Shown(), u"Vellum") << "the stored name shows the user's type selected again";
}

}  // namespace
}  // namespace papertest
