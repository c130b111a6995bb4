// Custom paper sizes over the shipped model and the spooler's forms: the limits and their
// alternative pair, units, saving upright as a user form, deleting with renumbering, the
// parsing and display of the size fields, and the boxes of the name's button.
#include "ui/pages/document/custom_paper_feature.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/tray.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_size_wrappers.h"

#include <optional>

namespace papertest {
namespace {

// The setting that names the tray whose limits apply to custom sizes. The test removes it, or
// points it at a tray that is not installed, to get the alternative pair.
constexpr int32_t kLimitTray = 977;
// A tray id, used both as the value of the setting above and to find the optional unit that holds
// the tray.
constexpr int16_t kTray3Of500Sheets = 4;

// A saved size lives in two places, the list of saved sizes and the spooler's forms, and its code
// is 16384 plus the position of its form. The tests mostly check that the two stay in step. The
// members are public because the case tables further down call them through a reference to the
// fixture, which protected access would not allow.
class CustomPaperTest : public PaperTest {
 public:
  // Installs or removes the optional unit that holds the tray.
  void InstallUnitOfTray(int16_t trayId, bool installed) {
    MPersistentObject* units = context_->GetCapabilities()->FindByKey(keys::printer::kPaperHandlingDevices);
    std::unique_ptr<MPersistentIterator> it(units->CreateIterator());
    while (it->Next()) {
      auto* unit = DynCast<GPaperHandlingDevice>(it->Current());
      // Units that are not optional are passed over, so asking for a tray in one of them changes
      // nothing.
      if (!unit || !unit->IsOptional()) continue;
      std::unique_ptr<MPersistentIterator> trays(unit->CreateIterator());
      // A unit can hold several trays, and one match among them is enough.
      bool holds = false;
      while (trays->Next())
        holds |= DynCast<GTray>(trays->Current()) && DynCast<GTray>(trays->Current())->GetId() == trayId;
      if (holds) unit->SetInstalled(installed ? 1 : 0);
    }
  }
  // Deletes the first saved size until none is left (deleting renumbers the others).
  void DeleteAllSaved() {
    // The list is read again for every round, because the codes of the remaining sizes change with
    // each deletion.
    for (auto saved = SavedSizes(); !saved.empty(); saved = SavedSizes()) {
      GCustomPaperSizeFeature feature(context_.get());
      feature.LoadEditedSize(saved.front().second);
      feature.DeleteSaved();
      // The list must get shorter each time; otherwise the loop would never end.
      ASSERT_LT(SavedSizes().size(), saved.size());
    }
  }
  // Edits a size of the name (hundredths of an inch) and saves it.
  int16_t SaveSize(const char* name, uint32_t width, uint32_t height) {
    GCustomPaperSizeFeature feature(context_.get());
    // Width and height are taken in the current unit, so the unit is set before them.
    feature.SetUnits(kUnitsInches);
    // Code 1 is Letter, which loads as a size without a name. That makes the following Save add a
    // new size instead of changing a saved one.
    feature.LoadEditedSize(1);
    feature.SetName(RWCString(name));
    feature.SetWidth(width);
    feature.SetHeight(height);
    EXPECT_EQ(feature.Save(), 1) << name;
    // After a successful save the edited size is the saved copy, so this is the code under which
    // it was stored.
    return feature.GetId();
  }
};

TEST_F(CustomPaperTest, LimitsComeFromTheLimitMediaOrTheAlternativePair) {
  struct Case {
    const char* name;
    std::optional<int16_t> limitTray;
    bool installTray3;
    int16_t smallest, largest;
    uint32_t minWidth, minHeight, maxWidth, maxHeight;
  };
  // Hundredths of an inch: 3 x 5 to 8.5 x 14; without the limit tray A5 (5.83 x 8.27) to Legal.
  const Case cases[] = {
      {"the model's limit tray, Tray 1", 6, false, 17385, 17384, 300, 500, 850, 1400},
      {"no limit tray setting", std::nullopt, false, 17385, 17384, 300, 500, 850, 1400},
      {"a limit tray not installed", kTray3Of500Sheets, false, 17387, 17386, 583, 827, 850, 1400},
      {"the same tray once installed", kTray3Of500Sheets, true, 17385, 17384, 300, 500, 850, 1400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before every row, so that the row without a tray really has no setting and the
    // others have exactly one.
    delete context_->GetSettings()->RemoveDescendantByKey(kLimitTray);
    if (c.limitTray) context_->GetSettings()->AddChild(new GValueAttribute(*c.limitTray, kLimitTray));
    InstallUnitOfTray(kTray3Of500Sheets, c.installTray3);
    // Made anew for each row, after the setting and the unit have been arranged.
    GCustomPaperSizeFeature feature(context_.get());
    EXPECT_EQ(feature.GetMinSize().GetId(), c.smallest);
    EXPECT_EQ(feature.GetMaxSize().GetId(), c.largest);
    EXPECT_EQ(feature.GetMinSize().GetName(), RWCString("MinSize"));
    EXPECT_EQ(feature.GetMaxSize().GetName(), RWCString("MaxSize"));
    EXPECT_EQ(feature.GetMinWidth(), c.minWidth);
    EXPECT_EQ(feature.GetMinHeight(), c.minHeight);
    EXPECT_EQ(feature.GetMaxWidth(), c.maxWidth);
    EXPECT_EQ(feature.GetMaxHeight(), c.maxHeight);
  }
}

TEST_F(CustomPaperTest, UnitsFollowTheChoiceOrTheLocaleAndConvertEverySize) {
  GCustomPaperSizeFeature feature(context_.get());
  // 0 stands for no choice yet, and then the locale decides. Its measure "0" is metric and "1" is
  // US; the second argument is the decimal separator.
  Set(keys::pages::kSizeUnits, 0);
  SetIntl(u"0", u".");
  EXPECT_EQ(feature.GetUnits(), kUnitsMillimetres);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2) << "asking stores the answer";
  // Metric sizes are in thousandths of a millimetre: 8.5 inches x 25.4 = 215.9 mm, which gives
  // 215900.
  EXPECT_EQ(feature.GetMaxWidth(), 215900u);
  EXPECT_EQ(feature.GetMinHeight(), 127000u);
  // The question above has stored 2, so the choice has to be cleared before the other locale can
  // count.
  Set(keys::pages::kSizeUnits, 0);
  SetIntl(u"1", u".");
  EXPECT_EQ(feature.GetUnits(), kUnitsInches);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 1);
  EXPECT_EQ(feature.GetMaxWidth(), 850u);
  // The locale still says inches here, so millimetres can only come from the stored choice.
  Set(keys::pages::kSizeUnits, 2);
  EXPECT_EQ(feature.GetUnits(), kUnitsMillimetres) << "a chosen unit wins over the locale";

