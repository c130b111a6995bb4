// The Configure tab over the shipped Corvane 9100 model: the model list and what a model brings
// in, the duplexing unit's box under the printer-model constraint, the memory list, scaling from
// large paper, the optional sources and the form-to-tray clean-up, and the builder's order.
#include "engine/core/attribute_composite.h"
#include "engine/core/form_tray.h"
#include "engine/core/string_attribute.h"
#include "engine/devices/device_help.h"
#include "tests/support/dynamic_type.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/constraints/layout_constraints.h"
#include "ui/pages/device/configure_features.h"
#include "ui/pages/device/font_dimm.h"
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/document/printer_illustration.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"

#include <algorithm>
#include <typeinfo>

namespace papertest {
namespace {

// Drives the tab's wrappers and features against real dialog controls and the fixture's settings.
// The tests mostly go round in both directions: a key is set and the wrapper refreshed so that the
// control shows it, then the control is changed, the message is handed to the wrapper and the keys
// are read back. Settings persist within a test, so many steps first write values that differ from
// the expected ones. Where a constraint takes part, changes have to be propagated before the
// refresh that shows its result.
constexpr int16_t kLetter = 1;
constexpr int16_t kTabloid = 21;
constexpr int16_t kTray1 = 6;

class ConfigureTest : public PaperTest {
 public:
  // A missing dialog is reported with EXPECT because the fatal ASSERT macros work only in
  // functions returning void.
  HWND Page() {
    HWND dialog = MakeDialog(kConfigureDialogId);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  // An empty name is how the settings express that no optional source is installed, the list's
  // "(None)".
  std::string Source() {
    RWCString text;
    context_->GetSettingsCursor().GetString(keys::options::kOptionalSource, &text);
    return text.std();
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  void SetSource(const char* name) {
    ASSERT_EQ(context_->GetSettingsCursor().SetString(keys::options::kOptionalSource, RWCString(name)), 1);
  }
  // The user picks the combo box item at the index: the box selects it and tells the page.
  void Choose(HWND dialog, int control, GWrapper& wrapper, LRESULT index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE when a program uses it, so the notification is passed to
    // the wrapper by hand. An index of -1 clears the selection.
    SendDlgItemMessageW(dialog, control, CB_SETCURSEL, WPARAM(index), 0);
    wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), 0);
  }
  // Gives CB_ERR when the box has no selection, which the tests use to recognise a value the list
  // cannot show.
  static LRESULT Selected(HWND dialog, int control) { return SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0); }
  // Keeps the item texts in list order and drops the item data, so positions here are also combo
  // box indexes.
  static std::vector<std::u16string> Texts(HWND dialog, int control) {
    std::vector<std::u16string> texts;
    for (const auto& item : Items(dialog, control)) texts.push_back(item.first);
    return texts;
  }
  // The trays of the form-to-tray database.
  std::vector<int16_t> AssignedTrays() {
    std::vector<int16_t> out;
    auto* database =
        DynCast<GFormToTrayDatabase>(context_->GetSettings()->FindByKey(keys::settings::kFormToTrayDatabase));
    // Settings without a database count as having no assigned trays. The order is the one
    // CollectTrayIds gives, and the tests compare it directly with the feature's tray list.
    if (!database) return out;
    RWTValOrderedVector<int16_t> trays;
    database->CollectTrayIds(trays);
    for (size_t i = 0; i < trays.entries(); ++i) out.push_back(trays[i]);
    return out;
  }
};

TEST_F(ConfigureTest, TheModelListAndWhatAModelBringsIn) {
  HWND dialog = Page();
  GPrinterModelWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  wrapper.Refresh(1);
  // The item data is the model number that a choice stores: index 1 carries 8001, and that is what
  // ends up in the printer model key.
  EXPECT_EQ(Items(dialog, kModelListControl),
            (std::vector<std::pair<std::u16string, LRESULT>>{{u"QX Corvane 9100", 8000},
                                                             {u"QX Corvane 9100D", 8001},
                                                             {u"QX Corvane 9100DN", 8002},
                                                             {u"QX Corvane 9100DT", 8003},
                                                             {u"QX Corvane 9100DTN", 8004}}));

  // The 9100D: base memory, a duplexing unit, no optional source; the settings held others.
  struct Case {
    LRESULT index;
    int16_t model, memory, duplex;
    const char* source;
  };
  // Choosing index 4, for example, must replace memory 9520 with 2240, duplex 0 with 1 and source
  // XXXX2 with XXXX1. The row for index 0 checks that a model also takes the duplexing unit and
  // the source away.
  const Case cases[] = {{1, 8001, 300, 1, ""}, {4, 8004, 2240, 1, "XXXX1"}, {0, 8000, 300, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Set(keys::options::kBaseMemory, 9520);
    // The opposite of the expected value goes in first, so a choice that left the key alone would
    // fail. No row expects 9520 or XXXX2 either, for the same reason.
    Set(keys::options::kDuplexUnit, c.duplex ? 0 : 1);
    SetSource("XXXX2");
    context_->BeginUpdate(nullptr);
    Choose(dialog, kModelListControl, wrapper, c.index);
    EXPECT_EQ(Value(keys::options::kPrinterModel), c.model);
    EXPECT_EQ(Value(keys::options::kBaseMemory), c.memory);
    EXPECT_EQ(Value(keys::options::kDuplexUnit), c.duplex);
    EXPECT_EQ(Source(), c.source);
    context_->EndUpdate();
  }

  // A model entry without 315 leaves the optional source as it was.
  MPersistentObject* models = context_->GetCapabilities()->FindByKey(keys::printer::kModels);
  ASSERT_NE(models, nullptr);
  // The entry is found by its model number, not its position. The callback returns false once it
  // has a match, which ends the walk.
  MPersistentObject* model9100D = nullptr;
  deviceutil::ForEachChild(models, [&](MPersistentObject* model) {
    auto* name = DynCast<GValueAttribute>(model->FindByKey(keys::options::kPrinterModel));
    if (name && name->GetValue() == 8001) model9100D = model;
    return !model9100D;
  });
  ASSERT_NE(model9100D, nullptr);
  // The removed attribute is detached from the model and belongs to the caller, hence the delete.
  // This changes the capabilities for the rest of the test, so the rows that expect a source from
  // 8001 must run earlier.
  delete model9100D->RemoveDescendantByKey(keys::options::kOptionalSource);
  SetSource("XXXX2");
  Choose(dialog, kModelListControl, wrapper, 1);
  EXPECT_EQ(Source(), "XXXX2");
  // The last row left the duplexing unit at 0, so a 1 here shows that the rest of the model entry
  // was still applied.
  EXPECT_EQ(Value(keys::options::kDuplexUnit), 1);

  // Nothing selected writes 7; a refresh then shows no model.
  SendDlgItemMessageW(dialog, kModelListControl, CB_SETCURSEL, WPARAM(-1), 0);
  wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kModelListControl, CBN_SELCHANGE), 0);
  EXPECT_EQ(Value(keys::options::kPrinterModel), kNoModel);
  wrapper.Refresh(1);
  EXPECT_EQ(Selected(dialog, kModelListControl), CB_ERR);
  // A valid number set after the empty selection shows that the list recovers on the next refresh.
  Set(keys::options::kPrinterModel, 8003);
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kModelListControl), u"QX Corvane 9100DT");
}

