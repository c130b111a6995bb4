// The preview's arithmetic with hand-worked numbers: Letter at 300 dpi (2550 x 3300 dots, the
// shipped printer's default resolution) in a control of 200 x 240 pixels.  The reference
// extent is max(3300, 2 x 2550) = 5100, so X = 200 x (5100 / 185 + 1) = 5600 and one pixel
// is 28 logical units; the sheet margin is (2550 + 3300) / 28 = 208.
#include "ui/pages/document/preview_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr GPreviewSize kLetterPortrait{2550, 3300};
constexpr GPreviewSize kLetterLandscape{3300, 2550};
constexpr GPreviewSize kLegalPortrait{2550, 4200};
constexpr GPreviewSize kTabloidPortrait{3300, 5100};
constexpr GPreviewSize kTabloidLandscape{5100, 3300};

const RECT kPortraitSheet{1525, 1150, 4075, 4450};
const RECT kLandscapeSheet{1150, 1525, 4450, 4075};

GPreviewInput Letter(int16_t pages, int16_t angle) {
  GPreviewInput input;
  input.controlWidth = 200;
  input.controlHeight = 240;
  input.referenceExtent = 5100;
  input.paper = (angle == 90 || angle == 270) ? kLetterLandscape : kLetterPortrait;
  input.pagesPerSheet = pages;
  input.angle = angle;
  input.resolution = 300;
  return input;
}

std::string Show(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}
std::string Show(const std::vector<RECT>& rects) {
  std::string text;
  for (const RECT& r : rects) text += Show(r);
  return text;
}
std::string Show(const GPreviewLine& line) {
  return "(" + std::to_string(line.from.x) + "," + std::to_string(line.from.y) + ")-(" + std::to_string(line.to.x) +
         "," + std::to_string(line.to.y) + ")";
}

TEST(PreviewLayoutTest, LogicalExtentFollowsTheControlsSmallerSideAndTheLargerOfReferenceAndPaper) {
  struct Case {
    int32_t width, height, reference, paper, expected;
  } cases[] = {
      {200, 240, 5100, 3300, 5600},  // 200 x (27 + 1)
      {240, 200, 5100, 3300, 5600},  // the smaller side, whichever it is
      {100, 300, 5100, 3300, 6100},  // 100 x (5100 / 85 + 1)
      {200, 240, 5100, 7016, 7600},  // a paper beyond the reference: 200 x (7016 / 185 + 1)
      {16, 40, 5100, 3300, 81616},   // one pixel of room: 16 x (5100 + 1)
      {15, 40, 5100, 3300, 0},       // no room at all
      {0, 0, 5100, 3300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewExtent(c.width, c.height, c.reference, c.paper), c.expected) << c.width << "x" << c.height;
  }
}

