// Drawing into bitmaps through the gdi32 calls: exact pixels on small bitmaps worked out from
// the geometry of each call, the DC's mapping and clip, bitmap formats, and PNG files.
#include "os/win32/gdi.h"

#include "tests/support/temp_dir.h"
#include "tests/win32/png_writer.h"

#include <gtest/gtest.h>
#include <fstream>

namespace {

// Draws on small bitmaps through gdi32 calls and compares single pixels with values worked out by
// hand from each call's geometry, raster operation, mapping and clip. Most tests draw on a Canvas,
// a memory DC that holds its own white bitmap and cleans up when it goes out of scope. The window
// test instead reaches a Canvas's bitmap through a callback that stands for the window layer. The
// fixture checks that the number of live GDI objects is the same after a test as before it, so
// brushes, pens and DCs made outside a Canvas have to be given back by hand.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kOlive = RGB(128, 128, 0);

// A memory DC with a bitmap of its own, white to start with; everything goes at the end.
class Canvas {
 public:
  // Only a depth of 1 is told apart: it makes a monochrome bitmap, and any other value gives a
  // bitmap in the screen's format. The white fill is needed because neither way of making the
  // bitmap sets its pixels.
  Canvas(INT width, INT height, UINT bpp) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = bpp == 1 ? CreateBitmap(width, height, 1, 1, nullptr) : ColourBitmap(width, height);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The order matters: a bitmap cannot be deleted while a DC holds it, so the DC's first bitmap
  // goes back in before this one is deleted.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The rectangle passes through the DC's current mapping and clip. The isotropic test relies on
  // this to fill in logical units, and the clip test to fill only the clipped part.
  void Fill(const RECT& r, COLORREF color) const {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  HDC dc;
  HBITMAP bitmap;

 private:
  // The screen DC is what makes the bitmap a colour one. A new memory DC holds a monochrome
  // bitmap, and a bitmap made compatible with it would be monochrome too.
  static HBITMAP ColourBitmap(INT width, INT height) {
    HDC screen = GetDC(nullptr);
    HBITMAP made = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return made;
  }
  HGDIOBJ old;
};

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetStockObject(WHITE_BRUSH);  // stock objects are made once and are not counted
    live_ = GdiHostLiveObjects();
  }
  // Runs after the test body has returned, so the Canvas objects declared there have already given
  // up their bitmaps and DCs.
  void TearDown() override { EXPECT_EQ(GdiHostLiveObjects(), live_) << "a GDI object was left behind"; }
  size_t live_ = 0;
};

TEST_F(GdiTest, FloodFillFromTheCornerRecoloursTheOutsideOfAFrameOnly) {
  Canvas canvas(8, 8, 32);
  HBRUSH black = CreateSolidBrush(kBlack);
  // Right and bottom are exclusive, so the one-pixel frame lies on rows and columns 1 and 6 and
  // leaves a ring one pixel wide outside it.
  RECT frame{1, 1, 7, 7};
  ASSERT_TRUE(FrameRect(canvas.dc, &frame, black));
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(canvas.dc, red);
  // A surface fill spreads from the seed over connected pixels of the given colour. The white
  // inside the frame has that colour too but is cut off by the closed black frame, so it stays
  // white.
  ASSERT_TRUE(ExtFloodFill(canvas.dc, 0, 0, kWhite, FLOODFILLSURFACE));
  SelectObject(canvas.dc, old);
  for (INT y = 0; y < 8; ++y) {
    for (INT x = 0; x < 8; ++x) {
      const bool outside = x == 0 || y == 0 || x == 7 || y == 7;
      const bool onFrame = !outside && (x == 1 || y == 1 || x == 6 || y == 6);
      const COLORREF want = outside ? kRed : onFrame ? kBlack : kWhite;
      EXPECT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
    }
  }
  // A seed on a pixel of another colour fills nothing.
  EXPECT_FALSE(ExtFloodFill(canvas.dc, 1, 1, kWhite, FLOODFILLSURFACE));
  DeleteObject(black);
  DeleteObject(red);
}