TEST_F(ConfigureTest, TheDuplexingUnitIsDisabledForTheModelWithoutOne) {
  HWND dialog = Page();
  // The constraint decides whether the box is usable, and the wrapper only shows that decision.
  // Without the constraint in the context the model number alone would not be tested against the
  // box.
  context_->AddConstraint(new GPrinterModelConstraint(context_.get()));
  GDuplexUnitWrapper duplex(context_.get());
  GManualDuplexWrapper manual(context_.get());
  duplex.Attach(dialog);
  manual.Attach(dialog);
  struct Case {
    int16_t model;
    bool enabled;
  };
  for (const Case& c : {Case{8000, false}, Case{8001, true}, Case{8004, true}}) {
    SCOPED_TRACE(c.model);
    Set(keys::options::kPrinterModel, c.model);
    // Propagation has to come before the refresh: it runs the constraint for the new model, and
    // the refresh then carries the result to the window.
    context_->PropagateChanges(1);
    duplex.Refresh(1);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kDuplexUnitControl)) != FALSE, c.enabled);
  }

  // The boxes write 1/0 and 3/0, and show the values.
  Set(keys::options::kDuplexUnit, 0);
  // Both keys start at 0 so that the later 1 and 3 can only come from the clicks.
  Set(keys::options::kManualDuplex, 0);
  duplex.Refresh(1);
  manual.Refresh(1);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kDuplexUnitControl), UINT(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kManualDuplexControl), UINT(BST_UNCHECKED));
  // CheckDlgButton changes the mark without sending BN_CLICKED, so each wrapper gets the message
  // by hand and reads the state already set.
  CheckDlgButton(dialog, kDuplexUnitControl, BST_CHECKED);
  CheckDlgButton(dialog, kManualDuplexControl, BST_CHECKED);
  duplex.OnMessage(WM_COMMAND, MAKEWPARAM(kDuplexUnitControl, BN_CLICKED), 0);
  manual.OnMessage(WM_COMMAND, MAKEWPARAM(kManualDuplexControl, BN_CLICKED), 0);
  EXPECT_EQ(Value(keys::options::kDuplexUnit), 1);
  EXPECT_EQ(Value(keys::options::kManualDuplex), kManualDuplexOn);
  CheckDlgButton(dialog, kManualDuplexControl, BST_UNCHECKED);
  manual.OnMessage(WM_COMMAND, MAKEWPARAM(kManualDuplexControl, BN_CLICKED), 0);
  EXPECT_EQ(Value(keys::options::kManualDuplex), 0);
  // 1 is neither of the two values the box writes, which is why it serves to test the reading
  // side.
  Set(keys::options::kManualDuplex, 1);
  manual.Refresh(1);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kManualDuplexControl), UINT(BST_CHECKED)) << "any value but 0 checks it";
}

