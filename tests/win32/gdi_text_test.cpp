// Text through the gdi32 calls: extents and ink positions worked out from the DejaVu font's own
// metrics (its Windows ascender and descender, its glyphs' advances and bitmaps as the engine's
// FreeType font gives them), alignment, character extra, backgrounds, clipping, the face
// aliases and the family enumeration.
#include "os/win32/gdi.h"

#include "os/win32k/eng_host_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

LOGFONTW Face(const char16_t* name, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::char_traits<char16_t>::copy(lf.lfFaceName, name, std::char_traits<char16_t>::length(name));
  return lf;
}

// The font file read by the engine on its own, at an em height: what the expected numbers
// are worked out from.
class Reference {
 public:
  Reference(const char* path, LONG em) : em_(em), font_(EngHostCreateFont(path, static_cast<ULONG>(em), 0)) {}
  ~Reference() { EngHostDeleteFont(font_); }
  bool ok() const { return font_ != nullptr; }
  LONG Ascent() const { return Scale(FONTOBJ_pifi(font_)->fwdWinAscender); }
  LONG Descent() const { return Scale(FONTOBJ_pifi(font_)->fwdWinDescender); }
  // The glyphs' advances added up, rounded up to whole pixels.
  LONG Width(const std::u16string& text) const {
    int64_t fix = 0;
    for (char16_t ch : text) fix += Glyph(ch)->fxD;
    return static_cast<LONG>((fix + 15) / 16);
  }
  // The glyph's bitmap box relative to its origin on the baseline.
  RECT InkBox(char16_t ch) const {
    const GLYPHBITS* bits = Glyph(ch)->gdf.pgb;
    return RECT{bits->ptlOrigin.x, bits->ptlOrigin.y, bits->ptlOrigin.x + bits->sizlBitmap.cx,
                bits->ptlOrigin.y + bits->sizlBitmap.cy};
  }

 private:
  LONG Scale(LONG units) const {
    return static_cast<LONG>(std::lround(static_cast<double>(units) * em_ / FONTOBJ_pifi(font_)->fwdUnitsPerEm));
  }
  GLYPHDATA* Glyph(char16_t ch) const {
    STROBJ* str = EngHostCreateString(font_, &ch, 1, POINTL{0, 0}, TRUE);
    HGLYPH hg = str->pgp[0].hg;
    EngHostDeleteString(str);
    GLYPHDATA* data = nullptr;
    FONTOBJ_cGetGlyphs(font_, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data));
    return data;
  }
  LONG em_;
  FONTOBJ* font_;
};

