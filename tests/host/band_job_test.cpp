// Banded pages with the shipped model: the render mode chosen with trvsettings, the job played
// by trvhost (which draws a banded page once a band, shifted to the band's origin), and the
// printed page rebuilt from its raster rows.
//
// Worked by hand for Letter at 600 dpi: the page is 5100 x 6600 dots and its printable area
// starts at (100, 100), 4900 x 6400; the band bitmap is 8-bit grey, rows of 5100 bytes, so a
// band holds 6600 x 5100 / 3 / 5100 = 2200 rows, down to a multiple of 16: 2192, and the page
// takes 4 bands.  A band goes out as one raster transfer at its top, cut to the printable
// area: rows 0-2191, 2192-4383 and 4384-6399 of the drawing (2016 rows); the fourth band,
// rows 6576-6599, lies below the printable area and prints nothing.  The model's job makes the
// logical page the whole sheet, so drawing (x, y) is paper (x + 100, y + 100), and PCL dot
// (x, y) is paper dot (x, y).
#include "os/win32k/eng_host_objects.h"
#include "tests/host/chosen_job.h"
#include "tests/host/ddi_pdev.h"
#include "tests/host/raster_pages.h"
#include "winnt/device_nt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kMargin = 100;
constexpr int kBandRows = 2192;
const rasterpages::Geometry kLetter = {5100, 6600, 0, 0};
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Box {
  int left, top, right, bottom;
  Box Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
  Box Shrunk(int by) const { return Grown(-by); }
  long Area() const { return long(right - left) * long(bottom - top); }
};

// A box of the drawing on the paper (at scale s, from a cell's origin on the paper).
Box OnPaper(const Box& drawn, double s = 1.0, int originX = kMargin, int originY = kMargin) {
  return {originX + int(std::lround(drawn.left * s)), originY + int(std::lround(drawn.top * s)),
          originX + int(std::lround(drawn.right * s)), originY + int(std::lround(drawn.bottom * s))};
}

long Ink(const rasterpages::Page& page, const Box& box) {
  return page.CountInk(box.left, box.top, box.right, box.bottom);
}

// The background box of a line of text as GDI hands it to the driver.
Box TextBox(const std::u16string& text, int x, int y, int size) {
  FONTOBJ* font = EngHostCreateFont(kFont, ULONG(size), 0);
  EXPECT_NE(font, nullptr);
  if (!font) return {};
  STROBJ* string = EngHostCreateString(font, text.data(), ULONG(text.size()), POINTL{x, y}, TRUE);
  EXPECT_NE(string, nullptr);
  Box box{};
  if (string)
    box = {string->rclBkGround.left, string->rclBkGround.top, string->rclBkGround.right, string->rclBkGround.bottom};
  EngHostDeleteString(string);
  EngHostDeleteFont(font);
  return box;
}

std::string Polygon(const std::vector<std::pair<long, long>>& points) {
  std::string text;
  for (const auto& p : points)
    text += (text.empty() ? "" : " ") + std::to_string(p.first) + "," + std::to_string(p.second);
  return text;
}

std::string RectanglePath(const Box& b, const std::string& fill = "0") {
  return "path points=\"" + Polygon({{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}}) +
         "\" close fill=" + fill + "\n";
}

// The page of the checks: a black rectangle across the first band boundary, a grey ellipse, a
// line of DejaVu Sans and a 64 x 64 checker of four squares (black top left and bottom right)
// stretched to 256 x 256.
const Box kRectangle = {1000, 2000, 2000, 2400};
const Box kEllipseBox = {2600, 2800, 4400, 4000};
const std::u16string kLine = u"Banded text in DejaVu Sans";
constexpr int kLineX = 600, kLineY = 4600, kLineSize = 100;
const Box kBitmap = {600, 5200, 856, 5456};

std::string EllipsePath() {
  std::vector<std::pair<long, long>> points;
  const double cx = (kEllipseBox.left + kEllipseBox.right) / 2.0, cy = (kEllipseBox.top + kEllipseBox.bottom) / 2.0;
  const double rx = (kEllipseBox.right - kEllipseBox.left) / 2.0, ry = (kEllipseBox.bottom - kEllipseBox.top) / 2.0;
  for (int i = 0; i < 72; ++i) {
    const double angle = 2 * M_PI * i / 72;
    points.push_back({std::lround(cx + rx * std::cos(angle)), std::lround(cy + ry * std::sin(angle))});
  }
  return "path points=\"" + Polygon(points) + "\" close fill=0x808080\n";
}