TEST(PreviewLayoutTest, LetterPagesPerSheetInBothOrientations) {
  struct Case {
    int16_t pages;
    int16_t angle;
    RECT sheet;
    int32_t rows, columns, width, height, horizontalGap, verticalGap;
    std::vector<RECT> pages_;  // in the default order
  } cases[] = {
      {1, 0, kPortraitSheet, 1, 1, 2550, 3300, 0, 0, {kPortraitSheet}},
      {1, 90, kLandscapeSheet, 1, 1, 3300, 2550, 0, 0, {kLandscapeSheet}},
      // The sheet turns for 2 and 6: side by side in portrait.  The height-first page
      // (h = 2134, w = 213400 / 129 = 1654) leaves a gap of -2 < 104, so the width is fixed
      // first: w = (3300 - 3 x 208) / 2 = 1338, h = 1338 x 129 / 100 = 1726.
      {2, 0, kLandscapeSheet, 1, 2, 1338, 1726, 208, 412, {{1358, 1937, 2696, 3663}, {2904, 1937, 4242, 3663}}},
      // One above the other in landscape; the height-first page keeps a gap of 406.
      {2, 90, kPortraitSheet, 2, 1, 1737, 1338, 406, 208, {{1931, 1358, 3668, 2696}, {1931, 2904, 3668, 4242}}},
      {4,
       0,
       kPortraitSheet,
       2,
       2,
       1037,
       1338,
       158,
       208,
       {{1683, 1358, 2720, 2696}, {2878, 1358, 3915, 2696}, {1683, 2904, 2720, 4242}, {2878, 2904, 3915, 4242}}},
      {4,
       90,
       kLandscapeSheet,
       2,
       2,
       1250,
       963,
       266,
       208,
       {{1416, 1733, 2666, 2696}, {2932, 1733, 4182, 2696}, {1416, 2904, 2666, 3867}, {2932, 2904, 4182, 3867}}},
      {6,
       0,
       kLandscapeSheet,
       2,
       3,
       746,
       963,
       265,
       208,
       {{1415, 1733, 2161, 2696},
        {2426, 1733, 3172, 2696},
        {3437, 1733, 4183, 2696},
        {1415, 2904, 2161, 3867},
        {2426, 2904, 3172, 3867},
        {3437, 2904, 4183, 3867}}},
      {6,
       270,
       kPortraitSheet,
       3,
       2,
       1067,
       822,
       138,
       208,
       {{1663, 1358, 2730, 2180},
        {2868, 1358, 3935, 2180},
        {1663, 2388, 2730, 3210},
        {2868, 2388, 3935, 3210},
        {1663, 3418, 2730, 4240},
        {2868, 3418, 3935, 4240}}},
  };
  for (const Case& c : cases) {
    GPreviewLayout layout = LayOutPreview(Letter(c.pages, c.angle));
    SCOPED_TRACE(std::to_string(c.pages) + " pages at " + std::to_string(c.angle));
    EXPECT_EQ(layout.extent, 5600);
    EXPECT_EQ(layout.unit, 28);
    EXPECT_EQ(Show(layout.sheet), Show(c.sheet));
    EXPECT_EQ(Show(layout.pageArea), Show(c.sheet));
    EXPECT_EQ(layout.sheetMargin, 208);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.pageWidth, c.width);
    EXPECT_EQ(layout.pageHeight, c.height);
    EXPECT_EQ(layout.horizontalGap, c.horizontalGap);
    EXPECT_EQ(layout.verticalGap, c.verticalGap);
    EXPECT_EQ(Show(layout.pages), Show(c.pages_));
  }
}

TEST(PreviewLayoutTest, NineAndSixteenPagesKeepTheSheetsProportions) {
  struct Case {
    int16_t pages;
    int16_t angle;
    int32_t width, height, horizontalGap, verticalGap;
    RECT first, last;
  } cases[] = {
      {9, 0, 637, 822, 159, 208, {1684, 1358, 2321, 2180}, {3276, 3418, 3913, 4240}},
      {9, 90, 742, 572, 268, 208, {1418, 1733, 2160, 2305}, {3438, 3293, 4180, 3865}},
      {16, 0, 437, 565, 160, 208, {1685, 1358, 2122, 1923}, {3476, 3677, 3913, 4242}},
      {16, 90, 489, 377, 268, 208, {1418, 1733, 1907, 2110}, {3689, 3488, 4178, 3865}},
  };
  for (const Case& c : cases) {
    GPreviewLayout layout = LayOutPreview(Letter(c.pages, c.angle));
    SCOPED_TRACE(std::to_string(c.pages) + " pages at " + std::to_string(c.angle));
    ASSERT_EQ(layout.pages.size(), size_t(c.pages));
    EXPECT_EQ(layout.pageWidth, c.width);
    EXPECT_EQ(layout.pageHeight, c.height);
    EXPECT_EQ(layout.horizontalGap, c.horizontalGap);
    EXPECT_EQ(layout.verticalGap, c.verticalGap);
    EXPECT_EQ(Show(layout.pages.front()), Show(c.first));
    EXPECT_EQ(Show(layout.pages.back()), Show(c.last));
  }
}

