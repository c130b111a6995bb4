// The Quick Sets box on pages of the shipped templates over the shipped model: its modes with
// the button's text, state and the default button, the button's actions with their questions
// and the name dialog, the boxes of two tabs sharing one mode, and the reserved names.
#include "ui/pages/document/quick_set_wrapper.h"
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_help.h"
#include "os/win32/code_page.h"
#include "os/win32/modules.h"
#include "os/win32k/eng_code_page.h"
#include "os/win32k/utf.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/framework/property_page.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace papertest {
namespace {

// Controls of the two page templates opened below, 1000 and 2000; the helpers use the same two ids
// for both, which lets one set of helpers serve either tab.
constexpr int kCombo = 1011;
constexpr int kButton = 1012;

// The fixture drives the box from outside: the helpers send a page the messages that user input
// would produce, then read back the controls, the mode block, the settings and the pool. Pages are
// built by hand on a plain parent window, so no property sheet runs its own message loop.
class QuickSetBoxTest : public PaperTest {
 public:
  // Must not move once opened: `entry.lParam` points at `record`, and the address of `entry` goes
  // to both the page object and the dialog. `object` is declared after the two structures, so it
  // is destroyed before them. `window` is a bare handle that ClosePages() destroys.
  struct Page {
    GUIPageRecord record{};
    PROPSHEETPAGEW entry{};
    std::unique_ptr<GPropertyPage> object;
    HWND window = nullptr;
  };

  void SetUp() override {
    PaperTest::SetUp();
    sheet_ = CreateWindowExW(0, u"#32770", u"Sheet", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                             nullptr);
  }
  // The pages go first because their objects were built with the raw `context_` pointer, and the
  // base class takes down what they stand on.
  void TearDown() override {
    ClosePages();
    PaperTest::TearDown();
  }
  // DestroyWindow sends its messages synchronously to the page's dialog procedure, so the windows
  // are destroyed while the page objects still exist; only then does clearing the vector free
  // them. A second call finds an empty vector and does nothing.
  void ClosePages() {
    for (auto& page : pages_) {
      if (page->window) DestroyWindow(page->window);
    }
    pages_.clear();
  }
  // A new context over the same settings whose pool holds the factory sets only, as a printer
  // that never stored one starts.
  void FreshContext() {
    // The order matters: pages hold the raw context pointer, so they close before the old context
    // goes, and the new one is made over the same `data_` only after that. Values in the settings
    // survive this call, so a test that needs a known start sets them itself.
    ClosePages();
    context_.reset();
    // The next context brings its own UI state.
    deviceutil::DeleteUnheld(data_.settings->RemoveDescendantByKey(keys::settings::kSetAside));
    context_ = std::make_unique<GUIContext>(&data_);
    int loaded = 0;
    GAttributeComposite* pool = context_->GetQuicksetPool(&loaded);
    // Clearing comes before loading, so sets saved through an earlier context cannot remain beside
    // the factory ones.
    pool->Clear();
    GQuickSetFeature(context_.get()).LoadFactoryQuickSets(pool);
  }
  // A page of the template with the Quick Sets box as its one wrapper, shown in the sheet.
  HWND OpenPage(uint16_t templateId) {
    auto page = std::make_unique<Page>();
    page->record.size = sizeof page->record;
    page->record.data = &data_;
    page->entry.dwSize = sizeof page->entry;
    page->entry.lParam = reinterpret_cast<LPARAM>(&page->record);
    // The constructor has to run before CreateDialogParamW: the instance, template and dialog
    // procedure read from `entry` there are not set in this function, so the page object must have
    // filled them in.
    page->object.reset(new GPropertyPage(&page->entry, GetResourceModule(), templateId, context_.get(), 1, 100));
    // Added before the window exists, so that the box is in place when the dialog initialises. As
    // the page's one wrapper it has index 0, which Box() relies on.
    page->object->AddWrapper(NewQuickSetWrapper(*context_));
    // The page entry travels as the creation parameter, since a property page's WM_INITDIALOG
    // carries a pointer to its PROPSHEETPAGE.
    page->window = CreateDialogParamW(page->entry.hInstance, page->entry.pszTemplate, sheet_, page->entry.pfnDlgProc,
                                      reinterpret_cast<LPARAM>(&page->entry));
    EXPECT_NE(page->window, nullptr);
    ShowWindow(page->window, SW_SHOW);
    pages_.push_back(std::move(page));
    return pages_.back()->window;
  }
  // An unknown window yields the first page instead of an error, so at least one page must be
  // open.
  GPropertyPage& PageOf(HWND window) {
    for (auto& page : pages_) {
      if (page->window == window) return *page->object;
    }
    return *pages_.front()->object;
  }
  // The cast is unchecked; it holds because OpenPage() adds a quick set wrapper and nothing else.
  GQuickSetWrapper& Box(HWND page) { return *static_cast<GQuickSetWrapper*>(PageOf(page).GetWrappers()[0]); }
  GQuickSetFeature& Feature(HWND page) { return *Box(page).Feature(); }

