// Control wrappers: states through the window-call log (repeats cost nothing, read-only access
// keeps controls disabled, a hidden wrapper keeps its controls hidden), control ownership, and
// the logo button drawing its picture.
#include "ui/pages/framework/wrapper.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/ui_resources.h"

#include "os/win32/modules.h"
#include "os/win32/resource_bundle.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/png_writer.h"
#include "tests/win32/window_fixture.h"

#include <gtest/gtest.h>
#include <fstream>
#include <vector>

namespace {

// Drives GWrapper and GLogoButtonWrapper against real child controls of the fixture's dialog.
// FakeFeature supplies a settable state and access value, FakeWrapper records the Update and Store
// calls it receives, and WrapperTest makes one button per entry of kCopies. State checks read the
// host's window-call log through Calls(), which moves a shared cursor, so each look holds just
// what happened since the previous one. A wrapper has to be attached to the dialog before its
// states reach the controls. The last test goes another way: it loads a resource module written to
// disk and reads pixels back.
class FakeFeature : public GFeature {
 public:
  explicit FakeFeature(int* deleted = nullptr) : GFeature(nullptr), deleted_(deleted) {}
  // The counter belongs to the test and outlives the feature, so a deletion made inside the
  // wrapper can still be counted afterwards; null means nobody is counting.
  ~FakeFeature() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  int16_t GetState() override { return state; }
  uint32_t GetAccess() override { return access; }

  int16_t state = kControlShown;
  // Zero leaves enabling to the state; the read-only test sets 1.
  uint32_t access = 0;

 private:
  int* deleted_;
};

class FakeWrapper : public GWrapper {
 public:
  FakeWrapper(FakeFeature* feature, const GControlEntry* controls) : GWrapper(feature, controls), fake(feature) {}
  void Update(int force) override { updates.push_back(force); }
  void Store() override { ++stores; }
  // Pulls the state from the feature, so a test can change feature->state and have it reach the
  // controls without calling SetState itself.
  void UpdateState() override { SetState(fake->GetState()); }

  // Borrowed: the same object goes to the base, which deletes it, so it must not be deleted here
  // as well.
  FakeFeature* fake;
  std::vector<int> updates;
  int stores = 0;
};

// The entry with control id 0 ends the list, and the loop in SetUp relies on it. The order matters
// too: ids 1021, 1022 and 1024 become positions 0, 1 and 2 in the expected call lists.
constexpr GControlEntry kCopies[] = {{1021, 101}, {1022, 101}, {1024, 0}, {0, 0}};

class WrapperTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const GControlEntry* entry = kCopies; entry->controlId != 0; ++entry) {
      controls_.push_back(Control(u"BUTTON", 0, entry->controlId, RECT{10, 10 + 20 * LONG(controls_.size()), 60, 25}));
    }
  }
  // The window calls made since the last look: +1 enable, -1 disable, 10 + show command, by
  // control position.
  std::vector<std::pair<int, int>> Calls() {
    std::vector<std::pair<int, int>> out;
    std::vector<WindowCallRecord> records = UserHostWindowCalls();
    for (size_t i = seen_; i < records.size(); ++i) {
      // Stays -1 for a window that is not one of the listed controls, so a stray call shows up in
      // the comparison instead of being dropped.
      int position = -1;
      for (size_t c = 0; c < controls_.size(); ++c) {
        if (controls_[c] == records[i].window) position = int(c);
      }
      // A show record becomes 10 plus its command, which keeps it apart from the enable codes:
      // SW_SHOW (5) gives 15 and SW_HIDE (0) gives 10, while enabling gives 1 and disabling -1.
      out.push_back({position, records[i].show ? 10 + records[i].value : (records[i].value ? 1 : -1)});
    }
    seen_ = records.size();
    return out;
  }
  std::vector<HWND> controls_;
  size_t seen_ = 0;
};

typedef std::vector<std::pair<int, int>> CallList;