TEST_F(ConfigureTest, TheMemoryListHoldsEightSizesAndLargerValuesReadBack) {
  HWND dialog = Page();
  GPrinterMemoryWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  // The list is read straight after Attach, with no refresh between, so attaching must already
  // fill it. It holds the first eight of the twelve memory values checked below.
  EXPECT_EQ(Texts(dialog, kMemoryListControl), (std::vector<std::u16string>{u"(base)", u"16 MB", u"24 MB", u"32 MB",
                                                                            u"40 MB", u"48 MB", u"56 MB", u"72 MB"}));
  GPrinterMemoryFeature feature(context_.get());
  struct Case {
    int16_t value, index;
    LRESULT shown;
  };
  // 5600 has index 8 in the value table, one past the last list item, so the feature reports 8
  // while the box shows no selection. 1000 is not in the table and falls back to index 0, the base
  // memory.
  const Case cases[] = {{300, 0, 0}, {1680, 2, 2}, {5040, 7, 7}, {5600, 8, CB_ERR}, {9520, 11, CB_ERR}, {1000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Set(keys::options::kBaseMemory, c.value);
    EXPECT_EQ(feature.GetIndex(), c.index);
    wrapper.Refresh(1);
    EXPECT_EQ(Selected(dialog, kMemoryListControl), c.shown);
  }
  // A choice stores its index's value; no selection stores the base memory.
  Choose(dialog, kMemoryListControl, wrapper, 3);
  // Index 3 of the table is 2240, the same value that model 8004 brings in.
  EXPECT_EQ(Value(keys::options::kBaseMemory), 2240);
  Choose(dialog, kMemoryListControl, wrapper, 7);
  EXPECT_EQ(Value(keys::options::kBaseMemory), 5040);
  Choose(dialog, kMemoryListControl, wrapper, -1);
  EXPECT_EQ(Value(keys::options::kBaseMemory), 300);
  // The order is part of the contract: the list index is used as the table index, so inserting a
  // value in the middle would shift what a choice stores.
  const int16_t table[] = {300, 1120, 1680, 2240, 2800, 3360, 3920, 5040, 5600, 6160, 7280, 9520};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(MemoryValueAt(i), table[i]);
  // The first index past the end gives -1, which a caller can use as the end of the table.
  EXPECT_EQ(MemoryValueAt(12), -1);
}

TEST_F(ConfigureTest, TurningLargePaperScalingOffWithAnOversizePaperTakesTheDefaultPaper) {
  HWND dialog = Page();
  GLargePaperScalingWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  // Read from the context because the default paper follows the locale; a fixed size would tie the
  // test to one region.
  const int16_t localeDefault = context_->GetDefaultPaper();
  struct Case {
    int16_t paper;
    int16_t expectedPaper, expectedPrintOn;
  };
  // An oversize paper goes; a paper within the limits stays with its "Print Document On".
  for (const Case& c : {Case{kTabloid, localeDefault, 0}, Case{kLetter, kLetter, 1}}) {
    SCOPED_TRACE(c.paper);
    // The previous round ended with scaling off and the box unchecked, so both are put back before
    // the next paper is tried.
    Set(keys::options::kLargePaperScaling, 1);
    Set(keys::document::kPaperCode, c.paper);
    // Print Document On starts at 1 in both rounds. For paper 21 it must drop to 0 together with
    // the size, while for Letter it must survive.
    Set(keys::document::kFitToSize, 1);
    wrapper.Refresh(1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLargePaperControl), UINT(BST_CHECKED));
    CheckDlgButton(dialog, kLargePaperControl, BST_UNCHECKED);
    wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kLargePaperControl, BN_CLICKED), 0);
    EXPECT_EQ(Value(keys::options::kLargePaperScaling), 0);
    EXPECT_EQ(Value(keys::document::kPaperCode), c.expectedPaper);
    EXPECT_EQ(Value(keys::document::kFitToSize), c.expectedPrintOn);
  }
  // Turning it on changes no paper.
  Set(keys::document::kPaperCode, kTabloid);
  CheckDlgButton(dialog, kLargePaperControl, BST_CHECKED);
  wrapper.OnMessage(WM_COMMAND, MAKEWPARAM(kLargePaperControl, BN_CLICKED), 0);
  EXPECT_EQ(Value(keys::options::kLargePaperScaling), 1);
  EXPECT_EQ(Value(keys::document::kPaperCode), kTabloid);
}