  // What the user does.
  static void Select(HWND page, const std::u16string& name) {
    HWND combo = GetDlgItem(page, kCombo);
    // Starting at -1 searches the list from its top, and the whole text has to match, leading
    // space included. A missing name gives a negative index; the assertion then leaves only this
    // helper, and the calling test runs on.
    LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
    ASSERT_GE(index, 0) << std::string(name.begin(), name.end());
    SetFocus(combo);
    // CB_SETCURSEL sends no notification to the parent, so the CBN_SELCHANGE that a user's choice
    // would cause is sent separately.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }
  // Typing into the combo box's field: its text becomes `text`, the last character typed.
  static void Type(HWND page, const std::u16string& text) {
    // For "Mine" the field is set to "Min" and the "e" arrives as a keystroke, so the box sees
    // real typing. `text` must not be empty, because its last character is read; a single blank
    // works, with an empty head.
    HWND combo = GetDlgItem(page, kCombo);
    SetFocus(combo);
    std::u16string head = text.substr(0, text.size() - 1);
    SendMessageW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(head.c_str()));
    SendMessageW(combo, WM_CHAR, WPARAM(text.back()), 0);
  }
  // The command goes straight to the page, past the button itself, so a disabled button would not
  // stop it and the focus stays where it was. ButtonEnabled() checks the state separately.
  static void Click(HWND page) {
    HWND button = GetDlgItem(page, kButton);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  // Another option of the page changes a setting.
  void ChangeSetting(HWND page, int32_t key, int16_t value) {
    // The new value is written between the context's BeginUpdate() for this page and the page's
    // EndMessage(). The tests rely on the box having reacted on return: with "Draft Quality"
    // shown, changing 291 from 1 to 3 leaves mode 2 and "Untitled".
    context_->BeginUpdate(page);
    Set(key, value);
    PageOf(page).EndMessage(1);
  }
  // The name dialog's answer: the typed name and OK, or Cancel.
  // The dialog's title and prompt are kept in NameDialogTexts().
  static void AnswerNameDialog(const std::u16string& name, bool ok) {
    NameDialogTexts().clear();
    // This only registers the answer, so it has to be called before the click: the dialog is modal
    // and Click() returns after it has closed. `name` and `ok` are captured by value because the
    // handler runs when this function has long returned.
    UserHostOnModalIdle([name, ok](HWND dialog) {
      // The texts are copied before the command below, since OK or Cancel ends the dialog and its
      // controls go with it.
      NameDialogTexts() = {TextOf(dialog), ItemText(dialog, 11513)};
      SetDlgItemTextW(dialog, 11514, name.c_str());
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
      return true;
    });
  }

  // One list for the whole process, because the static AnswerNameDialog() has no fixture object to
  // store into. What an earlier dialog left stays until someone clears it.
  static std::vector<std::u16string>& NameDialogTexts() {
    static std::vector<std::u16string> texts;
    return texts;
  }

  // What the box shows.
  static std::u16string ButtonText(HWND page) { return ItemText(page, kButton); }
  static bool ButtonEnabled(HWND page) { return IsWindowEnabled(GetDlgItem(page, kButton)) != FALSE; }
  // DM_GETDEFID puts a flag in the high word and the control's id in the low word, so only the low
  // word is compared.
  static int DefaultId(HWND page) { return LOWORD(SendMessageW(page, DM_GETDEFID, 0, 0)); }
  static std::u16string Shown(HWND page) { return ItemText(page, kCombo); }
  std::vector<std::u16string> Listed(HWND page) {
    std::vector<std::u16string> names;
    for (const auto& item : Items(page, kCombo)) names.push_back(item.first);
    return names;
  }
  // Names in the pool's own order, which differs from the sorted list in the combo box. A set
  // without a text name appears as "?", so it cannot vanish unnoticed from a comparison.
  std::vector<std::string> PoolNames() {
    int loaded = 0;
    std::vector<std::string> names;
    deviceutil::ForEachChild(context_->GetQuicksetPool(&loaded), [&](MPersistentObject* set) {
      const auto* name = DynCast<GStringAttribute>(set->FindByKey(keys::pages::kQuickSetName));
      names.push_back(name ? name->GetValue().std() : "?");
      return true;
    });
    return names;
  }
  // The returned set still belongs to the pool. Ask again after an action that may replace it;
  // null means that no set has this name.
  const MPersistentObject* PoolSet(const char* name) {
    int loaded = 0;
    const MPersistentObject* found = nullptr;
    deviceutil::ForEachChild(context_->GetQuicksetPool(&loaded), [&](MPersistentObject* set) {
      const auto* text = DynCast<GStringAttribute>(set->FindByKey(keys::pages::kQuickSetName));
      if (text && text->GetValue().std() == name) found = set;
      return found == nullptr;
    });
    return found;
  }

  HWND sheet_ = nullptr;
  // Held by pointer so that opening a second page, which may reallocate the vector, leaves the
  // addresses inside the first page valid.
  std::vector<std::unique_ptr<Page>> pages_;
};

// Setting 377 stays 0 while the box shows a set as it is (mode 0 the factory set, mode 1 a saved
// one) and is 1 in the other three: mode 2 after a setting changed, mode 3 while a saved set's
// name is typed over, mode 4 while a new name is typed.
TEST_F(QuickSetBoxTest, EachModeShowsItsButtonAndMirrorsItIn377) {
  struct Step {
    const char* action;
    std::function<void(QuickSetBoxTest&, HWND)> act;
    int16_t mode;
    const char16_t* button;
    const char16_t* shown;
    int16_t editState;
    bool editing;  // the button is the default while a name is typed, and access allows it
  };
  // One continuous session: each step starts from the state the step before left, so they cannot
  // be reordered. Typing leads to mode 3 only because a saved set was selected just before, and to
  // mode 4 after the factory set or "Untitled".
  const Step steps[] = {
      {"the sheet opens on the defaults", [](QuickSetBoxTest&, HWND) {}, 0, u"Delete", u" Factory Defaults", 0, false},
      {"typing while the factory set is shown", [](QuickSetBoxTest&, HWND p) { Type(p, u"Mine"); }, 4, u"Save", u"Mine",
       1, true},
      {"selecting a saved set", [](QuickSetBoxTest&, HWND p) { Select(p, u"Two-Sided Printing"); }, 1, u"Delete",
       u"Two-Sided Printing", 0, false},
      {"typing while a saved set is shown", [](QuickSetBoxTest&, HWND p) { Type(p, u"Both Sides"); }, 3, u"Rename",
       u"Both Sides", 1, true},
      {"leaving the field keeps the rename", [](QuickSetBoxTest&, HWND p) { SetFocus(GetDlgItem(p, kButton)); }, 3,
       u"Rename", u"Both Sides", 1, false},
      {"selecting another set", [](QuickSetBoxTest&, HWND p) { Select(p, u"Draft Quality"); }, 1, u"Delete",
       u"Draft Quality", 0, false},
      {"a setting changes", [](QuickSetBoxTest& t, HWND p) { t.ChangeSetting(p, 291, 3); }, 2, u"Save", u"Untitled", 1,
       false},
      {"typing while \"Untitled\" is shown", [](QuickSetBoxTest&, HWND p) { Type(p, u"Three"); }, 4, u"Save", u"Three",
       1, true},
      {"selecting the factory set", [](QuickSetBoxTest&, HWND p) { Select(p, u" Factory Defaults"); }, 0, u"Delete",
       u" Factory Defaults", 0, false},
  };
  // The same session runs twice. With access level 1 the modes and texts are expected to change
  // just the same, but the button stays disabled and never becomes the default.
  for (int16_t access : {0, 1}) {
    SCOPED_TRACE("access level " + std::to_string(access));
    FreshContext();
    context_->GetUIStateCursor().AddValue(access, UIStateKey(73));
    // The starting value that the factory set also holds; the session changes it to 3, and its
    // last step has to bring back 1.
    Set(291, 1);
    HWND page = OpenPage(1000);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.action);
      step.act(*this, page);
      EXPECT_EQ(Box(page).Block().mode, step.mode);
      EXPECT_EQ(ButtonText(page), step.button);
      EXPECT_EQ(Shown(page), step.shown);
      EXPECT_EQ(Value(377), step.editState);
      EXPECT_EQ(ButtonEnabled(page), access == 0 && step.mode != 0);
      // Being in a naming mode is not enough: once the focus leaves the field, mode 3 remains but
      // OK is the default again, so that Enter closes the dialog and does not rename.
      EXPECT_EQ(DefaultId(page), step.editing && access == 0 ? kButton : IDOK);
    }
    EXPECT_EQ(Value(291), 1) << "the factory set put the copies back";
  }
}