TEST_F(GdiTest, MaskedImageShowsWhereTheMaskIsBlack) {
  Canvas target(4, 1, 32), image(4, 1, 32), mask(4, 1, 1);
  target.Fill(RECT{0, 0, 4, 1}, kBlue);
  image.Fill(RECT{0, 0, 4, 1}, kRed);
  // The leftmost pixel is the top bit and a set bit is white: 0xA0 is 1010 in its upper half. The
  // second byte is there because each row is padded to 16 bits.
  const BYTE bits[2] = {0xA0, 0x00};  // white, black, white, black
  HBITMAP maskBits = CreateBitmap(4, 1, 1, 1, bits);
  HGDIOBJ old = SelectObject(mask.dc, maskBits);
  // The masked copy takes three steps. Blue XOR red is magenta everywhere; AND with the mask keeps
  // magenta under white and gives black under black; the second XOR with red turns magenta back
  // into blue and black into red.
  ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCINVERT));
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCINVERT));
  const COLORREF want[4] = {kBlue, kRed, kBlue, kRed};
  for (INT x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(target.dc, x, 0), want[x]) << x;
  // The Canvas's own bitmap goes back in first, both so that maskBits can be deleted and so that
  // the Canvas destructor finds its DC as it left it.
  SelectObject(mask.dc, old);
  DeleteObject(maskBits);
}

TEST_F(GdiTest, ColourToMonochromeMakesTheBackgroundColourWhite) {
  Canvas colour(4, 1, 32), mono(4, 1, 1);
  colour.Fill(RECT{0, 0, 1, 1}, kOlive);
  colour.Fill(RECT{1, 0, 2, 1}, kRed);
  colour.Fill(RECT{2, 0, 3, 1}, kOlive);
  // The background colour is set on the source DC, as that is the one consulted when colour is
  // turned into monochrome.
  SetBkColor(colour.dc, kOlive);
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
  // White is not the background colour here, so it turns black.
  const COLORREF want[4] = {kWhite, kBlack, kWhite, kBlack};
  for (INT x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(mono.dc, x, 0), want[x]) << x;
}

TEST_F(GdiTest, MonochromeToColourTakesTheTextAndBackgroundColours) {
  Canvas mono(2, 1, 1), colour(2, 1, 32);
  mono.Fill(RECT{0, 0, 1, 1}, kBlack);
  // In this direction the destination DC's colours count: black source pixels take its text
  // colour, white ones its background colour. Pixel 0 was filled black and becomes red, pixel 1 is
  // still white and becomes blue.
  SetTextColor(colour.dc, kRed);
  SetBkColor(colour.dc, kBlue);
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(colour.dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(colour.dc, 1, 0), kBlue);
}

TEST_F(GdiTest, PatInvertTwiceGivesThePixelsBack) {
  Canvas canvas(8, 8, 32);
  canvas.Fill(RECT{0, 0, 4, 8}, kOlive);
  HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0xF0, 0x33));
  HGDIOBJ old = SelectObject(canvas.dc, brush);
  // Columns 2 to 5 straddle the olive and white halves, so one call shows both results. Olive
  // gives 0x80 ^ 0x0F = 0x8F, 0x80 ^ 0xF0 = 0x70 and 0x33; white gives the brush's complement, F0
  // 0F CC.
  ASSERT_TRUE(PatBlt(canvas.dc, 2, 2, 4, 4, PATINVERT));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), RGB(128 ^ 0x0F, 128 ^ 0xF0, 0x33));
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0xF0, 0x0F, 0xCC));
  EXPECT_EQ(GetPixel(canvas.dc, 6, 6), kWhite);
  ASSERT_TRUE(PatBlt(canvas.dc, 2, 2, 4, 4, PATINVERT));
  for (INT y = 0; y < 8; ++y) {
    for (INT x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, y), x < 4 ? kOlive : kWhite) << x << "," << y;
  }
  SelectObject(canvas.dc, old);
  DeleteObject(brush);
}

TEST_F(GdiTest, StretchBltWithANegativeWidthReversesTheColumns) {
  Canvas source(4, 2, 32), target(4, 2, 32), wide(8, 2, 32);
  const COLORREF columns[4] = {kRed, kBlue, kOlive, kBlack};
  for (INT x = 0; x < 4; ++x) source.Fill(RECT{x, 0, x + 1, 2}, columns[x]);
  // A width of -4 from x = 4 covers columns 3 down to 0, so source column 0 lands in column 3,
  // column 1 in column 2, and so on.
  ASSERT_TRUE(StretchBlt(target.dc, 4, 0, -4, 2, source.dc, 0, 0, 4, 2, SRCCOPY));
  for (INT x = 0; x < 4; ++x) {
    EXPECT_EQ(GetPixel(target.dc, x, 0), columns[3 - x]) << x;
    EXPECT_EQ(GetPixel(target.dc, x, 1), columns[3 - x]) << x;
  }
  // Twice as wide: each column twice.
  ASSERT_TRUE(StretchBlt(wide.dc, 0, 0, 8, 2, source.dc, 0, 0, 4, 2, SRCCOPY));
  for (INT x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(wide.dc, x, 1), columns[x / 2]) << x;
}

