// The preview's arithmetic: integer as the picture is drawn in whole logical units, so that
// the same settings always give the same pixels.
#include "ui/pages/document/preview_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// These three are device pixels, as LabelBox works in the control's own pixels. The comb constants
// below are multiplied by the unit before use.
constexpr int32_t kLabelPaddingX = 4;
constexpr int32_t kLabelPaddingY = 2;
constexpr int32_t kLabelGap = 2;
// The control's smaller side less this many pixels holds the reference sheet: room for the
// label and a border around the sheet.
constexpr int32_t kExtentSlack = 15;
constexpr int32_t kCombSpacingPixels = 5;
constexpr int32_t kMinimumCombPixels = 3;
constexpr int32_t kPageNumberPoints = 400;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

struct Grid {
  int32_t rows;
  int32_t columns;
  // The page's height to width ratio in percent, taken from the sheet's sides so that the
  // pages keep the paper's proportions on a turned sheet as well.
  int32_t ratio;
};

// Both sides must be above 0, as each divides the other. A sheet of 5100 by 6600 gives wide 77 and
// tall 129. For 2 and 6 pages the caller has already swapped the sides, so there wide is 129 and
// the pages still stand upright.
Grid GridOf(int16_t pagesPerSheet, bool landscape, int32_t width, int32_t height) {
  const int32_t wide = width * 100 / height;
  const int32_t tall = height * 100 / width;
  switch (pagesPerSheet) {
    case 2:
      return landscape ? Grid{2, 1, wide} : Grid{1, 2, wide};
    case 4:
      return Grid{2, 2, tall};
    case 6:
      return landscape ? Grid{3, 2, wide} : Grid{2, 3, wide};
    case 9:
      return Grid{3, 3, tall};
    case 16:
      return Grid{4, 4, tall};
    // Any other count is laid out as one page. Its ratio goes unused, since a single page takes
    // its size straight from the sheet.
    default:
      return Grid{1, 1, wide};
  }
}

// Rounds to the nearest multiple, a half going up: with a unit of 10, 24 gives 20 and 25 gives 30.
// The unit must not be 0.
int32_t RoundToUnit(int32_t value, int32_t unit) { return (value + unit / 2) / unit * unit; }

// The page's row and column (from 0) of the i-th page in printing order.
void Place(int32_t order, int32_t i, int32_t rows, int32_t columns, int32_t* row, int32_t* column) {
  // Orders 0 and 2 fill row by row, 1 and 3 column by column, and 2 and 3 start from the right.
  // With order 3 on 2 rows and 3 columns, page i = 2 lands in row 0, column 1.
  switch (order) {
    case 1:
      *column = i / rows;
      *row = i % rows;
      return;
    case 2:
      *row = i / columns;
      *column = columns - 1 - i % columns;
      return;
    case 3:
      *column = columns - 1 - i / rows;
      *row = i % rows;
      return;
    default:
      *row = i / columns;
      *column = i % columns;
      return;
  }
}

void LayOutStaple(const GPreviewInput& input, GPreviewLayout& layout) {
  // Multiplying before dividing keeps the fraction: at a resolution of 600 the short staple is 456
  // units long, the long one 960, and the inset is 120.
  const int32_t length = input.resolution * (input.longStaple ? 40 : 19) / 25;
  const int32_t inset = input.resolution * 5 / 25;
  const RECT& area = layout.pageArea;
  int32_t angle = input.angle;
  // A turned sheet staples at the corner of its other class of orientation.
  if (input.pagesPerSheet == 2 || input.pagesPerSheet == 6) {
    // Both tests read input.angle and not the local angle. Otherwise the 90 set here would be
    // turned straight back to 0 by the next line.
    if (input.angle == 0 || input.angle == 180) angle = 90;
    if (input.angle == 90 || input.angle == 270) angle = 0;
  }
  GPreviewLine& line = layout.staple;
  layout.hasStaple = true;
  // The order of the tests matters. A half turn is looked up in input.angle ahead of the 90 case,
  // so 2 or 6 pages at 180 staple at the bottom right although angle has become 90.
  if (angle == 0 && input.angle != 180) {
    line.from = POINT{area.left + inset, area.top + inset};
    line.to = POINT{area.left + inset + length, area.top + inset};
  } else if (input.angle == 180) {
    line.from = POINT{area.right - inset, area.bottom - inset};
    line.to = POINT{area.right - inset - length, area.bottom - inset};
  } else if (angle == 90) {
    line.from = POINT{area.right - inset, area.top + inset};
    line.to = POINT{area.right - inset, area.top + inset + length};
  } else if (angle == 270) {
    line.from = POINT{area.left + inset, area.bottom - inset};
    line.to = POINT{area.left + inset, area.bottom - inset - length};
  } else {
    layout.hasStaple = false;
  }
}