std::string MixedPage(const std::string& more = "") {
  return RectanglePath(kRectangle) + EllipsePath() + "text \"Banded text in DejaVu Sans\" x=" + std::to_string(kLineX) +
         " y=" + std::to_string(kLineY) + " size=" + std::to_string(kLineSize) + "\n" + "bitmap file=\"" +
         std::string(TRV_FIXTURES) + "/host/checker64.png\" x=" + std::to_string(kBitmap.left) +
         " y=" + std::to_string(kBitmap.top) + " w=256 h=256\n" + more;
}

std::string Job(const std::vector<std::string>& pages) {
  std::string script = "start-doc name=Bands\n";
  for (const std::string& page : pages) script += "start-page\n" + page + "send-page\n";
  return script + "end-doc\n";
}

class BandJobTest : public ChosenJobTest {
 protected:
  std::vector<rasterpages::Page> PrintPages(const std::vector<std::string>& choices, const std::string& script,
                                            const rasterpages::Geometry& geometry = kLetter) {
    ProgramRun run = Print(choices.empty() ? std::string() : ChosenDevMode(choices), script);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_TRUE(rasterpages::ReadPages(run.output, geometry, &pages, &error)) << error;
    return pages;
  }
};

// The three transfers of a banded Letter page.
void ExpectLetterBands(const rasterpages::Page& page) {
  ASSERT_EQ(page.transfers.size(), 3u);
  const int rows[3] = {kBandRows, kBandRows, 6400 - 2 * kBandRows};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page.transfers[i].x, kMargin);  // the printable left edge on the sheet
    EXPECT_EQ(page.transfers[i].y, kMargin + i * kBandRows);
    EXPECT_EQ(page.transfers[i].width, 4900);
    EXPECT_EQ(page.transfers[i].rows, rows[i]);
  }
  EXPECT_EQ(page.outside, 0);
}

// What the bands of the mixed page hold whatever the render mode draws into them.
void ExpectRasterOfMixedPage(const rasterpages::Page& page) {
  // The rectangle is black exactly over its extent, across the boundary between bands 1 and 2
  // (paper row 2292) too.
  const Box rectangle = OnPaper(kRectangle);
  EXPECT_EQ(Ink(page, rectangle), rectangle.Area());
  EXPECT_EQ(Ink(page, rectangle.Grown(1)), rectangle.Area());
  // The ellipse is dithered from the band's grey 128: about half of its dots set, none outside
  // its box.
  const Box ellipse = OnPaper(kEllipseBox);
  const long grey = Ink(page, ellipse);
  const double area = M_PI * (kEllipseBox.right - kEllipseBox.left) * (kEllipseBox.bottom - kEllipseBox.top) / 4;
  EXPECT_GT(grey, long(area * 0.4));
  EXPECT_LT(grey, long(area * 0.6));
  EXPECT_EQ(Ink(page, ellipse.Grown(20)), grey);
  // The checker: its black squares black, its white ones clear, nothing around it.
  const Box bitmap = OnPaper(kBitmap);
  const Box topLeft = {bitmap.left, bitmap.top, bitmap.left + 128, bitmap.top + 128};
  const Box topRight = {bitmap.left + 128, bitmap.top, bitmap.right, bitmap.top + 128};
  const Box bottomLeft = {bitmap.left, bitmap.top + 128, bitmap.left + 128, bitmap.bottom};
  const Box bottomRight = {bitmap.left + 128, bitmap.top + 128, bitmap.right, bitmap.bottom};
  EXPECT_EQ(Ink(page, topLeft.Shrunk(2)), topLeft.Shrunk(2).Area());
  EXPECT_EQ(Ink(page, bottomRight.Shrunk(2)), bottomRight.Shrunk(2).Area());
  EXPECT_EQ(Ink(page, topRight.Shrunk(2)), 0);
  EXPECT_EQ(Ink(page, bottomLeft.Shrunk(2)), 0);
  EXPECT_EQ(Ink(page, bitmap.Grown(20)), Ink(page, bitmap));
}

