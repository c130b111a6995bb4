// The recording printer DC: escapes with their bytes and answers, drawing and text calls in the
// order made with coordinates in the page's pixels and the state they drew with, the page's
// capabilities and pixels.
#include "os/win32/gdi.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// Draws on a printer DC that keeps a record of the calls made on it, then checks that record, the
// page's pixels and the refusals of bad arguments. A test makes a DC of a given size, resolution
// and depth, sets its state, draws, and reads the calls back through CallsOf while the DC still
// exists. Recorded coordinates are page pixels, even when the drawing used logical units. The
// fixture compares the count of live GDI objects before and after, so a test has to select its
// objects out, delete them and delete its DCs.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr INT kWatermarkEscape = 0x303EB8ED;

class GdiPrinterTest : public ::testing::Test {
 protected:
  // The stock objects are asked for before the count is taken, so anything their first use makes
  // belongs to the baseline and does not look like a leak.
  void SetUp() override {
    GetStockObject(WHITE_BRUSH);
    GetStockObject(DEFAULT_GUI_FONT);
    live_ = GdiHostLiveObjects();
  }
  void TearDown() override { EXPECT_EQ(GdiHostLiveObjects(), live_) << "a GDI object was left behind"; }
  size_t live_ = 0;
};

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. A
// failure therefore does not stop the test, and callers check the size before they index the
// result.
std::vector<GdiPrinterCall> CallsOf(HDC dc) {
  std::vector<GdiPrinterCall> calls;
  EXPECT_TRUE(GdiHostGetPrinterCalls(dc, &calls));
  return calls;
}

// A failure is reported at a line of this helper, so the label is what tells which point was
// wrong.
void ExpectPoint(const POINT& got, LONG x, LONG y, const char* what) {
  EXPECT_EQ(got.x, x) << what;
  EXPECT_EQ(got.y, y) << what;
}