class Canvas {
 public:
  Canvas(INT width, INT height) : width(width), height(height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    oldBitmap = SelectObject(dc, bitmap);
    Fill(kWhite);
  }
  ~Canvas() {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(COLORREF color) const {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // The box around the pixels of the colour; empty when there are none.
  RECT BoxOf(COLORREF color) const {
    RECT box{width, height, 0, 0};
    for (INT y = 0; y < height; ++y) {
      for (INT x = 0; x < width; ++x) {
        if (GetPixel(dc, x, y) != color) continue;
        box =
            RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    }
    return box;
  }
  const INT width, height;
  HDC dc;
  HBITMAP bitmap;

 private:
  HGDIOBJ oldBitmap;
};

// A font selected into a DC for the test's scope.
class Selected {
 public:
  Selected(HDC dc, const LOGFONTW& lf) : dc_(dc), font_(CreateFontIndirectW(&lf)), old_(SelectObject(dc, font_)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Moved(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

class GdiTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetStockObject(WHITE_BRUSH);
    GetStockObject(DEFAULT_GUI_FONT);
    live_ = GdiHostLiveObjects();
  }
  void TearDown() override { EXPECT_EQ(GdiHostLiveObjects(), live_) << "a GDI object was left behind"; }
  size_t live_ = 0;
};

TEST_F(GdiTextTest, ExtentsFollowTheFontsAdvancesAndWindowsMetrics) {
  Canvas canvas(8, 8);
  LONG lastWidth = 0;
  for (LONG em : {12, 24, 40}) {
    Reference ref(kSans, em);
    ASSERT_TRUE(ref.ok()) << "fonts-dejavu-core provides " << kSans;
    Selected font(canvas.dc, Face(u"Arial", -em));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Ag", 2, &size));
    EXPECT_EQ(size.cx, ref.Width(u"Ag")) << em;
    EXPECT_EQ(size.cy, ref.Ascent() + ref.Descent()) << em;
    EXPECT_GT(size.cx, lastWidth) << "the extent of \"Ag\" grows with the height";
    lastWidth = size.cx;
    // Character extra adds to every character, in logical units.
    EXPECT_EQ(SetTextCharacterExtra(canvas.dc, 3), 0);
    SIZE spaced{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Ag", 2, &spaced));
    EXPECT_EQ(spaced.cx, size.cx + 6);
    EXPECT_EQ(spaced.cy, size.cy);
    SetTextCharacterExtra(canvas.dc, 0);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
    EXPECT_EQ(tm.tmAscent, ref.Ascent());
    EXPECT_EQ(tm.tmHeight, size.cy);
    EXPECT_EQ(tm.tmInternalLeading, size.cy - em);
  }
  // A positive height asks for the cell: ascender and descender together, within the rounding
  // of each.
  for (LONG cell : {13, 30, 57}) {
    Selected font(canvas.dc, Face(u"Arial", cell));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Ag", 2, &size));
    EXPECT_LE(std::abs(size.cy - cell), 1) << cell;
  }
  // An empty string has the height of the font and no width.
  SIZE empty{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, nullptr, 0, &empty));
  EXPECT_EQ(empty.cx, 0);
  Reference dialog(kSans, 11);
  EXPECT_EQ(empty.cy, dialog.Ascent() + dialog.Descent()) << "a new DC writes in DEFAULT_GUI_FONT";
}

TEST_F(GdiTextTest, InkLandsWhereTheAlignmentAndTheGlyphBitmapPutIt) {
  constexpr LONG kEm = 30;
  Reference ref(kSans, kEm);
  ASSERT_TRUE(ref.ok());
  const RECT glyph = ref.InkBox(u'A');
  const LONG width = ref.Width(u"A");
  const LONG ascent = ref.Ascent(), descent = ref.Descent();
  constexpr INT x = 60, y = 60;
  struct Case {
    UINT align;
    LONG dx, dy;  // where the glyph's origin lands, from (x, y)
  } cases[] = {
      {TA_LEFT | TA_TOP, 0, ascent},
      {TA_LEFT | TA_BASELINE, 0, 0},
      {TA_LEFT | TA_BOTTOM, 0, -descent},
      {TA_RIGHT | TA_TOP, -width, ascent},
      {TA_CENTER | TA_BASELINE, -(width / 2), 0},
  };
  for (const Case& c : cases) {
    Canvas canvas(140, 120);
    Selected font(canvas.dc, Face(u"DejaVu Sans", -kEm));
    SetBkMode(canvas.dc, TRANSPARENT);
    EXPECT_EQ(GetTextAlign(canvas.dc), TA_LEFT | TA_TOP);
    SetTextAlign(canvas.dc, c.align);
    ASSERT_TRUE(TextOutW(canvas.dc, x, y, u"A", 1));
    ExpectRect(canvas.BoxOf(kBlack), Moved(glyph, x + c.dx, y + c.dy), std::to_string(c.align).c_str());
  }
}

TEST_F(GdiTextTest, BackgroundModeAndSpacing) {
  constexpr LONG kEm = 24;
  Reference ref(kSans, kEm);
  ASSERT_TRUE(ref.ok());
  const LONG height = ref.Ascent() + ref.Descent();
  // Transparent: the red under the text stays red between the glyphs.
  {
    Canvas canvas(120, 50);
    canvas.Fill(kRed);
    Selected font(canvas.dc, Face(u"Arial", -kEm));
    SetBkMode(canvas.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(canvas.dc, 10, 10, u"I I", 3));
    EXPECT_TRUE(IsEmpty(canvas.BoxOf(kWhite)));
    EXPECT_FALSE(IsEmpty(canvas.BoxOf(kBlack)));
  }
  // Opaque: the text's box (its advance by the font's cell) in the background colour.
  {
    Canvas canvas(120, 50);
    canvas.Fill(kRed);
    Selected font(canvas.dc, Face(u"Arial", -kEm));
    EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
    ASSERT_TRUE(TextOutW(canvas.dc, 10, 10, u"I I", 3));
    ExpectRect(canvas.BoxOf(kWhite), RECT{10, 10, 10 + ref.Width(u"I I"), 10 + height}, "opaque box");
  }
  // The caller's advances place each glyph: the second I lands 25 pixels after the first.
  {
    Canvas one(120, 50), two(120, 50);
    for (Canvas* c : {&one, &two}) SetBkMode(c->dc, TRANSPARENT);
    Selected a(one.dc, Face(u"Arial", -kEm)), b(two.dc, Face(u"Arial", -kEm));
    const INT dx[] = {25, 25};
    ASSERT_TRUE(ExtTextOutW(one.dc, 10, 10, 0, nullptr, u"I", 1, nullptr));
    ASSERT_TRUE(ExtTextOutW(two.dc, 10, 10, 0, nullptr, u"II", 2, dx));
    const RECT first = one.BoxOf(kBlack), both = two.BoxOf(kBlack);
    EXPECT_EQ(both.left, first.left);
    EXPECT_EQ(both.right, first.right + 25);
  }
}

TEST_F(GdiTextTest, ClippedTextInksNothingOutsideItsRectangle) {
  Canvas canvas(160, 60);
  Selected font(canvas.dc, Face(u"Arial", -30));
  SetBkMode(canvas.dc, TRANSPARENT);
  const RECT clip{20, 0, 45, 60};
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 10, 10, ETO_CLIPPED, &clip, u"WWWW", 4, nullptr));
  const RECT ink = canvas.BoxOf(kBlack);
  EXPECT_GE(ink.left, clip.left);
  EXPECT_LE(ink.right, clip.right);
  EXPECT_LT(ink.left, ink.right) << "the part inside the rectangle is drawn";
  // ETO_OPAQUE paints the rectangle in the background colour, text or not.
  canvas.Fill(kRed);
  const RECT box{5, 5, 30, 20};
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));
  ExpectRect(canvas.BoxOf(kWhite), box, "opaque rectangle");
}