void LayOutComb(const GPreviewInput& input, int32_t order, GPreviewLayout& layout) {
  const RECT& area = layout.pageArea;
  const int32_t step = kCombSpacingPixels * layout.unit;
  const int32_t start = layout.sheetMargin / 2;
  // A large booklet has no sheet margin, so the minimum keeps its marks visible. It also wins on
  // small controls: a margin of 417 gives 208, but 3 pixels of 121 units give 363.
  const int32_t depth = std::max(layout.sheetMargin / 2, kMinimumCombPixels * layout.unit);
  if (input.binding == 2) {
    for (int32_t x = area.left + start; x <= area.right - start; x += step) {
      layout.combMarks.push_back(GPreviewLine{POINT{x, area.top}, POINT{x, area.top + depth}});
    }
    return;
  }
  // Orders that run from the right bind at the right. A booklet bound at the right arrives here as
  // order 2.
  const bool right = order == 2 || order == 3;
  // A RECT's right side lies just outside it, so the marks start one unit further in.
  const int32_t edge = right ? area.right - 1 : area.left;
  const int32_t inward = right ? edge - depth : edge + depth;
  for (int32_t y = area.top + start; y <= area.bottom - start; y += step) {
    layout.combMarks.push_back(GPreviewLine{POINT{edge, y}, POINT{inward, y}});
  }
}

void LayOutArrow(const GPreviewInput& input, bool landscape, int32_t order, GPreviewLayout& layout) {
  if (layout.booklet) {
    layout.arrowAtLeft = input.bookletRightBinding;
    if (input.bookletRightBinding) {
      layout.arrowBitmap = landscape ? kArrowUpBitmap : kArrowLeftBitmap;
    } else {
      layout.arrowBitmap = landscape ? kArrowDownBitmap : kArrowRightBitmap;
    }
    return;
  }
  // The side is set even without a binding, but arrowBitmap then stays 0 and there is no arrow to
  // place.
  layout.arrowAtLeft = order == 2 || order == 3;
  if (input.binding == 1) layout.arrowBitmap = layout.arrowAtLeft ? kArrowLeftBitmap : kArrowRightBitmap;
  if (input.binding == 2) layout.arrowBitmap = layout.arrowAtLeft ? kArrowUpBitmap : kArrowDownBitmap;
}

}  // namespace

int32_t PreviewExtent(int32_t controlWidth, int32_t controlHeight, int32_t referenceExtent, int32_t paperSide) {
  const int32_t side = std::min(controlWidth, controlHeight);
  // Also keeps the divisor below above 0.
  if (side <= kExtentSlack) return 0;
  const int64_t larger = std::max(referenceExtent, paperSide);
  // Adding 1 to the truncated quotient makes the reduced side always hold the sheet: for a side of
  // 100 and a larger extent of 10200 the factor is 10200 / 85 + 1 = 121, and 85 x 121 = 10285. The
  // product is taken in 64 bits so that the next line can turn an overflow into "no room".
  const int64_t extent = int64_t(side) * (larger / (side - kExtentSlack) + 1);
  return extent > INT32_MAX ? 0 : int32_t(extent);
}

