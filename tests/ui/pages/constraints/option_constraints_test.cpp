// The family as the module adds it (its order), the conflict boxes' protocol, the Finishing
// page's pages-per-sheet block moved on a dialog made from template 3000, and the whole family
// over a plain document.
#include "ui/pages/constraints/option_constraints.h"

#include "tests/ui/pages/constraints/constraint_fixture.h"
#include "ui/pages/constraints/layout_constraints.h"
#include "ui/pages/constraints/paper_constraints.h"
#include "ui/pages/framework/property_page.h"

#include <map>
#include <typeindex>
#include <typeinfo>

using namespace constrainttest;

namespace {

// A context that notes the class of every constraint added to it.
class RecordingContext : public GUIContext {
 public:
  explicit RecordingContext(GUIData* data) : GUIContext(data) {}
  void AddConstraint(GConstraint* constraint) override {
    added.push_back(std::type_index(typeid(*constraint)));
    GUIContext::AddConstraint(constraint);
  }
  std::vector<std::type_index> added;
};

TEST_F(ConstraintTest, OptionConstraintsAreAddedInTheirOrder) {
  GAttributeComposite* settings = MakeSettings();
  GUIData data{};
  data.size = sizeof(GUIData);
  data.driverObject = &device_;
  data.settings = settings;
  {
    RecordingContext context(&data);
    AddOptionConstraints(context);
    const std::vector<std::type_index> expected = {
        typeid(GPaperSizeConstraint),    typeid(GDestinationBinConstraint), typeid(GTrayMediaConstraint),
        typeid(GDuplexConstraint),       typeid(GBookletConstraint),        typeid(GStapleConstraint),
        typeid(GResolutionConstraint),   typeid(GPermissionConstraint),     typeid(GJobRetentionConstraint),
        typeid(GScaleConstraint),        typeid(GFitToPaperConstraint),     typeid(GAutoConfigConstraint),
        typeid(GSourceMirrorConstraint), typeid(GTrueTypeBitmapConstraint), typeid(GMediaTypeConstraint),
        typeid(GPrinterModelConstraint)};
    EXPECT_EQ(context.added, expected);
  }
  delete settings;
}

// OK lets the constraint correct; Cancel of an OK/Cancel box and any notice undo the user's
// change.  Boxes belong to the update window and carry caption 5100 and the information icon.
TEST_F(ConstraintTest, ConflictBoxesRevertOnCancelAndAfterANotice) {
  struct Case {
    const char* name;
    bool notice;
    INT answer;
    bool accepted;
    int16_t duplexAfter;
  };
  const Case cases[] = {
      {"OK keeps the change", false, IDOK, true, 1},
      {"Cancel undoes it", false, IDCANCEL, false, 0},
      {"a box that could not be shown counts as Cancel", false, 0, false, 0},
      {"a notice always undoes it", true, IDOK, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserHostReset();
    HWND owner = CreateWindowExW(0, u"STATIC", u"page", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    Sheet sheet(device_);
    GUIContext& context = sheet.Context();
    if (c.answer) UserHostExpectMessageBox(c.answer);
    context.BeginUpdate(owner);
    context.GetSettingsCursor().SetValue(253, 1);
    bool accepted = false;
    if (c.notice) {
      constraintsupport::NoticeConflict(&context, 5106);
    } else {
      accepted = constraintsupport::ConfirmConflict(&context, 5104);
    }
    context.EndUpdate();
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(sheet.Value(253), c.duplexAfter);

    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].caption, u"Incompatible Options");
    if (c.notice) {
      EXPECT_EQ(boxes[0].text, u"The selected tray is incompatible with the currently selected paper size.");
      EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
    } else {
      EXPECT_EQ(boxes[0].text,
                u"The selected paper size cannot be used with the current tray. The paper Source setting will be "
                u"changed to Tray 1.");
      EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONINFORMATION);
    }
  }
}

INT_PTR QuietPage(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Dialog units down, in pixels of the page.
LONG Down(HWND page, LONG units) {
  RECT r{0, 0, 0, units};
  MapDialogRect(page, &r);
  return r.bottom;
}

RECT Place(HWND page, int control) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  EXPECT_TRUE(GetWindowPlacement(GetDlgItem(page, control), &placement)) << control;
  return placement.rcNormalPosition;
}