TEST_F(GdiTextTest, FacesMapOntoTheDejaVuFamilies) {
  Canvas canvas(8, 8);
  auto extent = [&](const LOGFONTW& lf, const char16_t* text) {
    Selected font(canvas.dc, lf);
    SIZE size{};
    EXPECT_TRUE(
        GetTextExtentPoint32W(canvas.dc, text, static_cast<INT>(std::char_traits<char16_t>::length(text)), &size));
    return size.cx;
  };
  EXPECT_EQ(extent(Face(u"Arial", -20), u"Ag"), extent(Face(u"DejaVu Sans", -20), u"Ag"));
  EXPECT_EQ(extent(Face(u"ARIAL", -20), u"Ag"), extent(Face(u"DejaVu Sans", -20), u"Ag"));
  EXPECT_EQ(extent(Face(u"No Such Face", -20), u"Ag"), extent(Face(u"DejaVu Sans", -20), u"Ag"));
  // Courier New is the monospaced family; Times New Roman the serif one.
  EXPECT_EQ(extent(Face(u"Courier New", -20), u"iii"), extent(Face(u"Courier New", -20), u"WWW"));
  EXPECT_NE(extent(Face(u"Times New Roman", -20), u"Ag"), extent(Face(u"Arial", -20), u"Ag"));
  EXPECT_GT(extent(Face(u"Arial", -20, FW_BOLD), u"Ag"), extent(Face(u"Arial", -20), u"Ag"));
  // The code-page table's CJK faces (here MS Mincho) are drawn too.
  EXPECT_GT(extent(Face(u"\uFF2D\uFF33 \u660E\u671D", -20), u"Ag"), 0);
  // A face name that fills the whole field without its terminator is cut, not overrun.
  LOGFONTW full = Face(u"", -20);
  for (WCHAR& ch : full.lfFaceName) ch = u'x';
  EXPECT_EQ(extent(full, u"Ag"), extent(Face(u"DejaVu Sans", -20), u"Ag"));
}

TEST_F(GdiTextTest, SavedStatesAndSelectionsKeepTheTextSettings) {
  Canvas canvas(8, 8);
  const LOGFONTW lf = Face(u"Arial", -40);
  HFONT big = CreateFontIndirectW(&lf);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(SelectObject(canvas.dc, big), GetStockObject(DEFAULT_GUI_FONT));
  const INT level = SaveDC(canvas.dc);
  SetTextAlign(canvas.dc, TA_RIGHT | TA_BASELINE);
  SetTextCharacterExtra(canvas.dc, 4);
  SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  ASSERT_TRUE(RestoreDC(canvas.dc, level));
  EXPECT_EQ(GetTextAlign(canvas.dc), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetTextCharacterExtra(canvas.dc), 0);
  // A selected font that is deleted lives on until it is replaced.
  EXPECT_TRUE(DeleteObject(big));
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Ag", 2, &size));
  EXPECT_EQ(size.cx, Reference(kSans, 40).Width(u"Ag"));
  SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT))) << "stock objects stay";
}

TEST_F(GdiTextTest, BadArgumentsAreRefused) {
  Canvas canvas(8, 8);
  SIZE size{};
  EXPECT_FALSE(TextOutW(canvas.dc, 0, 0, nullptr, 2));
  EXPECT_FALSE(TextOutW(canvas.dc, 0, 0, u"A", -1));
  EXPECT_FALSE(ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"A", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"A", 1, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"A", 1, &size));
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  EXPECT_EQ(SetTextAlign(nullptr, TA_RIGHT), GDI_ERROR);
  // A height no screen needs is refused rather than rendered.
  Selected huge(canvas.dc, Face(u"Arial", -1000000));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"A", 1, &size));
  EXPECT_FALSE(TextOutW(canvas.dc, 0, 0, u"A", 1));
}