// Each stage feeds the next: the extent gives the unit, the turned sheet gives the margin and
// grid, these give the page size and gaps, and only then are the pages and marks placed. The marks
// read pageArea, unit, sheetMargin and booklet from the layout, so those must be set first.
GPreviewLayout LayOutPreview(const GPreviewInput& input) {
  GPreviewLayout layout;
  const GPreviewSize& paper = input.paper;
  const bool printOn = input.printOn && input.printOnPaper.width > 0 && input.printOnPaper.height > 0;
  const GPreviewSize sheetPaper = printOn ? input.printOnPaper : paper;
  // The document's paper is checked even when another sheet is printed on, because its sides are
  // divisors in the scale below.
  if (paper.width <= 0 || paper.height <= 0) return layout;
  layout.extent = PreviewExtent(input.controlWidth, input.controlHeight, input.referenceExtent,
                                std::max(sheetPaper.width, sheetPaper.height));
  if (layout.extent == 0) return layout;
  // Divides without remainder, as the extent is the smaller side times a whole factor.
  layout.unit = layout.extent / std::min(input.controlWidth, input.controlHeight);

  const int16_t pages = input.pagesPerSheet;
  const bool turned = pages == 2 || pages == 6;
  // Two and six pages lie on a sheet turned by a quarter: 5100 by 6600 becomes 6600 by 5100.
  const int32_t W = turned ? sheetPaper.height : sheetPaper.width;
  const int32_t H = turned ? sheetPaper.width : sheetPaper.height;
  const int32_t left = (layout.extent - W) / 2;
  const int32_t top = (layout.extent - H) / 2;
  layout.sheet = RECT{left, top, left + W, top + H};
  layout.pageArea = layout.sheet;

  layout.scale = input.scale > 0 ? input.scale : 100;
  if (printOn) {
    const int32_t across = input.printOnPaper.width * 100 / paper.width;
    const int32_t down = input.printOnPaper.height * 100 / paper.height;
    layout.otherSize = across != 100 || down != 100;
    // This replaces the scale setting taken above. The smaller percentage makes both sides fit: a
    // 5100 by 6600 document on 5100 by 8400 gives 100 across and 127 down, so the scale is 100
    // while otherSize is true.
    layout.scale = input.scaleToFit ? std::min(across, down) : 100;
  }

  const bool landscape = input.angle == 90 || input.angle == 270;
  layout.booklet = input.bookletPaper != 0;
  layout.largeBooklet = input.bookletPaper == kTabloidPaper || input.bookletPaper == kA3Paper;
  layout.sheetMargin = layout.largeBooklet ? 0 : (W + H) / 28;
  const int32_t f = layout.sheetMargin;
  const Grid grid = GridOf(pages, landscape, W, H);
  const int32_t R = grid.rows;
  const int32_t C = grid.columns;
  // The truncated ratio is 0 when one side is over a hundred times the other, and it divides
  // below.
  const int32_t e = std::max(grid.ratio, 1);
  layout.rows = R;
  layout.columns = C;

  int32_t w = 0;
  int32_t h = 0;
  int32_t horizontalGap = 0;
  int32_t verticalGap = 0;
  if (R * C == 1) {
    w = W;
    h = H;
    if (layout.scale != 100) {
      w = int32_t(int64_t(w) * layout.scale / 100);
      h = int32_t(int64_t(h) * layout.scale / 100);
    }
  } else if (layout.largeBooklet) {
    w = landscape ? W : W / 2;
    h = landscape ? H / 2 : H;
  } else {
    // Fits by height first, with a margin around every row, and lets the width follow from the
    // ratio. Four pages on 5100 by 6600 with a margin of 417 get h = 2674, w = 2072 and side gaps
    // of 318, which is enough to keep.
    h = (H - (R + 1) * f) / R;
    w = h * 100 / e;
    verticalGap = (H - h * R) / (R + 1);
    horizontalGap = (W - w * C) / (C + 1);
    // Side gaps under half a margin, negative ones included, mean the pages are too wide, so the
    // width is fitted instead. Two upright pages on 6600 by 5100 first get w = 3306 and a gap of
    // -4, then w = 2674, h = 3449 and gaps of 417 across and 825 down.
    if (horizontalGap < f / 2) {
      w = (W - (C + 1) * f) / C;
      h = w * e / 100;
      verticalGap = (H - h * R) / (R + 1);
      horizontalGap = (W - w * C) / (C + 1);
    }
  }
  layout.pageWidth = w;
  layout.pageHeight = h;
  layout.horizontalGap = horizontalGap;
  layout.verticalGap = verticalGap;

  int32_t order = input.pageOrder >= 0 && input.pageOrder <= 3 ? input.pageOrder : 0;
  // A booklet ignores the page order setting. The comb and the arrow use this same value, so they
  // stay on the side where the pages begin.
  if (layout.booklet) order = input.bookletRightBinding ? 2 : 0;
  for (int32_t i = 0; i < R * C; ++i) {
    int32_t row = 0;
    int32_t column = 0;
    Place(order, i, R, C, &row, &column);
    int32_t x = left + column * w + (column + 1) * horizontalGap;
    int32_t y = top + (row + 1) * verticalGap + row * h;
    // A single page has no gaps and so sits at the sheet's top left corner, where one reduced by
    // the scale setting stays. Only a page fitted to another paper is centred.
    if (R * C == 1 && printOn && layout.scale != 100) {
      x = left + (W - w) / 2;
      y = top + (H - h) / 2;
    }
    layout.pages.push_back(RECT{x, y, x + w, y + h});
  }

  layout.pageMargin = w / 28 + h / 28;
  layout.lineSpacing = RoundToUnit(std::max(2 * layout.unit, std::max(w, h) / 24), layout.unit);

  if (input.staple) LayOutStaple(input, layout);
  // A staple takes the place of the comb marks, while the arrow below still follows the binding.
  if (input.binding != 0 && !input.staple) LayOutComb(input, order, layout);
  LayOutArrow(input, landscape, order, layout);
  if (layout.booklet) {
    layout.hasFold = true;
    const RECT& s = layout.sheet;
    if (landscape) {
      const int32_t middle = (s.top + s.bottom) / 2;
      layout.fold = GPreviewLine{POINT{s.left, middle}, POINT{s.right, middle}};
    } else {
      const int32_t middle = (s.left + s.right) / 2;
      layout.fold = GPreviewLine{POINT{middle, s.top}, POINT{middle, s.bottom}};
    }
  }
  return layout;
}