  feature.LoadEditedSize(1);
  feature.SetUnits(kUnitsInches);
  EXPECT_EQ(feature.GetWidth(), 850u);
  EXPECT_EQ(feature.GetHeight(), 1100u);
  // One hundredth of an inch is 254 thousandths of a millimetre: 850 x 254 = 215900 and 1100 x 254
  // = 279400. Switching the unit converts the edited size, not just the limits.
  feature.SetUnits(kUnitsMillimetres);
  EXPECT_EQ(feature.GetWidth(), 215900u);
  EXPECT_EQ(feature.GetHeight(), 279400u);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2);
}

TEST_F(CustomPaperTest, SavingElevenByEightAndAHalfStoresAnUprightUserForm) {
  const size_t formsBefore = Forms().size();
  GCustomPaperSizeFeature feature(context_.get());
  feature.SetUnits(kUnitsInches);
  feature.LoadEditedSize(1);
  feature.SetName(RWCString("Wide"));
  // Wider than high on purpose: saving must swap the sides.
  feature.SetWidth(1100);
  feature.SetHeight(850);
  EXPECT_EQ(feature.IsSaved(), 0);
  // The update is opened by hand, so that IsChanged can be asked about what Save wrote before the
  // update ends.
  context_->BeginUpdate(nullptr);
  ASSERT_EQ(feature.Save(), 1);
  EXPECT_EQ(feature.IsChanged(), 1) << "the list and the edited size changed";
  context_->EndUpdate();

  std::vector<FormRecord> forms = Forms();
  ASSERT_EQ(forms.size(), formsBefore + 1);
  const FormRecord& form = forms.back();
  EXPECT_EQ(form.name, u"Wide");
  EXPECT_EQ(form.flags, FORM_USER);
  // The form has the shorter side as its width, in thousandths of a millimetre.
  EXPECT_EQ(form.size.cx, 215900);
  EXPECT_EQ(form.size.cy, 279400);
  // The imageable area is the whole sheet; a custom size has no margins of its own.
  EXPECT_EQ(form.imageableArea.left, 0);
  EXPECT_EQ(form.imageableArea.top, 0);
  EXPECT_EQ(form.imageableArea.right, 215900);
  EXPECT_EQ(form.imageableArea.bottom, 279400);

  // The new form is the last one, so its position is the number of forms less one.
  const int16_t code = static_cast<int16_t>(16384 + forms.size() - 1);
  auto saved = SavedSizes();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), std::make_pair(std::string("Wide"), code));
  // The edited size is now the saved copy.
  auto* edited = DynCast<GCustomMediaSize>(context_->FindUIStateItem(25));
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->GetId(), code);
  EXPECT_EQ(edited->GetSize().width, 850u);
  EXPECT_EQ(edited->GetSize().height, 1100u);
  EXPECT_EQ(feature.IsSaved(), 1);
  EXPECT_EQ(feature.FindByName(RWCString("Wide"))->GetId(), code);

  // Loading the saved code gives a copy of it; a custom code nobody saved gives Letter unnamed.
  feature.LoadEditedSize(1);
  EXPECT_EQ(feature.GetName(), RWCString(""));
  feature.LoadEditedSize(code);
  EXPECT_EQ(feature.GetName(), RWCString("Wide"));
  EXPECT_EQ(feature.IsSaved(), 1);
  feature.LoadEditedSize(17000);
  EXPECT_EQ(feature.GetName(), RWCString(""));
  EXPECT_EQ(feature.GetWidth(), 850u);
  EXPECT_EQ(feature.GetHeight(), 1100u);
}