TEST_F(QuickSetBoxTest, TheBoxesOfTwoTabsShareOneMode) {
  HWND basics = OpenPage(1000);
  HWND paper = OpenPage(2000);
  Select(basics, u"Two-Sided Printing");
  EXPECT_EQ(Value(253), 2);
  // Selecting on one page does not redraw the other, so the second tab is refreshed by hand before
  // its controls are read.
  PageOf(paper).RefreshWrappers(1);
  EXPECT_EQ(Box(paper).Block().mode, 1);
  // Compares addresses: both boxes must use the very same block, as two equal copies would drift
  // apart at the next change.
  EXPECT_EQ(&Box(paper).Block(), &Box(basics).Block());
  EXPECT_EQ(Shown(paper), u"Two-Sided Printing");
  EXPECT_EQ(ButtonText(paper), u"Delete");
  EXPECT_EQ(Listed(paper), (std::vector<std::u16string>{u" Factory Defaults", u"Draft Quality", u"Two-Sided Printing"}))
      << "sorted: the leading space puts the factory set first";
}

TEST_F(QuickSetBoxTest, TheButtonSavesRenamesAndDeletesAfterAskingWhereItMust) {
  const char16_t* kReplace =
      u"A Quick Set with that name already exists.  \nDo you want to replace it with the current settings?";
  const char16_t* kRefused =
      u"A Quick Set with that name already exists and cannot \nbe replaced.  Please use another name.";
  // One scenario from a fresh context. `answers` queues a reply for each message box, `boxes` says
  // what those boxes must have shown, and the last three members describe the result in the pool
  // and in the box.
  struct Case {
    const char* name;
    std::function<void(QuickSetBoxTest&, HWND)> act;
    std::vector<INT> answers;                             // of the message boxes, in order
    std::vector<std::pair<const char16_t*, UINT>> boxes;  // text and type; every caption is known
    std::vector<std::string> pool;
    int16_t mode;
    const char16_t* shown;
  };
  // In pool order, not list order: the factory set comes last here although the combo box shows it
  // first.
  const std::vector<std::string> factory = {"Two-Sided Printing", "Draft Quality", " Factory Defaults"};
  const Case cases[] = {
      {"delete after OK",
       [](QuickSetBoxTest&, HWND p) {
         // With its set gone the box has nothing to name the unchanged settings by, hence
         // "Untitled" and mode 2.
         Select(p, u"Draft Quality");
         Click(p);
       },
       {IDOK},
       {{u"Are you sure you want to delete the selected item?", MB_OKCANCEL | MB_ICONEXCLAMATION}},
       {"Two-Sided Printing", " Factory Defaults"},
       2,
       u"Untitled"},
      {"delete cancelled",
       [](QuickSetBoxTest&, HWND p) {
         Select(p, u"Draft Quality");
         Click(p);
       },
       {IDCANCEL},
       {{u"Are you sure you want to delete the selected item?", MB_OKCANCEL | MB_ICONEXCLAMATION}},
       factory,
       1,
       u"Draft Quality"},
      {"\"Untitled\" asks for a name",
       [](QuickSetBoxTest& t, HWND p) {
         t.ChangeSetting(p, 291, 3);
         // The answer is registered before the click that opens the dialog. A name given there
         // needs no message box, and the new set joins the end of the pool.
         AnswerNameDialog(u"Three Copies", true);
         Click(p);
       },
       {},
       {},
       {"Two-Sided Printing", "Draft Quality", " Factory Defaults", "Three Copies"},
       1,
       u"Three Copies"},
      {"the name dialog cancelled",
       [](QuickSetBoxTest& t, HWND p) {
         t.ChangeSetting(p, 291, 3);
         AnswerNameDialog(u"Three Copies", false);
         Click(p);
       },
       {},
       {},
       factory,
       2,
       u"Untitled"},
      {"a typed name of blanks asks for a name",
       [](QuickSetBoxTest&, HWND p) {
         // Blanks alone do not count as a name, so the click opens the name dialog as "Untitled"
         // would, and the set takes the name given there.
         Type(p, u"   ");
         AnswerNameDialog(u"Spaced", true);
         Click(p);
       },
       {},
       {},
       {"Two-Sided Printing", "Draft Quality", " Factory Defaults", "Spaced"},
       1,
       u"Spaced"},
      {"saving over a set after Yes",
       [](QuickSetBoxTest& t, HWND p) {
         // After Yes the old set is removed and the new one appended, which is why "Draft Quality"
         // moves from second place to last in the expected pool.
         t.ChangeSetting(p, 291, 5);
         Type(p, u"Draft Quality");
         Click(p);
       },
       {IDYES},
       {{kReplace, MB_YESNO | MB_ICONQUESTION}},
       {"Two-Sided Printing", " Factory Defaults", "Draft Quality"},
       1,
       u"Draft Quality"},
      {"saving over a set refused with No",
       [](QuickSetBoxTest& t, HWND p) {
         // After No nothing is stored, and the typed name stays in the field in mode 4, ready to
         // be altered.
         t.ChangeSetting(p, 291, 5);
         Type(p, u"Draft Quality");
         Click(p);
       },
       {IDNO},
       {{kReplace, MB_YESNO | MB_ICONQUESTION}},
       factory,
       4,
       u"Draft Quality"},
      {"saving under the factory name",
       [](QuickSetBoxTest& t, HWND p) {
         t.ChangeSetting(p, 291, 5);
         Type(p, u" Factory Defaults");
         Click(p);
       },
       {IDOK},
       {{kRefused, MB_OK | MB_ICONSTOP}},
       factory,
       4,
       u" Factory Defaults"},
      {"renaming over another set after Yes",
       [](QuickSetBoxTest&, HWND p) {
         // Here the renamed set keeps its place and the set that had the name disappears: three
         // sets become two, with "Draft Quality" now first, where "Two-Sided Printing" stood.
         Select(p, u"Two-Sided Printing");
         Type(p, u"Draft Quality");
         Click(p);
       },
       {IDYES},
       {{kReplace, MB_YESNO | MB_ICONQUESTION}},
       {"Draft Quality", " Factory Defaults"},
       1,
       u"Draft Quality"},
      {"renaming to a new name",
       [](QuickSetBoxTest&, HWND p) {
         // Renaming to an unused name asks nothing and changes the set in place, so it stays
         // first; a newly saved set would go to the end.
         Select(p, u"Two-Sided Printing");
         Type(p, u"Both Sides");
         Click(p);
       },
       {},
       {},
       {"Both Sides", "Draft Quality", " Factory Defaults"},
       1,
       u"Both Sides"},
      {"renaming to the factory name",
       [](QuickSetBoxTest&, HWND p) {
         // The factory set cannot be replaced by a rename either. The box stays in mode 3 with the
         // typed text, and "Two-Sided Printing" keeps its name in the pool.
         Select(p, u"Two-Sided Printing");
         Type(p, u" Factory Defaults");
         Click(p);
       },
       {IDOK},
       {{kRefused, MB_OK | MB_ICONSTOP}},
       factory,
       3,
       u" Factory Defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameDialogTexts().clear();
    FreshContext();
    // The settings outlive FreshContext(), so what the previous case changed is put back here
    // before the page opens and compares them with the sets.
    Set(291, 1);
    Set(253, 0);
    Set(252, 0);
    Set(377, 0);
    ASSERT_EQ(context_->GetSettingsCursor().SetString(376, RWCString("")), 1);
    HWND page = OpenPage(1000);
    // The host's record of message boxes grows through the whole test; the count taken here lets
    // the earlier cases' boxes be cut off below.
    const size_t earlier = UserHostMessageBoxes().size();
    for (INT answer : c.answers) UserHostExpectMessageBox(answer);
    c.act(*this, page);
    // Removes the handler, so that the name meant for this case cannot answer a dialog in a later
    // one.
    UserHostOnModalIdle(nullptr);
    std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
    boxes.erase(boxes.begin(), boxes.begin() + long(earlier));
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].text, c.boxes[i].first);
      EXPECT_EQ(boxes[i].type, c.boxes[i].second);
      // Only the delete question has the OK/Cancel type, and it alone is titled "Warning"; the
      // replace question and the refusal carry "Quick Sets".
      EXPECT_EQ(boxes[i].caption, c.boxes[i].second == (MB_OKCANCEL | MB_ICONEXCLAMATION) ? u"Warning" : u"Quick Sets");
    }
    EXPECT_EQ(PoolNames(), c.pool);
    EXPECT_EQ(Box(page).Block().mode, c.mode);
    EXPECT_EQ(Shown(page), c.shown);
    EXPECT_EQ(DefaultId(page), IDOK) << "after the button OK is the default again";
    if (!NameDialogTexts().empty()) {
      EXPECT_EQ(NameDialogTexts(),
                (std::vector<std::u16string>{u"Quick Sets", u"Please type a name for the new Quick Set:"}));
    }
  }
}