TEST_F(BandJobTest, AlwaysBandingPrintsThePageAsBandsOfRaster) {
  std::vector<rasterpages::Page> pages = PrintPages({"render-mode=3"}, Job({MixedPage()}));
  ASSERT_EQ(pages.size(), 1u);
  const rasterpages::Page& page = pages[0];
  ExpectLetterBands(page);
  ExpectRasterOfMixedPage(page);
  // The text is drawn into the band: dark dots inside its box, none around it, and no text
  // sent as characters.
  const Box text = OnPaper(TextBox(kLine, kLineX, kLineY, kLineSize));
  EXPECT_GT(Ink(page, text), 2000);
  EXPECT_EQ(Ink(page, text.Grown(30)), Ink(page, text));
  EXPECT_EQ(page.plain.find("Banded"), std::string::npos);
  // Everything inked is one of the four drawings.
  const long drawn =
      Ink(page, OnPaper(kRectangle)) + Ink(page, OnPaper(kEllipseBox)) + Ink(page, text) + Ink(page, OnPaper(kBitmap));
  EXPECT_EQ(page.CountInk(0, 0, kLetter.width, kLetter.height), drawn);
}

TEST_F(BandJobTest, BandingWhenNeededSendsTheTextOnceAsTextAndItsBoxIntoEveryBand) {
  // A second line whose grey opaque box crosses the boundary between bands 1 and 2, and an
  // underlined third.
  const std::u16string boxed = u"Boxed across the band";
  const std::string moreLines =
      "text \"Boxed across the band\" x=2600 y=2230 size=100 opaque=0xC0C0C0\n"
      "text \"Underlined once\" x=2600 y=5300 size=100 underline\n";
  std::vector<rasterpages::Page> pages = PrintPages({"render-mode=2"}, Job({MixedPage(moreLines)}));
  ASSERT_EQ(pages.size(), 1u);
  const rasterpages::Page& page = pages[0];
  // Besides the three bands, the raster under the boxed line goes before the line: its box's
  // part in band 1 while GDI draws band 1, its part in band 2 while it draws band 2, each a
  // transfer within the box.
  const Box box = OnPaper(TextBox(boxed, 2600, 2230, 100));
  const int boundary = kMargin + kBandRows;
  ASSERT_EQ(page.transfers.size(), 5u);
  rasterpages::Page bands = page;
  bands.transfers = {page.transfers[1], page.transfers[3], page.transfers[4]};
  ExpectLetterBands(bands);
  const rasterpages::Transfer& upper = page.transfers[0];
  const rasterpages::Transfer& lower = page.transfers[2];
  EXPECT_EQ(upper.y, box.top);
  EXPECT_EQ(upper.y + upper.rows, boundary);
  EXPECT_EQ(lower.y, boundary);
  EXPECT_EQ(lower.y + lower.rows, box.bottom);
  for (const rasterpages::Transfer* part : {&upper, &lower}) {
    EXPECT_GE(part->x, box.left);
    EXPECT_LE(part->x + part->width, box.right);
  }
  ExpectRasterOfMixedPage(page);
  // Each line reaches the printer as characters of a soft font, once, on the round of the band
  // that holds its last row: after every raster beneath it, before the raster of its band.  (A
  // transfer's plain offset is where the plain bytes stood when it began: what is written at
  // that offset came after it.)
  const Box text = OnPaper(TextBox(kLine, kLineX, kLineY, kLineSize));
  EXPECT_EQ(Ink(page, text), 0);
  const size_t sent = page.plain.find("Banded text in DejaVu Sans");
  ASSERT_NE(sent, std::string::npos);
  EXPECT_EQ(page.plain.find("Banded", sent + 1), std::string::npos);
  EXPECT_GE(sent, page.transfers[3].plainOffset);
  EXPECT_LT(sent, page.transfers[4].plainOffset);
  const size_t boxedText = page.plain.find("Boxed across the band");
  ASSERT_NE(boxedText, std::string::npos);
  EXPECT_EQ(page.plain.find("Boxed", boxedText + 1), std::string::npos);
  EXPECT_GE(boxedText, lower.plainOffset);
  EXPECT_LT(boxedText, page.transfers[3].plainOffset);
  // The soft font goes with the first line sent.
  EXPECT_GT(page.bytes.find("\x1b)s"), lower.offset);
  EXPECT_LT(page.bytes.find("\x1b)s"), page.transfers[3].offset);
  // Its opaque box is painted once, as raster, in both bands it lies in; no band paints it as
  // a GL/2 rectangle besides.
  ASSERT_LT(box.top, boundary);
  ASSERT_GT(box.bottom, boundary);
  const Box inFirst = {box.left, box.top, box.right, boundary};
  const Box inSecond = {box.left, boundary, box.right, box.bottom};
  EXPECT_GT(Ink(page, inFirst), inFirst.Area() / 10);
  EXPECT_LT(Ink(page, inFirst), inFirst.Area() / 2);
  EXPECT_GT(Ink(page, inSecond), inSecond.Area() / 10);
  EXPECT_LT(Ink(page, inSecond), inSecond.Area() / 2);
  EXPECT_EQ(Ink(page, box.Grown(20)), Ink(page, box));
  // The one GL/2 rectangle of the page is the underline, sent with its text on the third band:
  // GDI paints nothing of it into the bands.
  const size_t underline = page.plain.find("RQ");
  ASSERT_NE(underline, std::string::npos);
  EXPECT_EQ(page.plain.find("RQ", underline + 1), std::string::npos);
  EXPECT_GE(underline, page.transfers[3].plainOffset);
  EXPECT_LT(underline, page.transfers[4].plainOffset);
  const Box underlined = OnPaper(TextBox(u"Underlined once", 2600, 5300, 100));
  EXPECT_EQ(Ink(page, underlined.Grown(30)), 0);
}