TEST_F(WrapperTest, StatesMakeWindowCallsOnlyWhenTheyChange) {
  FakeWrapper wrapper(new FakeFeature, kCopies);
  wrapper.Attach(dialog);
  // The result is dropped on purpose: this moves the cursor past the calls logged during set-up
  // and Attach.
  Calls();
  wrapper.SetState(kControlShown);
  // The order is part of the check: all three controls are shown first, then all three are
  // enabled.
  EXPECT_EQ(Calls(), (CallList{{0, 10 + SW_SHOW}, {1, 10 + SW_SHOW}, {2, 10 + SW_SHOW}, {0, 1}, {1, 1}, {2, 1}}))
      << "after Attach the first state touches every control";
  wrapper.SetState(kControlShown);
  EXPECT_TRUE(Calls().empty()) << "a repeated state makes no window call";
  wrapper.SetState(kControlDisabled);
  EXPECT_EQ(Calls(), (CallList{{0, -1}, {1, -1}, {2, -1}}));
  wrapper.SetState(kControlHidden);
  // Hiding makes no enable call, so the controls stay disabled from the state before.
  EXPECT_EQ(Calls(), (CallList{{0, 10 + SW_HIDE}, {1, 10 + SW_HIDE}, {2, 10 + SW_HIDE}}));
  wrapper.ShowControl(1, 1);
  EXPECT_TRUE(Calls().empty()) << "a control is not shown while its wrapper is hidden";
  EXPECT_FALSE(IsWindowVisible(controls_[1]));
  wrapper.EnableControl(1, 1);
  EXPECT_TRUE(Calls().empty()) << "nor enabled while its wrapper is disabled";
  wrapper.SetState(3);
  wrapper.SetState(-1);
  EXPECT_TRUE(Calls().empty()) << "an unknown state changes nothing";

  wrapper.Attach(dialog);
  wrapper.SetState(kControlHidden);
  // The controls are already hidden, yet three calls come: the memory of the last state lies in
  // the wrapper, not in the windows.
  EXPECT_EQ(Calls().size(), 3u) << "Attach forgets what was set";
}

TEST_F(WrapperTest, ReadOnlyAccessKeepsControlsDisabled) {
  auto* feature = new FakeFeature;
  feature->access = 1;
  FakeWrapper wrapper(feature, kCopies);
  wrapper.Attach(dialog);
  Calls();
  wrapper.SetState(kControlShown);
  // The state asks for enabled controls, but access 1 turns the second round into disable calls.
  EXPECT_EQ(Calls(), (CallList{{0, 10 + SW_SHOW}, {1, 10 + SW_SHOW}, {2, 10 + SW_SHOW}, {0, -1}, {1, -1}, {2, -1}}));
  for (HWND control : controls_) EXPECT_FALSE(IsWindowEnabled(control));
  wrapper.SetState(kControlHidden);
  EXPECT_EQ(Calls(), (CallList{{0, 10 + SW_HIDE}, {1, 10 + SW_HIDE}, {2, 10 + SW_HIDE}}))
      << "showing and hiding still follow the state";
  feature->state = kControlShown;
  // Refresh has to pick up the feature's new state by itself, as no SetState precedes it, and hand
  // its argument to Update once.
  wrapper.Refresh(1);
  for (HWND control : controls_) {
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_FALSE(IsWindowEnabled(control));
  }
  EXPECT_EQ(wrapper.updates, (std::vector<int>{1}));
}