TEST_F(GdiTest, IsotropicMappingKeepsUnitsSquareAndDPtoLPInvertsIt) {
  Canvas canvas(200, 100, 32);
  SetMapMode(canvas.dc, MM_ISOTROPIC);
  // The window extent is set before the viewport extent, because isotropic mode shrinks the
  // viewport to fit the window extent in force. Here x would scale by 200/1000 and y by 100/1000;
  // the smaller, 0.1, is used for both, so (1000, 1000) becomes (100, 100) and not (200, 100).
  SetWindowExtEx(canvas.dc, 1000, 1000, nullptr);
  SetViewportExtEx(canvas.dc, 200, 100, nullptr);
  POINT points[2] = {{1000, 1000}, {500, 0}};
  ASSERT_TRUE(LPtoDP(canvas.dc, points, 2));
  EXPECT_EQ(points[0].x, 100);
  EXPECT_EQ(points[0].y, 100);
  EXPECT_EQ(points[1].x, 50);
  EXPECT_EQ(points[1].y, 0);
  ASSERT_TRUE(DPtoLP(canvas.dc, points, 2));
  EXPECT_EQ(points[0].x, 1000);
  EXPECT_EQ(points[0].y, 1000);
  EXPECT_EQ(points[1].x, 500);
  // A rectangle in logical units lands at its device place.
  canvas.Fill(RECT{100, 100, 200, 200}, kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 100, 100), kRed);  // logical, device (10, 10)
  // GetPixel takes logical coordinates as well. Back in MM_TEXT one unit is one pixel, so the next
  // checks read device pixels: 100 to 200 logical became 10 to 19, with 20 the first one outside.
  SetMapMode(canvas.dc, MM_TEXT);
  EXPECT_EQ(GetPixel(canvas.dc, 10, 10), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 19, 19), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 20, 20), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 9, 10), kWhite);
}

TEST_F(GdiTest, LinesShapesAndPens) {
  Canvas canvas(40, 40, 32);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ oldPen = SelectObject(canvas.dc, dot);
  MoveToEx(canvas.dc, 0, 1, nullptr);
  // LineTo leaves out its end point, so the line covers x = 0 to 23, four full periods of six
  // pixels.
  ASSERT_TRUE(LineTo(canvas.dc, 24, 1));
  // Three pixels on, three off.
  for (INT x = 0; x < 24; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 1), x % 6 < 3 ? kBlack : kWhite) << x;
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kWhite);

  HPEN wide = CreatePen(PS_SOLID, 5, kBlue);
  // The pen that comes back here is the dotted one and is not kept: oldPen must go on holding the
  // DC's first pen for the clean-up at the end.
  SelectObject(canvas.dc, wide);
  MoveToEx(canvas.dc, 5, 10, nullptr);
  ASSERT_TRUE(LineTo(canvas.dc, 25, 10));
  // Five wide about y = 10: the band 7.5 to 12.5 holds rows 8 to 11 whichever way its edges fall.
  for (INT y = 8; y <= 11; ++y) EXPECT_EQ(GetPixel(canvas.dc, 15, y), kBlue) << y;
  // Rows 7 and 12 lie at the band's edges and are not checked, as rounding may put them on either
  // side; 6 and 13 are clear of it. Column 15 is halfway along, away from the line's ends.
  EXPECT_EQ(GetPixel(canvas.dc, 15, 6), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 15, 13), kWhite);

  // Without the null pen the wide blue one would draw the outline over the fill. The slanted side
  // is x + (y - 20) = 16: (2, 22) gives 4 and lies inside, (12, 32) gives 24 and lies outside.
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(canvas.dc, red);
  const POINT triangle[3] = {{0, 20}, {16, 20}, {0, 36}};
  ASSERT_TRUE(Polygon(canvas.dc, triangle, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 2, 22), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 12, 32), kWhite);

  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  // The right and bottom edges are exclusive, so the black outline runs through column 29 and row
  // 27. The inside is red because the brush from the polygon is still selected.
  ASSERT_TRUE(Rectangle(canvas.dc, 22, 22, 30, 28));
  EXPECT_EQ(GetPixel(canvas.dc, 22, 22), kBlack);
  EXPECT_EQ(GetPixel(canvas.dc, 29, 27), kBlack);
  EXPECT_EQ(GetPixel(canvas.dc, 25, 25), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 30, 28), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 30, 25), kWhite);

  SelectObject(canvas.dc, oldPen);
  SelectObject(canvas.dc, oldBrush);
  DeleteObject(dot);
  DeleteObject(wide);
  DeleteObject(red);
}