struct Enumerated {
  std::vector<std::u16string> names;
  std::vector<DWORD> types;
  std::vector<LONG> heights;
  INT stopAfter = 1000;
};

INT Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam) {
  auto* seen = reinterpret_cast<Enumerated*>(lParam);
  seen->names.emplace_back(lf->lfFaceName);
  seen->types.push_back(type);
  seen->heights.push_back(tm->tmHeight);
  return static_cast<INT>(seen->names.size()) < seen->stopAfter ? 1 : 0;
}

// The pixels of a text drawn alone on a white canvas, black on white, upright.
std::vector<COLORREF> Picture(const LOGFONTW& lf, const std::u16string& text) {
  Canvas canvas(160, 60);
  Selected font(canvas.dc, lf);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  EXPECT_TRUE(TextOutW(canvas.dc, 10, 40, text.data(), INT(text.size())));
  std::vector<COLORREF> pixels;
  for (INT y = 0; y < canvas.height; ++y) {
    for (INT x = 0; x < canvas.width; ++x) pixels.push_back(GetPixel(canvas.dc, x, y));
  }
  return pixels;
}

bool Inked(const std::vector<COLORREF>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](COLORREF c) { return c == kBlack; });
}

// Japanese, Chinese and Thai letters, which no DejaVu face holds, are drawn from an installed
// face that holds them, in the sheets' face and the watermark's alike: each letter inks its own
// advance, and none is the missing-glyph box that a character no face holds still gets.  Text
// the face holds whole keeps its face; Latin letters beside the others keep theirs.
TEST_F(GdiTextTest, LettersADejaVuFaceLacksAreDrawnFromAnInstalledFaceThatHoldsThem) {
  const std::vector<COLORREF> box = Picture(Face(u"MS Shell Dlg", -24), u"\uFFFF");
  ASSERT_TRUE(Inked(box));
  const struct {
    const char16_t* face;
    std::u16string text;
  } cases[] = {
      {u"MS Shell Dlg", u"\u4E0B\u66F8\u304D"},                          // 下書き
      {u"MS Shell Dlg", u"\u8349\u7A3F\u7EB8"},                          // 草稿纸
      {u"MS Shell Dlg", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},  // ภาษาไทย
      {u"Arial", u"Draft \u4E0B\u66F8\u304D"},
      {u"\uFF2D\uFF33 \u660E\u671D", u"\u4E0B\u66F8\u304D"},  // the 932 watermark face
      {u"Noto Sans Thai", u"\u0E20\u0E32\u0E29\u0E32 Thai"},
  };
  for (const auto& c : cases) {
    const std::string trace(c.text.begin(), c.text.end());
    SCOPED_TRACE(trace);
    const LOGFONTW lf = Face(c.face, -24);
    for (char16_t letter : c.text) {
      if (letter == u' ') continue;
      const std::vector<COLORREF> alone = Picture(lf, std::u16string(1, letter));
      EXPECT_TRUE(Inked(alone)) << int(letter);
      EXPECT_NE(alone, box) << "the missing-glyph box for " << int(letter);
    }
    // In the whole line each letter inks the stretch of its advance that the extents give.
    Canvas canvas(360, 60);
    Selected font(canvas.dc, lf);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextAlign(canvas.dc, TA_BASELINE);
    ASSERT_TRUE(TextOutW(canvas.dc, 10, 40, c.text.data(), INT(c.text.size())));
    SIZE whole{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, c.text.data(), INT(c.text.size()), &whole));
    EXPECT_LT(whole.cx + 10, canvas.width);
    for (size_t i = 0; i < c.text.size(); ++i) {
      if (c.text[i] == u' ') continue;
      SIZE before{}, after{};
      GetTextExtentPoint32W(canvas.dc, c.text.data(), INT(i), &before);
      GetTextExtentPoint32W(canvas.dc, c.text.data(), INT(i + 1), &after);
      ASSERT_GT(after.cx, before.cx) << i;
      bool inked = false;
      for (INT x = 10 + before.cx; x < 10 + after.cx && !inked; ++x) {
        for (INT y = 0; y < canvas.height && !inked; ++y) inked = GetPixel(canvas.dc, x, y) == kBlack;
      }
      EXPECT_TRUE(inked) << "no ink in the advance of letter " << i;
    }
  }
}