std::vector<RECT> PageTextLines(const RECT& page, int32_t margin, int32_t spacing, int32_t unit, int32_t paragraphs) {
  std::vector<RECT> lines;
  const int32_t left = page.left + margin;
  const int32_t right = page.right - margin;
  const int32_t top = page.top + margin;
  const int32_t bottom = page.bottom - margin;
  // A spacing of 0 would divide by zero below and never move y down the page.
  if (spacing <= 0 || right <= left || bottom <= top) return lines;
  const int32_t thickness = std::max(spacing / 2, std::max(unit, 1));
  const int32_t quarter = (bottom - top) / 4;
  // Rounded up, so that a paragraph covers at least the quarter: a quarter of 1441 with a spacing
  // of 242 gives 6 lines.
  const int32_t perParagraph = std::max(3, (quarter + spacing - 1) / spacing);
  int32_t y = top;
  // With paragraphs at 0 or less this loop has no end of its own. It stops at the return below,
  // once a line no longer fits whole above the bottom margin.
  for (int32_t paragraph = 0; paragraphs <= 0 || paragraph < paragraphs; ++paragraph) {
    for (int32_t i = 0; i < perParagraph; ++i) {
      if (y + thickness > bottom) return lines;
      const int32_t from = i == 0 ? left + margin : left;
      const int32_t to = i == perParagraph - 1 ? left + (right - left) / 2 : right;
      lines.push_back(RECT{from, y, to, y + thickness});
      y += spacing;
    }
    // Skips one more line, which leaves the blank between paragraphs.
    y += spacing;
  }
  return lines;
}

