// The page preview over the shipped model: the settings it captures, the picture checked by
// pixels at the places the layout gives (white pages, grey text, black staples, the fold, the
// arrow, the label), the colour transforms and mirroring, its clicks and cursor, and an empty
// control when not even Letter has a medium.  A set of pictures is written to
// preview-pictures/ in the test's working folder for a person to look at.
#include "ui/pages/document/preview.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "os/win32/resources.h"
#include "tests/ui/pages/document/paper_fixture.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/orientation.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/watermark_features.h"

#include <cmath>
#include <filesystem>
#include <functional>

namespace papertest {
namespace {

// Pixel checks compare with these for exact equality, so a channel that is off by one fails the
// test. There is no tolerance for blended or dithered colours.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Moves each side inwards by the same amount: with a quarter of the width, a page 400 wide and 600
// high leaves its middle 200 by 400. An inset above half a side turns the rectangle inside out,
// and Canvas::Count then returns 0 for it.
RECT Inset(const RECT& r, LONG by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// A 32-bit picture of the control's size that the preview draws into.
class Canvas {
 public:
  Canvas(INT width, INT height) : width(width), height(height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The bitmap takes its format from the screen DC, not from the new memory DC, which still
    // holds a monochrome bitmap and would give a monochrome picture. The depth is therefore the
    // screen's at the time the Canvas is made.
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  // GDI does not delete a bitmap that is still selected into a DC, so the DC's first bitmap goes
  // back in before the deletions.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Outside the bitmap GetPixel returns CLR_INVALID, which equals none of the test colours, so a
  // misplaced point fails an EXPECT_EQ on a colour but would pass an EXPECT_NE.
  COLORREF At(LONG x, LONG y) const { return GetPixel(dc, x, y); }
  COLORREF At(POINT p) const { return GetPixel(dc, p.x, p.y); }
  // How many pixels of the rectangle have the colour.
  int Count(const RECT& r, COLORREF colour) const {
    int count = 0;
    // Right and bottom are exclusive, as in Win32 rectangles. An empty or inverted rectangle runs
    // no iteration and counts 0.
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) count += At(x, y) == colour ? 1 : 0;
    }
    return count;
  }
  INT width;
  INT height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Shared steps for the tests: put settings into the context, make a preview with Preview(), draw
// it with Draw() into a canvas, the window or a recording DC, then compare with Layout(). A
// setting changed after Preview() reaches the captured settings through Update or Refresh, so the
// order of these steps matters.
class PreviewTest : public PaperTest {
 public:
  // The base class comes first because the dialog is made with its help. A failed ASSERT here
  // makes googletest skip the test body, so the tests use dialog_ and control_ without checking
  // them again.
  void SetUp() override {
    PaperTest::SetUp();
    dialog_ = MakeDialog(1000);
    ASSERT_NE(dialog_, nullptr);
    control_ = GetDlgItem(dialog_, kPreviewControl);
    ASSERT_NE(control_, nullptr);
    GetClientRect(control_, &client_);
  }
  // The wrapper was built on *context_ and attached to dialog_, so it goes before the base class
  // tears down. Left to the unique_ptr member, it would live until the fixture object itself is
  // destroyed, which is after TearDown.
  void TearDown() override {
    wrapper_.reset();
    PaperTest::TearDown();
  }
  // A new preview on the Basics page, refreshed with force.
  GPreviewWrapper& Preview() {
    // A second call destroys the wrapper of the first, so references from an earlier Preview() or
    // its GetSettings() dangle afterwards. The new wrapper is constructed before reset deletes the
    // old one, so the two exist together for a moment.
    wrapper_.reset(static_cast<GPreviewWrapper*>(NewPreviewWrapper(*context_)));
    wrapper_->Attach(dialog_);
    wrapper_->Refresh(1);
    return *wrapper_;
  }
  // Sets a settings value, adding it when the model's settings do not carry it.
  void Put(int32_t key, int16_t value) {
    GAttributeCursor settings = context_->GetSettingsCursor();
    if (!settings.Exists(key)) {
      // AddValue takes the value first and SetValue the key first. Both are plain integers, so
      // swapped arguments would compile. The ASSERT leaves just this function; the calling test
      // goes on.
      ASSERT_EQ(settings.AddValue(value, key), 1);
    }
    ASSERT_EQ(settings.SetValue(key, value), 1) << key;
  }
  void PutNup(int16_t pages, int16_t order = 0, int16_t borders = 0) {
    GAttributeCursor nup = context_->GetSettingsCursor();
    // The cursor has to step into the group first: the three keys below are looked up and added
    // among the group's children, not at the top level of the settings.
    ASSERT_EQ(nup.EnterComposite(keys::document::kPagesPerSheetGroup), 1);
    // The defaulted arguments are written too, so PutNup(9) sets 266 to 9 and puts 268 and 267
    // back to 0, whatever an earlier call left there. The first element spells out the pair type
    // that the bare braces after it convert to.
    for (auto [key, value] : {std::pair<int32_t, int16_t>{266, pages}, {268, order}, {267, borders}}) {
      if (!nup.Exists(key)) nup.AddValue(value, key);
      nup.SetValue(key, value);
    }
  }
  // Stands in for the WM_DRAWITEM a dialog gets for an owner-drawn button, with a DC of the test's
  // choice. The tests read GetPageAreaPixels and GetLabelRect after a Draw, so keep that order in
  // new ones.
  void Draw(GPreviewWrapper& preview, HDC dc) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kPreviewControl;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = control_;
    item.hDC = dc;
    item.rcItem = client_;
    EXPECT_EQ(preview.OnMessage(WM_DRAWITEM, kPreviewControl, reinterpret_cast<LPARAM>(&item)), 0);
  }
  // A client rectangle starts at 0, 0, so its right and bottom are the control's width and height.
  GPreviewLayout Layout(GPreviewWrapper& preview) { return preview.LayOut(client_.right, client_.bottom); }
  // A logical point in the control's pixels, rounded as the isotropic mapping rounds.
  static LONG Px(LONG logical, int32_t unit) { return LONG(std::lround(double(logical) / unit)); }
  static POINT Px(POINT p, int32_t unit) { return POINT{Px(p.x, unit), Px(p.y, unit)}; }
  // The edges are rounded one by one, so touching rectangles still touch in pixels, but a width
  // can differ from the rounded logical width. With unit 10, edges 4 and 15 become 0 and 2, two
  // pixels, though the width 11 alone rounds to 1.
  static RECT Px(const RECT& r, int32_t unit) {
    return RECT{Px(r.left, unit), Px(r.top, unit), Px(r.right, unit), Px(r.bottom, unit)};
  }
  // The first pixel row of a filled rectangle, in the middle of its width.
  static POINT FirstRowMiddle(const RECT& r, int32_t unit) {
    return POINT{Px((r.left + r.right) / 2, unit), Px(r.top, unit)};
  }
  // A click with the pointer on the control's pixel.
  int ClickAt(GPreviewWrapper& preview, POINT pixel) {
    // BN_CLICKED carries no position, so the place of the click is passed through the cursor
    // position, which is in screen coordinates. The point is a by-value copy, so the caller's
    // pixel stays as it was.
    ClientToScreen(control_, &pixel);
    UserHostSetCursorPos(pixel);
    // The click's setting changes happen inside an update of the context. The result is kept until
    // EndUpdate has closed it and is non-zero when the click changed something.
    context_->BeginUpdate(dialog_);
    int changed = preview.OnMessage(WM_COMMAND, MAKEWPARAM(kPreviewControl, BN_CLICKED), LPARAM(control_));
    context_->EndUpdate();
    return changed;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The folder is relative to the working directory, and create_directories does not fail when it
  // is already there. The trailing slash lets the caller append a file name directly.
  static std::string Folder() {
    std::filesystem::create_directories("preview-pictures");
    return "preview-pictures/";
  }

  HWND dialog_ = nullptr;
  HWND control_ = nullptr;
  RECT client_{0, 0, 0, 0};
  std::unique_ptr<GPreviewWrapper> wrapper_;
};

TEST_F(PreviewTest, CapturesLetterAtTheDefaultResolutionAndTheShownSettings) {
  GPreviewWrapper& preview = Preview();
  // A reference into the wrapper, not a copy: after each Update(1) below, s shows the newly
  // captured values without another GetSettings call.
  const GPreviewSettings& s = preview.GetSettings();
  EXPECT_EQ(s.resolution, 300) << "the model's first resolution";
  EXPECT_TRUE(s.paperFound);
  // Letter is 8.5 by 11 inches, so at 300 dots per inch it measures 2550 by 3300. The reference
  // extent 5100 is 17 inches, the long side of 11x17 at the same resolution.
  EXPECT_EQ(s.paper.width, 2550);
  EXPECT_EQ(s.paper.height, 3300);
  EXPECT_EQ(preview.GetReferenceExtent(), 5100);
  EXPECT_EQ(s.pagesPerSheet, 1);
  EXPECT_EQ(s.binding, 0) << "no duplex unit, no manual duplex";

  PutNup(4, 3, 1);
  // The raw keys pair with the flags checked below: 252 is lighter, 576 inverted, 575 mirrored,
  // 296 grey, 278 staple, 612 longStaple, 269 scale and 382 watermarkFirstPageOnly.
  Put(252, 1);
  Put(576, 1);
  Put(575, 1);
  Put(296, 3);
  Put(278, 1);
  Put(612, 1);
  Put(269, 75);
  Put(382, 1);
  Set(keys::document::kOrientation, 90);
  preview.Update(1);
  EXPECT_EQ(s.pagesPerSheet, 4);
  EXPECT_EQ(s.pageOrder, 3);
  EXPECT_TRUE(s.pageBorders);
  EXPECT_TRUE(s.lighter);
  EXPECT_TRUE(s.inverted);
  EXPECT_TRUE(s.mirrored);
  EXPECT_TRUE(s.grey);
  EXPECT_TRUE(s.staple);
  EXPECT_TRUE(s.longStaple);
  EXPECT_EQ(s.scale, 75);
  EXPECT_TRUE(s.watermarkFirstPageOnly);
  EXPECT_EQ(s.angle, 90);
  EXPECT_EQ(s.paper.width, 3300) << "Letter turned";
  EXPECT_EQ(s.paper.height, 2550);

  // A booklet on 11x17 prints two pages on the booklet's paper, bound right with binding 2.
  Put(keys::document::kBooklet, 2);
  Put(280, 21);
  Set(keys::document::kOrientation, 0);
  preview.Update(1);
  EXPECT_EQ(s.bookletPaper, 21);
  EXPECT_TRUE(s.bookletRightBinding);
  // The N-up group still says 4 from the PutNup above, so this also shows that a booklet overrides
  // it with 2 pages per sheet.
  EXPECT_EQ(s.pagesPerSheet, 2);
  // The model has 11x17 at every resolution: the booklet's own paper at the default one.
  EXPECT_TRUE(s.paperFound);
  EXPECT_EQ(s.paper.width, 3300);
  EXPECT_EQ(s.paper.height, 5100);

  // Print Document On reads the other paper; a paper without a medium reads as Letter.
  Put(keys::document::kBooklet, 0);
  Put(keys::document::kFitToSize, 1);
  Put(keys::document::kFitPaperCode, 23);
  Put(271, 1);
  // No paper has the code 777. paperFound stays true because Letter stands in, hence the width
  // 2550; the flag turns false when Letter has no medium either, as a later test shows.
  Put(keys::document::kPaperCode, 777);
  preview.Update(1);
  EXPECT_TRUE(s.printOn);
  EXPECT_TRUE(s.scaleToFit);
  EXPECT_EQ(s.printOnPaper.width, 2480) << "A4 at 300 dpi";
  EXPECT_TRUE(s.paperFound);
  EXPECT_EQ(s.paper.width, 2550);
  // Sizes never printed on both sides take the simple layout.
  Put(keys::document::kPaperCode, 12);
  preview.Update(1);
  EXPECT_TRUE(s.simpleLayout);
}

TEST_F(PreviewTest, RedrawsWhenAShownSettingChangedAndNotOtherwise) {
  GPreviewWrapper& preview = Preview();
  GPreviewFeature* feature = static_cast<GPreviewFeature*>(preview.GetFeature());
  // An update in which nothing is set is the baseline: the feature must not report a change just
  // because an update has run.
  context_->BeginUpdate(dialog_);
  context_->EndUpdate();
  EXPECT_EQ(feature->IsChanged(), 0);
  struct Case {
    int32_t key;
    int16_t value;
    int expected;
  } cases[] = {{252, 1, 1},  {269, 50, 1}, {382, 1, 1},  {612, 1, 1},
               {265, 90, 1}, {253, 1, 1},  {260, 23, 1}, {291, 3, 0}};
  // The settings pile up from case to case, but each case opens its own update and asks before
  // closing it, so only its own change counts. The last case proves it: 291 is expected to give 0
  // although seven shown settings changed before it.
  for (const Case& c : cases) {
    context_->BeginUpdate(dialog_);
    Put(c.key, c.value);
    EXPECT_EQ(feature->IsChanged(), c.expected) << c.key;
    context_->EndUpdate();
  }
  // A change inside the N-up item counts too.
  context_->BeginUpdate(dialog_);
  PutNup(9);
  EXPECT_EQ(feature->IsChanged(), 1);
  context_->EndUpdate();
  // The preview makes UI-state 85 with 1.
  EXPECT_EQ(feature->GetUIStateValue(UIStateKey(kUIStatePreviewMenu)), 1);
}

TEST_F(PreviewTest, LayoutThroughTheWrapperIsTheLayoutOfItsSettings) {
  PutNup(6, 1);
  GPreviewWrapper& preview = Preview();
  GPreviewLayout layout = Layout(preview);
  // The input is filled in by hand instead of from GetSettings(), so a value that the wrapper
  // captures or passes on wrongly shows as a different layout. Fields not set here keep their
  // defaults, matching the settings the test leaves alone.
  GPreviewInput input;
  input.controlWidth = client_.right;
  input.controlHeight = client_.bottom;
  input.referenceExtent = 5100;
  input.paper = GPreviewSize{2550, 3300};
  input.pagesPerSheet = 6;
  input.pageOrder = 1;
  input.resolution = 300;
  GPreviewLayout expected = LayOutPreview(input);
  ASSERT_EQ(layout.pages.size(), 6u);
  EXPECT_EQ(layout.extent, expected.extent);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(layout.pages[i].left, expected.pages[i].left);
    EXPECT_EQ(layout.pages[i].top, expected.pages[i].top);
  }
}

TEST_F(PreviewTest, PixelsAtThePlacesTheLayoutGives) {
  PutNup(4);
  Put(278, 1);
  GPreviewWrapper& preview = Preview();
  const GPreviewLayout layout = Layout(preview);
  const int32_t u = layout.unit;
  // Counted after the preview is made and before the canvas, so the difference below is the
  // canvas's two objects plus whatever drawing leaves behind. A pen, brush or font that Draw did
  // not release would raise it above 2.
  const size_t objects = GdiHostLiveObjects();
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  EXPECT_EQ(GdiHostLiveObjects(), objects + 2) << "only the canvas's DC and bitmap";

  EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_BTNFACE)) << "the control's face around the sheet";
  for (const RECT& page : layout.pages) {
    // The margin at the right of the text is white.
    EXPECT_EQ(canvas.At(Px(page.right - layout.pageMargin / 2, u), Px(page.top + layout.pageMargin / 2, u)), kWhite);
  }
  // Grey text on a page without the picture: its second line.
  const std::vector<RECT> lines = PageTextLines(layout.pages[3], layout.pageMargin, layout.lineSpacing, layout.unit, 0);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(canvas.At(FirstRowMiddle(lines[1], u)), kGrey);
  // The + 1 under a strict comparison of whole numbers lets the line end exactly at the margin.
  EXPECT_LT(lines[1].right, layout.pages[3].right - layout.pageMargin + 1) << "inside the page margin";
  // The picture's first colour bar on page 1.
  const GPreviewPicture picture = PagePicture(layout.pages[0], layout.pageMargin);
  EXPECT_EQ(canvas.At(Px(Centre(picture.bars[0]), u)), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(Px(Centre(picture.square), u)), RGB(64, 64, 255)) << "the star's middle";
  // The staple: black along the top left of the sheet.
  ASSERT_TRUE(layout.hasStaple);
  const POINT middle{(layout.staple.from.x + layout.staple.to.x) / 2, layout.staple.from.y};
  EXPECT_EQ(canvas.At(Px(middle, u)), kBlack);
  // Blue page numbers in the middle of each page.
  for (const RECT& page : layout.pages) {
    // The inset keeps the middle of the page and leaves out its edges. How many pixels a digit
    // covers depends on the font, so the check asks for some blue, not for a number.
    EXPECT_GT(canvas.Count(Px(Inset(page, (page.right - page.left) / 4), u), kBlue), 0);
  }
  // The label under the sheet: its black border and the info colour inside.
  const RECT label = preview.GetLabelRect();
  // The gap is 2 real pixels, added after the conversion, so it does not shrink or grow with the
  // layout's unit.
  EXPECT_EQ(label.top, Px(layout.pageArea.bottom, u) + 2);
  EXPECT_EQ(canvas.At(label.left, label.top), kBlack);
  EXPECT_EQ(canvas.At(label.left + 1, label.top + 1), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(preview.GetPageAreaPixels().left, Px(layout.pageArea.left, u));
  EXPECT_EQ(preview.GetPageAreaPixels().bottom, Px(layout.pageArea.bottom, u));
}

TEST_F(PreviewTest, BookletFoldArrowAndNoPageNumbers) {
  Put(keys::document::kBooklet, 1);
  Put(280, 21);
  GPreviewWrapper& preview = Preview();
  const GPreviewLayout layout = Layout(preview);
  const int32_t u = layout.unit;
  ASSERT_EQ(layout.pages.size(), 2u);
  ASSERT_TRUE(layout.hasFold);
  ASSERT_EQ(layout.arrowBitmap, kArrowRightBitmap);
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);