// A printer DC hands each stretch of a line to the printer in the face that draws it (named
// when it is not the font's own), from where the stretch before it ends: what the printer
// prints is what the DC shows.
TEST_F(GdiTextTest, APrinterDcTellsEachStretchOfALineWithTheFaceThatDrawsIt) {
  HDC dc = GdiHostCreatePrinterDc(2400, 3300, 300, 1);
  ASSERT_NE(dc, nullptr);
  {
    Selected font(dc, Face(u"Arial", -60));
    SetTextAlign(dc, TA_BASELINE);
    const std::u16string text = u"Draft \u4E0B\u66F8\u304D \u0E20\u0E32\u0E29\u0E32";
    ASSERT_TRUE(TextOutW(dc, 100, 500, text.data(), INT(text.size())));
    SIZE latin{}, cjk{}, space{};
    GetTextExtentPoint32W(dc, u"Draft ", 6, &latin);
    GetTextExtentPoint32W(dc, u"\u4E0B\u66F8\u304D", 3, &cjk);
    GetTextExtentPoint32W(dc, u" ", 1, &space);
    std::vector<GdiPrinterCall> calls;
    ASSERT_TRUE(GdiHostGetPrinterCalls(dc, &calls));
    std::vector<GdiPrinterCall> texts;
    for (const GdiPrinterCall& call : calls) {
      if (call.name == "TextOutW") texts.push_back(call);
    }
    ASSERT_EQ(texts.size(), 4u);
    const struct {
      std::u16string text;
      const char* file;
      LONG x;
    } expected[] = {
        {u"Draft ", "", 100},
        {u"\u4E0B\u66F8\u304D", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 100 + latin.cx},
        {u" ", "", 100 + latin.cx + cjk.cx},
        {u"\u0E20\u0E32\u0E29\u0E32", "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
         100 + latin.cx + cjk.cx + space.cx},
    };
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(std::u16string(texts[i].text.begin(), texts[i].text.end()), expected[i].text) << i;
      EXPECT_EQ(texts[i].fontFile, expected[i].file) << i;
      ASSERT_EQ(texts[i].points.size(), 2u);
      EXPECT_EQ(texts[i].points[1].x, expected[i].x) << i;
      EXPECT_EQ(texts[i].points[1].y, 500) << i;
    }
    // A line the face holds whole is one call in the font's own face.
    ASSERT_TRUE(TextOutW(dc, 100, 700, u"Draft", 5));
    calls.clear();
    ASSERT_TRUE(GdiHostGetPrinterCalls(dc, &calls));
    EXPECT_EQ(calls.back().name, "TextOutW");
    EXPECT_EQ(calls.back().fontFile, "");
  }
  DeleteDC(dc);
}

// Korean, which only the Korean face of Noto Sans CJK holds, and characters beyond the BMP (a
// pair of surrogates, one character) are drawn from a face that holds them: none is one missing
// glyph or two, and a line's advance is its characters' advances.  A printer DC names the face
// that draws each stretch with its index in the collection.
TEST_F(GdiTextTest, KoreanAndCharactersBeyondTheBmpAreDrawnWhole) {
  const std::string korean = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (!std::ifstream(korean).good()) GTEST_SKIP() << korean << " is not installed";
  const LOGFONTW lf = Face(u"MS Shell Dlg", -24);
  const std::vector<COLORREF> box = Picture(lf, u"\uFFFF");
  const std::vector<COLORREF> boxes = Picture(lf, u"\uFFFF\uFFFF");
  const std::u16string characters[] = {u"\uD55C", u"\uAD6D", u"\U00020BB7", u"\U0001F600"};
  for (const std::u16string& character : characters) {
    SCOPED_TRACE(int(character[0]));
    const std::vector<COLORREF> alone = Picture(lf, character);
    EXPECT_TRUE(Inked(alone));
    EXPECT_NE(alone, box);
    EXPECT_NE(alone, boxes);
  }
  Canvas canvas(360, 60);
  Selected font(canvas.dc, lf);
  const std::u16string line = u"A\uD55C\U00020BB7\U0001F600B";
  SIZE whole{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, line.data(), INT(line.size()), &whole));
  LONG sum = 0;
  for (const std::u16string& part : {std::u16string(u"A"), std::u16string(u"\uD55C"), std::u16string(u"\U00020BB7"),
                                     std::u16string(u"\U0001F600"), std::u16string(u"B")}) {
    SIZE one{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, part.data(), INT(part.size()), &one));
    sum += one.cx;
  }
  EXPECT_EQ(whole.cx, sum);

  HDC dc = GdiHostCreatePrinterDc(2400, 3300, 300, 1);
  ASSERT_NE(dc, nullptr);
  {
    Selected printerFont(dc, Face(u"Arial", -60));
    ASSERT_TRUE(TextOutW(dc, 100, 500, line.data(), INT(line.size())));
    std::vector<GdiPrinterCall> calls;
    ASSERT_TRUE(GdiHostGetPrinterCalls(dc, &calls));
    std::vector<GdiPrinterCall> texts;
    for (const GdiPrinterCall& call : calls) {
      if (call.name == "TextOutW") texts.push_back(call);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::u16string(texts[1].text.begin(), texts[1].text.end()), u"\uD55C\U00020BB7");
    EXPECT_EQ(texts[1].fontFile, korean);
    EXPECT_EQ(texts[1].fontFace, 1u);
    // DejaVu Sans has the emoji: the font's own face draws it with the Latin letter after it.
    EXPECT_EQ(std::u16string(texts[2].text.begin(), texts[2].text.end()), u"\U0001F600B");
    EXPECT_EQ(texts[2].fontFile, "");
  }
  DeleteDC(dc);
}

