// The Finishing tab as the UI module builds it: its wrappers in order with their control
// lists, the Details dialog's template by the printer's generator, and the dialog run from the
// page: OK with "Custom" saves the custom preset, Cancel gives back what the dialog changed.
#include "tests/ui/pages/document/page_fixture.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_dialog.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/property_page.h"

#include "engine/core/attribute.h"
#include "engine/core/class_ids.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace finishingtest {
namespace {

// Stands for the printer's generator: a PCL XL generator when made with its class id.
class GeneratorDouble : public GAttribute {
 public:
  // The kind is the one thing that differs between doubles, so a test picks the generator it
  // stands for with a single class id.
  explicit GeneratorDouble(RWClassID kind) : GAttribute(101), kind_(kind) {}
  RWClassID isA() const override { return kind_; }
  // Answers for the given class id first and then lets the base answer for its own, so a check
  // against either kind succeeds.
  bool IsKindOf(RWClassID id) const override { return id == kind_ || GAttribute::IsKindOf(id); }
  // Never handed to a peripheral here.
  GStatus SendToHandler(GPeripheral*) override { return 0; }

 private:
  RWClassID kind_;
};

// One inner list per wrapper, holding pairs of control id and help id. Because the grouping is
// kept, a single comparison covers the order of the wrappers, the controls within each and their
// help ids.
typedef std::vector<std::vector<std::pair<int32_t, int32_t>>> ControlLists;

// Flattens the wrappers into values that can be compared. A control list has no length of its own:
// the entry with control id 0 ends it and is not copied, so a list without that entry would be
// read past its end.
ControlLists ListsOf(const std::vector<GWrapper*>& wrappers) {
  ControlLists lists;
  for (const GWrapper* wrapper : wrappers) {
    lists.emplace_back();
    for (const GControlEntry* entry = wrapper->GetControlList(); entry->controlId != 0; ++entry) {
      lists.back().push_back({entry->controlId, entry->helpId});
    }
  }
  return lists;
}

// Builds a real property page whose settings agree with one preset and differ from the custom one,
// so a test can see which preset the page shows and whether the custom one was overwritten.
class FinishingTabTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // These agree with preset 326 below: 250 with its 218 (4), 277 with its 221 (1) and 251 with
    // its 219 (1). That is why the page opens with 3031 checked.
    Add(settings_, {{250, 4}, {251, 1}, {255, 0}, {277, 1}, {293, 0}, {585, 0}, {442, 0}});
    AddComposite(settings_, 249, {{323, 600}, {324, 600}, {325, 1}});
    // The custom preset starts out different from the settings, with 218 at 0 and 223 at 300. A
    // save turns them into 4 and 600, which is how the tests notice that it took place.
    GAttributeComposite* custom = AddComposite(settings_, 328, {{218, 0}, {221, 0}, {219, 0}, {242, 0}});
    AddComposite(custom, 222, {{223, 300}, {224, 300}, {225, 1}});
    GAttributeComposite* best = AddComposite(Capabilities(), 326, {{218, 4}, {221, 1}, {219, 1}});
    AddComposite(best, 222, {{223, 600}, {224, 600}, {225, 1}});
    // Differs from 326 in 218 and in the 300s of its composite 222, while 221 and 219 are the
    // same. Settings with 277 at 0 therefore match neither preset.
    GAttributeComposite* second = AddComposite(Capabilities(), 327, {{218, 0}, {221, 1}, {219, 1}, {550, 11904}});
    AddComposite(second, 222, {{223, 300}, {224, 300}, {225, 1}});
    Add(Capabilities(), {{566, 1}, {610, 1}});
    record_.size = sizeof record_;
    entry_.dwSize = sizeof entry_;
    entry_.lParam = reinterpret_cast<LPARAM>(&record_);
    // The page gets the entry by address. OpenPage later reads pszTemplate and pfnDlgProc from it,
    // which nothing in this fixture sets, so the page has to be built before a window is made.
    page_.reset(new GPropertyPage(&entry_, GetResourceModule(), 3000, context_.get(), 1, 300));
  }
  void TearDown() override {
    // The page's window goes first: its last messages still reach the page.
    UserHostReset();
    // The page was made with the resource module and the context, so it goes before the base class
    // frees the module. Left to the fixture's destructor, it would go after that.
    page_.reset();
    PageTest::TearDown();
  }
  // The page's window, made by the sheet from the entry.
  HWND OpenPage() {
    HWND window = CreateDialogParamW(GetResourceModule(), entry_.pszTemplate, owner_, entry_.pfnDlgProc,
                                     reinterpret_cast<LPARAM>(&entry_));
    if (window != nullptr) ShowWindow(window, SW_SHOW);
    return window;
  }
  // Finds the dialog through the page's first details button. The answer is null until
  // BuildFinishingTab has given the page such a button, so tests assert on it before they use it.
  GModalDialog* Details() {
    for (GWrapper* wrapper : page_->GetWrappers()) {
      if (auto* button = dynamic_cast<GQualityDetailsButtonWrapper*>(wrapper)) return button->GetDialog();
    }
    return nullptr;
  }
  // Clicks "Details..." on the page; the user does the steps in order inside the dialog.
  void RunDetails(HWND page, std::vector<std::function<void(HWND)>> steps) {
    size_t next = 0;
    UserHostOnModalIdle([&](HWND dialog) {
      if (next >= steps.size()) return false;
      // The index moves on before the step runs. If a step leads to another idle call, that call
      // gets the next step and not the same one again.
      steps[next++](dialog);
      return true;
    });
    SendMessageW(GetDlgItem(page, 3034), BM_CLICK, 0, 0);
    // The callback refers to next and steps on this stack frame, so it is removed before they go
    // out of scope.
    UserHostOnModalIdle(nullptr);
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step was done";
  }
  // The id is captured by value because the step runs long after this call has returned.
  static std::function<void(HWND)> Click(int id) {
    return [id](HWND dialog) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); };
  }

  // The entry's lParam points at this record, so both are members that last as long as the test.
  GUIPageRecord record_{};
  PROPSHEETPAGEW entry_{};
  std::unique_ptr<GPropertyPage> page_;
};