GPreviewPicture PagePicture(const RECT& page, int32_t margin) {
  GPreviewPicture picture;
  const int32_t left = page.left + margin;
  const int32_t top = page.top + margin;
  // Clamped so that a page smaller than its margins gives an empty picture and not an inverted
  // one.
  const int32_t width = std::max(page.right - margin - left, 0);
  const int32_t height = std::max(page.bottom - margin - top, 0);
  const int32_t side = std::min(width, height) / 3;
  picture.square = RECT{left, top, left + side, top + side};
  const double centreX = left + side / 2.0;
  const double centreY = top + side / 2.0;
  for (int i = 0; i < 12; ++i) {
    // Even corners are tips and odd ones notches, so the twelve corners make six tips. A side of
    // 300 gives radii of 135 and 60. The first tip points straight up and the rest follow
    // clockwise, 30 degrees apart.
    const double radius = side * (i % 2 == 0 ? 0.45 : 0.2);
    const double theta = i * kPi / 6;
    picture.star[i] = POINT{LONG(std::lround(centreX + radius * std::sin(theta))),
                            LONG(std::lround(centreY - radius * std::cos(theta)))};
  }
  const int32_t barWidth = width / 10;
  const int32_t barHeight = height / 8;
  const int32_t barTop = page.bottom - margin - barHeight;
  for (int i = 0; i < 4; ++i) {
    picture.bars[i] = RECT{left + i * barWidth, barTop, left + (i + 1) * barWidth, barTop + barHeight};
  }
  return picture;
}

POINT ArrowOrigin(const RECT& pageAreaPixels, SIZE bitmap, bool atLeft) {
  const LONG x = atLeft ? pageAreaPixels.left : pageAreaPixels.right - bitmap.cx;
  return POINT{x, pageAreaPixels.bottom - bitmap.cy};
}

RECT LabelBox(const RECT& pageAreaPixels, const RECT& control, SIZE text) {
  const LONG width = text.cx + 2 * kLabelPaddingX;
  const LONG height = text.cy + 2 * kLabelPaddingY;
  LONG left = (pageAreaPixels.left + pageAreaPixels.right) / 2 - width / 2;
  // A page drawn off the control's middle (a landscape sheet, an N-up arrow) would push a long
  // label over an edge, where the control cuts it: it moves in to read whole, and one wider
  // than the control starts at its left edge.
  if (left + width > control.right) left = control.right - width;
  // Tested after the right edge so that the left one wins: a label 120 wide in a control from 0 to
  // 100 is moved to -20 above, then to 0 here.
  if (left < control.left) left = control.left;
  LONG top = pageAreaPixels.bottom + kLabelGap;
  // Without enough room underneath, the label moves up over the page area.
  if (top + height > control.bottom) top = control.bottom - height;
  return RECT{left, top, left + width, top + height};
}

uint8_t PreviewComponent(uint8_t component, bool inverted, bool lighter) {
  int32_t c = inverted ? 255 - component : component;
  if (!lighter) return uint8_t(c);
  // Truncating division on a negative number, then wrapped into a byte: black becomes 128,
  // white stays white.
  c = (c - 255) / 2 - 1;
  // The remainder of a negative number is negative in C++, so 256 is added before the second one.
  // A component of 100 gives -78 and ends as 178.
  return uint8_t(((c % 256) + 256) % 256);
}

COLORREF PreviewColour(COLORREF colour, bool inverted, bool lighter) {
  return RGB(PreviewComponent(GetRValue(colour), inverted, lighter),
             PreviewComponent(GetGValue(colour), inverted, lighter),
             PreviewComponent(GetBValue(colour), inverted, lighter));
}

int32_t PageTextHeight(int32_t points, int32_t resolution, const RECT& page, const RECT& sheet, bool largeBooklet) {
  const int64_t pageSide = std::min(page.right - page.left, page.bottom - page.top);
  // For a large booklet both sides are equal, so the text is not shrunk.
  const int64_t sheetSide = largeBooklet ? pageSide : std::min(sheet.right - sheet.left, sheet.bottom - sheet.top);
  if (sheetSide <= 0) return 0;
  // Points become dots first and are then shrunk by the ratio of the smaller sides: 400 points at
  // 600 make 3333, and a page 2072 wide on a sheet of 5100 shows them 1354 high.
  return int32_t(int64_t(points) * resolution / 72 * pageSide / sheetSide);
}

int32_t PageNumberHeight(int32_t resolution, const RECT& page, const RECT& sheet, bool largeBooklet) {
  return PageTextHeight(kPageNumberPoints, resolution, page, sheet, largeBooklet);
}

bool ShowsPageNumbers(const GPreviewLayout& layout) { return layout.pages.size() > 1 && !layout.booklet; }