TEST_F(GdiTextTest, EnumFontFamiliesReportsTheMappedFamilies) {
  HDC screen = GetDC(nullptr);
  Enumerated all;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  for (const char16_t* name :
       {u"Arial", u"Times New Roman", u"Courier New", u"DejaVu Sans", u"Noto Sans Thai", u"Droid Sans Fallback"}) {
    EXPECT_NE(std::find(all.names.begin(), all.names.end(), name), all.names.end());
  }
  for (size_t i = 0; i < all.names.size(); ++i) {
    EXPECT_EQ(all.types[i], TRUETYPE_FONTTYPE);
    EXPECT_GT(all.heights[i], 0);
  }
  Enumerated stopped;
  stopped.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&stopped)), 0);
  EXPECT_EQ(stopped.names.size(), 2u);
  Enumerated one;
  EnumFontFamiliesW(screen, u"arial", Collect, reinterpret_cast<LPARAM>(&one));
  EXPECT_EQ(one.names, std::vector<std::u16string>{u"Arial"});
  Enumerated none;
  EnumFontFamiliesW(screen, u"No Such Face", Collect, reinterpret_cast<LPARAM>(&none));
  EXPECT_TRUE(none.names.empty());
  ReleaseDC(nullptr, screen);
}

// The ink of "Ag" drawn on the baseline through (x, y) of a DC, its escapement given, through
// the rotated path; relative to the anchor.
RECT InkAt(LONG escapement, LONG orientation = 0, INT graphicsMode = GM_COMPATIBLE) {
  Canvas canvas(240, 240);
  LOGFONTW lf = Face(u"DejaVu Sans", -40);
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  Selected font(canvas.dc, lf);
  SetGraphicsMode(canvas.dc, graphicsMode);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  EXPECT_TRUE(TextOutW(canvas.dc, 120, 120, u"Ag", 2));
  return Moved(canvas.BoxOf(kBlack), -120, -120);
}

// The ink of "Ag" turned by the escapement, turned back about the anchor: the box of its
// pixels in the text's own frame (along the baseline and down across it).
RECT InkTurnedBack(LONG escapement) {
  Canvas canvas(240, 240);
  LOGFONTW lf = Face(u"DejaVu Sans", -40);
  lf.lfEscapement = escapement;
  Selected font(canvas.dc, lf);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  EXPECT_TRUE(TextOutW(canvas.dc, 120, 120, u"Ag", 2));
  const double a = escapement * M_PI / 1800, c = std::cos(a), s = std::sin(a);
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (INT y = 0; y < canvas.height; ++y) {
    for (INT x = 0; x < canvas.width; ++x) {
      if (GetPixel(canvas.dc, x, y) != kBlack) continue;
      const double dx = x + 0.5 - 120, dy = y + 0.5 - 120;
      const double u = dx * c - dy * s, v = dx * s + dy * c;
      left = std::min(left, u - 0.5);
      right = std::max(right, u + 0.5);
      top = std::min(top, v - 0.5);
      bottom = std::max(bottom, v + 0.5);
    }
  }
  return RECT{static_cast<LONG>(std::lround(left)), static_cast<LONG>(std::lround(top)),
              static_cast<LONG>(std::lround(right)), static_cast<LONG>(std::lround(bottom))};
}

// Within a pixel on every side: the turned glyphs are filled from their outlines, the upright
// ones drawn from hinted bitmaps.
void ExpectNear(const RECT& got, const RECT& want, const char* what) {
  EXPECT_NEAR(got.left, want.left, 2) << what;
  EXPECT_NEAR(got.top, want.top, 2) << what;
  EXPECT_NEAR(got.right, want.right, 2) << what;
  EXPECT_NEAR(got.bottom, want.bottom, 2) << what;
}