TEST_F(FinishingTabTest, WrappersComeInThePagesOrder) {
  // A generator of class id 769 gets template 9000, the same as no generator at all.
  GeneratorDouble pcl5e(769);
  BuildFinishingTab(*page_, *context_, &pcl5e);
  const ControlLists expected = {
      {{3010, -1}, {3030, -1}},
      {{3011, 302}, {3012, 303}, {3042, 353}, {3036, -1}},
      {{3013, -1}},
      {{3024, 301}, {3025, 301}},
      {{3026, -1}},
      {{3028, -1}},
      {{3015, 323}, {3016, 323}, {3017, 323}, {3019, 324}, {3040, -1}, {3041, 325}},
      {{3018, -1}},
      {{3027, 305}},
      {{3031, 310}, {3032, 315}, {3033, 312}},
      {{3034, 321}},
      {{3035, 314}},
      {{11525, -1}},
      {{1070, 901}},
      {{1011, 902}, {1012, 903}},
      {{1013, -1}},
  };
  // The comparison is by position: a wrapper that is moved, split or merged fails here even when
  // every control is still present.
  EXPECT_EQ(ListsOf(page_->GetWrappers()), expected);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 9000);
  EXPECT_EQ(Details()->GetHelpId(), 332);
  // "Halftone:" goes with its one check box, as "Complex Graphics:" goes with its radios.
  const ControlLists dialog = {
      {{9002, -1}},
      {{9028, 352}, {9027, -1}},
      {{3021, 313}},
      {{3023, -1}},
      {{9005, 316}, {9006, 317}, {9025, -1}},
      {{9015, 331}},
      {{9008, 326}, {9009, 326}},
      {{9020, -1}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}},
      {{9013, 329}, {9014, 330}},
      {{9018, -1}},
      {{9026, 346}},
  };
  // There are eleven wrappers. The two with 9013, 9014 and 9018 are the ones a PCL XL generator
  // does without.
  EXPECT_EQ(ListsOf(Details()->GetWrappers()), dialog);
}

