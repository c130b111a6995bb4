// The printer picture of the Paper tab over the shipped model and its resource bitmaps: which
// part lies under a point, where each part's face is, what a click on a tray chooses on each page
// of the selector, the hand cursor, the green chosen tray in the drawn picture, and the one memory
// DC that all pictures of a context share and the last one frees.
#include "ui/pages/document/printer_illustration.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_source_feature.h"

namespace papertest {
namespace {

const GControlEntry kPictureControls[] = {{kIllustrationControl, 0}, {0, 0}};
constexpr COLORREF kGreen = RGB(0, 255, 0);
// Points on the stand under the printer: the optional tray's face once one is installed; the
// lower one only the deeper 500-sheet tray covers.
constexpr POINT kStandPoint{100, 140};
constexpr POINT kLowStandPoint{100, 155};
constexpr COLORREF kOptionalTrayFace = RGB(184, 176, 160);

class IllustrationTest : public PaperTest {
 public:
  void SetOptional(const char* name) {
    ASSERT_EQ(context_->GetSettingsCursor().SetString(keys::options::kOptionalSource, RWCString(name)), 1);
  }
  GPrinterIllustrationWrapper* NewPicture(HWND dialog, int selectable = 1) {
    auto* wrapper = new GPrinterIllustrationWrapper(new GInputPicture(context_.get()), kPictureControls, selectable);
    wrapper->Attach(dialog);
    wrapper->Refresh(1);
    return wrapper;
  }
  static GPrinterIllustration* PictureOf(GPrinterIllustrationWrapper* wrapper) {
    return static_cast<GPrinterIllustration*>(wrapper->GetFeature());
  }
  // Puts the pointer over the picture's point (relative to the bitmap) on the screen.
  static void PointAt(HWND dialog, GPrinterIllustrationWrapper* wrapper, POINT point) {
    POINT origin = PictureOf(wrapper)->GetOrigin();
    POINT screen{origin.x + point.x, origin.y + point.y};
    ClientToScreen(GetDlgItem(dialog, kIllustrationControl), &screen);
    UserHostSetCursorPos(screen);
  }
  static int Click(GPrinterIllustrationWrapper* wrapper) {
    return wrapper->OnMessage(WM_COMMAND, MAKEWPARAM(kIllustrationControl, BN_CLICKED), 0);
  }
  int16_t UIState(uint16_t id) {
    int16_t value = -99;
    context_->GetUIStateCursor().GetValue(UIStateKey(id), &value);
    return value;
  }
};

// The control's picture drawn into a bitmap of the test's own, as WM_DRAWITEM asks for it.
class DrawnPicture {
 public:
  explicit DrawnPicture(HWND dialog) {
    HWND control = GetDlgItem(dialog, kIllustrationControl);
    GetClientRect(control, &client_);
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, client_.right, client_.bottom);
    ReleaseDC(nullptr, screen);
    previous_ = SelectObject(dc_, bitmap_);
    item_.CtlType = ODT_BUTTON;
    item_.CtlID = kIllustrationControl;
    item_.itemAction = ODA_DRAWENTIRE;
    item_.hwndItem = control;
    item_.hDC = dc_;
    item_.rcItem = client_;
  }
  ~DrawnPicture() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  DrawnPicture(const DrawnPicture&) = delete;
  DrawnPicture& operator=(const DrawnPicture&) = delete;