TEST_F(BandJobTest, FourUpBandsEachPageAtItsCellsScale) {
  // The N-up placements of the model's Letter, 4 pages a sheet: s = 2431/5100 and the pages'
  // printable areas from paper (149, 167), (2610, 167), (149, 3378), (2610, 3378).  The band
  // bitmap is the surface (the paper) at that scale, 2431 x 3146; its rows of 2432 bytes make
  // bands of 3146 / 3 = 1048, down to 1040 rows.  The page is its printable area, 4900 x 6400,
  // which is 2335 x 3050 at that scale: each band stops there, the page's right edge, and the
  // third band of 3050 - 2080 = 970 rows is the last sent.  What the bitmap holds beyond is
  // past the page's edge, in the cell's spare and the next cell.
  const double s = 2431.0 / 5100.0;
  const int cells[4][2] = {{149, 167}, {2610, 167}, {149, 3378}, {2610, 3378}};
  const Box text = TextBox(kLine, kLineX, kLineY, kLineSize);
  std::vector<std::string> script;
  for (int n = 0; n < 4; ++n) {
    // Page n's rectangle moves n x 700 to the right; the first page also has the text.
    const Box rectangle = {kRectangle.left + 700 * n, kRectangle.top, kRectangle.right + 700 * n, kRectangle.bottom};
    script.push_back(RectanglePath(rectangle) +
                     (n == 0 ? "text \"Banded text in DejaVu Sans\" x=600 y=4600 size=100\n" : ""));
  }
  std::vector<rasterpages::Page> pages = PrintPages({"render-mode=3", "pages-per-sheet=4"}, Job(script));
  ASSERT_EQ(pages.size(), 1u);
  const rasterpages::Page& sheet = pages[0];
  ASSERT_EQ(sheet.transfers.size(), 12u);
  EXPECT_EQ(sheet.outside, 0);
  long drawn = 0;
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n + 1);
    const int rows[3] = {1040, 1040, 970};
    for (int band = 0; band < 3; ++band) {
      const rasterpages::Transfer& transfer = sheet.transfers[size_t(3 * n + band)];
      EXPECT_EQ(transfer.x, cells[n][0]);  // the page's left edge on the sheet
      EXPECT_EQ(transfer.y, cells[n][1] + 1040 * band);
      EXPECT_EQ(transfer.width, 2335);
      EXPECT_EQ(transfer.rows, rows[band]);
    }
    // The rectangle in its cell at the cell's scale.  The bands are averaged down to the pixels
    // the cell holds, so an edge pixel may be a grey whose dither leaves a dot white: an edge
    // may move by two dots inwards (and a band boundary by one outwards).
    const Box rectangle =
        OnPaper({kRectangle.left + 700 * n, kRectangle.top, kRectangle.right + 700 * n, kRectangle.bottom}, s,
                cells[n][0], cells[n][1]);
    EXPECT_EQ(Ink(sheet, rectangle.Shrunk(2)), rectangle.Shrunk(2).Area());
    const long cellInk = sheet.CountInk(cells[n][0], cells[n][1], cells[n][0] + 2335, cells[n][1] + 3050);
    drawn += cellInk;
    if (n > 0) {
      EXPECT_EQ(Ink(sheet, rectangle.Grown(1)), cellInk);
      continue;
    }
    // The text went into the scaled band as a stencil: dark dots inside its scaled box.
    const Box scaledText = OnPaper(text, s, cells[0][0], cells[0][1]);
    EXPECT_GT(Ink(sheet, scaledText.Grown(1)), 300);
    EXPECT_EQ(Ink(sheet, rectangle.Grown(1)) + Ink(sheet, scaledText.Grown(1)), cellInk);
  }
  EXPECT_EQ(sheet.CountInk(0, 0, kLetter.width, kLetter.height), drawn);
  EXPECT_EQ(sheet.plain.find("Banded"), std::string::npos);
}