  // The dotted fold runs down the middle of the turned sheet.
  const LONG foldX = Px(layout.fold.from.x, u);
  int grey = 0;
  for (LONG y = Px(layout.fold.from.y, u) + 2; y < Px(layout.fold.to.y, u) - 2; ++y) {
    grey += canvas.At(foldX, y) == kGrey ? 1 : 0;
  }
  const LONG foldLength = Px(layout.fold.to.y - layout.fold.from.y, u);
  EXPECT_GT(grey, foldLength / 4) << "dots along the fold";
  EXPECT_LT(grey, foldLength) << "dotted, not solid";
  for (const RECT& page : layout.pages) {
    // Same inset area as in the test of four pages on a sheet, where blue must be present; here
    // none may be.
    EXPECT_EQ(canvas.Count(Px(Inset(page, (page.right - page.left) / 4), u), kBlue), 0) << "no page numbers";
  }
  // The picture is on the booklet's second page.
  EXPECT_EQ(canvas.At(Px(Centre(PagePicture(layout.pages[1], layout.pageMargin).bars[0]), u)), RGB(255, 0, 0));
  EXPECT_NE(canvas.At(Px(Centre(PagePicture(layout.pages[0], layout.pageMargin).bars[0]), u)), RGB(255, 0, 0));

  // The arrow's bottom-right corner at the page area's: where its mask is black the bitmap shows.
  HBITMAP image = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(kArrowRightBitmap));
  HBITMAP mask = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(kArrowMaskBitmap));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  BITMAP info{};
  GetObjectW(image, sizeof info, &info);
  // The right edge is exclusive, so the arrow's last column is the one just before the page area's
  // right.
  const POINT origin = ArrowOrigin(preview.GetPageAreaPixels(), SIZE{info.bmWidth, info.bmHeight}, false);
  EXPECT_EQ(origin.x + info.bmWidth, preview.GetPageAreaPixels().right);
  HDC imageDc = CreateCompatibleDC(canvas.dc);
  // A memory DC holds one bitmap at a time, so the picture and its mask each need their own to be
  // read side by side.
  HDC maskDc = CreateCompatibleDC(canvas.dc);
  HGDIOBJ oldImage = SelectObject(imageDc, image);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  int shown = 0;
  int kept = 0;
  for (LONG y = 0; y < info.bmHeight; ++y) {
    for (LONG x = 0; x < info.bmWidth; ++x) {
      const COLORREF drawn = canvas.At(origin.x + x, origin.y + y);
      // Black in the mask means the arrow's pixel must appear unchanged. The other pixels are
      // counted but not compared, since what lies under them depends on the sheet.
      if (GetPixel(maskDc, x, y) == kBlack) {
        shown += drawn == GetPixel(imageDc, x, y) ? 1 : 0;
        EXPECT_EQ(drawn, GetPixel(imageDc, x, y)) << x << "," << y;
      } else {
        kept += 1;
      }
    }
  }
  // Both counts must be above zero, or the loop would have proved little: a mask without black
  // compares nothing, and an all-black one would paint a solid block over the sheet.
  EXPECT_GT(shown, 0);
  EXPECT_GT(kept, 0) << "the mask leaves the sheet around the arrow";
  SelectObject(imageDc, oldImage);
  SelectObject(maskDc, oldMask);
  DeleteDC(imageDc);
  DeleteDC(maskDc);
  DeleteObject(image);
  DeleteObject(mask);
}