TEST(PreviewLayoutTest, PageOrdersNumberTheSamePlacesDifferently) {
  // Six pages in portrait: two rows of three places P(row, column).
  const RECT P[2][3] = {{{1415, 1733, 2161, 2696}, {2426, 1733, 3172, 2696}, {3437, 1733, 4183, 2696}},
                        {{1415, 2904, 2161, 3867}, {2426, 2904, 3172, 3867}, {3437, 2904, 4183, 3867}}};
  struct Case {
    int16_t order;
    std::vector<RECT> numbered;
  } cases[] = {
      {0, {P[0][0], P[0][1], P[0][2], P[1][0], P[1][1], P[1][2]}},  // rows, left to right
      {1, {P[0][0], P[1][0], P[0][1], P[1][1], P[0][2], P[1][2]}},  // columns, top to bottom
      {2, {P[0][2], P[0][1], P[0][0], P[1][2], P[1][1], P[1][0]}},  // rows, right to left
      {3, {P[0][2], P[1][2], P[0][1], P[1][1], P[0][0], P[1][0]}},  // columns from the right
      {7, {P[0][0], P[0][1], P[0][2], P[1][0], P[1][1], P[1][2]}},  // an unknown order reads as 0
  };
  for (const Case& c : cases) {
    GPreviewInput input = Letter(6, 0);
    input.pageOrder = c.order;
    EXPECT_EQ(Show(LayOutPreview(input).pages), Show(c.numbered)) << "order " << c.order;
  }
}

TEST(PreviewLayoutTest, OnePageScaledStaysAtTheSheetsCornerAndPrintDocumentOnIsCentred) {
  GPreviewInput scaled = Letter(1, 0);
  scaled.scale = 50;
  GPreviewLayout layout = LayOutPreview(scaled);
  EXPECT_EQ(layout.scale, 50);
  EXPECT_FALSE(layout.otherSize);
  EXPECT_EQ(Show(layout.pages), Show(std::vector<RECT>{{1525, 1150, 2800, 2800}}));
  EXPECT_EQ(layout.pageMargin, 1275 / 28 + 1650 / 28);

  // Legal printed on Letter, scaled to fit: min(2550 x 100 / 2550, 3300 x 100 / 4200) = 78.
  GPreviewInput printOn = Letter(1, 0);
  printOn.paper = kLegalPortrait;
  printOn.printOn = true;
  printOn.printOnPaper = kLetterPortrait;
  printOn.scaleToFit = true;
  layout = LayOutPreview(printOn);
  EXPECT_EQ(Show(layout.sheet), Show(kPortraitSheet)) << "the sheet is the paper printed on";
  EXPECT_EQ(layout.scale, 78);
  EXPECT_TRUE(layout.otherSize);
  // 2550 x 78 / 100 = 1989, 3300 x 78 / 100 = 2574, centred in the sheet.
  EXPECT_EQ(Show(layout.pages), Show(std::vector<RECT>{{1805, 1513, 3794, 4087}}));

  // Without scaling to fit the page fills the other paper, which is still framed as other.
  printOn.scaleToFit = false;
  layout = LayOutPreview(printOn);
  EXPECT_EQ(layout.scale, 100);
  EXPECT_TRUE(layout.otherSize);
  EXPECT_EQ(Show(layout.pages), Show(std::vector<RECT>{kPortraitSheet}));

  // The same paper on both sides is no other size.
  printOn.paper = kLetterPortrait;
  printOn.scaleToFit = true;
  layout = LayOutPreview(printOn);
  EXPECT_EQ(layout.scale, 100);
  EXPECT_FALSE(layout.otherSize);
}