TEST_F(QuickSetBoxTest, ASetSavedAfterYesHoldsTheSettingsOfTheMoment) {
  HWND page = OpenPage(1000);
  ChangeSetting(page, 291, 5);
  Type(page, u"Draft Quality");
  UserHostExpectMessageBox(IDYES);
  Click(page);
  const MPersistentObject* set = PoolSet("Draft Quality");
  ASSERT_NE(set, nullptr);
  // The -1 handed in differs from the values expected here, 5 and 0, so it cannot pass for a
  // stored setting.
  EXPECT_EQ(deviceutil::ValueOf(set, 291, -1), 5);
  EXPECT_EQ(deviceutil::ValueOf(set, 252, -1), 0) << "the factory set's toner saving is gone with it";
  EXPECT_EQ(Text(376), u"Draft Quality");
}

TEST_F(QuickSetBoxTest, AFullPoolRefusesANewSetFromTheButton) {
  HWND page = OpenPage(1000);
  // Saved directly through the feature, without the box: the three factory sets and "Set 0" to
  // "Set 7" make 11, and a twelfth must be turned away.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Feature(page).SaveQuickSet(RWCString(("Set " + std::to_string(i)).c_str())), 1);
  ASSERT_EQ(PoolNames().size(), 11u);
  ChangeSetting(page, 291, 5);
  Type(page, u"Twelfth");
  UserHostExpectMessageBox(IDOK);
  Click(page);
  std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"There are too many Quick Sets defined.  Please delete some before adding new ones.");
  EXPECT_EQ(boxes[0].caption, u"Quick Sets");
  EXPECT_EQ(PoolNames().size(), 11u);
  EXPECT_EQ(Box(page).Block().mode, 4);
}