// The template puts "Staple" (3027) 124 units down and the edit 3015 at 140; the constraint
// places the edit 18 units below the box with a stapler and 12 without, and the rest of the
// block after it.
TEST_F(ConstraintTest, FinishingBlockMovesBelowStaple) {
  for (int16_t stapler : {1, 0}) {
    SCOPED_TRACE(stapler ? "with a stapler" : "without a stapler");
    UserHostReset();
    HWND page = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(3000), nullptr, QuietPage, 0);
    ASSERT_NE(page, nullptr);
    std::map<int, RECT> before;
    for (int id : {3015, 3016, 3017, 3018, 3019, 3040, 3041}) before[id] = Place(page, id);

    Sheet sheet(device_);
    sheet.Put(V{311, stapler});
    HWND shown = nullptr;
    sheet.Context().AddConstraint(new GFinishingLayoutConstraint(&sheet.Context(), [&shown] { return shown; }));
    sheet.Open();
    EXPECT_EQ(Place(page, 3015).top, before[3015].top) << "nothing moves before the page has a window";

    shown = page;
    sheet.Open();
    LONG staple = Place(page, 3027).top;
    EXPECT_EQ(staple, Down(page, 124));
    LONG edit = staple + Down(page, stapler ? 18 : 12);
    const std::pair<int, LONG> tops[] = {
        {3015, edit},
        {3016, edit},
        {3018, edit},
        {3017, edit + Down(page, 1)},
        {3019, edit + Down(page, 16)},
        {3040, edit + Down(page, 16) + Down(page, 12)},
        {3041, edit + Down(page, 16) + Down(page, 12) + Down(page, 10)},
    };
    for (const auto& [id, top] : tops) {
      RECT now = Place(page, id);
      EXPECT_EQ(now.top, top) << id;
      EXPECT_EQ(now.left, before[id].left) << id;
      EXPECT_EQ(now.right - now.left, before[id].right - before[id].left) << id;
      EXPECT_EQ(now.bottom - now.top, before[id].bottom - before[id].top) << id;
    }
    DestroyWindow(page);
  }
}

// The module adds the constraint for its Finishing page before the sheet shows it: the block
// moves once the page's window exists, in the sheet's first propagation.
TEST_F(ConstraintTest, FinishingPageGetsItsLayoutConstraint) {
  Sheet sheet(device_);
  GUIPageRecord record{sizeof(GUIPageRecord), nullptr, 0, &sheet.Data(), 0, 0, nullptr};
  PROPSHEETPAGEW entry{};
  entry.dwSize = sizeof entry;
  entry.lParam = reinterpret_cast<LPARAM>(&record);
  auto page = std::make_unique<GPropertyPage>(&entry, GetResourceModule(), 3000, &sheet.Context(), 1, 300);
  AddFinishingLayoutConstraint(sheet.Context(), *page);
  sheet.Put(V{270, 1});

  HWND window = CreateDialogParamW(GetResourceModule(), MAKEINTRESOURCEW(3000), nullptr, PropertyPageProc,
                                   reinterpret_cast<LPARAM>(&entry));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(page->GetWindow(), window);
  EXPECT_TRUE(sheet.Context().IsInitialPropagationDone());
  EXPECT_EQ(Place(window, 3015).top, Place(window, 3027).top + Down(window, 12)) << "the model has no stapler";
  EXPECT_EQ(sheet.State(kUIStateLayoutLevel), 1);
  EXPECT_EQ(sheet.State(kUIStateLayoutMessage), 5135);
  DestroyWindow(window);
}

// A plain Letter document over the model: the whole family settles without a box and leaves
// the settings as they were; every level the family owns is cleared, and the duplex unit's
// controls stay.
TEST_F(ConstraintTest, WholeFamilyLeavesAPlainDocumentAlone) {
  Sheet sheet(device_);
  AddOptionConstraints(sheet.Context());
  sheet.Open();
  EXPECT_TRUE(ShownBoxes().empty());
  for (V v : std::vector<V>{{248, 1}, {253, 0}, {258, 6}, {260, 1}, {270, 0}, {278, 0}, {279, 0}, {293, 0}}) {
    EXPECT_EQ(sheet.Value(v.key), v.value) << v.key;
  }
  EXPECT_EQ(sheet.State(kUIStateDuplexLevel), 0);
  EXPECT_EQ(sheet.State(kUIStateStapleLevel), 2) << "the model's default has no stapler";
  EXPECT_EQ(sheet.State(kUIStateBookletLevel), 1) << "a booklet needs two sides";
  EXPECT_EQ(sheet.State(kUIStateBookletMessage), 11902);
  EXPECT_EQ(sheet.State(kUIStateAutoConfigMessage), 5136);
  for (uint16_t id :
       {kUIStatePaperSizeLevel, kUIStateBinLevel, kUIStateFirstSourceLevel, kUIStateScaleLevel, kUIStateFitLevel,
        kUIStateTrueTypeLevel, kUIStateResolutionLevel, kUIStateAccessLevel, kUIStatePrinterModelLevel}) {
    EXPECT_EQ(sheet.State(id), 0) << id;
  }

  // Two sides on, then Labels: the duplex box, the staple constraint hidden, the booklet's
  // flip untouched (no booklet).
  UserHostExpectMessageBox(IDOK);
  sheet.Change({{253, 1}});
  sheet.Change({}, {{261, "Labels"}});
  EXPECT_EQ(ShownBoxes(), std::vector<uint16_t>{5101});
  EXPECT_EQ(sheet.Value(253), 0);
  EXPECT_EQ(sheet.State(kUIStateDuplexMessage), 5112);
}

}  // namespace