TEST_F(GdiTest, ClipAndSavedStates) {
  Canvas canvas(10, 10, 32);
  const INT level = SaveDC(canvas.dc);
  ASSERT_EQ(level, 1);
  EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 2, 8, 8), SIMPLEREGION);
  // Clips only ever narrow: columns 2 to 7 and rows 2 to 7 cut with columns 5 to 9 leave columns 5
  // to 7 and rows 2 to 7. The fill of the whole canvas reaches just those pixels.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 0, 10, 10), SIMPLEREGION);
  canvas.Fill(RECT{0, 0, 10, 10}, kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 5, 2), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 7, 7), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 4, 4), CLR_INVALID);  // outside the clip
  // -1 restores the newest saved state and takes it off the stack. The full clip is back, so
  // pixels outside the old one can be read again and prove to be untouched.
  ASSERT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_EQ(GetPixel(canvas.dc, 4, 4), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 8, 8), kWhite);
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));  // nothing saved any more
  // Left equals right, so nothing is left to draw in and the region comes back empty rather than
  // as an error.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 3, 3, 3, 9), NULLREGION);
}

TEST_F(GdiTest, FocusRectangleInvertsEveryOtherFramePixelAndGoesAwayTwice) {
  Canvas canvas(6, 5, 32);
  RECT r{0, 0, 6, 5};
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  for (INT y = 0; y < 5; ++y) {
    for (INT x = 0; x < 6; ++x) {
      // For a 6 x 5 rectangle the frame is column 0, column 5, row 0 and row 4. Those of its
      // pixels with an even x + y are inverted, from white to black.
      const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
      EXPECT_EQ(GetPixel(canvas.dc, x, y), frame && (x + y) % 2 == 0 ? kBlack : kWhite) << x << "," << y;
    }
  }
  // Inverting the same pixels again restores them, so the rectangle is removed by drawing it a
  // second time with the same coordinates.
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  for (INT x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 0), kWhite);
}

TEST_F(GdiTest, BitmapsDeviceCapsAndObjects) {
  HBITMAP mono = CreateBitmap(10, 3, 1, 1, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(mono, sizeof info, &info), static_cast<INT>(sizeof info));
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmHeight, 3);
  // Ten pixels need ten bits, and rows are rounded up to 16 bits, which makes 2 bytes.
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), nullptr);

  // A memory DC's own bitmap is monochrome, and so are the bitmaps made compatible with it.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(memory, 3, 3);
  ASSERT_EQ(GetObjectW(compatible, sizeof info, &info), static_cast<INT>(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HGDIOBJ old = SelectObject(memory, mono);
  // A bitmap is in one DC at a time and is not deleted while it is.
  HDC other = CreateCompatibleDC(memory);
  EXPECT_EQ(SelectObject(other, mono), nullptr);
  EXPECT_FALSE(DeleteObject(mono));
  SelectObject(memory, old);
  EXPECT_TRUE(DeleteObject(mono));
  // The handle died with the first deletion, so a second one is refused.
  EXPECT_FALSE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(compatible));
  // Deleting a stock object reports success but does nothing, which is why the same object can be
  // fetched again on the next line.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
  // The DC's own monochrome bitmap was selected back above, and the depth reported is that of the
  // bitmap it holds.
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 1);

  ASSERT_TRUE(GdiHostSetScreen(640, 480, 32));
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
  // A depth of 16 is refused here, while 32 was accepted above.
  EXPECT_FALSE(GdiHostSetScreen(640, 480, 16));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
  DeleteDC(other);
  DeleteDC(memory);
  EXPECT_FALSE(DeleteDC(memory));
}