TEST_F(CustomPaperTest, DeletingRenumbersLaterSizesAndPaperSizesFollowOrFallBack) {
  struct Case {
    const char* deleted;
    const char* paperBefore;  // a saved name, or null for Letter
    const char* printOnBefore;
    const char* paperAfter;  // a saved name, or null for the configuration's default paper (Letter)
    const char* printOnAfter;
  };
  // Card, Tag and Slip are saved in this order and so have consecutive codes. Deleting Card lowers
  // the codes of Tag and Slip by one, and settings that hold them must be lowered too. Deleting
  // Slip, the last, moves nothing. A setting that names the deleted size itself goes back to
  // Letter.
  const Case cases[] = {
      {"Card", "Tag", "Slip", "Tag", "Slip"},
      {"Tag", "Tag", nullptr, nullptr, nullptr},
      {"Card", "Card", "Card", nullptr, nullptr},
      {"Slip", "Card", "Tag", "Card", "Tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    DeleteAllSaved();
    SaveSize("Card", 400, 600);
    SaveSize("Tag", 300, 500);
    SaveSize("Slip", 350, 700);
    GCustomPaperSizeFeature feature(context_.get());
    // Looks the name up at the time of the call, so after the deletion it gives the new code. A
    // null name means Letter, code 1, and a name that is not found gives -1, which matches no
    // expected paper.
    auto codeOf = [&](const char* name) -> int16_t {
      if (!name) return 1;
      const GCustomMediaSize* size = feature.FindByName(RWCString(name));
      return size ? size->GetId() : -1;
    };
    Set(keys::document::kPaperCode, codeOf(c.paperBefore));
    Set(keys::document::kFitPaperCode, codeOf(c.printOnBefore));
    const size_t formsBefore = Forms().size();
    // DeleteSaved works on the edited size, so the one to delete has to be loaded first.
    feature.LoadEditedSize(codeOf(c.deleted));
    feature.DeleteSaved();
    EXPECT_EQ(feature.FindByName(RWCString(c.deleted)), nullptr);
    EXPECT_EQ(Forms().size(), formsBefore - 1);
    // codeOf runs again here: for a size that moved down, the expected value is its new code and
    // not the one set above.
    EXPECT_EQ(Value(keys::document::kPaperCode), codeOf(c.paperAfter));
    EXPECT_EQ(Value(keys::document::kFitPaperCode), codeOf(c.printOnAfter));
    // Every saved code is again its form's position.
    std::vector<FormRecord> forms = Forms();
    for (const auto& saved : SavedSizes()) {
      // These two are ASSERTs because the line after them uses the difference as an index into the
      // forms.
      ASSERT_GE(saved.second, 16384);
      ASSERT_LT(size_t(saved.second - 16384), forms.size());
      // The names are plain ASCII, so widening them character by character gives the form's text.
      EXPECT_EQ(forms[size_t(saved.second - 16384)].name, std::u16string(saved.first.begin(), saved.first.end()));
    }
  }
}

TEST_F(CustomPaperTest, TheSizeFieldsParseAndShowInTheCurrentUnit) {
  struct ParseCase {
    const char* text;
    int32_t unit;
    char separator;
    std::optional<uint32_t> value;
  };
  // Inches become hundredths, so "8,5" gives 850. Millimetres become thousandths, but the fraction
  // is dropped first, so "150.7" gives 150000. Negative, empty and wordy texts have no value,
  // while numbers too large for 32 bits are held at the largest one.
  const ParseCase parses[] = {
      {"8,5", kUnitsInches, ',', 850u},
      {"8.53", kUnitsInches, '.', 853u},
      {" 11", kUnitsInches, '.', 1100u},
      {"150", kUnitsMillimetres, '.', 150000u},
      {"150.7", kUnitsMillimetres, '.', 150000u},
      {"-2", kUnitsInches, '.', std::nullopt},
      {"-150", kUnitsMillimetres, '.', std::nullopt},
      {"abc", kUnitsInches, '.', std::nullopt},
      {"", kUnitsMillimetres, '.', std::nullopt},
      {"99999999999", kUnitsMillimetres, '.', UINT32_MAX},
      {"1e30", kUnitsInches, '.', UINT32_MAX},
  };
  for (const ParseCase& c : parses) {
    EXPECT_EQ(GCustomDimensionWrapper::ParseValue(RWCString(c.text), c.unit, c.separator), c.value) << c.text;
  }
  struct ShowCase {
    uint32_t value;
    int32_t unit;
    char separator;
    const char* text;
  };
  // Inches always get two decimals. Millimetres are rounded to the nearest whole one, 150499 down
  // to 150 and 150500 up to 151, whereas parsing cuts the fraction off.
  const ShowCase shows[] = {
      {850, kUnitsInches, '.', "8.50"},        {853, kUnitsInches, ',', "8,53"},
      {1405, kUnitsInches, '.', "14.05"},      {150000, kUnitsMillimetres, '.', "150"},
      {150499, kUnitsMillimetres, '.', "150"}, {150500, kUnitsMillimetres, '.', "151"},
  };
  for (const ShowCase& c : shows) {
    EXPECT_EQ(GCustomDimensionWrapper::FormatValue(c.value, c.unit, c.separator), RWCString(c.text)) << c.value;
  }
}

TEST_F(CustomPaperTest, WidthAndHeightFieldsClampSpinAndIgnoreWhatIsNoNumber) {
  HWND dialog = MakeDialog(8000);
  ASSERT_NE(dialog, nullptr);
  // A third object over the same context. It sees what the two wrappers store because the edited
  // size is kept in the context and not in the feature.
  GCustomPaperSizeFeature reader(context_.get());
  reader.LoadEditedSize(1);
  GCustomWidthWrapper width(context_.get());
  GCustomHeightWrapper height(context_.get());
  width.Attach(dialog);
  height.Attach(dialog);
  // Types a text, sends the notice of the lost focus to the wrapper that owns the field, and
  // refreshes it so that the field shows what was really stored.
  auto leave = [&](int edit, const char16_t* text) {
    SetDlgItemTextW(dialog, edit, text);
    GWrapper& wrapper = edit == kCustomWidthEdit ? static_cast<GWrapper&>(width) : height;
    wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(WORD(edit), EN_KILLFOCUS), 0);
    wrapper.Refresh(1);
  };
  auto spin = [&](GWrapper& wrapper, int upDown, int delta) {
    // The sender's handle and id are filled in as the arrows would do it; the position stays 0 and
    // just the delta varies.
    NMUPDOWN notice{{GetDlgItem(dialog, upDown), UINT_PTR(upDown), UDN_DELTAPOS}, 0, delta};
    wrapper.OnMessage(WM_NOTIFY, WPARAM(upDown), reinterpret_cast<LPARAM>(&notice));
  };

  Set(keys::pages::kSizeUnits, 1);
  width.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kCustomWidthEdit), u"8.50");
  // The two unit labels exclude each other, and the label changes with the unit.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kCustomWidthInchesLabel)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kCustomWidthMillimetresLabel)));

  struct Case {
    int edit;
    const char16_t* typed;
    uint32_t expected;
  };
  // The limits are 300 to 850 for the width and 500 to 1400 for the height. So 20 inches become
  // 850 and 1 inch becomes 300. The -4 and the word are no sizes at all and leave that 300 in
  // place, and 14.5 and 4.9 inches are held to 1400 and 500.
  const Case inches[] = {
      {kCustomWidthEdit, u"5.25", 525}, {kCustomWidthEdit, u"20", 850},    {kCustomWidthEdit, u"1", 300},
      {kCustomWidthEdit, u"-4", 300},   {kCustomWidthEdit, u"wide", 300},  {kCustomHeightEdit, u"14.5", 1400},
      {kCustomHeightEdit, u"4.9", 500}, {kCustomHeightEdit, u"8.53", 853},
  };
  for (const Case& c : inches) {
    leave(c.edit, c.typed);
    EXPECT_EQ(c.edit == kCustomWidthEdit ? reader.GetWidth() : reader.GetHeight(), c.expected)
        << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
  }
  // A spin up from 8.53 inches lands on the next tenth; down goes a tenth below it.
  spin(height, kCustomHeightUpDown, 1);
  EXPECT_EQ(reader.GetHeight(), 860u);
  EXPECT_EQ(ItemText(dialog, kCustomHeightEdit), u"8.60");
  // From 860, already a full tenth, the step down is a whole tenth, to 850.
  spin(height, kCustomHeightUpDown, -1);
  EXPECT_EQ(reader.GetHeight(), 850u);
  // The limit stops the arrows.
  leave(kCustomHeightEdit, u"14");
  // 14 inches is the largest height, so a step up must leave 1400 as it is.
  spin(height, kCustomHeightUpDown, 1);
  EXPECT_EQ(reader.GetHeight(), 1400u);

  // Millimetres: the text is whole millimetres and a spin adds exactly one.
  SetIntl(u"1", u",");
  // The typed text is read in the unit that is current when the field is left.
  Set(keys::pages::kSizeUnits, 2);
  leave(kCustomWidthEdit, u"150");
  EXPECT_EQ(reader.GetWidth(), 150000u);
  EXPECT_EQ(ItemText(dialog, kCustomWidthEdit), u"150");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kCustomWidthMillimetresLabel)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kCustomWidthInchesLabel)));
  // The delta of 3 still means one step: 150000 + 1000 = 151000.
  spin(width, kCustomWidthUpDown, 3);
  EXPECT_EQ(reader.GetWidth(), 151000u);
  // 10 mm is under the least width, 300 hundredths of an inch, which is 300 x 254 = 76200.
  leave(kCustomWidthEdit, u"10");
  EXPECT_EQ(reader.GetWidth(), 76200u) << "3 inches is the least";
  // Sent without the helper's refresh, since it is the stored size that matters here and not what
  // the field shows next.
  SetDlgItemTextW(dialog, kCustomWidthEdit, u"");
  width.OnMessage(WM_COMMAND, MAKEWPARAM(WORD(kCustomWidthEdit), EN_KILLFOCUS), 0);
  EXPECT_EQ(reader.GetWidth(), 76200u) << "an empty field changes nothing";

  // Inches with a comma as the decimal separator.
  Set(keys::pages::kSizeUnits, 1);
  // The comma set as the separator above applies to reading and to showing: "8,5" is stored as 850
  // and comes back as "8,50".
  leave(kCustomWidthEdit, u"8,5");
  EXPECT_EQ(reader.GetWidth(), 850u);
  EXPECT_EQ(ItemText(dialog, kCustomWidthEdit), u"8,50");
}