// On machines of other code pages: a name of the machine's script is saved whole, in the bytes
// of the code page that give it back; a name the page cannot hold is refused with the message,
// whether typed for a new set, typed over a saved set's name or given in the name dialog, and
// nothing is saved as '?'.
TEST_F(QuickSetBoxTest, ANameTheCodePageCannotHoldIsRefusedAndAnyOtherIsSavedWhole) {
  // `native` can be written in the ANSI page of its row and `foreign` cannot. Some texts serve
  // both ways: the native name for 1253 is the foreign one for 1252, so what is refused depends on
  // the machine's page and not on the text.
  struct Case {
    UINT ansi, oem;
    std::u16string native, foreign;
  } cases[] = {
      {1250, 852, u"D\u016Fv\u011Brn\u00E9", u"\u8349\u7A3F"},
      {1251, 866, u"\u0427\u0435\u0440\u043D\u043E\u0432\u0438\u043A", u"\u8349\u7A3F"},
      {1252, 850, u"\u00DCbergr\u00F6\u00DFe", u"\u039A\u03B1\u03BB\u03AE \u03BC\u03AD\u03C1\u03B1"},
      {1253, 737, u"\u039A\u03B1\u03BB\u03AE \u03BC\u03AD\u03C1\u03B1", u"\u0427\u0435\u0440\u043D"},
      {932, 932, u"\u4E0B\u66F8\u304D", u"\u0E09\u0E1A\u0E31\u0E1A"},
      {936, 936, u"\u8349\u7A3F\u7EB8", u"\u0E09\u0E1A\u0E31\u0E1A"},
      {874, 874, u"\u0E09\u0E1A\u0E31\u0E1A\u0E23\u0E48\u0E32\u0E07", u"\u4E0B\u66F8\u304D"},
  };
  const std::u16string refusal =
      u"That text can't be used because this computer's code page cannot hold some of its characters.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    // Set before the context and the page are made, so that both work under this row's code page
    // from the start.
    ASSERT_TRUE(EngHostSetCodePages(c.ansi, c.oem));
    FreshContext();
    HWND page = OpenPage(1000);
    const size_t sets = PoolNames().size();
    // Looks at the latest box only, since the record grows through all rows. `kept` is the number
    // of sets that must remain: `sets` at first, one more once the native name has been saved. Its
    // assertion leaves the lambda, not the test.
    auto refused = [&](const char* how, size_t kept) {
      const std::vector<MessageBoxRecord> boxes = UserHostMessageBoxes();
      ASSERT_FALSE(boxes.empty()) << how;
      EXPECT_EQ(boxes.back().text, refusal) << how;
      EXPECT_EQ(boxes.back().caption, u"Warning") << how;
      EXPECT_EQ(PoolNames().size(), kept) << how;
      for (const std::string& name : PoolNames()) EXPECT_EQ(name.find('?'), std::string::npos) << how;
    };

    Type(page, c.foreign);
    UserHostExpectMessageBox(IDOK);
    Click(page);
    refused("typed for a new set", sets);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kCombo));

    // A lone blank replaces the refused text and makes the next click ask for a name, which leads
    // the foreign name in through the dialog. Two replies are prepared: one for the dialog and one
    // for the refusal that follows.
    Type(page, u" ");
    AnswerNameDialog(c.foreign, true);
    UserHostExpectMessageBox(IDOK);
    Click(page);
    UserHostOnModalIdle(nullptr);
    refused("given in the name dialog", sets);

    const size_t before = UserHostMessageBoxes().size();
    Type(page, c.native);
    Click(page);
    EXPECT_EQ(UserHostMessageBoxes().size(), before) << "no question for a name the page holds";
    const std::vector<std::string> names = PoolNames();
    ASSERT_EQ(names.size(), sets + 1);
    std::u16string stored;
    // Names are stored as bytes of the ANSI page, where one character may take two bytes, as in
    // 932 or 936. Converting them back through CP_ACP shows whether a character was lost.
    ASSERT_TRUE(CodePageToUtf16(CP_ACP, names.back().data(), names.back().size(), stored));
    EXPECT_EQ(stored, c.native) << "saved whole, in the code page's bytes";
    EXPECT_EQ(Box(page).Block().mode, 1);

    // The native set was just saved and is shown, so typing now begins a rename, mode 3; the
    // refusal must leave the stored name as it was.
    Type(page, c.foreign);
    EXPECT_EQ(Box(page).Block().mode, 3);
    UserHostExpectMessageBox(IDOK);
    Click(page);
    refused("typed over the saved set's name", sets + 1);
    EXPECT_EQ(PoolNames().back(), names.back());
  }
  // The code pages belong to the host and outlast this test, so the loop's last pair, 874, is
  // replaced for whatever runs next.
  ASSERT_TRUE(EngHostSetCodePages(1252, 437));
}