// The window layer's answer for the tests' one window: the client area (10, 5)-(30, 25) of a
// 40 x 30 surface.
HBITMAP windowSurface = nullptr;
// A made-up handle: the callback only compares it and never looks behind it.
HWND const kWindow = reinterpret_cast<HWND>(0x1234);
// FALSE means that the window is not known, and GetDC then returns null. The surface comes from a
// file-level variable because the callback has no parameter for a test's own data, so a test sets
// windowSurface before it asks for a DC.
BOOL SurfaceOfWindow(HWND hWnd, HBITMAP* surface, RECT* client) {
  if (hWnd != kWindow) return FALSE;
  *surface = windowSurface;
  *client = RECT{10, 5, 30, 25};
  return TRUE;
}

TEST_F(GdiTest, WindowDcDrawsOnlyInTheClientAreaWithItsCornerAsOrigin) {
  Canvas surface(40, 30, 32);
  windowSurface = surface.bitmap;
  GdiHostSetWindowSurfaceProc(SurfaceOfWindow);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x999)), nullptr);
  // The bitmap stays selected in surface.dc while this DC draws into it. That gives two views of
  // the same pixels: dc counts from the client corner, surface.dc from the corner of the whole
  // surface.
  HDC dc = GetDC(kWindow);
  ASSERT_NE(dc, nullptr);

  HBRUSH red = CreateSolidBrush(kRed);
  RECT everything{-100, -100, 100, 100};
  ASSERT_TRUE(FillRect(dc, &everything, red));
  for (INT y = 0; y < 30; ++y) {
    for (INT x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
      ASSERT_EQ(GetPixel(surface.dc, x, y), inside ? kRed : kWhite) << x << "," << y;
    }
  }
  // Device point (0, 0) is the client area's corner; the surface beyond it is not the window's.
  surface.Fill(RECT{10, 5, 11, 6}, kBlue);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
  // The client area is 20 x 20, so (19, 19) is its last pixel, at (29, 24) on the surface. Column
  // 20 and column -1 exist on the surface but cannot be read through this DC.
  EXPECT_EQ(GetPixel(dc, 19, 19), kRed);
  EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);

  // Device units are the client area's; the viewport origin moves logical points inside it.
  SetViewportOrgEx(dc, 2, 3, nullptr);
  POINT p{1, 1};
  ASSERT_TRUE(LPtoDP(dc, &p, 1));
  // (1, 1) moved by the origin (2, 3) is (3, 4). The client area's own offset of (10, 5) on the
  // surface does not show in device coordinates.
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  ASSERT_TRUE(DPtoLP(dc, &p, 1));
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 1);
  HBRUSH black = CreateSolidBrush(kBlack);
  ASSERT_TRUE(FrameRect(dc, &everything, black));  // its frame lies outside the client area
  // The clip is given in logical units: (0, 0)-(2, 2) is device (2, 3)-(4, 5), which is (12,
  // 8)-(14, 10) on the surface. Hence (12, 8) and (13, 9) turn black, while columns 11 and 14 stay
  // red.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 2, 2), SIMPLEREGION);
  ASSERT_TRUE(FillRect(dc, &everything, black));
  EXPECT_EQ(GetPixel(surface.dc, 12, 8), kBlack);
  EXPECT_EQ(GetPixel(surface.dc, 13, 9), kBlack);
  EXPECT_EQ(GetPixel(surface.dc, 14, 9), kRed);
  EXPECT_EQ(GetPixel(surface.dc, 11, 8), kRed);

  // The capabilities are the screen's; a window DC takes no bitmap and is released, not deleted.
  ASSERT_TRUE(GdiHostSetScreen(800, 600, 32));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  HBITMAP other = CreateBitmap(2, 2, 1, 1, nullptr);
  EXPECT_EQ(SelectObject(dc, other), nullptr);
  DeleteObject(other);
  // Both refusals have to leave the DC alive: DeleteDC does not apply to a window's DC, and
  // ReleaseDC wants the window it was made for. The matching release then works once.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(ReleaseDC(nullptr, dc));
  EXPECT_TRUE(ReleaseDC(kWindow, dc));
  EXPECT_FALSE(ReleaseDC(kWindow, dc));

  // Made directly over any bitmap; a client rectangle turned inside out is refused.
  RECT inverted{5, 5, 4, 6};
  EXPECT_EQ(GdiHostCreateWindowDc(kWindow, surface.bitmap, &inverted), nullptr);
  // A brush handle in the place of the bitmap is refused by its kind, even though it is a live GDI
  // object.
  EXPECT_EQ(GdiHostCreateWindowDc(kWindow, reinterpret_cast<HBITMAP>(red), &everything), nullptr);
  // The rectangle reaches past the 40 x 30 surface. Drawing is cut to the part that exists,
  // columns 35 to 39 and rows 25 to 29, so (39, 29) is the last pixel filled.
  RECT corner{35, 25, 45, 35};
  HDC direct = GdiHostCreateWindowDc(kWindow, surface.bitmap, &corner);
  ASSERT_NE(direct, nullptr);
  ASSERT_TRUE(FillRect(direct, &everything, black));
  EXPECT_EQ(GetPixel(surface.dc, 35, 25), kBlack);
  EXPECT_EQ(GetPixel(surface.dc, 39, 29), kBlack);
  EXPECT_EQ(GetPixel(surface.dc, 34, 29), kWhite);
  EXPECT_TRUE(ReleaseDC(kWindow, direct));

  // The callback is registered for the whole process, so it is taken away before the Canvas
  // deletes the bitmap that windowSurface still names. Without it GetDC knows no window.
  GdiHostSetWindowSurfaceProc(nullptr);
  EXPECT_EQ(GetDC(kWindow), nullptr);
  DeleteObject(red);
  DeleteObject(black);
}