TEST_F(FinishingTabTest, APclXlGeneratorGetsTheDialogWithoutEdgeSmoothing) {
  GeneratorDouble pclxl(GTamselId);
  EXPECT_EQ(QualityDetailsTemplate(&pclxl), 13000);
  EXPECT_EQ(QualityDetailsTemplate(nullptr), 9000);
  BuildFinishingTab(*page_, *context_, &pclxl);
  ASSERT_NE(Details(), nullptr);
  EXPECT_EQ(Details()->GetDialogId(), 13000);
  for (const auto& list : ListsOf(Details()->GetWrappers())) {
    for (auto [control, help] : list) {
      EXPECT_NE(control, 9013);
      EXPECT_NE(control, 9014);
      EXPECT_NE(control, 9018);
    }
  }
  // Eleven less the two left out, which shows that nothing else was dropped with them.
  EXPECT_EQ(Details()->GetWrappers().size(), 9u);
  // The template itself has none of them.
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  RunDetails(page, {[](HWND dialog) {
                      EXPECT_EQ(GetDlgItem(dialog, 9013), nullptr);
                      EXPECT_EQ(GetDlgItem(dialog, 9018), nullptr);
                      // A control that must exist shows that the lookups reach the right dialog,
                      // so the nulls above mean missing controls.
                      EXPECT_NE(GetDlgItem(dialog, 9009), nullptr);
                    },
                    Click(IDCANCEL)});
}

TEST_F(FinishingTabTest, OkWithCustomCurrentSavesTheCustomPreset) {
  BuildFinishingTab(*page_, *context_, nullptr);
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Checked(page, 3031));
  // The clicks take 277 and 251 from 1 to 0. No preset has those values, so the text turns to
  // "Custom" while the dialog is still open, before OK saves anything.
  RunDetails(page, {[](HWND dialog) { EXPECT_EQ(Text(dialog, 9002), u"This is the \"Best Quality\" setting."); },
                    Click(9015), Click(9006),
                    [](HWND dialog) { EXPECT_EQ(Text(dialog, 9002), u"This is a \"Custom\" setting."); }, Click(IDOK)});
  EXPECT_EQ(Value(277), 0);
  EXPECT_EQ(Value(251), 0);
  EXPECT_EQ(Inside(328, 221), 0);
  EXPECT_EQ(Inside(328, 219), 0);
  EXPECT_EQ(Inside(328, 218), 4) << "the custom preset holds the settings now";
  // In the settings 222 lies inside the custom preset. Its 300 has become the 600 that 249 holds
  // in 323.
  EXPECT_EQ(Inside(222, 223), 600);
  EXPECT_TRUE(Checked(page, 3033)) << "the page shows Custom";
}

TEST_F(FinishingTabTest, OkWithAPresetCurrentLeavesCustomAlone) {
  BuildFinishingTab(*page_, *context_, nullptr);
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The second click undoes the first, so the settings match 326 again when OK is pressed and the
  // custom preset must keep its 0 and 300.
  RunDetails(page, {Click(9015), Click(9015), Click(IDOK)});
  EXPECT_EQ(Inside(328, 218), 0);
  EXPECT_EQ(Inside(222, 223), 300);
}

TEST_F(FinishingTabTest, CancelDropsTheDialogsChanges) {
  BuildFinishingTab(*page_, *context_, nullptr);
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The dialog's clicks reach the settings while it is open, so Cancel has to put the old values
  // back. The custom preset and the checked radio must be as they were too.
  RunDetails(page, {Click(9015), Click(9006), Click(9014), Click(IDCANCEL)});
  EXPECT_EQ(Value(277), 1);
  EXPECT_EQ(Value(251), 1);
  EXPECT_EQ(Value(250), 4);
  EXPECT_EQ(Inside(328, 218), 0);
  EXPECT_TRUE(Checked(page, 3031));
}

}  // namespace
}  // namespace finishingtest