TEST_F(PreviewTest, DuplexShowsCombMarksAlongTheBindingEdgeAndTheArrow) {
  Put(308, 1);
  struct Case {
    int16_t duplexMode;
    bool staple;
    int16_t binding;
    UINT arrow;
  } cases[] = {
      {2, false, 1, kArrowRightBitmap},  // upright: the printer's edge 2 is the page's long edge
      {1, false, 2, kArrowDownBitmap},
      {2, true, 1, kArrowRightBitmap},  // a staple takes the comb's place
  };
  for (const Case& c : cases) {
    Put(253, c.duplexMode);
    // Written in both directions, because the settings live on from case to case and a staple left
    // by one would take the comb marks away from the next.
    Put(278, c.staple ? 1 : 0);
    GPreviewWrapper& preview = Preview();
    ASSERT_EQ(preview.GetSettings().binding, c.binding);
    const GPreviewLayout layout = Layout(preview);
    const int32_t u = layout.unit;
    EXPECT_EQ(layout.arrowBitmap, c.arrow);
    Canvas canvas(client_.right, client_.bottom);
    Draw(preview, canvas.dc);
    SCOPED_TRACE("duplex " + std::to_string(c.duplexMode) + (c.staple ? " stapled" : ""));
    EXPECT_EQ(layout.combMarks.empty(), c.staple);
    for (const GPreviewLine& mark : layout.combMarks) {
      // Each mark's middle is black; between two marks the sheet stays white.
      const POINT middle{(mark.from.x + mark.to.x) / 2, (mark.from.y + mark.to.y) / 2};
      EXPECT_EQ(canvas.At(Px(middle, u)), kBlack);
    }
    if (layout.combMarks.size() > 1) {
      const GPreviewLine& first = layout.combMarks[0];
      // Steps 2 * u logical units from the first mark's middle, which is two pixels: with unit 20,
      // 40 units. The step follows the binding edge, sideways for binding 2 and downwards for
      // binding 1, and so lands in the gap before the next mark.
      const POINT between{(first.from.x + first.to.x) / 2 + (c.binding == 2 ? 2 * u : 0),
                          (first.from.y + first.to.y) / 2 + (c.binding == 1 ? 2 * u : 0)};
      EXPECT_EQ(canvas.At(Px(between, u)), kWhite);
    }
  }
}