TEST_F(ConfigureTest, OptionalSourcesListAndTheirTexts) {
  HWND dialog = Page();
  GOptionalSourcesWrapper wrapper(context_.get());
  wrapper.Attach(dialog);
  std::vector<std::u16string> texts = Texts(dialog, kOptionalSourceControl);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], u"(None)");
  // Display strings of the shipped devices; the envelope feeder Z9002 and the second feeder
  // Z9004 are not offered, the 2000-sheet tray Z9003 is.
  for (const char16_t* offered : {u"QX 500-Sheet Paper Tray", u"QX 250-Sheet Paper Tray", u"QX 2000-Sheet Input Tray",
                                  u"3x500-Sheet Morrance 33", u"7x500-Sheet Pilecrest KQ 7"}) {
    // The failure message narrows the first eight UTF-16 units to char, so each offered text needs
    // at least eight characters, and plain ASCII ones to be readable.
    EXPECT_NE(std::find(texts.begin(), texts.end(), offered), texts.end()) << std::string(offered, offered + 8);
  }
  for (const char16_t* hidden : {u"QX Envelope Feeder", u"QX 500-Sheet Feeder"}) {
    EXPECT_EQ(std::find(texts.begin(), texts.end(), hidden), texts.end());
  }
  GOptionalSourcesFeature feature(context_.get());
  std::vector<RWWString> featureTexts;
  std::vector<RWCString> names;
  // Fills two parallel lists: the text at an index is what the box shows, and the name at the same
  // index is what a choice stores.
  feature.FillList(featureTexts, names);
  for (const RWCString& name : names) {
    EXPECT_NE(name.std(), "Z9002");
    EXPECT_NE(name.std(), "Z9004");
  }
  // The sizes must match before positions can be carried from the box to the names; entry 0 is the
  // empty name behind "(None)".
  ASSERT_EQ(names.size(), texts.size());
  EXPECT_EQ(names[0].std(), "");

  // Without a display string a device shows its name's text from the table, or its name.
  struct Case {
    const char* name;
    const char16_t* text;
  };
  // The lookup is by exact name, including case: "xxxx1" comes back unchanged although "XXXX1" has
  // a text. Z9003 has no table entry, so its name is returned here, while the list above takes its
  // text from the device.
  const Case cases[] = {{"", u"(None)"},
                        {"XXXX1", u"QX 500-Sheet Paper Tray"},
                        {"XXXX2", u"QX 250-Sheet Paper Tray"},
                        {"MORRANCE MV 4-BIN", u"4x500-Sheet Morrance 44"},
                        {"PILECREST 2-BIN", u"2x500-Sheet Pilecrest KQ 2"},
                        {"PILECREST 5-BIN", u"5x500-Sheet Pilecrest KQ 5"},
                        {"PILECREST 6-BIN", u"6x500-Sheet Pilecrest KQ 6"},
                        {"Z9003", u"Z9003"},
                        {"xxxx1", u"xxxx1"}};
  for (const Case& c : cases) EXPECT_EQ(OptionalSourceText(RWCString(c.name)).std(), c.text) << c.name;

  // The page shows the installed source and a choice writes its name.
  SetSource("XXXX2");
  wrapper.Refresh(1);
  EXPECT_EQ(ItemText(dialog, kOptionalSourceControl), u"QX 250-Sheet Paper Tray");
  // The position in the text list doubles as the combo box index, because Texts keeps the box's
  // order.
  const auto at = std::find(texts.begin(), texts.end(), u"QX 500-Sheet Paper Tray") - texts.begin();
  Choose(dialog, kOptionalSourceControl, wrapper, at);
  EXPECT_EQ(Source(), "XXXX1");
  // An unknown name clears the selection instead of showing "(None)", so the page does not pretend
  // that no source is installed.
  SetSource("NOT THERE");
  wrapper.Refresh(1);
  EXPECT_EQ(Selected(dialog, kOptionalSourceControl), CB_ERR);
}