TEST_F(GdiTextTest, EscapementTurnsTheBaselineAndTheGlyphsAboutTheAnchor) {
  const RECT upright = InkAt(0);
  ASSERT_FALSE(IsEmpty(upright));
  // A quarter turn counterclockwise: what went right goes up, what stood above goes left.
  const RECT quarter = InkAt(900);
  EXPECT_GT(quarter.bottom - quarter.top, quarter.right - quarter.left);
  ExpectNear(quarter, RECT{upright.top, -upright.right, upright.bottom, -upright.left}, "900");
  ExpectNear(InkAt(1800), RECT{-upright.right, -upright.bottom, -upright.left, -upright.top}, "1800");
  ExpectNear(InkAt(2700), RECT{-upright.bottom, upright.left, -upright.top, upright.right}, "2700");
  ExpectNear(InkAt(-900), InkAt(2700), "-900");
  // Any other angle: the ink turned back about the anchor fills the upright box.
  for (LONG tenths : {300, 450, 1350, 3300}) {
    ExpectNear(InkTurnedBack(tenths), upright, std::to_string(tenths).c_str());
  }
  // A compatible DC turns the glyphs with the baseline whatever the orientation says; an
  // advanced one turns each glyph by the orientation on a level baseline.
  ExpectNear(InkAt(900, 0, GM_COMPATIBLE), quarter, "compatible");
  const RECT standing = InkAt(0, 900, GM_ADVANCED);
  EXPECT_GT(standing.right - standing.left, 0);
  EXPECT_LE(standing.bottom, 1);  // every glyph stands on its side above the baseline
  EXPECT_GE(standing.left, upright.top - 1);
}

TEST_F(GdiTextTest, TurnedTextKeepsBackgroundModeAndClip) {
  Canvas canvas(200, 200);
  canvas.Fill(kRed);
  LOGFONTW lf = Face(u"DejaVu Sans", -40);
  lf.lfEscapement = 900;
  Selected font(canvas.dc, lf);
  SetTextAlign(canvas.dc, TA_BASELINE);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"l l", 3, &extent));
  // Transparent: the red between the glyphs stays.
  SetBkMode(canvas.dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(canvas.dc, 100, 150, u"l l", 3));
  EXPECT_EQ(canvas.BoxOf(kWhite).right, 0) << "nothing painted white";
  // Opaque: the cell box turned with the text, from the ascent left of the baseline to the
  // descent right of it and from the anchor up by the extent.
  canvas.Fill(kRed);
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, kWhite);
  ASSERT_TRUE(TextOutW(canvas.dc, 100, 150, u"l l", 3));
  RECT painted = canvas.BoxOf(kWhite);
  const RECT black = canvas.BoxOf(kBlack);
  painted = RECT{std::min(painted.left, black.left), std::min(painted.top, black.top),
                 std::max(painted.right, black.right), std::max(painted.bottom, black.bottom)};
  ExpectNear(painted, RECT{100 - tm.tmAscent, 150 - extent.cx, 100 + tm.tmDescent, 150}, "opaque box");
  // Clipped to a rectangle across the middle: no ink above or below it.
  canvas.Fill(kWhite);
  SetBkMode(canvas.dc, TRANSPARENT);
  const RECT band{0, 120, 200, 130};
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 100, 150, ETO_CLIPPED, &band, u"lll", 3, nullptr));
  const RECT ink = canvas.BoxOf(kBlack);
  ASSERT_FALSE(IsEmpty(ink));
  EXPECT_GE(ink.top, 120);
  EXPECT_LE(ink.bottom, 130);
}

TEST_F(GdiTextTest, UnderlineTurnsWithTheTextAndCrossesTheGlyphsSolid) {
  Canvas canvas(200, 200);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  LOGFONTW lf = Face(u"DejaVu Sans", -40);
  lf.lfUnderline = TRUE;
  SIZE extent{};
  std::vector<LONG> rows;  // the underline's rows below the baseline, upright
  {
    Selected font(canvas.dc, lf);
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"gyg", 3, &extent));
    ASSERT_TRUE(TextOutW(canvas.dc, 20, 100, u"gyg", 3));
    for (INT y = 100; y < 200; ++y) {
      bool solid = true;
      for (INT x = 20; x < 20 + extent.cx && solid; ++x) solid = GetPixel(canvas.dc, x, y) == kBlack;
      if (solid) rows.push_back(y - 100);
    }
  }
  ASSERT_FALSE(rows.empty());
  // A quarter turn: the rows become columns right of the baseline, running up the extent, solid
  // where the descenders cross them too.
  canvas.Fill(kWhite);
  lf.lfEscapement = 900;
  Selected font(canvas.dc, lf);
  ASSERT_TRUE(TextOutW(canvas.dc, 100, 180, u"gyg", 3));
  for (LONG row : rows) {
    for (INT y = 180 - extent.cx + 1; y < 180 - 1; ++y) {
      ASSERT_EQ(GetPixel(canvas.dc, 100 + row, y), kBlack) << row << "," << y;
    }
  }
}

