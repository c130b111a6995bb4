// The Paper tab's size over the shipped model: the size list by setting 915 and the trays, the
// size description, the click that switches its units, and what an oversize paper does to
// "Print Document On", scaling, N-up and booklets.
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_size_feature.h"

#include <algorithm>
#include <map>

namespace papertest {
namespace {

// These codes are what the paper setting and the size list's item data hold; tabloid is the 11 by
// 17 inch paper.
constexpr int16_t kLetter = 1;
constexpr int16_t kA4 = 23;
constexpr int16_t kTabloid = 21;
constexpr int16_t kA3 = 22;
// Micrometres per inch.
constexpr LONG kInch = 25400;

// Tests the paper size feature and its wrapper over the fixture's context. Custom sizes are saved
// through the same feature the user's dialog edits, so they take part in the list under codes of
// their own.
class PaperSizeTest : public PaperTest {
 public:
  // Saves a custom size of the name in thousandths of a millimetre; answers its code.
  int16_t SaveMetric(const char* name, uint32_t width, uint32_t height) {
    GCustomPaperSizeFeature feature(context_.get());
    feature.SetUnits(kUnitsMillimetres);
    feature.LoadEditedSize(kLetter);
    feature.SetName(RWCString(name));
    feature.SetWidth(width);
    feature.SetHeight(height);
    EXPECT_EQ(feature.Save(), 1) << name;
    return feature.GetId();
  }
  std::vector<std::u16string> ListedNames(HWND dialog) {
    std::vector<std::u16string> names;
    for (const auto& item : Items(dialog, kSizeListControl)) names.push_back(item.first);
    return names;
  }
  // Compares whole names, so a longer name that begins with the one sought does not count.
  static bool Has(const std::vector<std::u16string>& names, const char16_t* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

TEST_F(PaperSizeTest, TheListHoldsPapersWithinTheLimitsUnlessLargerOnesAreAllowed) {
  SaveMetric("Fits", 5 * kInch, 7 * kInch);
  // At 12 by 18 inches this is above the limits and the 2 by 3 inch size below is under them. Both
  // are left out while larger papers are not allowed, and both come in once they are.
  SaveMetric("Huge", 12 * kInch, 18 * kInch);
  SaveMetric("Tiny", 2 * kInch, 3 * kInch);
  // Named like a standard size the trays do not take: it stands for 8K (44), which no tray lists.
  SaveMetric("8K", 270000, 390000);
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  GPaperSizeWrapper wrapper(context_.get());
  wrapper.Attach(dialog);

  struct Case {
    int16_t largePaper;
    std::vector<const char16_t*> listed, absent;
  };
  // "8K" is absent in both cases: allowing sizes outside the limits does not help a paper whose
  // standard size no tray lists.
  const Case cases[] = {
      {0, {u"Letter", u"Legal", u"A4", u"A5", u"Fits"}, {u"Huge", u"Tiny", u"8K"}},
      {1, {u"Letter", u"Legal", u"A4", u"A5", u"Fits", u"Huge", u"Tiny"}, {u"8K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largePaper);
    Set(keys::options::kLargePaperScaling, c.largePaper);
    wrapper.Refresh(1);
    std::vector<std::u16string> names = ListedNames(dialog);
    for (const char16_t* name : c.listed) EXPECT_TRUE(Has(names, name)) << std::string(name, name + 4);
    for (const char16_t* name : c.absent) EXPECT_FALSE(Has(names, name)) << std::string(name, name + 2);
  }
  // Item data are the size codes, and the list shows setting 260.
  GCustomPaperSizeFeature custom(context_.get());
  // The code of a saved size is not fixed in advance, so it is looked up by name.
  const int16_t fits = custom.FindByName(RWCString("Fits"))->GetId();
  std::map<std::u16string, LRESULT> data;
  for (const auto& item : Items(dialog, kSizeListControl)) data[item.first] = item.second;
  EXPECT_EQ(data[u"Letter"], kLetter);
  EXPECT_EQ(data[u"A4"], kA4);
  EXPECT_EQ(data[u"Fits"], fits);
  Set(keys::document::kPaperCode, fits);
  Set(keys::pages::kSizeUnits, 1);
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kSizeListControl), u"Fits");
  EXPECT_EQ(ItemText(dialog, kSizeDescriptionControl), u"5 by 7 inches");

  // A paper size the list does not hold falls back to Letter.
  Set(keys::document::kPaperCode, 39);
  // The refresh writes the setting as well as the list: showing the page is enough to turn 39 into
  // 1.
  wrapper.Refresh(1);
  EXPECT_EQ(Value(keys::document::kPaperCode), kLetter);
  EXPECT_EQ(ItemText(dialog, kSizeListControl), u"Letter");
}

TEST_F(PaperSizeTest, TheDescriptionReadsInTheChosenOrTheLocalesUnits) {
  GPaperSizeFeature feature(context_.get());
  struct Case {
    int16_t paper, angle, units;
    const char16_t* measure;
    const char16_t* decimal;
    const char16_t* text;
  };
  // Units 0 follow the locale's iMeasure, where "1" gives inches and "0" millimetres; units 1 and
  // 2 force inches and millimetres whatever the locale says. Angles 90 and 270 swap the sides, 180
  // does not. Millimetres are rounded to whole numbers, so 8.5 inches, 215.9 mm, reads 216. Inches
  // keep up to two decimals, so 210 mm, 8.2677 inches, reads 8.27.
  const Case cases[] = {
      {kLetter, 0, 0, u"1", u".", u"8.5 by 11 inches"},
      {kLetter, 0, 0, u"0", u".", u"216 by 279 mm."},
      {kLetter, 0, 1, u"0", u",", u"8,5 by 11 inches"},
      {kLetter, 90, 1, u"1", u".", u"11 by 8.5 inches"},
      {kLetter, 270, 2, u"1", u".", u"279 by 216 mm."},
      {kA4, 0, 2, u"1", u".", u"210 by 297 mm."},
      {kA4, 180, 1, u"1", u".", u"8.27 by 11.69 inches"},
      {6, 0, 1, u"1", u".", u"8.5 by 14 inches"},
      {2, 0, 1, u"1", u".", u"7.25 by 10.5 inches"},
      // No medium for the code: no description, and the code counts as within the limits.
      {39, 0, 1, u"1", u".", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // The profile changes between cases while the feature stays the same, so the description must
    // read the locale afresh and not keep what it found first.
    SetIntl(c.measure, c.decimal);
    Set(keys::document::kPaperCode, c.paper);
    Set(keys::document::kOrientation, c.angle);
    Set(keys::pages::kSizeUnits, c.units);
    EXPECT_EQ(feature.Describe(0).std(), c.text);
  }
  EXPECT_EQ(feature.IsOutOfRange(39), 0);
  Set(keys::document::kOrientation, 0);
}

TEST_F(PaperSizeTest, TheDescriptionOfThePrintedPaperFollowsPrintOnBookletAndNup) {
  GPaperSizeFeature feature(context_.get());
  Set(keys::pages::kSizeUnits, 1);
  Set(keys::document::kPaperCode, kTabloid);
  Set(keys::document::kFitPaperCode, kLetter);
  // From here on the two descriptions part: with 0 Describe gives the document's page, 11 by 17,
  // and with 1 the sheet that is printed on, Letter.
  Set(keys::document::kFitToSize, 1);
  EXPECT_EQ(feature.Describe(0).std(), u"11 by 17 inches");
  EXPECT_EQ(feature.Describe(1).std(), u"8.5 by 11 inches");
  Set(keys::document::kFitToSize, 0);
  Set(keys::document::kPaperCode, kLetter);
  Set(keys::document::kBooklet, 1);
  // The booklet's own paper is Letter, 8.5 by 11, and its sheet is described with the sides
  // swapped.
  Set(280, kLetter);
  EXPECT_EQ(feature.Describe(1).std(), u"11 by 8.5 inches") << "a booklet sheet lies across";
  // Booklets are switched off again, since they would turn the sheet in the counts below as well.
  Set(keys::document::kBooklet, 0);

  // Two or six pages per sheet turn the sheet.
  MPersistentObject* nup = context_->GetSettings()->FindByKey(keys::document::kPagesPerSheetGroup);
  // The settings may come without this group, so it is added when missing and looked up again to
  // go on with the one in the tree.
  if (!nup) {
    context_->GetSettings()->AddChild(new GAttributeComposite(keys::document::kPagesPerSheetGroup));
    nup = context_->GetSettings()->FindByKey(keys::document::kPagesPerSheetGroup);
  }
  delete nup->RemoveDescendantByKey(keys::document::kPagesPerSheet);
  for (int16_t pages : {1, 2, 4, 6}) {
    // The old count is taken out before the new one is added, so the group holds a single value
    // under this key. The removed attribute belongs to the caller; deleting a null pointer does
    // nothing.
    delete nup->RemoveDescendantByKey(keys::document::kPagesPerSheet);
    nup->AddChild(new GValueAttribute(pages, keys::document::kPagesPerSheet));
    // Two and six pages turn the sheet, one and four leave it upright.
    EXPECT_EQ(feature.Describe(1).std(), pages == 2 || pages == 6 ? u"11 by 8.5 inches" : u"8.5 by 11 inches") << pages;
  }
  EXPECT_EQ(feature.Describe(0).std(), u"8.5 by 11 inches") << "the page itself never turns";
}

TEST_F(PaperSizeTest, AClickOnTheDescriptionSwitchesItsUnits) {
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  GPaperSizeWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  SetIntl(u"0", u".");
  // With a metric locale, units 0 already read as millimetres. A visible switch therefore has to
  // go to inches, 0 to 1, and the next click goes on to 2.
  Set(keys::pages::kSizeUnits, 0);
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kSizeDescriptionControl), u"216 by 279 mm.");

  // Plays a click that the page gets itself. The point lies two pixels inside the control's corner
  // and is turned into the dialog's client coordinates, as WM_LBUTTONDOWN carries them. The update
  // encloses the message and an unforced refresh, so the text must follow the change without being
  // forced.
  auto clickOn = [&](int control) {
    RECT box{};
    GetWindowRect(GetDlgItem(dialog, control), &box);
    POINT point{box.left + 2, box.top + 2};
    ScreenToClient(dialog, &point);
    context_->BeginUpdate(dialog);
    int changed = wrapper.OnMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(point.x), WORD(point.y)));
    wrapper.Refresh(0);
    context_->EndUpdate();
    return changed;
  };
  // A click on the description itself notifies the page, as a notifying static does.
  RoutedWrapper() = &wrapper;
  // Here the static control gets the click. It notifies the dialog by WM_COMMAND, and the dialog
  // procedure hands that to the routed wrapper.
  auto clickText = [&]() {
    context_->BeginUpdate(dialog);
    SendMessageW(GetDlgItem(dialog, kSizeDescriptionControl), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    wrapper.Refresh(0);
    context_->EndUpdate();
  };
  EXPECT_EQ(clickOn(kSizeListControl), 0) << "a click on the list is no click on the text";
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 0);
  clickText();
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 1);
  EXPECT_EQ(ItemText(dialog, kSizeDescriptionControl), u"8.5 by 11 inches");
  // A click that the page routes by its point, falling on the text.
  EXPECT_EQ(clickOn(kSizeDescriptionControl), 1);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2);
  EXPECT_EQ(ItemText(dialog, kSizeDescriptionControl), u"216 by 279 mm.");

  // The hand over the text while the tab may be changed; nothing when it is read-only.
  HWND text = GetDlgItem(dialog, kSizeDescriptionControl);
  // WM_SETCURSOR carries the window under the pointer in wParam and the hit test code in lParam.
  // The answer 1 means that the wrapper set the cursor itself.
  EXPECT_EQ(wrapper.OnMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(text), HTCLIENT), 1);
  EXPECT_NE(GetCursor(), nullptr);
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)) << "the hand, not the arrow";
  // The context was built over this structure by address, so the new access takes effect at once.
  // After this the cursor, the routed click and the click on the control must all leave the units
  // at 2.
  data_.access = kUIAccessReadOnly;
  EXPECT_EQ(wrapper.OnMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(text), HTCLIENT), 0);
  EXPECT_EQ(clickOn(kSizeDescriptionControl), 0);
  clickText();
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2);
}