TEST(PreviewLayoutTest, LargeBookletsHalveTheSheetWithoutMargin) {
  // 11x17 turned for its two pages: 5100 x 3300 in portrait, centred at (250, 1150).
  struct Case {
    GPreviewSize paper;
    int16_t angle;
    bool right;
    RECT sheet;
    std::vector<RECT> pages;
    GPreviewLine fold;
    UINT arrow;
    bool arrowAtLeft;
  } cases[] = {
      {kTabloidPortrait,
       0,
       false,
       {250, 1150, 5350, 4450},
       {{250, 1150, 2800, 4450}, {2800, 1150, 5350, 4450}},
       {{2800, 1150}, {2800, 4450}},
       kArrowRightBitmap,
       false},
      {kTabloidPortrait,
       0,
       true,
       {250, 1150, 5350, 4450},
       {{2800, 1150, 5350, 4450}, {250, 1150, 2800, 4450}},
       {{2800, 1150}, {2800, 4450}},
       kArrowLeftBitmap,
       true},
      {kTabloidLandscape,
       90,
       false,
       {1150, 250, 4450, 5350},
       {{1150, 250, 4450, 2800}, {1150, 2800, 4450, 5350}},
       {{1150, 2800}, {4450, 2800}},
       kArrowDownBitmap,
       false},
      {kTabloidLandscape,
       270,
       true,
       {1150, 250, 4450, 5350},
       {{1150, 250, 4450, 2800}, {1150, 2800, 4450, 5350}},
       {{1150, 2800}, {4450, 2800}},
       kArrowUpBitmap,
       true},
  };
  for (const Case& c : cases) {
    GPreviewInput input = Letter(2, c.angle);
    input.paper = c.paper;
    input.bookletPaper = kTabloidPaper;
    input.bookletRightBinding = c.right;
    GPreviewLayout layout = LayOutPreview(input);
    SCOPED_TRACE(std::to_string(c.angle) + (c.right ? " right" : " left"));
    EXPECT_EQ(layout.extent, 5600);
    EXPECT_EQ(layout.sheetMargin, 0);
    EXPECT_TRUE(layout.largeBooklet);
    EXPECT_EQ(Show(layout.sheet), Show(c.sheet));
    EXPECT_EQ(Show(layout.pages), Show(c.pages));
    EXPECT_TRUE(layout.hasFold);
    EXPECT_EQ(Show(layout.fold), Show(c.fold));
    EXPECT_EQ(layout.arrowBitmap, c.arrow);
    EXPECT_EQ(layout.arrowAtLeft, c.arrowAtLeft);
    EXPECT_FALSE(ShowsPageNumbers(layout));
  }

  // A Letter booklet is laid out as two pages per sheet with their margin, and has no numbers.
  GPreviewInput letter = Letter(2, 0);
  letter.bookletPaper = 1;
  GPreviewLayout layout = LayOutPreview(letter);
  EXPECT_FALSE(layout.largeBooklet);
  EXPECT_EQ(layout.sheetMargin, 208);
  EXPECT_EQ(Show(layout.pages), "{1358,1937,2696,3663}{2904,1937,4242,3663}");
  EXPECT_FALSE(ShowsPageNumbers(layout));
  EXPECT_TRUE(ShowsPageNumbers(LayOutPreview(Letter(2, 0))));
  EXPECT_FALSE(ShowsPageNumbers(LayOutPreview(Letter(1, 0))));
}

TEST(PreviewLayoutTest, TextMeasuresOfAPage) {
  struct Case {
    int16_t pages;
    int32_t margin, spacing;
  } cases[] = {
      {1, 2550 / 28 + 3300 / 28, 140},  // max(56, 3300 / 24 = 137) rounded to whole pixels of 28
      {4, 1037 / 28 + 1338 / 28, 56},   // max(56, 1338 / 24 = 55): two pixels
      {16, 437 / 28 + 565 / 28, 56},
  };
  for (const Case& c : cases) {
    GPreviewLayout layout = LayOutPreview(Letter(c.pages, 0));
    EXPECT_EQ(layout.pageMargin, c.margin) << c.pages;
    EXPECT_EQ(layout.lineSpacing, c.spacing) << c.pages;
  }
}