TEST_F(CustomPaperTest, TheUnitsButtonNamesTheOtherUnitAndSwitches) {
  HWND dialog = MakeDialog(8000);
  ASSERT_NE(dialog, nullptr);
  // The button's text names the unit a click would switch to, not the one in use: with inches
  // chosen it offers millimetres.
  GCustomSizeUnitsWrapper units(context_.get());
  units.Attach(dialog);
  Set(keys::pages::kSizeUnits, 1);
  units.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kCustomUnitsButton), u"&Use Millimeters");
  EXPECT_EQ(units.OnMessage(WM_COMMAND, MAKEWPARAM(WORD(kCustomUnitsButton), BN_CLICKED), 0), 1);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2);
  // The click changes the setting; the test refreshes before it expects the new caption.
  units.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kCustomUnitsButton), u"&Use Inches");
  units.OnMessage(WM_COMMAND, MAKEWPARAM(WORD(kCustomUnitsButton), BN_CLICKED), 0);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 1);
}

// Drives the name field, its list and the button beside it in the real dialog. The button saves,
// renames or deletes according to what was typed or selected, so a test first brings it into a
// state through Type() or Select() and then clicks.
class NameButtonTest : public CustomPaperTest {
 public:
  // May be called more than once in a test. Each call makes a new dialog and a new wrapper, which
  // start from the paper size set at that moment.
  void Open() {
    dialog_ = MakeDialog(8000);
    ASSERT_NE(dialog_, nullptr);
    name_ = std::make_unique<GCustomSizeNameWrapper>(context_.get());
    name_->Attach(dialog_);
    name_->Refresh(1);
  }
  // One user action as a page runs it: inside an update of the context, then a refresh.
  void Command(int control, WORD code) {
    context_->BeginUpdate(dialog_);
    name_->OnMessage(WM_COMMAND, MAKEWPARAM(WORD(control), code), 0);
    // The refresh is not forced, so it acts on what the message has just changed and has to run
    // within the same update.
    name_->Refresh(0);
    context_->EndUpdate();
  }
  void Type(const char16_t* text) {
    // The text is placed first, because the wrapper reads it from the field when the notice
    // arrives.
    SetDlgItemTextW(dialog_, kCustomNameControl, text);
    Command(kCustomNameControl, CBN_EDITCHANGE);
  }
  void Click(int control) { Command(control, BN_CLICKED); }
  void Select(const char16_t* text) {
    // Starting at -1 searches the whole list from its first entry.
    LRESULT index = SendDlgItemMessageW(dialog_, kCustomNameControl, CB_FINDSTRINGEXACT, WPARAM(-1),
                                        reinterpret_cast<LPARAM>(text));
    ASSERT_GE(index, 0);
    // Setting the selection by message sends no CBN_SELCHANGE, so the notice follows by hand.
    SendDlgItemMessageW(dialog_, kCustomNameControl, CB_SETCURSEL, WPARAM(index), 0);
    Command(kCustomNameControl, CBN_SELCHANGE);
  }
  // The names keep the order of the list, which the cases use to see that a replaced or renamed
  // size has moved to the end.
  std::vector<std::u16string> ListNames() {
    std::vector<std::u16string> names;
    for (const auto& item : Items(dialog_, kCustomNameControl)) names.push_back(item.first);
    return names;
  }