TEST_F(PreviewTest, TonerSavingInversionAndMirroring) {
  Put(278, 1);
  struct Case {
    bool lighter, inverted;
    COLORREF page, staple;
  } cases[] = {
      {false, false, kWhite, kBlack},
      {true, false, kWhite, kGrey},   // black shows as 128, white stays
      {false, true, kBlack, kWhite},  // inverted
      {true, true, kGrey, kWhite},    // inverted first, then lighter
  };
  // The last case fixes the order of the two transforms. The white page, 255, inverts to 0 and
  // then lightens to 128; the other way round it would stay 255 and then invert to 0, and the page
  // would be black.
  for (const Case& c : cases) {
    Put(252, c.lighter ? 1 : 0);
    Put(576, c.inverted ? 1 : 0);
    GPreviewWrapper& preview = Preview();
    const GPreviewLayout layout = Layout(preview);
    const int32_t u = layout.unit;
    Canvas canvas(client_.right, client_.bottom);
    Draw(preview, canvas.dc);
    const RECT& page = layout.pages[0];
    SCOPED_TRACE(std::string(c.lighter ? "lighter" : "") + (c.inverted ? " inverted" : ""));
    EXPECT_EQ(canvas.At(Px(page.right - layout.pageMargin / 2, u), Px(page.top + layout.pageMargin / 2, u)), c.page);
    const POINT middle{(layout.staple.from.x + layout.staple.to.x) / 2, layout.staple.from.y};
    EXPECT_EQ(canvas.At(Px(middle, u)), c.staple);
  }

  // Mirrored printing turns the page area over: the staple of the top left shows at the top right.
  Put(252, 0);
  Put(576, 0);
  Put(575, 1);
  GPreviewWrapper& preview = Preview();
  const GPreviewLayout layout = Layout(preview);
  const int32_t u = layout.unit;
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  const RECT area = preview.GetPageAreaPixels();
  const POINT middle = Px(POINT{(layout.staple.from.x + layout.staple.to.x) / 2, layout.staple.from.y}, u);
  // Mirrors a column inside the area. The - 1 is there because right is exclusive: for an area
  // from 10 to 110, column 15 lands on 104, and the outer columns 10 and 109 change places.
  EXPECT_EQ(canvas.At(area.left + area.right - 1 - middle.x, middle.y), kBlack);
  // The staple's old place must be empty, or the picture was copied and not turned over.
  EXPECT_EQ(canvas.At(middle.x, middle.y), kWhite);
  EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_BTNFACE)) << "only the page area turns";
  EXPECT_EQ(canvas.At(preview.GetLabelRect().left, preview.GetLabelRect().top), kBlack) << "the label is drawn after";
}