TEST(PreviewLayoutTest, StapleMarkCornerAndDirection) {
  // 300 dpi: 228 dots long (480 for the long mark), set in by 60.
  struct Case {
    int16_t pages;
    int16_t angle;
    bool longMark;
    GPreviewLine line;
  } cases[] = {
      {1, 0, false, {{1585, 1210}, {1813, 1210}}},    // top left, across
      {1, 0, true, {{1585, 1210}, {2065, 1210}}},     // the long mark
      {1, 180, false, {{4015, 4390}, {3787, 4390}}},  // bottom right, across
      {1, 90, false, {{4390, 1585}, {4390, 1813}}},   // top right, down
      {1, 270, false, {{1210, 4015}, {1210, 3787}}},  // bottom left, up
      // A turned sheet swaps the classes: 0 staples as 90 and 90 as 0; 180 stays bottom right.
      {2, 0, false, {{4390, 1585}, {4390, 1813}}},
      {2, 90, false, {{1585, 1210}, {1813, 1210}}},
      {2, 180, false, {{4390, 4015}, {4162, 4015}}},
      {2, 270, false, {{1585, 1210}, {1813, 1210}}},
      {6, 0, false, {{4390, 1585}, {4390, 1813}}},
      {6, 270, false, {{1585, 1210}, {1813, 1210}}},
  };
  for (const Case& c : cases) {
    GPreviewInput input = Letter(c.pages, c.angle);
    input.staple = true;
    input.longStaple = c.longMark;
    input.binding = 1;
    GPreviewLayout layout = LayOutPreview(input);
    SCOPED_TRACE(std::to_string(c.pages) + " pages at " + std::to_string(c.angle));
    EXPECT_TRUE(layout.hasStaple);
    EXPECT_EQ(Show(layout.staple), Show(c.line));
    EXPECT_TRUE(layout.combMarks.empty()) << "a stapled sheet shows no comb";
  }
  GPreviewInput odd = Letter(1, 45);
  odd.staple = true;
  EXPECT_FALSE(LayOutPreview(odd).hasStaple) << "an angle of no class has no corner";
  EXPECT_FALSE(LayOutPreview(Letter(1, 0)).hasStaple);
}

TEST(PreviewLayoutTest, CombMarksEveryFivePixelsAlongTheBindingEdge) {
  struct Case {
    int16_t pages;
    int16_t binding;
    int16_t order;
    size_t count;
    GPreviewLine first, last;
    UINT arrow;
    bool arrowAtLeft;
  } cases[] = {
      // Left edge from 1150 + 104 down to 4450 - 104, every 140: 23 marks, each 104 deep.
      {1, 1, 0, 23, {{1525, 1254}, {1629, 1254}}, {{1525, 4334}, {1629, 4334}}, kArrowRightBitmap, false},
      // Right-to-left orders bind on the right edge and show the arrow at the left.
      {4, 1, 2, 23, {{4074, 1254}, {3970, 1254}}, {{4074, 4334}, {3970, 4334}}, kArrowLeftBitmap, true},
      {4, 1, 3, 23, {{4074, 1254}, {3970, 1254}}, {{4074, 4334}, {3970, 4334}}, kArrowLeftBitmap, true},
      {4, 1, 1, 23, {{1525, 1254}, {1629, 1254}}, {{1525, 4334}, {1629, 4334}}, kArrowRightBitmap, false},
      // The top edge from 1525 + 104 to 4075 - 104: 17 marks.
      {1, 2, 0, 17, {{1629, 1150}, {1629, 1254}}, {{3869, 1150}, {3869, 1254}}, kArrowDownBitmap, false},
      {1, 2, 2, 17, {{1629, 1150}, {1629, 1254}}, {{3869, 1150}, {3869, 1254}}, kArrowUpBitmap, true},
  };
  for (const Case& c : cases) {
    GPreviewInput input = Letter(c.pages, 0);
    input.binding = c.binding;
    input.pageOrder = c.order;
    GPreviewLayout layout = LayOutPreview(input);
    SCOPED_TRACE("binding " + std::to_string(c.binding) + " order " + std::to_string(c.order));
    ASSERT_EQ(layout.combMarks.size(), c.count);
    EXPECT_EQ(Show(layout.combMarks.front()), Show(c.first));
    EXPECT_EQ(Show(layout.combMarks.back()), Show(c.last));
    EXPECT_EQ(layout.combMarks[1].from.x - layout.combMarks[0].from.x + layout.combMarks[1].from.y -
                  layout.combMarks[0].from.y,
              5 * 28);
    EXPECT_EQ(layout.arrowBitmap, c.arrow);
    EXPECT_EQ(layout.arrowAtLeft, c.arrowAtLeft);
    EXPECT_FALSE(layout.hasFold);
  }
  GPreviewLayout plain = LayOutPreview(Letter(1, 0));
  EXPECT_TRUE(plain.combMarks.empty());
  EXPECT_EQ(plain.arrowBitmap, 0u) << "one-sided printing shows no arrow";
}