  HWND dialog_ = nullptr;
  std::unique_ptr<GCustomSizeNameWrapper> name_;
};

TEST_F(NameButtonTest, StartsAsSaveForAStandardPaperAndAsDeleteForACustomOne) {
  const int16_t card = SaveSize("Card", 400, 600);
  Open();
  // Saving Card did not choose it as the paper, so the dialog opens on an unnamed size while the
  // list offers Card.
  EXPECT_EQ(name_->GetButtonState(), kCustomStateSave);
  EXPECT_EQ(ItemText(dialog_, kCustomActionButton), u"Save");
  EXPECT_EQ(ItemText(dialog_, kCustomNameControl), u"Untitled");
  EXPECT_EQ(ListNames(), std::vector<std::u16string>{u"Card"});

  // With the saved size as the paper, a second dialog opens directly on it.
  Set(keys::document::kPaperCode, card);
  Open();
  EXPECT_EQ(name_->GetButtonState(), kCustomStateDelete);
  EXPECT_EQ(ItemText(dialog_, kCustomActionButton), u"Delete");
  EXPECT_EQ(ItemText(dialog_, kCustomNameControl), u"Card");
  // The low word is the id of the default button. It is Close, so Enter does not delete the size.
  EXPECT_EQ(SendMessageW(dialog_, DM_GETDEFID, 0, 0), MAKELONG(kCustomCloseButton, DC_HASDEFID));
}

