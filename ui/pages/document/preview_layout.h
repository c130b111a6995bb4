// Where everything of the page preview goes: the logical square the control is mapped onto, the
// sheet, the pages placed on it in their printing order, the text measures of a page, the
// binding, staple and fold marks, the duplex arrow and the paper label, and the colours and
// watermark measures that follow from the settings.  Pure arithmetic, so that the drawing and
// its tests share one source of every coordinate.
#pragma once

#include "os/win32/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

// Bitmaps of the duplex arrows and their one mask.
constexpr UINT kArrowRightBitmap = 11260;
constexpr UINT kArrowDownBitmap = 11261;
constexpr UINT kArrowLeftBitmap = 11262;
constexpr UINT kArrowUpBitmap = 11263;
constexpr UINT kArrowMaskBitmap = 11264;

// The booklet papers printed two full pages to a sheet without a margin: 11x17 and A3.
constexpr int16_t kTabloidPaper = 21;
constexpr int16_t kA3Paper = 22;

struct GPreviewSize {
  int32_t width = 0;
  int32_t height = 0;
};

// What the layout is made from: the control's size in pixels and the captured settings, with
// the papers' sizes in dots at the default resolution and at the chosen orientation.
struct GPreviewInput {
  int32_t controlWidth = 0;
  int32_t controlHeight = 0;
  // The larger of Letter's long side and twice its short side: every sheet fits in it, so
  // that sheets of the usual sizes are drawn at one scale.
  int32_t referenceExtent = 0;
  // The paper printed on (the booklet paper in booklet printing).
  GPreviewSize paper;
  bool printOn = false;
  GPreviewSize printOnPaper;
  bool scaleToFit = false;
  int16_t scale = 100;  // percent, setting 269
  int16_t pagesPerSheet = 1;
  int16_t pageOrder = 0;
  int16_t angle = 0;
  int16_t bookletPaper = 0;  // 0 when booklet printing is off
  bool bookletRightBinding = false;
  int16_t binding = 0;  // 0 none, 1 the long edge as the page shows it, 2 the short edge
  bool staple = false;
  bool longStaple = false;
  int32_t resolution = 0;
};

struct GPreviewLine {
  POINT from{0, 0};
  POINT to{0, 0};
};

// Logical units: dots of the paper at the default resolution; `unit` of them make one pixel.
struct GPreviewLayout {
  int32_t extent = 0;  // the logical square X by X that the control shows
  int32_t unit = 1;    // logical units per device pixel
  RECT sheet{0, 0, 0, 0};
  // The sheet again: the part of the control that turns the orientation when clicked.
  RECT pageArea{0, 0, 0, 0};
  int32_t sheetMargin = 0;
  int32_t rows = 1;
  int32_t columns = 1;
  int32_t pageWidth = 0;
  int32_t pageHeight = 0;
  int32_t horizontalGap = 0;
  int32_t verticalGap = 0;
  // The page's scale in percent: setting 269, or with "Print Document On" what makes the
  // document fit the other paper (100 when it is not scaled to fit).
  int32_t scale = 100;
  // "Print Document On" with a paper of another size: the page is framed to show it.
  bool otherSize = false;
  bool booklet = false;
  bool largeBooklet = false;  // on 11x17 or A3: the sheet is halved
  // In drawing order; page n is pages[n - 1].
  std::vector<RECT> pages;
  int32_t pageMargin = 0;
  int32_t lineSpacing = 0;
  bool hasStaple = false;
  GPreviewLine staple;
  // Each mark crosses the binding edge inwards.
  std::vector<GPreviewLine> combMarks;
  bool hasFold = false;
  GPreviewLine fold;
  UINT arrowBitmap = 0;  // 0: no arrow
  bool arrowAtLeft = false;
};

// The layout of the preview; a layout without pages when the paper or the control has no size.
GPreviewLayout LayOutPreview(const GPreviewInput& input);

// The logical extent X = s x (floor(max(reference, M) / (s - 15)) + 1), s the control's smaller
// side in pixels, M the paper's larger side; 0 when s leaves no room.
int32_t PreviewExtent(int32_t controlWidth, int32_t controlHeight, int32_t referenceExtent, int32_t paperSide);

// The grey text lines of a page inside its margin: paragraphs of an indented line, full lines
// and a closing half line, each paragraph at least three line spacings and a quarter of the
// text high, a blank line between them.  `paragraphs` above 0 stops after that many.  Each
// line is half a line spacing thick (at least one pixel of `unit`).
std::vector<RECT> PageTextLines(const RECT& page, int32_t margin, int32_t spacing, int32_t unit, int32_t paragraphs);

// The picture on the first page: a twelve-point star on a white square at the top left of the
// text, and four colour bars side by side at the bottom left.
struct GPreviewPicture {
  RECT square{0, 0, 0, 0};
  POINT star[12]{};
  RECT bars[4]{};
};
GPreviewPicture PagePicture(const RECT& page, int32_t margin);

// The arrow bitmap's top-left pixel, at the bottom corner of the page area (in pixels).
POINT ArrowOrigin(const RECT& pageAreaPixels, SIZE bitmap, bool atLeft);

// The paper label's box in pixels: the text padded 4 pixels left and right and 2 above and
// below, centred 2 pixels under the page area, moved up and sideways to stay inside the control.
RECT LabelBox(const RECT& pageAreaPixels, const RECT& control, SIZE text);

// A colour as the preview shows it: inverted first, then lightened for toner saving.
COLORREF PreviewColour(COLORREF colour, bool inverted, bool lighter);
uint8_t PreviewComponent(uint8_t component, bool inverted, bool lighter);

// Text heights on a page, in logical units, for a type size in points: the page stands for
// the sheet it is shrunk from.  On 11x17 and A3 booklets a page is a full sheet of its own.
int32_t PageTextHeight(int32_t points, int32_t resolution, const RECT& page, const RECT& sheet, bool largeBooklet);
// The page numbers' height (400 points, shrunk with the page).
int32_t PageNumberHeight(int32_t resolution, const RECT& page, const RECT& sheet, bool largeBooklet);
// Page numbers show only with more than one page on a sheet, never on a booklet.
bool ShowsPageNumbers(const GPreviewLayout& layout);

// The diagonal watermark angle of a sheet in whole degrees; 0 when the width is not positive.
int32_t DiagonalAngle(int32_t width, int32_t height);

// A shading name's grey value ("Lightest" 255 ... "Darkest" 0); any other name 224.
int32_t ShadeValue(const std::u16string& name);
// The shading name a stored shading value shows as.
std::u16string ShadeName(int32_t value);
// The colour name of stored red, green and blue; any unlisted mix is "Gray".
std::u16string WatermarkColourName(int32_t red, int32_t green, int32_t blue);
// The colour of a watermark of the colour name at the shading value.  Colours count the
// lightest shading 255 as 232 so that they stay visible; grey keeps it (a lightest grey
// watermark is white).
COLORREF WatermarkColour(const std::u16string& colourName, int32_t shade);

// Where the text of the size starts so that, turned by the angle (degrees, counterclockwise),
// it is centred on the point.
POINT WatermarkStart(POINT centre, SIZE text, int32_t angle);