TEST_F(GdiTest, DrawingSavedAsPngReadsBackPixelForPixel) {
  TempDir dir;
  const std::string path = dir.Path() + "/drawing.png";
  {
    // The inner scope deletes the canvas and its bitmap before the file is read, so the pixels
    // checked below can come only from the PNG.
    Canvas canvas(7, 5, 32);
    canvas.Fill(RECT{1, 1, 4, 3}, kRed);
    canvas.Fill(RECT{4, 2, 7, 5}, kOlive);
    ASSERT_TRUE(SaveBitmapPng(canvas.bitmap, path.c_str()));
  }
  HBITMAP read = LoadBitmapPng(path.c_str());
  ASSERT_NE(read, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, read);
  for (INT y = 0; y < 5; ++y) {
    for (INT x = 0; x < 7; ++x) {
      // The two fills meet at column 4 without overlapping. The olive one runs to the right and
      // bottom edges, so its test needs no upper limits.
      const COLORREF want = (x >= 1 && x < 4 && y >= 1 && y < 3) ? kRed : (x >= 4 && y >= 2) ? kOlive : kWhite;
      EXPECT_EQ(GetPixel(dc, x, y), want) << x << "," << y;
    }
  }
  SelectObject(dc, old);
  DeleteObject(read);
  DeleteDC(dc);
}

TEST_F(GdiTest, MalformedPngFilesAreRefused) {
  TempDir dir;
  std::vector<uint8_t> good = SolidPng(2, 2, 0xFF102030);
  std::vector<uint8_t> wide = good;
  // Offset 16 follows the 8-byte signature and the length and type of the header chunk, 4 bytes
  // each. It is the top byte of the big-endian width, so 2 becomes 0x7F000002.
  wide[16] = 0x7F;  // width 0x7F000002: larger than any bitmap
  // The damaged files are cut from a good one: the first 8 bytes are just the PNG signature, and
  // dropping 20 from the end removes the 12-byte end chunk and 8 bytes of what stands before it.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"cut in the image data", std::vector<uint8_t>(good.begin(), good.end() - 20)},
      {"not a picture", std::vector<uint8_t>(64, 0x41)},
      {"too wide", wide},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Path() + "/bad.png";
    // The stream is a temporary that is closed at the end of the statement, so the bytes are on
    // disk before the load. The path is used again for each case and truncated, so no tail of a
    // longer file stays behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(LoadBitmapPng(path.c_str()), nullptr) << c.name;
  }
  EXPECT_EQ(LoadBitmapPng((dir.Path() + "/missing.png").c_str()), nullptr);
  const std::string path = dir.Path() + "/good.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  HBITMAP bitmap = LoadBitmapPng(path.c_str());
  // The undamaged bytes do load, so the refusals of the files cut or altered from them come from
  // the damage and not from the picture itself.
  ASSERT_NE(bitmap, nullptr);
  DeleteObject(bitmap);
}

}  // namespace