TEST_F(BandJobTest, EveryPageOfAJobIsItsOwnRasterPage) {
  // Page n has its rectangle n x 1100 to the right: a band keeps nothing of the page before.
  std::vector<std::string> script;
  for (int n = 0; n < 3; ++n) {
    script.push_back(RectanglePath(
        {kRectangle.left + 1100 * n, kRectangle.top, kRectangle.right - 300 + 1100 * n, kRectangle.bottom}));
  }
  std::vector<rasterpages::Page> pages = PrintPages({"render-mode=3"}, Job(script));
  ASSERT_EQ(pages.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n + 1);
    const rasterpages::Page& page = pages[size_t(n)];
    ExpectLetterBands(page);
    const Box rectangle =
        OnPaper({kRectangle.left + 1100 * n, kRectangle.top, kRectangle.right - 300 + 1100 * n, kRectangle.bottom});
    EXPECT_EQ(Ink(page, rectangle), rectangle.Area());
    EXPECT_EQ(page.CountInk(0, 0, kLetter.width, kLetter.height), rectangle.Area());
  }
}

TEST_F(BandJobTest, WithoutARenderModeTheJobPrintsDirectlyAsBefore) {
  const std::string script = Job({MixedPage()});
  ProgramRun plain = Print("", script);
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  for (const char* choice : {"", "render-mode=0", "render-mode=1"}) {
    SCOPED_TRACE(choice);
    ProgramRun chosen =
        Print(ChosenDevMode(*choice ? std::vector<std::string>{choice} : std::vector<std::string>{}), script);
    ASSERT_EQ(chosen.status, 0) << chosen.stderrText;
    EXPECT_EQ(chosen.output, plain.output);
  }
  // Direct: the shapes are GL/2, the text characters, and only the bitmap is raster.
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(plain.output, kLetter, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].transfers.size(), 1u);
  EXPECT_EQ(pages[0].transfers[0].rows, 256);
  EXPECT_NE(pages[0].plain.find("Banded text in DejaVu Sans"), std::string::npos);
  EXPECT_EQ(Ink(pages[0], OnPaper(kRectangle)), 0);
}

// In process: the band geometry behind those transfers, and the band bitmap kept from page to
// page.
class BandGeometryTest : public DdiPdevTest {};

TEST_F(BandGeometryTest, ALetterPageTakesFourBandsAndTheNextPageTheSameBitmap) {
  EngUnlockSurface(pso_);
  pso_ = nullptr;
  DrvDisableSurface(pdev_);
  GDeviceNT* device = DeviceOfPdev(pdev_);
  ASSERT_NE(device, nullptr);
  device->SetRenderMode(3);
  surface_ = DrvEnableSurface(pdev_);
  ASSERT_NE(surface_, nullptr);
  pso_ = EngLockSurface(surface_);
  ASSERT_NE(pso_, nullptr);
  ASSERT_TRUE(StartDocument(u"Bands"));
  SURFOBJ* firstBitmap = nullptr;
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page + 1);
    ASSERT_TRUE(DrvStartPage(pso_));
    POINTL origin = {5, 5};
    ASSERT_TRUE(DrvStartBanding(pso_, &origin));
    SURFOBJ* bitmap = device->GetBandManager().GetBandSurface();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->sizlBitmap.cx, 5100);
    EXPECT_EQ(bitmap->lDelta, 5100);
    EXPECT_EQ(device->GetBandManager().GetBandHeight(), kBandRows);
    if (page == 0) firstBitmap = bitmap;
    EXPECT_EQ(bitmap, firstBitmap);
    std::vector<LONG> tops;
    while (origin.x != -1 && tops.size() < 10) {
      tops.push_back(origin.y);
      ASSERT_TRUE(DrvNextBand(pso_, &origin));
    }
    EXPECT_EQ(tops, (std::vector<LONG>{0, kBandRows, 2 * kBandRows, 3 * kBandRows}));
  }
  ASSERT_TRUE(DrvEndDoc(pso_, 0));
}

}  // namespace