int32_t DiagonalAngle(int32_t width, int32_t height) {
  if (width <= 0) return 0;
  // The cast drops the fraction: 5100 by 6600 gives 52.3 degrees and returns 52.
  return int32_t(std::atan(double(height) / double(width)) * kDegreesPerRadian);
}

namespace {

struct Shade {
  const char16_t* name;
  int32_t value;
};

constexpr Shade kShades[] = {
    {u"Lightest", 255},   {u"Very Light", 224}, {u"Light", 192},    {u"Medium Light", 160}, {u"Medium", 128},
    {u"Medium Dark", 96}, {u"Dark", 64},        {u"Very Dark", 32}, {u"Darkest", 0},
};
constexpr int32_t kDefaultShade = 224;
constexpr int32_t kLightestShade = 255;
// The lightest colour is not quite white, so that a coloured watermark still shows.
constexpr int32_t kLightestColourShade = 232;

struct NamedColour {
  const char16_t* name;
  int32_t red;
  int32_t green;
  int32_t blue;
};

// These triples only identify the stored setting. Gray is stored as white, and the colour drawn
// comes from WatermarkColour, which mixes in the shade.
constexpr NamedColour kColours[] = {
    {u"Gray", 255, 255, 255}, {u"Red", 255, 0, 0},  {u"Yellow", 255, 255, 0},  {u"Green", 0, 255, 0},
    {u"Cyan", 0, 255, 255},   {u"Blue", 0, 0, 255}, {u"Magenta", 255, 0, 255},
};

}  // namespace

int32_t ShadeValue(const std::u16string& name) {
  for (const Shade& shade : kShades) {
    if (name == shade.name) return shade.value;
  }
  return kDefaultShade;
}

std::u16string ShadeName(int32_t value) {
  for (const Shade& shade : kShades) {
    // Only exact values match, with no search for the nearest: 200 falls through to "Very Light",
    // the name of the default shade 224.
    if (shade.value == value) return shade.name;
  }
  return u"Very Light";
}

std::u16string WatermarkColourName(int32_t red, int32_t green, int32_t blue) {
  for (const NamedColour& colour : kColours) {
    if (colour.red == red && colour.green == green && colour.blue == blue) return colour.name;
  }
  return u"Gray";
}

// The named colour's own channels stay at 255 and the shade fills the others, so a higher shade is
// paler: Red is (255, 0, 0) at 0, (255, 128, 128) at 128 and (255, 232, 232) at 255.
COLORREF WatermarkColour(const std::u16string& colourName, int32_t shade) {
  const BYTE v = BYTE(std::clamp(shade, 0, 255));
  const BYTE c = shade == kLightestShade ? BYTE(kLightestColourShade) : v;
  if (colourName == u"Red") return RGB(255, c, c);
  if (colourName == u"Yellow") return RGB(255, 255, c);
  if (colourName == u"Green") return RGB(c, 255, c);
  if (colourName == u"Cyan") return RGB(c, 255, 255);
  if (colourName == u"Blue") return RGB(c, c, 255);
  if (colourName == u"Magenta") return RGB(255, c, 255);
  // Gray and unlisted names use the shade itself, without the lowered lightest value.
  return RGB(v, v, v);
}

POINT WatermarkStart(POINT centre, SIZE text, int32_t angle) {
  const double halfWidth = text.cx / 2.0;
  const double halfHeight = text.cy / 2.0;
  const double radius = std::hypot(halfWidth, halfHeight);
  double theta = angle / kDegreesPerRadian;
  // The start is the text's top left corner, half a diagonal from the centre, so its own direction
  // is added to the turn. Text of 200 by 100 starts at (-100, -50) from the centre at 0 degrees
  // and at (-50, 100) at 90. The test avoids dividing by a width of 0.
  if (text.cx > 0) theta += kPi - std::atan(halfHeight / halfWidth);
  theta = std::fmod(theta, 2 * kPi);
  // fmod keeps the sign of its argument, so a negative angle is brought into the range from 0 to a
  // full turn here.
  if (theta < 0) theta += 2 * kPi;
  return POINT{LONG(std::lround(centre.x + radius * std::cos(theta))),
               LONG(std::lround(centre.y - radius * std::sin(theta)))};
}