TEST_F(GdiTextTest, FontWidthStretchesTheGlyphsAndTheExtent) {
  Canvas canvas(400, 80);
  SetBkMode(canvas.dc, TRANSPARENT);
  LOGFONTW lf = Face(u"DejaVu Sans", -30);
  TEXTMETRICW natural{};
  SIZE plain{};
  RECT plainInk{};
  {
    Selected font(canvas.dc, lf);
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &natural));
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"HHH", 3, &plain));
    ASSERT_TRUE(TextOutW(canvas.dc, 10, 10, u"HHH", 3));
    plainInk = canvas.BoxOf(kBlack);
  }
  canvas.Fill(kWhite);
  lf.lfWidth = natural.tmAveCharWidth * 2;
  Selected font(canvas.dc, lf);
  TEXTMETRICW wide{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc, &wide));
  EXPECT_EQ(wide.tmAveCharWidth, lf.lfWidth);
  EXPECT_EQ(wide.tmHeight, natural.tmHeight);
  SIZE stretched{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"HHH", 3, &stretched));
  EXPECT_NEAR(stretched.cx, 2 * plain.cx, 2);
  EXPECT_EQ(stretched.cy, plain.cy);
  ASSERT_TRUE(TextOutW(canvas.dc, 10, 10, u"HHH", 3));
  const RECT ink = canvas.BoxOf(kBlack);
  // Twice as wide about the same start, the same rows.
  EXPECT_NEAR(ink.left - 10, 2 * (plainInk.left - 10), 2);
  EXPECT_NEAR(ink.right - 10, 2 * (plainInk.right - 10), 3);
  EXPECT_NEAR(ink.top, plainInk.top, 1);
  EXPECT_NEAR(ink.bottom, plainInk.bottom, 1);
}

TEST_F(GdiTextTest, UpdateCpDrawsAtTheCurrentPositionAndMovesIt) {
  Canvas canvas(300, 200);
  SetBkMode(canvas.dc, TRANSPARENT);
  Selected font(canvas.dc, Face(u"DejaVu Sans", -20));
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Ag", 2, &extent));
  struct Case {
    UINT align;
    LONG escapement;
    POINT after;  // where the current position goes from (100, 100)
  } cases[] = {
      {TA_UPDATECP | TA_LEFT, 0, {100 + extent.cx, 100}},
      {TA_UPDATECP | TA_RIGHT, 0, {100 - extent.cx, 100}},
      {TA_UPDATECP | TA_CENTER, 0, {100, 100}},
      {TA_UPDATECP | TA_LEFT | TA_BASELINE, 900, {100, 100 - extent.cx}},
  };
  for (const Case& c : cases) {
    LOGFONTW lf = Face(u"DejaVu Sans", -20);
    lf.lfEscapement = c.escapement;
    Selected turned(canvas.dc, lf);
    canvas.Fill(kWhite);
    EXPECT_NE(SetTextAlign(canvas.dc, c.align), GDI_ERROR);
    EXPECT_EQ(GetTextAlign(canvas.dc), c.align);
    MoveToEx(canvas.dc, 100, 100, nullptr);
    ASSERT_TRUE(TextOutW(canvas.dc, 5, 5, u"Ag", 2));  // the coordinates given are not used
    POINT now{};
    MoveToEx(canvas.dc, 0, 0, &now);
    EXPECT_EQ(now.x, c.after.x) << c.align << "/" << c.escapement;
    EXPECT_EQ(now.y, c.after.y) << c.align << "/" << c.escapement;
    const RECT ink = canvas.BoxOf(kBlack);
    EXPECT_GT(ink.right, 60) << "drawn about (100, 100), not about (5, 5)";
  }
  // Without TA_UPDATECP the position stays where it was put.
  SetTextAlign(canvas.dc, TA_LEFT);
  MoveToEx(canvas.dc, 40, 40, nullptr);
  ASSERT_TRUE(TextOutW(canvas.dc, 5, 5, u"Ag", 2));
  POINT now{};
  MoveToEx(canvas.dc, 0, 0, &now);
  EXPECT_EQ(now.x, 40);
  EXPECT_EQ(now.y, 40);
}

}  // namespace