TEST_F(WrapperTest, OwnershipListsAndMessages) {
  // Declared outside the inner block, so that the wrapper is gone by the time the count is read.
  int deleted = 0;
  {
    FakeWrapper wrapper(new FakeFeature(&deleted), kCopies);
    EXPECT_EQ(wrapper.OwnsWindow(controls_[1]), 0) << "not attached yet";
    wrapper.Attach(dialog);
    EXPECT_EQ(wrapper.OwnsWindow(controls_[1]), 1);
    EXPECT_EQ(wrapper.OwnsWindow(dialog), 0);
    EXPECT_EQ(wrapper.OwnsControl(1024), 1);
    // 1024 + 0x10000 is 66560, whose low 16 bits are 1024 again.
    EXPECT_EQ(wrapper.OwnsControl(1024 + 0x10000), 1) << "ids compare as 16-bit";
    EXPECT_EQ(wrapper.OwnsControl(1023), 0);
    EXPECT_EQ(wrapper.GetControlId(2), 1024);
    const GControlEntry* list = wrapper.GetControlList();
    EXPECT_NE(list, kCopies) << "the wrapper keeps its own copy";
    EXPECT_EQ(list[3].controlId, 0) << "with the ending entry";
    EXPECT_EQ(wrapper.IsSame(&wrapper), 1);
    // The low word of wParam is the control id and the high word 0 is BN_CLICKED; this click leads
    // to the one Store counted below, while the timer message is answered 0 and stores nothing.
    EXPECT_EQ(wrapper.OnMessage(WM_COMMAND, 1021, 0), 1);
    EXPECT_EQ(wrapper.OnMessage(WM_TIMER, 0, 0), 0);
    EXPECT_EQ(wrapper.stores, 1);
  }
  EXPECT_EQ(deleted, 1) << "the wrapper deletes its feature";
}

// The logo: bitmap 11251 through mask 11252 at the left edge, centred vertically.
std::vector<uint8_t> Solid(uint32_t width, uint32_t height, COLORREF colour) {
  // COLORREF keeps red in its low byte, while the value built here has red above green and blue
  // under full alpha: RGB(200, 0, 0) is 0x000000C8 and becomes 0xFFC80000.
  return SolidPng(
      width, height,
      0xFF000000u | (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour));
}

TEST_F(WrapperTest, LogoDrawsThroughItsMask) {
  TempDir dir;
  ResourceBundle bundle;
  bundle.bitmaps[kLogoBitmapId] = Solid(4, 2, RGB(200, 0, 0));
  bundle.bitmaps[kLogoMaskId] = Solid(4, 2, RGB(0, 0, 0));
  std::vector<uint8_t> bytes = EncodeBundle(bundle);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the module is loaded.
  std::ofstream(dir.File("LOGOTEST.DLL"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Win32HostAddModuleFolder(dir.Path());
  ASSERT_EQ(LoadResourceModule(u"LOGOTEST.DLL"), 1);

  HWND button = Control(u"BUTTON", BS_OWNERDRAW, kLogoButtonId, RECT{100, 100, 120, 110});
  auto* feature = new FakeFeature;
  GLogoButtonWrapper logo(feature);
  logo.Attach(dialog);
  HDC dc = GetDC(button);
  // A ground colour found in neither the picture nor the mask, so a pixel the logo did not touch
  // can be told from one it painted black.
  HBRUSH ground = CreateSolidBrush(RGB(1, 2, 3));
  RECT all{0, 0, 20, 10};
  FillRect(dc, &all, ground);
  DeleteObject(ground);
  DRAWITEMSTRUCT item{};
  item.CtlID = kLogoButtonId;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button;
  item.hDC = dc;
  item.rcItem = all;
  // The answer is 0 even though the logo is drawn, so the pixels below are the proof of drawing.
  EXPECT_EQ(logo.OnMessage(WM_DRAWITEM, kLogoButtonId, reinterpret_cast<LPARAM>(&item)), 0);
  // 4 x 2 in 20 x 10: rows 4 and 5, columns 0 to 3.
  EXPECT_EQ(GetPixel(dc, 0, 4), RGB(200, 0, 0));
  // The picture's far corner: the top row is (10 - 2) / 2 = 4, so the last is 5.
  EXPECT_EQ(GetPixel(dc, 3, 5), RGB(200, 0, 0));
  // The next three points lie just right of, above and below the picture, which shows it is
  // neither stretched nor shifted.
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 0, 6), RGB(1, 2, 3));
  ReleaseDC(button, dc);

  // Clicks open the real About box: tests/ui/pages/document/about_test.cpp.
  EXPECT_EQ(logo.GetControlList()[0].helpId, -1) << "the logo has no help topic";
  FreeResourceModule();
}

}  // namespace