  void Draw(GPrinterIllustrationWrapper* wrapper) {
    FillRect(dc_, &client_, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    wrapper->OnMessage(WM_DRAWITEM, kIllustrationControl, reinterpret_cast<LPARAM>(&item_));
    origin_ = IllustrationTest::PictureOf(wrapper)->GetOrigin();
  }
  // The pixel at the point of the bitmap's own coordinates.
  COLORREF At(POINT point) const {
    return GetPixel(dc_, INT(origin_.x + point.x), INT(origin_.y + point.y)) & 0xFFFFFF;
  }

 private:
  RECT client_{0, 0, 0, 0};
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  DRAWITEMSTRUCT item_{};
  POINT origin_{0, 0};
};

TEST_F(IllustrationTest, EachOptionalTrayHasItsBitmapAreaAndPoint) {
  struct Hit {
    POINT point;
    int16_t none, tray250, tray500;  // the part without an optional tray, with "XXXX2", with "XXXX1"
  };
  const Hit hits[] = {
      {{86, 74}, 6, 6, 6},                               // Tray 1's face
      {{21, 49}, 6, 6, 6},                               // Tray 1's top left corner
      {{128, 99}, 6, 6, 6},                              // its last pixel
      {{50, 99}, 6, 6, 6},                               // where the two trays' areas overlap, Tray 1 comes first
      {{50, 100}, 1, 1, 1},                              // Tray 2 below the overlap
      {{85, 110}, 1, 1, 1},                              // Tray 2's face
      {{126, 121}, 1, 1, 1},                             // its last pixel
      {{127, 121}, -1, -1, -1},                          // right of it
      {{74, 135}, -1, 3, 4},                             // the optional tray's face
      {{24, 126}, -1, 3, -1},                            // the 250-sheet tray's corner lies left of the 500-sheet one's
      {{125, 151}, -1, 3, -1},  {{74, 155}, -1, -1, 4},  // the 500-sheet tray is deeper
      {{124, 158}, -1, -1, 4},  {{74, 159}, -1, -1, -1}, {{0, 0}, -1, -1, -1}, {{140, 20}, -1, -1, -1},
  };
  struct Equipment {
    const char* optional;
    uint16_t bitmap;
    int16_t Hit::*part;
    POINT optionalPoint;
  };
  const Equipment equipment[] = {{"", kPrinterBitmap, &Hit::none, {0, 0}},
                                 {"XXXX2", kTray250Bitmap, &Hit::tray250, {74, 135}},
                                 {"XXXX1", kTray500Bitmap, &Hit::tray500, {74, 135}}};
  GInputPicture picture(context_.get());
  for (const Equipment& e : equipment) {
    SCOPED_TRACE(e.optional);
    SetOptional(e.optional);
    EXPECT_EQ(picture.GetBitmapId(), e.bitmap);
    for (POINT origin : {POINT{0, 0}, POINT{29, 20}}) {
      picture.SetOrigin(int16_t(origin.x), int16_t(origin.y));
      for (const Hit& hit : hits) {
        SCOPED_TRACE(testing::Message() << hit.point.x << "," << hit.point.y << " from " << origin.x);
        EXPECT_EQ(picture.HitTest(origin.x + hit.point.x, origin.y + hit.point.y), hit.*e.part);
      }
    }
    struct Point {
      int16_t part;
      POINT point;
    };
    const Point points[] = {{1, {85, 110}}, {3, e.optionalPoint}, {4, e.optionalPoint}, {6, {86, 74}},
                            {18, {86, 74}}, {19, {0, 0}},         {2, {0, 0}},          {-1, {0, 0}}};
    for (const Point& p : points) {
      POINT got = picture.GetPartPoint(p.part);
      EXPECT_EQ(got.x, p.point.x) << p.part;
      EXPECT_EQ(got.y, p.point.y) << p.part;
    }
  }
  EXPECT_EQ(picture.GetBinValue(), 2) << "the model keeps no bin 213";
  EXPECT_EQ(picture.GetState(), kControlShown);
}

TEST_F(IllustrationTest, AClickChoosesTheTrayForThePageTheSelectorShows) {
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  std::unique_ptr<GPrinterIllustrationWrapper> wrapper(NewPicture(dialog));
  struct Case {
    const char* name;
    int16_t page, differentFirst;
    POINT point;
    int16_t first, other, backCover, chosen;
    int answer;
  };
  // Before each case every source is 19 (by paper type) and so is 931.
  const Case cases[] = {
      {"all pages", 0, 0, {86, 74}, 6, 6, 6, 6, 1},
      {"a different first page", 0, 1, {85, 110}, 1, 19, 19, 1, 1},
      {"the other pages", 1, 1, {85, 110}, 19, 1, 19, 19, 1},
      {"the back cover", 2, 1, {86, 74}, 19, 19, 6, 19, 1},
      {"outside every tray", 0, 0, {5, 5}, 19, 19, 19, 19, 0},
      {"the stand without an optional tray", 0, 0, {74, 135}, 19, 19, 19, 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t key :
         {keys::job::kSource, keys::job::kLaterSource, keys::pages::kBackCoverSource, keys::pages::kChosenSource})
      Set(key, 19);
    Set(keys::job::kOwnFirstPageSource, c.differentFirst);
    SetUIState(kUIStatePageSelector, c.page);
    wrapper->Refresh(1);
    EXPECT_EQ(wrapper->GetSelectedPart(), 19);
    PointAt(dialog, wrapper.get(), c.point);
    EXPECT_EQ(Click(wrapper.get()), c.answer);
    EXPECT_EQ(Value(keys::job::kSource), c.first);
    EXPECT_EQ(Value(keys::job::kLaterSource), c.other);
    EXPECT_EQ(Value(keys::pages::kBackCoverSource), c.backCover);
    EXPECT_EQ(Value(keys::pages::kChosenSource), c.chosen);
  }

  // The optional tray chooses its own source once it is installed.
  SetOptional("XXXX1");
  SetUIState(kUIStatePageSelector, 0);
  Set(keys::job::kOwnFirstPageSource, 0);
  wrapper->Refresh(1);
  PointAt(dialog, wrapper.get(), {74, 135});
  EXPECT_EQ(Click(wrapper.get()), 1);
  EXPECT_EQ(Value(keys::job::kSource), 4);
  EXPECT_EQ(wrapper->GetSelectedPart(), 4);
}

TEST_F(IllustrationTest, TheHandShowsOverTraysUnlessTheSheetIsReadOnly) {
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    if (readOnly) data_.access |= kUIAccessReadOnly;
    std::unique_ptr<GPrinterIllustrationWrapper> wrapper(NewPicture(dialog));
    EXPECT_EQ(GetCursor(), arrow);
    Set(keys::job::kSource, 19);
    PointAt(dialog, wrapper.get(), {86, 74});
    EXPECT_EQ(wrapper->OnMessage(WM_SETCURSOR, WPARAM(GetDlgItem(dialog, kIllustrationControl)), 0), 1);
    EXPECT_EQ(wrapper->IsHandShown(), readOnly ? 0 : 1);
    EXPECT_EQ(GetCursor() != arrow, !readOnly);
    EXPECT_EQ(GetWindowLongW(dialog, DWL_MSGRESULT), 1);
    EXPECT_EQ(Click(wrapper.get()), readOnly ? 0 : 1);
    EXPECT_EQ(Value(keys::job::kSource), readOnly ? 19 : 6) << "a click counts only when the sheet may be changed";
    PointAt(dialog, wrapper.get(), {2, 2});
    wrapper->OnMessage(WM_SETCURSOR, WPARAM(GetDlgItem(dialog, kIllustrationControl)), 0);
    EXPECT_EQ(wrapper->IsHandShown(), 0);
    EXPECT_EQ(GetCursor(), arrow);
  }
  // A picture that only shows the equipment takes no clicks and keeps the arrow.
  data_.access &= ~kUIAccessReadOnly;
  std::unique_ptr<GPrinterIllustrationWrapper> shown(NewPicture(dialog, 0));
  Set(keys::job::kSource, 19);
  PointAt(dialog, shown.get(), {86, 74});
  EXPECT_EQ(shown->OnMessage(WM_SETCURSOR, WPARAM(GetDlgItem(dialog, kIllustrationControl)), 0), 0);
  EXPECT_EQ(Click(shown.get()), 0);
  EXPECT_EQ(Value(keys::job::kSource), 19);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(IllustrationTest, TheChosenTrayIsPaintedGreenOverTheComposedPicture) {
  HWND dialog = MakeDialog(2000);
  ASSERT_NE(dialog, nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  struct Case {
    const char* name;
    const char* optional;
    int16_t source;
    POINT green;     // (0, 0): nothing is green
    COLORREF stand;  // the flood turns the chosen tray's whole face green
    COLORREF lowStand;
  };
  const Case cases[] = {
      {"Tray 1", "", 6, {86, 74}, face, face},
      {"Tray 2", "", 1, {85, 110}, face, face},
      {"the 250-sheet tray", "XXXX2", 3, {74, 135}, kGreen, face},
      {"the 500-sheet tray", "XXXX1", 4, {74, 135}, kGreen, kGreen},
      {"Tray 2 with the 500-sheet tray", "XXXX1", 1, {85, 110}, kOptionalTrayFace, kOptionalTrayFace},
      {"by paper type", "", 19, {0, 0}, face, face},
      {"by paper type with the 250-sheet tray", "XXXX2", 19, {0, 0}, kOptionalTrayFace, face},
  };
  std::unique_ptr<GPrinterIllustrationWrapper> wrapper(NewPicture(dialog));
  DrawnPicture drawn(dialog);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOptional(c.optional);
    SetUIState(kUIStatePageSelector, 0);
    Set(keys::job::kSource, c.source);
    wrapper->Refresh(1);
    drawn.Draw(wrapper.get());
    EXPECT_EQ(drawn.At({0, 0}), face) << "the background takes the dialog's colour";
    EXPECT_EQ(drawn.At({117, 26}), face) << "so does the handle opening";
    EXPECT_EQ(drawn.At(kStandPoint), c.stand) << "the optional tray lies over the stand";
    EXPECT_EQ(drawn.At(kLowStandPoint), c.lowStand);
    for (POINT point : {POINT{86, 74}, POINT{85, 110}, POINT{74, 135}}) {
      const bool chosen = point.x == c.green.x && point.y == c.green.y;
      EXPECT_EQ(drawn.At(point) == kGreen, chosen) << point.x << "," << point.y;
    }
  }
}

TEST_F(IllustrationTest, TwoPagesShareOneMemoryDcWhichTheLastOneFrees) {
  HWND first = MakeDialog(2000);
  HWND second = MakeDialog(2000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Set(keys::job::kSource, 6);
  // Each window makes the surface its DCs draw on at its first DC, and keeps it.
  for (HWND dialog : {first, second}) {
    HWND control = GetDlgItem(dialog, kIllustrationControl);
    ReleaseDC(control, GetDC(control));
  }
  const size_t before = GdiHostLiveObjects();
  {
    DrawnPicture drawnFirst(first);
    DrawnPicture drawnSecond(second);
    const size_t withCanvases = GdiHostLiveObjects();
    auto* one = NewPicture(first);
    auto* two = NewPicture(second);
    EXPECT_EQ(UIState(kUIStateIllustrationCount), 2);
    HDC shared = PictureOf(one)->GetMemoryDC();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(PictureOf(two)->GetMemoryDC(), shared);
    // The UI state holds the handle table's id, not the handle.
    EXPECT_EQ(context_->FindHandle(uint16_t(UIState(kUIStateMemoryDCLow))), shared);
    EXPECT_EQ(UIState(kUIStateMemoryDCHigh), 0);
    EXPECT_NE(PictureOf(one)->GetComposedBitmap(), nullptr);
    EXPECT_NE(PictureOf(one)->GetDisplacedBitmap(), nullptr);

    drawnFirst.Draw(one);
    drawnSecond.Draw(two);
    EXPECT_EQ(UIState(kUIStateComposedId), int16_t(kPrinterBitmap));
    EXPECT_EQ(drawnSecond.At({86, 74}), kGreen);
    delete one;
    EXPECT_EQ(UIState(kUIStateIllustrationCount), 1);
    EXPECT_EQ(PictureOf(two)->GetMemoryDC(), shared) << "the other page keeps the DC";
    drawnSecond.Draw(two);
    EXPECT_EQ(drawnSecond.At({86, 74}), kGreen);
    EXPECT_EQ(drawnSecond.At({85, 110}), RGB(168, 168, 168)) << "Tray 2 as the bitmap has it";
    delete two;
    EXPECT_EQ(UIState(kUIStateIllustrationCount), 0);
    EXPECT_EQ(UIState(kUIStateMemoryDCLow), 0);
    EXPECT_EQ(UIState(kUIStateComposedBitmapLow), 0);
    EXPECT_EQ(UIState(kUIStateComposedId), -1);
    EXPECT_EQ(GdiHostLiveObjects(), withCanvases) << "closing both pages frees the DC and its bitmaps";

    // A page opened again in the same context builds a new composition.
    auto* three = NewPicture(first);
    drawnFirst.Draw(three);
    EXPECT_EQ(drawnFirst.At({86, 74}), kGreen);
    EXPECT_EQ(drawnFirst.At({0, 0}), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    delete three;
  }
  EXPECT_EQ(GdiHostLiveObjects(), before);
}

}  // namespace
}  // namespace papertest