TEST(PreviewLayoutTest, ArrowCornerAndLabelBoxInPixels) {
  const RECT area{54, 41, 146, 159};
  EXPECT_EQ(ArrowOrigin(area, SIZE{16, 12}, false).x, 130);
  EXPECT_EQ(ArrowOrigin(area, SIZE{16, 12}, false).y, 147);
  EXPECT_EQ(ArrowOrigin(area, SIZE{16, 12}, true).x, 54);
  EXPECT_EQ(ArrowOrigin(area, SIZE{16, 12}, true).y, 147);

  // A 60 x 13 text: a 68 x 17 box centred on x = 100, 2 pixels under the area.
  EXPECT_EQ(Show(LabelBox(area, RECT{0, 0, 200, 240}, SIZE{60, 13})), "{66,161,134,178}");
  // A short control pushes it up so that it stays inside.
  EXPECT_EQ(Show(LabelBox(area, RECT{0, 0, 200, 170}, SIZE{60, 13})), "{66,153,134,170}");
  // A page near the control's left or right edge: the label moves in and reads whole; one wider
  // than the control starts at its left edge.
  const RECT nearLeft{4, 41, 60, 159};
  EXPECT_EQ(Show(LabelBox(nearLeft, RECT{0, 0, 200, 240}, SIZE{100, 13})), "{0,161,108,178}");
  const RECT nearRight{150, 41, 196, 159};
  EXPECT_EQ(Show(LabelBox(nearRight, RECT{0, 0, 200, 240}, SIZE{100, 13})), "{92,161,200,178}");
  EXPECT_EQ(Show(LabelBox(area, RECT{0, 0, 100, 240}, SIZE{120, 13})), "{0,161,128,178}");
}

TEST(PreviewLayoutTest, ColourTransformInvertsFirstThenLightens) {
  struct Case {
    int component;
    bool inverted, lighter;
    int expected;
  } cases[] = {
      {0, false, false, 0},    {255, false, false, 255}, {0, false, true, 128}, {255, false, true, 255},
      {128, false, true, 192}, {64, false, true, 160},   {0, true, false, 255}, {200, true, false, 55},
      {0, true, true, 255},    {255, true, true, 128},   {1, false, true, 128}, {254, false, true, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewComponent(uint8_t(c.component), c.inverted, c.lighter), c.expected)
        << c.component << " inverted " << c.inverted << " lighter " << c.lighter;
  }
  EXPECT_EQ(PreviewColour(RGB(0, 255, 128), false, true), RGB(128, 255, 192));
  EXPECT_EQ(PreviewColour(RGB(0, 255, 128), true, false), RGB(255, 0, 127));
}

TEST(PreviewLayoutTest, TextHeightsShrinkWithThePage) {
  const RECT sheet = kPortraitSheet;
  const RECT quarter{1683, 1358, 2720, 2696};  // 1037 x 1338
  // 90 points at 300 dpi: 375 dots on a whole sheet.
  EXPECT_EQ(PageTextHeight(90, 300, sheet, sheet, false), 375);
  EXPECT_EQ(PageTextHeight(90, 300, quarter, sheet, false), 152);  // 375 x 1037 / 2550
  // On a large booklet each half is a sheet of its own: the full height.
  const RECT half{250, 1150, 2800, 4450};
  const RECT tabloid{250, 1150, 5350, 4450};
  EXPECT_EQ(PageTextHeight(90, 300, half, tabloid, true), 375);
  EXPECT_EQ(PageTextHeight(90, 300, half, tabloid, false), 289);  // 375 x 2550 / 3300
  EXPECT_EQ(PageTextHeight(90, 300, quarter, RECT{0, 0, 0, 0}, false), 0);
  // Page numbers: 400 points, 1666 dots, shrunk as the page.
  EXPECT_EQ(PageNumberHeight(300, quarter, sheet, false), 677);
}