TEST_F(ConfigureTest, NoneAfterATowerResetsTheSourcesAndForgetsItsTrays) {
  GOptionalSourcesFeature feature(context_.get());
  GFormToTrayFeature formToTray(context_.get());
  std::vector<int16_t> before;
  // The tray list without the tower is the yardstick for the whole test: removing the tower must
  // lead back to exactly these trays in this order.
  formToTray.GetTrays(before);
  ASSERT_NE(std::find(before.begin(), before.end(), kTray1), before.end());

  feature.SetSelection(RWCString("PILECREST 3-BIN"));
  std::vector<int16_t> withTower;
  formToTray.GetTrays(withTower);
  ASSERT_GT(withTower.size(), before.size()) << "the tower's trays are installed once it is chosen";

  // Every tray has a form; the first page comes from Tray 1, the others from a tower tray.
  std::unique_ptr<MPersistentObject> copy(
      context_->GetSettingsCursor().CopyAttribute(keys::settings::kFormToTrayDatabase));
  auto* database = DynCast<GFormToTrayDatabase>(copy.get());
  ASSERT_NE(database, nullptr);
  // Giving each installed tray a form, the tower's included, is what lets the later check tell
  // kept entries from dropped ones.
  for (int16_t tray : withTower) database->SetAssignment(tray, kLetter, 11902);
  ASSERT_EQ(context_->GetSettingsCursor().ReplaceAttribute(keys::settings::kFormToTrayDatabase, database), 1);
  // Takes the last tray as one of the tower's, which relies on the tower's trays being listed
  // after the printer's own.
  const int16_t towerTray = withTower.back();
  // The three source keys get values that differ from their reset state. Tray 1 stays installed
  // when the tower goes, yet the first page source must return to selection by paper type as well.
  Set(keys::job::kOwnFirstPageSource, 1);
  Set(keys::job::kSource, kTray1);
  Set(keys::job::kLaterSource, towerTray);

  // The update is opened before the choice so that RevertChanges has a recorded set of changes to
  // undo; it must also be called before EndUpdate.
  context_->BeginUpdate(nullptr);
  feature.SetSelection(RWCString());
  EXPECT_EQ(Source(), "");
  EXPECT_EQ(Value(keys::job::kOwnFirstPageSource), 0);
  EXPECT_EQ(Value(keys::job::kSource), kSourceByPaperType);
  EXPECT_EQ(Value(keys::job::kLaterSource), kSourceByPaperType);
  std::vector<int16_t> after;
  formToTray.GetTrays(after);
  EXPECT_EQ(after, before) << "the tower's trays went with it";
  EXPECT_EQ(AssignedTrays(), before) << "only the trays still installed keep their forms";
  EXPECT_EQ(feature.IsChanged(), 1);
  // The clean-up is recorded: undoing the update gives the entries back.
  context_->RevertChanges();
  context_->EndUpdate();
  // The assigned trays equal the list with the tower again, so the removed entries themselves were
  // restored.
  EXPECT_EQ(AssignedTrays(), withTower);

  // The same name again changes nothing else.
  Set(keys::job::kSource, kTray1);
  // The name is stored directly first, so the selection that follows finds nothing new. Had it
  // been treated as a change, the source would risk being reset from Tray 1.
  SetSource("XXXX1");
  feature.SetSelection(RWCString("XXXX1"));
  EXPECT_EQ(Value(keys::job::kSource), kTray1);
}