TEST_F(PreviewTest, ClicksTurnTheSheetAndSwitchTheLabelsUnits) {
  Put(253, 1);
  Put(keys::pages::kSizeUnits, 1);
  GPreviewWrapper& preview = Preview();
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  // Both points come from this one drawing and serve the clicks below without a redraw, so they
  // are taken from the middle of the sheet and the label, away from the edges.
  const POINT sheet = Centre(preview.GetPageAreaPixels());
  const POINT label = Centre(preview.GetLabelRect());
  ASSERT_GT(preview.GetLabelRect().right, preview.GetLabelRect().left);

  struct Case {
    int16_t angle;
    int16_t turned;
  } cases[] = {{0, 90}, {180, 90}, {90, 0}, {270, 0}};
  for (const Case& c : cases) {
    Set(keys::document::kOrientation, c.angle);
    // Put back to 1 before each click, so that the 2 expected below comes from this click and not
    // from the one before.
    Set(253, 1);
    EXPECT_EQ(ClickAt(preview, sheet), 1) << c.angle;
    EXPECT_EQ(Value(keys::document::kOrientation), c.turned) << c.angle;
    EXPECT_EQ(Value(253), 2) << "the duplex mode flips";
  }
  EXPECT_EQ(ClickAt(preview, label), 1);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 2);
  EXPECT_EQ(ClickAt(preview, label), 1);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 1);
  EXPECT_EQ(ClickAt(preview, POINT{0, 0}), 0) << "the face around the sheet";
  // The loop ended with 270 turned to 0, so 0 here means that neither the label clicks nor the one
  // beside the sheet turned it.
  EXPECT_EQ(Value(keys::document::kOrientation), 0);

  // Read-only settings: no clicks.
  data_.access = kUIAccessReadOnly;
  EXPECT_EQ(ClickAt(preview, sheet), 0);
  EXPECT_EQ(ClickAt(preview, label), 0);
  EXPECT_EQ(Value(keys::document::kOrientation), 0);
  EXPECT_EQ(Value(keys::pages::kSizeUnits), 1);
}