TEST(PreviewLayoutTest, WatermarkAngleShadeAndColour) {
  EXPECT_EQ(DiagonalAngle(2550, 3300), 52);
  EXPECT_EQ(DiagonalAngle(3300, 2550), 37);
  EXPECT_EQ(DiagonalAngle(0, 3300), 0);
  EXPECT_EQ(DiagonalAngle(-5, 3300), 0);

  struct Shade {
    const char16_t* name;
    int32_t value;
  } shades[] = {{u"Lightest", 255}, {u"Very Light", 224}, {u"Light", 192}, {u"Medium Light", 160},
                {u"Medium", 128},   {u"Medium Dark", 96}, {u"Dark", 64},   {u"Very Dark", 32},
                {u"Darkest", 0},    {u"Pale", 224},       {u"", 224}};
  for (const Shade& s : shades) {
    EXPECT_EQ(ShadeValue(s.name), s.value) << std::string(s.name, s.name + std::char_traits<char16_t>::length(s.name));
  }
  EXPECT_EQ(ShadeName(255), u"Lightest");
  EXPECT_EQ(ShadeName(0), u"Darkest");
  EXPECT_EQ(ShadeName(17), u"Very Light");
  EXPECT_EQ(ShadeName(200), u"Very Light");

  EXPECT_EQ(WatermarkColourName(255, 0, 0), u"Red");
  EXPECT_EQ(WatermarkColourName(255, 0, 255), u"Magenta");
  EXPECT_EQ(WatermarkColourName(255, 255, 255), u"Gray");
  EXPECT_EQ(WatermarkColourName(224, 224, 224), u"Gray");

  struct Colour {
    const char16_t* name;
    int32_t shade;
    COLORREF expected;
  } colours[] = {
      {u"Gray", 255, RGB(255, 255, 255)},  // a lightest grey watermark is white
      {u"Gray", 128, RGB(128, 128, 128)},   {u"Red", 255, RGB(255, 232, 232)},     {u"Red", 64, RGB(255, 64, 64)},
      {u"Yellow", 255, RGB(255, 255, 232)}, {u"Green", 0, RGB(0, 255, 0)},         {u"Cyan", 160, RGB(160, 255, 255)},
      {u"Blue", 128, RGB(128, 128, 255)},   {u"Magenta", 255, RGB(255, 232, 255)},
  };
  for (const Colour& c : colours) {
    EXPECT_EQ(WatermarkColour(c.name, c.shade), c.expected) << c.shade;
  }
}

TEST(PreviewLayoutTest, WatermarkTextIsCentredWhateverItsAngle) {
  const POINT centre{1000, 1000};
  struct Case {
    int32_t angle;
    LONG x, y;
  } cases[] = {
      {0, 900, 950},                       // the box's top left
      {90, 950, 1100},                     // turned up: the top edge faces left
      {180, 1100, 1050},                   // upside down
      {270, 1050, 900},  {360, 900, 950},  // reduced below a full turn
  };
  for (const Case& c : cases) {
    POINT start = WatermarkStart(centre, SIZE{200, 100}, c.angle);
    EXPECT_EQ(start.x, c.x) << c.angle;
    EXPECT_EQ(start.y, c.y) << c.angle;
  }
  // A text without width adds no corner angle: the start lies half its height off the centre.
  POINT empty = WatermarkStart(centre, SIZE{0, 100}, 0);
  EXPECT_EQ(empty.x, 1050);
  EXPECT_EQ(empty.y, 1000);
}

TEST(PreviewLayoutTest, NoPaperOrNoRoomGivesNoPages) {
  GPreviewInput input = Letter(4, 0);
  input.paper = GPreviewSize{0, 3300};
  EXPECT_TRUE(LayOutPreview(input).pages.empty());
  input = Letter(4, 0);
  input.controlWidth = 10;
  EXPECT_TRUE(LayOutPreview(input).pages.empty());
}

}  // namespace