TEST_F(NameButtonTest, BoxesOfTheNameButton) {
  // A case arranges the dialog, queues the answers, performs one action and checks the result. The
  // arranging is kept apart from the action so that boxes are counted for the action alone.
  struct Case {
    const char* name;
    std::function<void(NameButtonTest&)> arrange;  // with the dialog open, before the action
    std::function<void(NameButtonTest&)> act;
    std::vector<INT> answers;
    std::u16string box;  // text | caption of the one box shown, empty for none
    UINT type;
    std::function<void(NameButtonTest&)> check;
  };
  const Case cases[] = {
      {"an existing name, No keeps list and field",
       [](NameButtonTest& t) { t.Type(u"Card"); },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDNO},
       u"A custom paper already exists with that name.  Do you want to replace the existing item? | Custom Paper "
       u"Problem",
       MB_YESNO | MB_ICONQUESTION,
       [](NameButtonTest& t) {
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Card", u"Tag"}));
         EXPECT_EQ(t.ItemText(t.dialog_, kCustomNameControl), u"Card");
         EXPECT_EQ(t.name_->GetButtonState(), kCustomStateSave);
         // After No the user is taken back to the name, to type another one.
         EXPECT_EQ(GetFocus(), GetDlgItem(t.dialog_, kCustomNameControl));
       }},
      {"an existing name, Yes replaces it",
       [](NameButtonTest& t) {
         t.Type(u"Card");
         // A temporary feature changes the size being edited, as it is kept in the context. It
         // started as Letter, so Card becomes 850 x 900, which is upright already and is not
         // turned.
         GCustomPaperSizeFeature(t.context_.get()).SetHeight(900);
       },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDYES},
       u"A custom paper already exists with that name.  Do you want to replace the existing item? | Custom Paper "
       u"Problem",
       MB_YESNO | MB_ICONQUESTION,
       [](NameButtonTest& t) {
         // Card now comes after Tag: replacing takes the old size out and adds the new one at the
         // end.
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Tag", u"Card"}));
         GCustomPaperSizeFeature reader(t.context_.get());
         EXPECT_EQ(reader.FindByName(RWCString("Card"))->GetSizeInUnit(kUnitsInches).height, 900u);
         EXPECT_EQ(t.name_->GetButtonState(), kCustomStateDelete);
       }},
      {"a built-in form's name",
       [](NameButtonTest& t) { t.Type(u"Letter"); },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDOK},
       u"There are too many custom papers defined.  Please delete some before adding new ones. | Custom Paper "
       u"Problem",
       MB_OK | MB_ICONSTOP,
       [](NameButtonTest& t) {
         // The name is taken by a form that is not in the custom list, so there is no question
         // about replacing. The save fails, with the list unchanged and the built-in form still
         // built in.
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Card", u"Tag"}));
         EXPECT_EQ(t.name_->GetButtonState(), kCustomStateSave);
         for (const FormRecord& form : t.Forms()) {
           if (form.name == u"Letter") {
             EXPECT_EQ(form.flags, FORM_BUILTIN);
           }
         }
       }},
      {"renaming to an existing name",
       [](NameButtonTest& t) {
         // Selecting a saved size and then typing means renaming it. Here another saved size has
         // the typed name, and the box offers no choice to replace it.
         t.Select(u"Card");
         t.Type(u"Tag");
       },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDOK},
       u"A custom paper already exists with that name.  Please choose another name. | Custom Paper Problem",
       MB_OK | MB_ICONSTOP,
       [](NameButtonTest& t) {
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Card", u"Tag"}));
       }},
      {"renaming to a new name",
       [](NameButtonTest& t) {
         t.Select(u"Card");
         // The paper size is set to Card before the rename, so that the check can see whether it
         // follows.
         t.Set(keys::document::kPaperCode,
               GCustomPaperSizeFeature(t.context_.get()).FindByName(RWCString("Card"))->GetId());
         t.Type(u"Postcard");
         EXPECT_EQ(t.name_->GetButtonState(), kCustomStateRename);
         EXPECT_EQ(t.ItemText(t.dialog_, kCustomNameControl), u"Postcard");
       },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {},
       u"",
       0,
       [](NameButtonTest& t) {
         // Renaming moves the size behind Tag, so its code changes as well as its name. A paper
         // size still holding the old code would now mean Tag.
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Tag", u"Postcard"}));
         GCustomPaperSizeFeature reader(t.context_.get());
         EXPECT_EQ(t.Value(keys::document::kPaperCode), reader.FindByName(RWCString("Postcard"))->GetId())
             << "the paper size follows its renamed size";
       }},
      {"delete, Cancel",
       [](NameButtonTest& t) { t.Select(u"Card"); },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDCANCEL},
       u"Are you sure you want to delete the selected item? | Warning",
       MB_OKCANCEL | MB_ICONEXCLAMATION,
       [](NameButtonTest& t) {
         EXPECT_EQ(t.ListNames(), (std::vector<std::u16string>{u"Card", u"Tag"}));
       }},
      {"delete, OK renumbers and the paper size follows",
       [](NameButtonTest& t) {
         // The paper is Tag while Card gets deleted. Tag's code drops by one, and the setting has
         // to drop with it.
         t.Set(keys::document::kPaperCode,
               GCustomPaperSizeFeature(t.context_.get()).FindByName(RWCString("Tag"))->GetId());
         t.Select(u"Card");
       },
       [](NameButtonTest& t) { t.Click(kCustomActionButton); },
       {IDOK},
       u"Are you sure you want to delete the selected item? | Warning",
       MB_OKCANCEL | MB_ICONEXCLAMATION,
       [](NameButtonTest& t) {
         EXPECT_EQ(t.ListNames(), std::vector<std::u16string>{u"Tag"});
         GCustomPaperSizeFeature reader(t.context_.get());
         const int16_t tag = reader.FindByName(RWCString("Tag"))->GetId();
         EXPECT_EQ(t.Value(keys::document::kPaperCode), tag);
         EXPECT_EQ(t.Forms()[size_t(tag - 16384)].name, u"Tag");
         // Tag is the last form again, so the number of forms is its position plus one, and no
         // form of Card is left behind.
         EXPECT_EQ(t.Forms().size(), size_t(tag - 16384 + 1));
         EXPECT_EQ(t.name_->GetButtonState(), kCustomStateSave) << "the edited size is no saved one any more";
         EXPECT_EQ(t.ItemText(t.dialog_, kCustomNameControl), u"Untitled");
       }},
      {"Close in the Delete state chooses the selected size",
       [](NameButtonTest& t) { t.Select(u"Tag"); },
       [](NameButtonTest& t) { t.Click(kCustomCloseButton); },
       {},
       u"",
       0,
       [](NameButtonTest& t) {
         // The paper size was 1 when the dialog opened, and selecting Tag followed by Close is
         // enough to make it the paper.
         EXPECT_EQ(t.Value(keys::document::kPaperCode),
                   GCustomPaperSizeFeature(t.context_.get()).FindByName(RWCString("Tag"))->GetId());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Card and Tag saved afresh for each case.
    DeleteAllSaved();
    SaveSize("Card", 400, 600);
    SaveSize("Tag", 300, 500);
    // Back to Letter before opening, so that every case starts in the Save state whatever the case
    // before it chose.
    Set(keys::document::kPaperCode, 1);
    Open();
    c.arrange(*this);
    // Taken after the arranging, because the records cover the earlier cases as well.
    const size_t boxesBefore = UserHostMessageBoxes().size();
    // The box is modal and is answered while the action is still running, so the answer must be
    // queued beforehand.
    for (INT answer : c.answers) UserHostExpectMessageBox(answer);
    c.act(*this);
    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    // An ASSERT, so that the last record is compared only when it belongs to this case. Cases with
    // an empty text expect no box at all.
    ASSERT_EQ(boxes.size() - boxesBefore, c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) {
      EXPECT_EQ(Box(boxes.back()), c.box);
      EXPECT_EQ(boxes.back().type, c.type);
    }
    c.check(*this);
  }
}

}  // namespace
}  // namespace papertest