TEST_F(ConfigureTest, TheBuilderAddsTheTabsWrappersInOrder) {
  GUIPageRecord record{};
  // The page entry leads to this record through lParam, and the record to the fixture's data. Both
  // are locals declared before the page, so they outlive it.
  record.size = sizeof record;
  record.data = &data_;
  PROPSHEETPAGEW entry{};
  entry.dwSize = sizeof entry;
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  GPropertyPage page(&entry, GetResourceModule(), kConfigureDialogId, context_.get(), 1, kConfigureHelpId);
  BuildConfigureTab(page, *context_);
  const std::vector<GWrapper*>& wrappers = page.GetWrappers();
  const std::vector<const std::type_info*> types = {
      &typeid(GPrinterModelWrapper),      &typeid(GDuplexUnitWrapper),          &typeid(GManualDuplexWrapper),
      &typeid(GLargePaperScalingWrapper), &typeid(GOptionalSourcesWrapper),     &typeid(GPrinterMemoryWrapper),
      &typeid(GFontDimmWrapper),          &typeid(GPrinterIllustrationWrapper), &typeid(GLogoButtonWrapper)};
  // The count is asserted first because the loops and the fixed index 7 below would otherwise read
  // past a shorter list.
  ASSERT_EQ(wrappers.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(DynamicType(*wrappers[i]), *types[i]) << i;
  EXPECT_EQ(DynamicType(*wrappers.back()->GetFeature()), typeid(GAboutFeature));
  EXPECT_EQ(DynamicType(*wrappers[7]->GetFeature()), typeid(GInputPicture));
  // These are the control and help ids for the first eight wrappers; the logo button, ninth in
  // order, is covered only by its type and feature.
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> lists = {{{7081, 612}},
                                                                       {{7039, 607}},
                                                                       {{7023, 628}},
                                                                       {{7025, 629}},
                                                                       {{7037, 604}},
                                                                       {{7066, 631}},
                                                                       {{7071, -1}, {7047, 614}, {7048, 615}},
                                                                       {{2021, 606}}};
  for (size_t i = 0; i < lists.size(); ++i) {
    std::vector<std::pair<int32_t, int32_t>> got;
    // A control list has no stored length; an entry with control id 0 ends it.
    for (const GControlEntry* e = wrappers[i]->GetControlList(); e->controlId != 0; ++e)
      got.push_back({e->controlId, e->helpId});
    EXPECT_EQ(got, lists[i]) << i;
  }
}

}  // namespace
}  // namespace papertest