void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST_F(GdiPrinterTest, EscapesAndTextAreKeptInOrderWithTheirArguments) {
  HDC dc = GdiHostCreatePrinterDc(850, 1100, 100, 32);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 850);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1100);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  // The answer belongs to this DC and this escape number. ExtEscape then returns 1 for it below,
  // while 0x1234, which has no answer, returns 0.
  ASSERT_TRUE(GdiHostSetEscapeAnswer(dc, kWatermarkEscape, 1));

  // Marker 0x11223344, on, RGB(255, 0, 0): three little-endian 32-bit values.
  const char on[12] = {0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0, char(0xFF), 0, 0, 0};
  EXPECT_EQ(ExtEscape(dc, kWatermarkEscape, 12, on, 0, nullptr), 1);
  ASSERT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, kRed);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  LOGFONTW lf{};
  // A negative height asks for an em of 50 units rather than a cell. The escapement is in tenths
  // of a degree counterclockwise, so 900 makes the line run straight up the page.
  lf.lfHeight = -50;
  lf.lfWidth = 20;
  lf.lfEscapement = 900;
  lf.lfOrientation = 900;
  lf.lfWeight = FW_BOLD;
  std::memcpy(lf.lfFaceName, u"Arial", sizeof u"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 850, 1100), SIMPLEREGION);
  TEXTMETRICW tm{};
  // Read while the font is still selected: the expected baseline start further down needs this
  // font's ascent after the font itself is gone.
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  ASSERT_TRUE(ExtTextOutW(dc, 400, 600, 0, nullptr, u"DRAFT", 5, nullptr));
  SelectObject(dc, old);
  DeleteObject(font);
  ASSERT_TRUE(RestoreDC(dc, -1));
  const char off[12] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, char(0xFF), 0, 0, 0};
  EXPECT_EQ(ExtEscape(dc, kWatermarkEscape, 12, off, 0, nullptr), 1);
  // The output pointer only has to lead to at least four writable bytes, and the LOGFONTW at hand
  // serves for that. What is checked later is the recorded size, 4.
  EXPECT_EQ(ExtEscape(dc, 0x1234, 0, nullptr, 4, reinterpret_cast<LPSTR>(&lf)), 0);  // no answer set

  const std::vector<GdiPrinterCall> calls = CallsOf(dc);
  // Three escapes and one text call. SaveDC, the colour, mode and clip setters and RestoreDC add
  // no entries; their effect shows in the state kept with the text.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "ExtEscape");
  EXPECT_EQ(calls[0].escape, kWatermarkEscape);
  EXPECT_EQ(calls[0].input, std::vector<BYTE>({0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(calls[0].outputSize, 0);

  const GdiPrinterCall& text = calls[1];
  EXPECT_EQ(text.name, "ExtTextOutW");
  EXPECT_TRUE(text.text == u"DRAFT");
  ASSERT_EQ(text.points.size(), 2u);
  ExpectPoint(text.points[0], 400, 600, "reference point");
  // Top-aligned and turned a quarter: the baseline starts the ascent to the right.
  ExpectPoint(text.points[1], 400 + tm.tmAscent, 600, "baseline start");
  EXPECT_TRUE(std::u16string(text.font.lfFaceName) == u"Arial");
  // The font was deleted before the calls were read, so the record has to hold the font's
  // description itself and not lean on the handle.
  EXPECT_EQ(text.font.lfHeight, -50);
  EXPECT_EQ(text.font.lfWidth, 20);
  EXPECT_EQ(text.font.lfEscapement, 900);
  EXPECT_EQ(text.font.lfOrientation, 900);
  EXPECT_EQ(text.font.lfWeight, FW_BOLD);
  EXPECT_EQ(text.textColor, kRed);
  EXPECT_EQ(text.backMode, TRANSPARENT);
  EXPECT_EQ(text.textAlign, TA_LEFT | TA_TOP);
  ExpectRect(text.clip, RECT{0, 0, 850, 1100}, "clip");
  EXPECT_TRUE(text.dx.empty());

  EXPECT_EQ(calls[2].escape, kWatermarkEscape);
  // Byte 4 is the low byte of the second 32-bit value, the only byte in which the two blocks
  // differ: 1 in the first, 0 here.
  EXPECT_EQ(calls[2].input[4], 0);
  EXPECT_EQ(calls[3].escape, 0x1234);
  EXPECT_TRUE(calls[3].input.empty());
  EXPECT_EQ(calls[3].outputSize, 4);

  // The text was drawn on the page too: red ink right of the reference point, going up.
  bool inked = false;
  // Scans rows 595 up to 451 in a strip one cell height wide, starting at the reference column,
  // and stops at the first pixel of pure red.
  for (INT y = 600 - 5; y > 450 && !inked; --y) {
    for (INT x = 400; x < 400 + tm.tmHeight && !inked; ++x) inked = GetPixel(dc, x, y) == kRed;
  }
  EXPECT_TRUE(inked);
  EXPECT_EQ(GetPixel(dc, 10, 10), kWhite);
  // A printer DC is not given back with ReleaseDC. The refused call must leave it alive, as
  // DeleteDC still has to succeed on it.
  EXPECT_FALSE(ReleaseDC(nullptr, dc));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiPrinterTest, DrawingCallsKeepTheirResolvedCoordinatesAndColours) {
  // The page has one bit per pixel, yet the pen and brush colours below are expected back as full
  // blue and red: the record keeps the colours asked for.
  HDC dc = GdiHostCreatePrinterDc(400, 300, 300, 1);
  ASSERT_NE(dc, nullptr);
  // Isotropic logical units of a fifth of a pixel: (1000, 1000) is (200, 200).
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 200, 200, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 0, kBlue);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // MoveToEx gets no entry of its own. Its position becomes the first point of the LineTo entry:
  // (100, 50) / 5 is (20, 10), and the end (500, 50) is (100, 10).
  MoveToEx(dc, 100, 50, nullptr);
  ASSERT_TRUE(LineTo(dc, 500, 50));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 100, 200));
  const POINT triangle[3] = {{0, 0}, {50, 0}, {0, 50}};
  ASSERT_TRUE(Polygon(dc, triangle, 3));
  RECT r{10, 20, 30, 40};
  ASSERT_TRUE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 50, 50, PATINVERT));
  // Selecting the null objects also takes the test's own pen and brush out of the DC. The
  // Rectangle that follows has neither outline nor fill but is still recorded, with CLR_INVALID
  // for both colours.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(dc, 0, 0, 5, 5));
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);

  const std::vector<GdiPrinterCall> calls = CallsOf(dc);
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].name, "LineTo");
  ASSERT_EQ(calls[0].points.size(), 2u);
  ExpectPoint(calls[0].points[0], 20, 10, "line start");
  ExpectPoint(calls[0].points[1], 100, 10, "line end");
  EXPECT_EQ(calls[0].penColor, kBlue);
  EXPECT_EQ(calls[1].name, "Rectangle");
  ExpectRect(calls[1].rect, RECT{0, 0, 20, 40}, "rectangle");
  EXPECT_EQ(calls[1].brushColor, kRed);
  EXPECT_EQ(calls[2].name, "Polygon");
  ASSERT_EQ(calls[2].points.size(), 3u);
  ExpectPoint(calls[2].points[1], 10, 0, "polygon");
  ExpectPoint(calls[2].points[2], 0, 10, "polygon");
  EXPECT_EQ(calls[3].name, "FillRect");
  ExpectRect(calls[3].rect, RECT{2, 4, 6, 8}, "fill");
  EXPECT_EQ(calls[3].brushColor, RGB(0, 0, 0));  // the brush given, not the one selected
  EXPECT_EQ(calls[4].name, "PatBlt");
  EXPECT_EQ(calls[4].rop, PATINVERT);
  ExpectRect(calls[4].rect, RECT{0, 0, 10, 10}, "patblt");
  EXPECT_EQ(calls[5].penColor, CLR_INVALID);
  EXPECT_EQ(calls[5].brushColor, CLR_INVALID);
  // No clip was set, so each call carries the whole page, in pixels: 400 x 300, not the 2000 x
  // 1500 logical units that it spans.
  for (const GdiPrinterCall& call : calls) ExpectRect(call.clip, RECT{0, 0, 400, 300}, call.name.c_str());
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiPrinterTest, PageSavedAsPng) {
  TempDir dir;
  const std::string path = dir.Path() + "/page.png";
  HDC dc = GdiHostCreatePrinterDc(30, 20, 72, 32);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(kBlue);
  // Right and bottom are exclusive: pixels 5 to 9 turn blue, so (10, 10) is the first one on the
  // diagonal that stays white.
  RECT r{5, 5, 10, 10};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  ASSERT_TRUE(GdiHostSavePrinterPagePng(dc, path.c_str()));
  HBITMAP read = LoadBitmapPng(path.c_str());
  ASSERT_NE(read, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, read);
  EXPECT_EQ(GetPixel(memory, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(memory, 10, 10), kWhite);
  SelectObject(memory, old);
  DeleteObject(read);
  DeleteDC(memory);
  DeleteDC(dc);
}

TEST_F(GdiPrinterTest, BadArgumentsAndOtherDcs) {
  // One argument is bad in each of these three calls: a resolution of 0, a depth of 8 bits, a
  // width of 0.
  EXPECT_EQ(GdiHostCreatePrinterDc(850, 1100, 0, 32), nullptr);
  EXPECT_EQ(GdiHostCreatePrinterDc(850, 1100, 600, 8), nullptr);
  EXPECT_EQ(GdiHostCreatePrinterDc(0, 1100, 600, 1), nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ExtEscape(memory, kWatermarkEscape, 0, nullptr, 0, nullptr), 0);  // not a printer's
  EXPECT_FALSE(GdiHostSetEscapeAnswer(memory, kWatermarkEscape, 1));
  std::vector<GdiPrinterCall> calls;
  EXPECT_FALSE(GdiHostGetPrinterCalls(memory, &calls));
  EXPECT_FALSE(GdiHostSavePrinterPagePng(memory, "/nonexistent/page.png"));
  DeleteDC(memory);
  HDC dc = GdiHostCreatePrinterDc(10, 10, 600, 1);
  ASSERT_NE(dc, nullptr);
  // Bad arguments give -1, unlike the 0 of an escape that is not answered: a negative size, a size
  // without its input buffer, a size without its output buffer, and no DC.
  EXPECT_EQ(ExtEscape(dc, kWatermarkEscape, -1, nullptr, 0, nullptr), -1);
  EXPECT_EQ(ExtEscape(dc, kWatermarkEscape, 4, nullptr, 0, nullptr), -1);
  EXPECT_EQ(ExtEscape(dc, kWatermarkEscape, 0, nullptr, 4, nullptr), -1);
  EXPECT_EQ(ExtEscape(nullptr, kWatermarkEscape, 0, nullptr, 0, nullptr), -1);
  EXPECT_TRUE(CallsOf(dc).empty()) << "refused escapes are not recorded";
  EXPECT_FALSE(GdiHostGetPrinterCalls(dc, nullptr));
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