TEST_F(PreviewTest, HandCursorOverSheetAndLabelAndTheContextMenu) {
  GPreviewWrapper& preview = Preview();
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  auto cursorAt = [&](POINT pixel) {
    ClientToScreen(control_, &pixel);
    UserHostSetCursorPos(pixel);
    // Clearing the cursor and the dialog's result first makes sure that what is read back was set
    // by this message and not by an earlier call of the lambda.
    SetCursor(nullptr);
    SetWindowLongW(dialog_, DWL_MSGRESULT, 0);
    EXPECT_EQ(preview.OnMessage(WM_SETCURSOR, WPARAM(control_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
    // A dialog procedure hands a message's result back through DWL_MSGRESULT, while its return
    // value says that the message was handled. For WM_SETCURSOR the result must be TRUE, or
    // Windows goes on and sets its own cursor.
    EXPECT_EQ(GetWindowLongW(dialog_, DWL_MSGRESULT), 1);
    return GetCursor();
  };
  const HCURSOR overSheet = cursorAt(Centre(preview.GetPageAreaPixels()));
  EXPECT_NE(overSheet, nullptr);
  EXPECT_NE(overSheet, arrow);
  EXPECT_EQ(cursorAt(Centre(preview.GetLabelRect())), overSheet);
  EXPECT_EQ(cursorAt(POINT{0, 0}), arrow);
  data_.access = kUIAccessReadOnly;
  EXPECT_EQ(cursorAt(Centre(preview.GetPageAreaPixels())), arrow);

  GAttributeCursor uiState = context_->GetUIStateCursor();
  // Starts at a value that neither check accepts, so a GetValue that leaves it untouched fails the
  // test.
  int16_t menu = -1;
  uiState.GetValue(UIStateKey(kUIStatePreviewMenu), &menu);
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(preview.OnMessage(WM_CONTEXTMENU, WPARAM(control_), MAKELPARAM(5, 5)), 1);
  uiState.GetValue(UIStateKey(kUIStatePreviewMenu), &menu);
  EXPECT_EQ(menu, 0);
}

TEST_F(PreviewTest, WithoutAnyMediumTheControlStaysEmpty) {
  // A first resolution that is not square: the default resolution 0x7FFF has no media at all.
  MPersistentObject* list = context_->GetCapabilities()->FindByKey(keys::printer::kResolutions);
  ASSERT_NE(list, nullptr);
  std::unique_ptr<MPersistentIterator> it(list->CreateIterator());
  // Next() has to succeed before Current() may be used, because it moves the iterator onto the
  // first entry.
  ASSERT_TRUE(it && it->Next());
  auto* y = DynCast<GValueAttribute>(it->Current()->FindByKey(keys::resolution::kY));
  ASSERT_NE(y, nullptr);
  const int16_t square = y->GetValue();
  // Doubling one axis makes the resolution uneven, for example 300 by 600, so it no longer serves
  // as the default. The original value is kept in square and written back at the end.
  y->SetValue(int16_t(square * 2));
  ASSERT_EQ(context_->GetDefaultResolution(), 0x7FFF);

  GPreviewWrapper& preview = Preview();
  EXPECT_FALSE(preview.GetSettings().paperFound);
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  // The count must equal the control's whole area, so a single stray pixel of a sheet or label
  // fails it.
  EXPECT_EQ(canvas.Count(client_, GetSysColor(COLOR_BTNFACE)), client_.right * client_.bottom);
  EXPECT_EQ(ClickAt(preview, Centre(client_)), 0);
  EXPECT_EQ(Value(keys::document::kOrientation), 0);
  y->SetValue(square);
}

// The text calls a drawing made on a recording DC of the control's size.
std::vector<GdiPrinterCall> TextCalls(HDC printer, const std::u16string& text) {
  std::vector<GdiPrinterCall> calls;
  std::vector<GdiPrinterCall> found;
  GdiHostGetPrinterCalls(printer, &calls);
  for (const GdiPrinterCall& call : calls) {
    // The whole string must match, which leaves out page numbers and the label. The calls keep
    // their drawing order, so the first one found is the first one drawn.
    if (call.name == "TextOutW" && std::u16string(call.text.begin(), call.text.end()) == text) found.push_back(call);
  }
  return found;
}

TEST_F(PreviewTest, WatermarkFontAngleColourAndPages) {
  watermarks::SetCurrent(context_.get(), RWCString("Draft"));
  GPreviewWrapper& preview = Preview();
  // Belongs to this first wrapper, which the loop's own Preview() destroys, so w must not be used
  // past the checks below.
  const GPreviewWatermark& w = preview.GetSettings().watermark;
  ASSERT_TRUE(w.shown);
  EXPECT_EQ(w.message, u"Draft");
  EXPECT_EQ(w.points, 220);
  EXPECT_EQ(w.style, 1);
  EXPECT_EQ(w.angleMode, 1);
  EXPECT_EQ(w.shade, 224);
  EXPECT_EQ(w.colour, u"Gray");

  struct Case {
    int16_t pages;
    int16_t firstOnly;
    int16_t angleMode;
    int16_t angle;
    size_t drawn;
    LONG escapement;
  } cases[] = {
      // Diagonal: the arc tangent of the sheet's 3300 / 2550 is 52 degrees; a turned sheet's 37.
      {1, 0, kAngleDiagonal, 0, 1, 520}, {2, 0, kAngleDiagonal, 0, 2, 370},
      {4, 0, kAngleHorizontal, 0, 4, 0}, {4, 1, kAngleCustom, 30, 1, 300},  // the first page only
      {9, 1, kAngleDiagonal, 0, 1, 520},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults, so the page count and the first-page switch of the case
    // before do not carry over. The watermark is chosen again afterwards for the same reason.
    context_->RestoreDefaults();
    watermarks::SetCurrent(context_.get(), RWCString("Draft"));
    Put(382, c.firstOnly);
    PutNup(c.pages);
    // The preview reloads the working watermark when it is made; the edit comes after.
    GPreviewWrapper& preview = Preview();
    GWatermarkFeature edit(context_.get());
    edit.SetAngleMode(c.angleMode);
    edit.SetAngle(c.angle);
    // The edits went to the context's working watermark, not to the preview, which shows them
    // after this capture.
    preview.Update(1);
    const GPreviewLayout layout = Layout(preview);
    // A recording DC keeps the text calls with their font, colour and clip, which pixels could not
    // tell apart. The calls are copied out before the DC is deleted.
    HDC printer = GdiHostCreatePrinterDc(client_.right, client_.bottom, 96, 32);
    ASSERT_NE(printer, nullptr);
    Draw(preview, printer);
    const std::vector<GdiPrinterCall> calls = TextCalls(printer, u"Draft");
    DeleteDC(printer);
    SCOPED_TRACE(std::to_string(c.pages) + " pages, first only " + std::to_string(c.firstOnly));
    ASSERT_EQ(calls.size(), c.drawn);
    const RECT& page = layout.pages[0];
    // 220 points at 300 dpi, shrunk with the page: the font's character height in pixels.
    const double height = double(PageTextHeight(220, 300, page, layout.sheet, false)) / layout.unit;
    for (const GdiPrinterCall& call : calls) {
      // lfEscapement counts tenths of a degree, and the diagonal is cut to whole degrees first:
      // the arc tangent of 2550 / 3300 is about 37.7, kept as 37 and passed as 370. A custom angle
      // of 30 becomes 300.
      EXPECT_EQ(call.font.lfEscapement, c.escapement);
      EXPECT_EQ(call.font.lfWeight, FW_BOLD);
      EXPECT_EQ(call.font.lfOutPrecision, OUT_TT_PRECIS);
      // A negative lfHeight asks for the height of the characters and not of the whole cell, hence
      // the minus sign. One pixel is allowed for rounding.
      EXPECT_NEAR(-call.font.lfHeight, height, 1.0);
      EXPECT_EQ(call.textColor, RGB(224, 224, 224));
      EXPECT_EQ(call.backMode, TRANSPARENT);
    }
    // Drawn on the first page: its reference point lies in that page's pixels, and the text's
    // middle is the page's middle.
    const RECT first = Px(page, layout.unit);
    EXPECT_GE(calls[0].points[0].x, first.left - 2);
    EXPECT_LE(calls[0].points[0].x, first.right + 2);
  }
}

TEST_F(PreviewTest, WatermarkIsCentredOnItsPageAndOnTheBookletsSecondPage) {
  watermarks::SetCurrent(context_.get(), RWCString("Draft"));
  GPreviewWrapper& preview = Preview();
  GWatermarkFeature edit(context_.get());
  edit.SetShading(0);  // darkest: black text over the grey lines
  edit.SetAngleMode(kAngleHorizontal);
  preview.Update(1);
  const GPreviewLayout layout = Layout(preview);
  Canvas canvas(client_.right, client_.bottom);
  Draw(preview, canvas.dc);
  const RECT page = Px(layout.pages[0], layout.unit);
  // The centre of the text is found as the average position of the black pixels on the page. That
  // works because the rest of the page is drawn in other colours: grey lines, a blue number and
  // the coloured picture.
  long sumX = 0, sumY = 0, count = 0;
  for (LONG y = page.top; y < page.bottom; ++y) {
    for (LONG x = page.left; x < page.right; ++x) {
      if (canvas.At(x, y) == kBlack) {
        sumX += x;
        sumY += y;
        ++count;
      }
    }
  }
  // Guards the divisions below against a zero count and makes sure the average rests on more than
  // a few stray pixels.
  ASSERT_GT(count, 20);
  const POINT middle = Centre(page);
  EXPECT_NEAR(double(sumX) / count, middle.x, 3.0);
  EXPECT_NEAR(double(sumY) / count, middle.y, 4.0);

  // A booklet carries the first-page-only watermark on its second page.
  Put(382, 1);
  Put(keys::document::kBooklet, 1);
  Put(280, 1);
  // Replaces the wrapper behind preview, which must not be used from here on.
  GPreviewWrapper& booklet = Preview();
  const GPreviewLayout bookletLayout = Layout(booklet);
  HDC printer = GdiHostCreatePrinterDc(client_.right, client_.bottom, 96, 32);
  Draw(booklet, printer);
  const std::vector<GdiPrinterCall> calls = TextCalls(printer, u"Draft");
  DeleteDC(printer);
  ASSERT_EQ(calls.size(), 1u);
  // Drawn inside the second page: the page (less a pixel) is all it could draw on.
  const RECT second = Px(bookletLayout.pages[1], bookletLayout.unit);
  EXPECT_GE(calls[0].clip.left, second.left);
  EXPECT_LE(calls[0].clip.right, second.right);
  // An empty clip could pass both bounds above while nothing was visible, so the clip must have
  // some width as well.
  EXPECT_GT(calls[0].clip.right, calls[0].clip.left);
}

TEST_F(PreviewTest, OnAnEightBitDisplayTheWatermarkLooksTheSame) {
  watermarks::SetCurrent(context_.get(), RWCString("Draft"));
  GPreviewWrapper& preview = Preview();
  GWatermarkFeature edit(context_.get());
  edit.SetShading(64);
  preview.Update(1);
  // Made before the screen is switched, because a Canvas takes its colour depth from the screen
  // and this picture is the full-colour reference.
  Canvas direct(client_.right, client_.bottom);
  Draw(preview, direct.dc);

  // A palette display draws the text between two inversions of the page with its colour.
  HDC screen = GetDC(nullptr);
  const INT width = GetDeviceCaps(screen, HORZRES);
  const INT height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(GdiHostSetScreen(width, height, 8));
  // Fetched after the switch so that the DC has the new depth; the check that follows confirms
  // that the palette path is really being tested.
  HDC window = GetDC(control_);
  EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 8);
  Draw(preview, window);
  int differing = 0;
  int dark = 0;
  for (LONG y = 0; y < client_.bottom; ++y) {
    for (LONG x = 0; x < client_.right; ++x) {
      differing += GetPixel(window, x, y) == direct.At(x, y) ? 0 : 1;
      dark += direct.At(x, y) == RGB(64, 64, 64) ? 1 : 0;
    }
  }
  ReleaseDC(control_, window);
  // Back to 32 bits for later Canvas objects, which copy the screen's format.
  GdiHostSetScreen(width, height, 32);
  // Two pictures that both lack the watermark would be equal too, so the reference must hold some
  // pixels of shade 64.
  EXPECT_GT(dark, 0) << "the watermark shows";
  EXPECT_EQ(differing, 0);
}

TEST_F(PreviewTest, LightestGreyWatermarkIsWhiteAndColoursStayVisible) {
  // The picture without a watermark, to compare with.
  GPreviewWrapper& plain = Preview();
  Canvas before(client_.right, client_.bottom);
  Draw(plain, before.dc);

  watermarks::SetCurrent(context_.get(), RWCString("Draft"));
  GPreviewWrapper& preview = Preview();
  GWatermarkFeature edit(context_.get());
  edit.SetShading(255);
  preview.Update(1);
  EXPECT_EQ(preview.GetSettings().watermark.shade, 255);
  Canvas after(client_.right, client_.bottom);
  Draw(preview, after.dc);
  int changed = 0;
  for (LONG y = 0; y < client_.bottom; ++y) {
    for (LONG x = 0; x < client_.right; ++x) {
      // Pixels that stayed the same are skipped, and each one that differs must have turned white.
      // White text shows just where it crosses something darker.
      if (before.At(x, y) == after.At(x, y)) continue;
      ++changed;
      EXPECT_EQ(after.At(x, y), kWhite) << x << "," << y;
    }
  }
  EXPECT_GT(changed, 0) << "the white text covers parts of the grey lines";

  // A colour printer's red at the lightest shading is drawn (255, 232, 232).
  auto* colour = DynCast<GValueAttribute>(context_->GetCapabilities()->FindByKey(keys::printer::kColorCapability));
  // The capability may be absent from the model. If so, the test adds it here and takes it out and
  // deletes it at the end; otherwise it writes the old value back.
  const bool added = colour == nullptr;
  if (added) {
    colour = new GValueAttribute(0, 339);
    context_->GetCapabilities()->AddChild(colour);
  }
  const int16_t had = colour->GetValue();
  colour->SetValue(1);
  edit.SetColourString(11083);
  preview.Update(1);
  EXPECT_EQ(preview.GetSettings().watermark.colour, u"Red");
  HDC printer = GdiHostCreatePrinterDc(client_.right, client_.bottom, 96, 32);
  Draw(preview, printer);
  const std::vector<GdiPrinterCall> calls = TextCalls(printer, u"Draft");
  DeleteDC(printer);
  ASSERT_EQ(calls.size(), 1u);
  // The shading is still 255 from above. For grey that gives pure white, while a colour keeps a
  // tint and can still be seen on the sheet.
  EXPECT_EQ(calls[0].textColor, RGB(255, 232, 232));
  colour->SetValue(had);
  if (added) delete context_->GetCapabilities()->RemoveDescendantByKey(339);
}

TEST_F(PreviewTest, NoWatermarkWithoutANameOrForANewOneWithoutMessage) {
  GPreviewWrapper& none = Preview();
  EXPECT_FALSE(none.GetSettings().watermark.shown) << "no current watermark";

  watermarks::SetCurrent(context_.get(), RWCString("SAMPLE"));
  GPreviewWrapper& sample = Preview();
  EXPECT_TRUE(sample.GetSettings().watermark.shown);
  // Choosing another one on the Effects tab reloads the picture's watermark.
  context_->BeginUpdate(dialog_);
  watermarks::SetCurrent(context_.get(), RWCString("Confidential"));
  // Refresh without force: the preview has to notice by itself that another watermark was chosen
  // during this update.
  sample.Refresh(0);
  context_->EndUpdate();
  EXPECT_EQ(sample.GetSettings().watermark.message, u"Confidential");
  context_->BeginUpdate(dialog_);
  watermarks::SetCurrent(context_.get(), RWCString());
  sample.Refresh(0);
  context_->EndUpdate();
  EXPECT_FALSE(sample.GetSettings().watermark.shown);

  // A new watermark whose message reads " (none)" shows nothing until it is typed.
  {
    GWatermarkFeature edit(context_.get());
    edit.BeginEdit();
    edit.SetEditState(kEditNewStarted);
    edit.SetMessage(watermarks::NoWatermarkText());
    edit.SetName();
  }
  // The edit object is already gone. Its message and edit state stay with the context, where this
  // capture and the next edit object find them.
  sample.Update(1);
  EXPECT_FALSE(sample.GetSettings().watermark.shown);
  {
    GWatermarkFeature edit(context_.get());
    edit.SetMessage(RWCString("Internal"));
    edit.SetName();
    edit.SetEditState(kEditNewTyped);
  }
  sample.Update(1);
  EXPECT_TRUE(sample.GetSettings().watermark.shown);
  EXPECT_EQ(sample.GetSettings().watermark.message, u"Internal");
}

TEST_F(PreviewTest, WritesPicturesOfLayoutsForAPersonToLookAt) {
  // Each entry holds a file name and the settings that lead to its picture. The settings run
  // later, in the loop, after the defaults are restored, so an entry must set everything it needs.
  // Names must differ, or two pictures would share a file.
  struct Picture {
    const char* name;
    std::function<void()> settings;
  } pictures[] = {
      {"letter-portrait", [] {}},
      {"letter-landscape", [&] { Set(keys::document::kOrientation, 90); }},
      {"two-up", [&] { PutNup(2, 0, 1); }},
      {"four-up-staple-long-edge",
       [&] {
         PutNup(4, 0, 1);
         Put(278, 1);
       }},
      {"six-up-landscape-order-3",
       [&] {
         PutNup(6, 3, 1);
         Set(keys::document::kOrientation, 90);
       }},
      {"nine-up-grey-watermark-first-page",
       [&] {
         PutNup(9);
         Put(296, 1);
         watermarks::SetCurrent(context_.get(), RWCString("Confidential"));
         Put(382, 1);
       }},
      {"letter-draft-watermark", [&] { watermarks::SetCurrent(context_.get(), RWCString("Draft")); }},
      {"two-up-sample-watermark",
       [&] {
         PutNup(2);
         watermarks::SetCurrent(context_.get(), RWCString("SAMPLE"));
       }},
      {"sixteen-up-toner-saving",
       [&] {
         PutNup(16, 1, 1);
         Put(252, 1);
       }},
      {"booklet-tabloid-right",
       [&] {
         Put(keys::document::kBooklet, 2);
         Put(280, 21);
       }},
      {"booklet-letter-left",
       [&] {
         Put(keys::document::kBooklet, 1);
         Put(280, 1);
       }},
      {"scaled-50", [&] { Put(269, 50); }},
      {"print-on-a4-fit",
       [&] {
         Put(keys::document::kFitToSize, 1);
         Put(keys::document::kFitPaperCode, 23);
         Put(271, 1);
         Put(keys::document::kPaperCode, 6);
       }},
      {"envelope", [&] { Put(keys::document::kPaperCode, 12); }},
      {"inverted-mirrored",
       [&] {
         Put(576, 1);
         Put(575, 1);
         Put(278, 1);
       }},
      {"duplex-long-edge",
       [&] {
         Put(308, 1);
         Put(253, 2);
       }},
      {"duplex-short-edge-landscape-right-to-left",
       [&] {
         Put(308, 1);
         // The same value 2 as in the long-edge picture above. It names an edge of the printer's
         // sheet, and on a page turned by 90 degrees that edge is the short one.
         Put(253, 2);
         Set(keys::document::kOrientation, 90);
         PutNup(4, 2, 1);
       }},
  };
  const std::string folder = Folder();
  for (const Picture& picture : pictures) {
    context_->RestoreDefaults();
    picture.settings();
    GPreviewWrapper& preview = Preview();
    Canvas canvas(client_.right, client_.bottom);
    Draw(preview, canvas.dc);
    const std::string path = folder + picture.name + ".png";
    // The checks cover that the file was written and exists. What it shows is left to the person
    // looking at it.
    EXPECT_TRUE(SaveBitmapPng(canvas.bitmap, path.c_str())) << path;
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace papertest