TEST_F(PaperSizeTest, AnOversizePaperAsksWhenItMustResetScalingNupOrBooklets) {
  struct Case {
    const char* name;
    int32_t key;  // the conflicting setting and its value
    int16_t value;
  };
  // One conflict per case, so that each of the three settings is shown to bring up the question by
  // itself.
  const Case cases[] = {{"80 % of normal size", keys::document::kScalePercent, 80},
                        {"two pages per sheet", keys::document::kPagesPerSheet, 2},
                        {"booklet printing", keys::document::kBooklet, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GPaperSizeFeature feature(context_.get());
    // The settings outlive each round of the loop, so all of them are set again, and the one in
    // conflict last, over its neutral value.
    Set(keys::document::kPaperCode, kLetter);
    Set(keys::document::kFitPaperCode, kA4);
    Set(keys::document::kFitToSize, 0);
    Set(keys::document::kScalePercent, 100);
    Set(keys::document::kPagesPerSheet, 1);
    Set(keys::document::kBooklet, 0);
    Set(c.key, c.value);

    // Answers are queued before the call that shows the box. TearDown fails the test if one of
    // them is left over.
    UserHostExpectMessageBox(IDCANCEL);
    EXPECT_EQ(feature.SetValue(kTabloid), 0);
    ASSERT_FALSE(UserHostMessageBoxes().empty());
    // A copy, because the next message box is recorded in the same list.
    const MessageBoxRecord box = UserHostMessageBoxes().back();
    EXPECT_EQ(Box(box),
              u"The paper size you selected will require setting \"% of Normal Size\" to 100,\n\"Pages Per Sheet\" to "
              u"1 and \"Booklet Printing\" to Off.\nContinue? | For Your Information");
    EXPECT_EQ(box.type, UINT(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(Value(keys::document::kPaperCode), kLetter) << "Cancel changes nothing";
    EXPECT_EQ(Value(c.key), c.value);
    EXPECT_EQ(Value(keys::document::kFitToSize), 0);
    EXPECT_EQ(Value(keys::document::kFitPaperCode), kA4);

    UserHostExpectMessageBox(IDOK);
    // OK resets all three settings, although one alone was in conflict, and turns on "Print
    // Document On" with Letter.
    EXPECT_EQ(feature.SetValue(kTabloid), 1);
    EXPECT_EQ(Value(keys::document::kPaperCode), kTabloid);
    EXPECT_EQ(Value(keys::document::kScalePercent), 100);
    EXPECT_EQ(Value(keys::document::kPagesPerSheet), 1);
    EXPECT_EQ(Value(keys::document::kBooklet), 0);
    EXPECT_EQ(Value(keys::document::kFitToSize), 1);
    EXPECT_EQ(Value(keys::document::kFitPaperCode), kLetter) << "11x17 prints on Letter";

    // Another oversize paper asks nothing now; A3 prints on A4.
    EXPECT_EQ(feature.SetValue(kA3), 1);
    EXPECT_EQ(Value(keys::document::kFitPaperCode), kA4);
    EXPECT_EQ(Value(keys::document::kFitToSize), 1);
    // A3 has just chosen A4, the very value that was there at the start. Changing it to Letter
    // makes sure that the A4 found below was given back and not merely left over.
    Set(keys::document::kFitPaperCode, kLetter);
    // A size within the limits gives back "Print Document On" as it was.
    EXPECT_EQ(feature.SetValue(kLetter), 1);
    EXPECT_EQ(Value(keys::document::kFitToSize), 0);
    EXPECT_EQ(Value(keys::document::kFitPaperCode), kA4);
  }
}

TEST_F(PaperSizeTest, EveryChangeOfSizeEndsBookletPrintingAndTheSameSizeChangesNothing) {
  GPaperSizeFeature feature(context_.get());
  Set(keys::document::kPaperCode, kLetter);
  Set(keys::document::kBooklet, 2);
  // Choosing the current size still succeeds with 1, but it must not touch the booklet setting.
  EXPECT_EQ(feature.SetValue(kLetter), 1);
  EXPECT_EQ(Value(keys::document::kBooklet), 2);
  context_->BeginUpdate(nullptr);
  // A4 is within the limits, so booklet printing ends without a question; the message box belongs
  // to oversize papers.
  EXPECT_EQ(feature.SetValue(kA4), 1);
  EXPECT_EQ(Value(keys::document::kBooklet), 0);
  EXPECT_EQ(Value(keys::document::kPaperCode), kA4);
  // Asked inside the update, before EndUpdate closes it.
  EXPECT_EQ(feature.IsChanged(), 1);
  context_->EndUpdate();
  EXPECT_EQ(feature.IsOutOfRange(kTabloid), 1);
  EXPECT_EQ(feature.IsOutOfRange(kA4), 0);
  EXPECT_EQ(feature.IsOutOfRange(0), 0) << "0 is the current size";
}

TEST_F(PaperSizeTest, ThePrintOnSizeOfAnOversizePaper) {
  GPaperSizeFeature feature(context_.get());
  // Read from the context and not written as a number, because it depends on the locale.
  const int16_t localeDefault = context_->GetDefaultPaper();
  struct Case {
    int16_t mapped, printOn;
  };
  // The first four codes have a fixed partner, such as 21 to 1 and 44 to 43. The last two have
  // none and fall back to the default paper.
  const Case cases[] = {{kTabloid, kLetter}, {kA3, kA4}, {39, kA4}, {44, 43}, {7, localeDefault}, {5, localeDefault}};
  for (const Case& c : cases) EXPECT_EQ(feature.PrintOnSizeFor(c.mapped), c.printOn) << c.mapped;

  // A saved "16K" takes the place of 43, and a saved "8K" counts as 8K.
  const int16_t eightK = SaveMetric("8K", 270000, 390000);
  Set(keys::document::kPaperCode, kLetter);
  // No "16K" has been saved yet, so the custom "8K" is taken as 44 and prints on the standard 43.
  EXPECT_EQ(feature.SetValue(eightK), 1);
  EXPECT_EQ(Value(keys::document::kFitPaperCode), 43);
  EXPECT_EQ(Value(keys::document::kFitToSize), 1);
  const int16_t sixteenK = SaveMetric("16K", 195000, 270000);
  // Once the user's own "16K" exists, the same question gives its code instead of 43.
  EXPECT_EQ(feature.PrintOnSizeFor(44), sixteenK);
  EXPECT_EQ(MapCustomSizeToCode(context_.get(), eightK), 44);
  // A standard code comes back unchanged, so callers need not tell the two kinds apart first.
  EXPECT_EQ(MapCustomSizeToCode(context_.get(), kLetter), kLetter);
}

}  // namespace
}  // namespace papertest