TEST_F(QuickSetBoxTest, TheFactorySetFollowsTheOutputSwitchOnTheSheet) {
  context_->GetSettings()->AddChild(new GValueAttribute(3, 1004));
  HWND page = OpenPage(1000);
  EXPECT_EQ(deviceutil::ValueOf(PoolSet(" Factory Defaults"), 248, -1), 1);
  // The switch changes 248 inside the factory set from 1 to 12, but not the current settings. The
  // two therefore differ without the user having touched 248, until selecting the set again copies
  // the 12 over.
  ChangeSetting(page, 918, 1);
  EXPECT_EQ(deviceutil::ValueOf(PoolSet(" Factory Defaults"), 248, -1), 12);
  EXPECT_EQ(Box(page).Block().mode, 2) << "the settings no longer match the factory set";
  Select(page, u" Factory Defaults");
  EXPECT_EQ(Value(248), 12);
  EXPECT_EQ(Box(page).Block().mode, 0);
}

TEST_F(QuickSetBoxTest, ReservedNamesAreListedOnlyWithTheMultifunctionFinisher) {
  // The shipped module has no texts for the reserved names; this one has.
  FreeResourceModule();
  const std::string module = TRV_TEST_RESOURCE_MODULE_RESERVED;
  Win32HostAddModuleFolder(FolderOf(module));
  ASSERT_EQ(LoadResourceModule(Utf8ToUtf16(module).c_str()), 1);
  {
    // Saved through a short-lived feature object before a page is opened: the sets live in the
    // context's pool and stay when the feature goes. "Stapled" is no reserved name although
    // "Stapled Sets" begins with it, so it must be listed in all three cases.
    GQuickSetFeature feature(context_.get());
    ASSERT_EQ(feature.SaveQuickSet(RWCString("Stapled Sets")), 1);
    ASSERT_EQ(feature.SaveQuickSet(RWCString("Saddle Stitch")), 1);
    ASSERT_EQ(feature.SaveQuickSet(RWCString("Stapled")), 1);
  }
  struct Case {
    int16_t duplexUnit;
    const char* output;
    std::vector<std::u16string> listed;
  };
  const std::vector<std::u16string> all = {u" Factory Defaults", u"Draft Quality", u"Saddle Stitch",
                                           u"Stapled",           u"Stapled Sets",  u"Two-Sided Printing"};
  const std::vector<std::u16string> without = {u" Factory Defaults", u"Draft Quality", u"Stapled",
                                               u"Two-Sided Printing"};
  // Both conditions are needed: the unit alone or the finisher alone hides the two reserved names.
  const Case cases[] = {{1, "Multifunction_Finish", all}, {0, "Multifunction_Finish", without}, {1, "", without}};
  HWND page = OpenPage(1000);
  for (const Case& c : cases) {
    Set(308, c.duplexUnit);
    ASSERT_EQ(context_->GetSettingsCursor().SetString(316, RWCString(c.output)), 1);
    // The settings were written without a page update, so the list is refilled by hand before it
    // is read.
    Box(page).FillList();
    EXPECT_EQ(Listed(page), c.listed) << c.duplexUnit << " " << c.output;
  }
  // The item data is the set's place in the pool.
  Set(308, 1);
  ASSERT_EQ(context_->GetSettingsCursor().SetString(316, RWCString("Multifunction_Finish")), 1);
  Box(page).FillList();
  // The list is sorted and the pool is not, so a row number cannot serve as a place in the pool;
  // the box has to find its set through the item data. This runs over the full list, reserved
  // names included.
  for (const auto& item : Items(page, kCombo)) {
    EXPECT_EQ(PoolNames()[size_t(item.second)], std::string(item.first.begin(), item.first.end()));
  }
}

}  // namespace
}  // namespace papertest
