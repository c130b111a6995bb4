// The PostScript generator's raster output on a started page: images in grey and in colour with
// their colour spaces and palettes, dithering by job, run-length and raw rows, long images, the
// cut to the clip, LZW images and truncated ones, raster patterns for brushes and pens with
// their scaling, the raster operation and the mask it asks for; and under Ghostscript, images in
// every data mode reproducing their pixels and patterns tiling their fills.
#include "engine/graphics/brush.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/color.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/hatch.h"
#include "engine/graphics/lzw.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/postscript/ps_page.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Octets = bitmapfix::Bytes;

// An 8-bit image without a palette: grey levels.
GBitmap Grey8(int16_t width, int16_t height, const std::function<uint8_t(int, int)>& pixel) {
  Octets bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bytes.push_back(pixel(x, y));
  }
  return GBitmap(bitmapfix::Describe(8, 1, width, height, 1, bytes));
}

// A 24-bit image whose pixel (x, y) is the 0xRRGGBB the function gives, stored blue first.
GBitmap Image24(int16_t width, int16_t height, const std::function<uint32_t(int, int)>& pixel) {
  Octets bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
      bytes.push_back(uint8_t(c >> 16));
    }
  }
  return GBitmap(bitmapfix::Describe(24, 1, width, height, 1, bytes));
}

// An image of 1, 4 or 8 bits over a palette, its rows as stored.
GBitmap Indexed(uint8_t bits, int16_t width, int16_t height, const Octets& rows, const std::vector<uint32_t>& palette) {
  GBitmapDescription d = bitmapfix::Describe(bits, 1, width, height, 1, rows);
  d.palette = bitmapfix::PaletteOf(palette);
  return GBitmap(d);
}

// The image held LZW-compressed: the 32-bit size of the expanded data, then the codes (cut in
// half when damaged).
GBitmap Lzw(const GBitmap& plain, bool damage) {
  std::string pixels(reinterpret_cast<const char*>(plain.GetData()), plain.GetDataSize());
  std::istringstream input(pixels);
  std::ostringstream output;
  GLzwCodec codec;
  EXPECT_EQ(codec.Compress(input, output), 1);
  std::string codes = output.str();
  if (damage) codes.resize(codes.size() / 2);
  Octets data = {uint8_t(pixels.size()), uint8_t(pixels.size() >> 8), uint8_t(pixels.size() >> 16),
                 uint8_t(pixels.size() >> 24)};
  data.insert(data.end(), codes.begin(), codes.end());
  const GRect bounds = plain.GetBounds();
  GBitmapDescription d = bitmapfix::Describe(plain.GetBitsPerPlane(), 1, bounds.right, bounds.bottom, 1, data);
  d.compression = kBitmapLzw;
  return GBitmap(d);
}

uint8_t Noise(int x, int y) { return uint8_t((uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 24); }

std::string Hex(const Octets& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

GColorPaint* Paint(uint32_t rgb) {
  return new GColorPaint(new GRGBColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255));
}

class PostScriptRaster : public pspage::PageFixture {
 protected:
  GStatus Draw(const GBitmap& bitmap, const GRect& destination) {
    GRasterGraphic graphic(bitmap, bitmap.GetBounds(), destination, GBitmap(), nullptr, 0);
    return generator_->DrawRaster(&graphic);
  }
  std::string Drawn(const GBitmap& bitmap, const GRect& destination) {
    EXPECT_EQ(Draw(bitmap, destination), kStatusOk);
    return Bytes();
  }
  void SetBrush(GPaint* paint) {
    GBrush brush(paint, 0);
    ASSERT_EQ(generator_->SetBrush(&brush), kStatusOk);
  }
};

// Grey levels 25: the 2 x 2 matrix's first row (10, 20) leaves them white, its second (30, 40)
// black.  Dithered rows are one bit, 1 white, over the palette black and white.
TEST_F(PostScriptRaster, GreyImagesAreDitheredAt600DpiOnly) {
  const GBitmap grey = Grey8(8, 2, [](int, int) { return 25; });
  const std::string dithered =
      "0 8 <00FF>AL\r\n10 20 Q\r\n1 h 1 i 8 j 2 k 8 2 g AP\r\n0 2 1 1 AQ\r\n0 l \r\n00FF0000>\r\nAR\r\n";
  // Undithered: each row a run of eight 0x19 (F9 19).
  const std::string levels = "0 AK\r\n10 20 Q\r\n0 h 8 i 8 j 2 k 8 2 g AP\r\n0 2 1 1 AQ\r\n0 l \r\nF919F919>\r\nAR\r\n";
  struct Case {
    const char* name;
    bool colour;
    int16_t resolution;
    bool enhance;  // document value 325 = 2, pre-rendering enhance
    std::string bytes;
  };
  const Case cases[] = {
      {"600 dpi", false, 600, false, dithered},
      {"1200 dpi", false, 1200, false, levels},
      {"pre-rendering enhance", false, 600, true, levels},
      // In colour one-component rows without a palette stay grey levels, never dithered.
      {"colour", true, 600, false, levels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pspage::JobValues job{c.colour, c.resolution, {}};
    if (c.enhance) job.values.push_back({325, 2});
    StartPage(job);
    EXPECT_EQ(Drawn(grey, GRect{10, 20, 18, 22}), c.bytes);
  }
}

TEST_F(PostScriptRaster, ColourImagesAndPalettes) {
  StartPage(true);
  // 24 bits: RGB rows, 8 bits a component, red first.
  const GBitmap rgb = Image24(2, 1, [](int x, int) { return x == 0 ? 0x010203u : 0x040506u; });
  EXPECT_EQ(Drawn(rgb, GRect{0, 0, 2, 1}),
            "1 AK\r\n0 0 Q\r\n0 h 8 i 2 j 1 k 2 1 g AP\r\n0 1 1 1 AQ\r\n0 l \r\n05010203040506>\r\nAR\r\n");
  // 4 bits over three colours: 16 entries of three bytes, the missing ones zero, the literal
  // directly followed by AL.
  const GBitmap four = Indexed(4, 2, 1, {0x12}, {0xFF0000, 0x00FF00, 0x0000FF});
  EXPECT_EQ(Drawn(four, GRect{5, 6, 9, 8}),
            "1 8 <FF000000FF000000FF" + std::string(78, '0') +
                ">AL\r\n5 6 Q\r\n1 h 4 i 2 j 1 k 4 2 g AP\r\n0 1 1 1 AQ\r\n0 l \r\n0012>\r\nAR\r\n");
  // A palette of greys is an indexed grey space, also in colour.
  const GBitmap greys = Indexed(1, 8, 1, {0x0F}, {0x000000, 0x808080});
  EXPECT_EQ(Drawn(greys, GRect{0, 0, 8, 1}),
            "0 8 <0080>AL\r\n0 0 Q\r\n1 h 1 i 8 j 1 k 8 1 g AP\r\n0 1 1 1 AQ\r\n0 l \r\n000F>\r\nAR\r\n");
}

TEST_F(PostScriptRaster, GreyModeSendsPaletteEntriesAsGreys) {
  StartPage(false, 1200);
  // The plain converter: red 76, green 150, blue 29; a 1-bit palette has two entries.
  const GBitmap two = Indexed(1, 8, 1, {0xF0}, {0xFF0000, 0x00FF00, 0x0000FF});
  EXPECT_EQ(Drawn(two, GRect{0, 0, 8, 1}),
            "0 8 <4C97>AL\r\n0 0 Q\r\n1 h 1 i 8 j 1 k 8 1 g AP\r\n0 1 1 1 AQ\r\n0 l \r\n00F0>\r\nAR\r\n");
}

// 20,000 bytes of rows leave in blocks under 16,384 bytes, as one stream under one header.
TEST_F(PostScriptRaster, ALongImageIsOneHeaderAndOneStream) {
  pspage::JobValues job{false, 1200, {{580, 0}}};  // raw rows
  StartPage(job);
  const GBitmap grey = Grey8(200, 100, Noise);
  const std::string bytes = Drawn(grey, GRect{0, 0, 200, 100});
  Octets pixels(grey.GetData(), grey.GetData() + grey.GetDataSize());
  EXPECT_EQ(bytes, "0 AK\r\n0 0 Q\r\n0 h 8 i 200 j 100 k 200 100 g AP\r\n0 100 0 1 AQ\r\n0 l \r\n" + Hex(pixels) +
                       ">\r\nAR\r\n");
  EXPECT_EQ(Count(bytes, "AQ"), 1);
}

TEST_F(PostScriptRaster, ImagesOutsideTheClipWriteNothing) {
  StartPage(false, 1200);
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  ASSERT_NE(graphics, nullptr);
  graphics->AddChild(new GClipToRectangle(GRect{0, 0, 100, 100}, kClipInside, kClipFillWinding));
  const GBitmap grey = Grey8(10, 10, Noise);
  EXPECT_EQ(Drawn(grey, GRect{200, 200, 210, 210}), "");
  // Half inside: the half that is left, placed where it starts.
  const std::string half = Drawn(grey, GRect{95, 0, 105, 10});
  EXPECT_NE(half.find("95 0 Q\r\n0 h 8 i 5 j 10 k 5 10 g AP\r\n"), std::string::npos) << half;
  // Beyond the 2-inch sheet's printable area.
  EXPECT_EQ(Drawn(grey, GRect{2400, 0, 2410, 10}), "");
}

TEST_F(PostScriptRaster, LzwImagesAreExpandedAndUndecodableOnesFailUndrawn) {
  StartPage(true);
  const GBitmap plain = Image24(40, 20, [](int x, int y) { return uint32_t(Noise(x, y)) * 0x10101u; });
  const std::string expected = Drawn(plain, GRect{0, 0, 40, 20});
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Drawn(Lzw(plain, false), GRect{0, 0, 40, 20}), expected);
  EXPECT_EQ(Draw(Lzw(plain, true), GRect{0, 0, 40, 20}), kStatusPsImageUnreadable);
  EXPECT_EQ(Bytes(), "");
  // Malformed compressed data of every kind: never drawn, never read beyond.
  const GBitmap compressed = Lzw(plain, false);
  const Octets good(compressed.GetData(), compressed.GetData() + compressed.GetDataSize());
  auto withSize = [&](uint32_t size) {
    Octets data = good;
    for (int i = 0; i < 4; ++i) data[i] = uint8_t(size >> (8 * i));
    return data;
  };
  struct Case {
    const char* name;
    Octets data;
  };
  const Case cases[] = {
      {"no size", {0x10, 0x00}},
      {"size only", {0x60, 0x09, 0x00, 0x00}},
      {"size 0", withSize(0)},
      {"size beyond the codes", withSize(2401 * 3)},
      {"size short of the codes", withSize(100)},
      {"size beyond any page", withSize(0xFFFFFFFFu)},
      {"codes of noise",
       [] {
         Octets d = {0x60, 0x09, 0, 0};
         for (int i = 0; i < 300; ++i) d.push_back(Noise(i, 7));
         return d;
       }()},
      {"codes all ones",
       [] {
         Octets d = {0x60, 0x09, 0, 0};
         d.resize(400, 0xFF);
         return d;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GBitmapDescription d = bitmapfix::Describe(24, 1, 40, 20, 1, c.data);
    d.compression = kBitmapLzw;
    EXPECT_EQ(Draw(GBitmap(d), GRect{0, 0, 40, 20}), kStatusPsImageUnreadable);
    EXPECT_EQ(Bytes(), "");
  }
  // A compressed pattern that does not expand: no pattern, the brush is none, and the failure
  // is the answer.
  GBrush brush(new GRasterPaint(Lzw(plain, true), 0, 0), 0);
  EXPECT_EQ(generator_->SetBrush(&brush), kStatusPsImageUnreadable);
  EXPECT_EQ(Bytes(), "E\r\n");
}

// Rows the bitmap's data does not hold: the image is completed with white rows (grey 255), so
// that the commands after it are not read as its data, and the answer says it could not be read.
TEST_F(PostScriptRaster, TruncatedImagesAreCompletedAndReported) {
  StartPage(false, 1200);
  const GBitmap grey(bitmapfix::Describe(8, 1, 4, 4, 1, Octets(8, 0x19)));
  EXPECT_EQ(Draw(grey, GRect{0, 0, 4, 4}), kStatusPsImageUnreadable);
  EXPECT_EQ(Bytes(), "0 AK\r\n0 0 Q\r\n0 h 8 i 4 j 4 k 4 4 g AP\r\n0 4 1 1 AQ\r\n0 l \r\nFD19FD19FDFFFDFF>\r\nAR\r\n");
  // Not a single row: nothing at all.
  const GBitmap empty(bitmapfix::Describe(8, 1, 4, 4, 1, Octets(2, 0x19)));
  EXPECT_EQ(Draw(empty, GRect{0, 0, 4, 4}), kStatusPsImageUnreadable);
  EXPECT_EQ(Bytes(), "");
}

// An 8 x 16 pattern: at 600 dpi the factor is 4 and the square the smaller side, 32.
TEST_F(PostScriptRaster, RasterPatternsForBrushesAndPens) {
  StartPage();
  Octets rows;
  for (int y = 0; y < 16; ++y) rows.push_back(uint8_t(y * 17));
  const GBitmap bitmap = Indexed(1, 8, 16, rows, {0x000000, 0xFFFFFF});
  const std::string data = "0 16 0 1 AN\r\n16 l \r\n" + Hex(rows) + ">\r\nAO\r\n";
  SetBrush(new GRasterPaint(bitmap, 0, 0));
  EXPECT_EQ(Bytes(), "0 8 <00FF>AL\r\n0 0 Q\r\n1 h 1 i 0 m 8 j 16 k 32 32 g AM\r\n" + data + "G\r\n");

  GPen pen(3, new GRasterPaint(bitmap, 0, 0), 0);
  ASSERT_EQ(generator_->SetPen(&pen), kStatusOk);
  EXPECT_EQ(Bytes(), "[]W\r\n3 V\r\n0 8 <00FF>AL\r\n0 0 Q\r\n1 h 1 i 0 m 8 j 16 k 32 32 g AM\r\n" + data + "2 K\r\n");

  struct Case {
    const char* name;
    int32_t first;
    int32_t second;
    std::string header;
  };
  const Case cases[] = {
      {"transparent: not scaled, the pipeline brings it to the square", 0, 1, "1 i 1 m 8 j 8 k 8 8 g AM\r\n"},
      {"scaled flag: scaled though transparent", 1, 0, "1 h 1 i 1 m 8 j 16 k 32 32 g AM\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrush(new GRasterPaint(bitmap, c.first, c.second));
    EXPECT_NE(Bytes().find(c.header), std::string::npos);
  }
  // A paint without an image selects no brush and no pen.
  SetBrush(new GRasterPaint());
  EXPECT_EQ(Bytes(), "E\r\n");
  GPen bare(1, new GRasterPaint(), 0);
  ASSERT_EQ(generator_->SetPen(&bare), kStatusOk);
  EXPECT_EQ(Bytes(), "[]W\r\n1 V\r\nI\r\n");
}

TEST_F(PostScriptRaster, PatternsKeepTheirSizeWhenTheJobSaysSo) {
  pspage::JobValues job{false, 600, {{277, 0}}};
  StartPage(job);
  SetBrush(new GRasterPaint(Indexed(1, 8, 16, Octets(16, 0x55), {0x000000, 0xFFFFFF}), 0, 0));
  EXPECT_NE(Bytes().find("8 j 8 k 8 8 g AM"), std::string::npos);
}

TEST_F(PostScriptRaster, RasterOperations) {
  StartPage();
  struct Case {
    uint16_t rop;
    int32_t kind;
    std::string bytes;
  };
  const Case cases[] = {
      {0xAA88, kRopForeBack, "136 R3\r\n1 Z\r\n"},
      {0xCCCC, kRopForeBack, "204 R3\r\n0 Z\r\n"},
      {0x00F0, kRopTernary, ""},
  };
  for (const Case& c : cases) {
    GRasterOperation rop(c.rop, c.kind, 0);
    rop.SetChanged(1);
    ASSERT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
    EXPECT_EQ(Bytes(), c.bytes) << c.rop;
    EXPECT_FALSE(rop.IsChanged());
  }
}

// Under a mask operation an 8-bit image of two colours goes as one bit, to be drawn as a mask.
TEST_F(PostScriptRaster, MaskOperationsSendTheColourReducedImage) {
  StartPage(true);
  const GBitmap two = Indexed(8, 8, 1, {0, 1, 0, 1, 0, 1, 0, 1}, {0x000000, 0xFFFFFF});
  EXPECT_NE(Drawn(two, GRect{0, 0, 8, 1}).find("8 i"), std::string::npos);
  GRasterOperation rop(0xAA88, kRopForeBack, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  Bytes();
  const std::string masked = Drawn(two, GRect{0, 0, 8, 1});
  EXPECT_NE(masked.find("1 h 1 i 8 j 1 k 8 1 g AP"), std::string::npos) << masked;
  EXPECT_NE(masked.find("\r\n0055>\r\n"), std::string::npos) << masked;
}

// At the harness's resolution one unit of driver space is one pixel.
ghostscript::Page Render(const std::string& job) {
  ghostscript::Options options;
  options.resolution = 100;
  const ghostscript::Result result = ghostscript::Run(job, options);
  EXPECT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pages.size(), 1u);
  return result.pages.empty() ? ghostscript::Page() : result.pages[0];
}

// Pixels of the page that differ from what the function expects in the rectangle.
int Misses(const ghostscript::Page& page, const GRect& area, const std::function<uint32_t(int, int)>& expected) {
  int misses = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t want = expected(x - area.left, y - area.top);
      const std::vector<int> got = page.At(x, y);
      const int wanted[3] = {int(want >> 16 & 255), int(want >> 8 & 255), int(want & 255)};
      for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - wanted[i]) > 2) {
          ++misses;
          break;
        }
      }
    }
  }
  return misses;
}

uint32_t GreyOf(uint8_t level) { return uint32_t(level) * 0x10101u; }

// Half noise, half a constant level: literal and repeated runs in every row.
uint8_t Level(int x, int y) { return x < 19 ? Noise(x, y) : uint8_t(200 + y); }
uint32_t Colour(int x, int y) {
  return x < 15 ? uint32_t(Noise(x, y)) << 16 | Noise(y, x) << 8 | Noise(x + y, 3) : 0x3366CCu;
}

TEST_F(PostScriptRaster, ImagesReproduceTheirPixelsInEveryDataMode) {
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x808080, 0x102030};
  Octets nibbles;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; x += 2) nibbles.push_back(uint8_t((Noise(x, y) % 7) << 4 | (Noise(x + 1, y) % 7)));
  }
  const GBitmap indexed = Indexed(4, 37, 23, nibbles, palette);
  auto paletteColour = [&](int x, int y) { return palette[Noise(x, y) % 7]; };
  const GBitmap grey = Grey8(37, 23, Level);
  const GBitmap rgb = Image24(31, 23, Colour);
  struct Mode {
    const char* name;
    std::vector<std::pair<int32_t, int16_t>> values;
    bool ascii85;
  };
  const Mode modes[] = {
      {"hex, run-length", {}, false},
      {"hex, raw", {{580, 0}}, false},
      {"ASCII85, run-length", {{580, 1}}, false},
      {"ASCII85, raw", {{580, 0}}, true},
      {"8-bit, run-length", {{574, 0}}, false},
      {"8-bit, raw", {{574, 0}, {580, 0}}, false},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    StartPage(pspage::JobValues{true, 100, mode.values});
    generator_->Writer().ascii85Mode = generator_->Writer().ascii85Mode || mode.ascii85;
    ASSERT_EQ(Draw(grey, GRect{10, 10, 47, 33}), kStatusOk);
    ASSERT_EQ(Draw(indexed, GRect{60, 10, 97, 33}), kStatusOk);
    ASSERT_EQ(Draw(rgb, GRect{110, 10, 141, 33}), kStatusOk);
    // Twice the size: each source pixel covers two by two.
    ASSERT_EQ(Draw(rgb, GRect{10, 50, 72, 96}), kStatusOk);
    // Drawing goes on after the images.
    GNoPen noPen;
    ASSERT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
    SetBrush(Paint(0x000000));
    GRectangleGraphic after(GRect{150, 150, 160, 160});
    ASSERT_EQ(generator_->DrawRectangle(&after), kStatusOk);
    const std::string job = Finish();
    const ghostscript::Page page = Render(job);
    EXPECT_EQ(Misses(page, GRect{10, 10, 47, 33}, [](int x, int y) { return GreyOf(Level(x, y)); }), 0);
    EXPECT_EQ(Misses(page, GRect{60, 10, 97, 33}, paletteColour), 0);
    EXPECT_EQ(Misses(page, GRect{110, 10, 141, 33}, Colour), 0);
    EXPECT_EQ(Misses(page, GRect{10, 50, 72, 96}, [](int x, int y) { return Colour(x / 2, y / 2); }), 0);
    EXPECT_EQ(Misses(page, GRect{8, 8, 9, 35}, [](int, int) { return 0xFFFFFFu; }), 0) << "left of the images";
    EXPECT_TRUE(page.IsBlack(155, 155));
  }
}

TEST_F(PostScriptRaster, GreyJobImagesReproduceTheirLevels) {
  // Pre-rendering enhance: the grey levels go to the printer undithered.
  StartPage(pspage::JobValues{false, 100, {{325, 2}}});
  ASSERT_EQ(Draw(Grey8(37, 23, Level), GRect{10, 10, 47, 33}), kStatusOk);
  ASSERT_EQ(Draw(Indexed(1, 8, 2, {0xF0, 0x3C}, {0x000000, 0xC0C0C0}), GRect{60, 10, 68, 12}), kStatusOk);
  const ghostscript::Page page = Render(Finish());
  EXPECT_EQ(Misses(page, GRect{10, 10, 47, 33}, [](int x, int y) { return GreyOf(Level(x, y)); }), 0);
  EXPECT_EQ(Misses(page, GRect{60, 10, 68, 12},
                   [](int x, int y) { return ((y == 0 ? 0xF0 : 0x3C) >> (7 - x) & 1) ? 0xC0C0C0u : 0u; }),
            0);
}

// A truncated image in 8-bit raw data: its white rows keep the interpreter in step.
TEST_F(PostScriptRaster, TruncatedImagesLeaveTheRestOfThePageInStep) {
  StartPage(pspage::JobValues{false, 100, {{574, 0}, {580, 0}, {325, 2}}});
  const GBitmap grey(bitmapfix::Describe(8, 1, 20, 20, 1, Octets(200, 0x80)));
  EXPECT_EQ(Draw(grey, GRect{10, 10, 30, 30}), kStatusPsImageUnreadable);
  GNoPen noPen;
  ASSERT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
  SetBrush(Paint(0x000000));
  GRectangleGraphic after(GRect{50, 50, 60, 60});
  ASSERT_EQ(generator_->DrawRectangle(&after), kStatusOk);
  const ghostscript::Page page = Render(Finish());
  EXPECT_EQ(page.Gray(15, 15), 128);
  EXPECT_TRUE(page.IsWhite(15, 25));  // the rows the data lacked
  EXPECT_TRUE(page.IsBlack(55, 55));
}

// Patterns tile from the page's corner; a 1-bit pattern paints its 0 pixels in palette entry 0
// and, unless transparent, its 1 pixels in entry 1.
TEST_F(PostScriptRaster, PatternBrushesTile) {
  const std::pair<const char*, std::vector<std::pair<int32_t, int16_t>>> modes[] = {
      {"hex", {}}, {"ASCII85", {{580, 1}}}, {"8-bit", {{574, 0}}}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.first);
    StartPage(pspage::JobValues{true, 100, mode.second});
    const Octets cross = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    GNoPen noPen;
    ASSERT_EQ(generator_->SetNoPen(&noPen), kStatusOk);
    SetBrush(new GRasterPaint(Indexed(1, 8, 8, cross, {0xFF0000, 0xFFFFFF}), 0, 0));
    GRectangleGraphic first(GRect{16, 16, 96, 96});
    ASSERT_EQ(generator_->DrawRectangle(&first), kStatusOk);
    SetBrush(new GRasterPaint(Image24(4, 4, Colour), 0, 0));
    GRectangleGraphic second(GRect{104, 16, 184, 96});
    ASSERT_EQ(generator_->DrawRectangle(&second), kStatusOk);
    SetBrush(
        new GRasterPaint(GHatchPattern(kHatchCross, GRGBColor(0, 0, 0, 255), GRGBColor(255, 255, 255, 255)), 0, 0));
    GRectangleGraphic third(GRect{16, 104, 96, 184});
    ASSERT_EQ(generator_->DrawRectangle(&third), kStatusOk);
    const ghostscript::Page page = Render(Finish());
    EXPECT_EQ(
        Misses(page, GRect{16, 16, 96, 96},
               [&](int x, int y) { return (cross[(y + 16) % 8] >> (7 - (x + 16) % 8) & 1) ? 0xFFFFFFu : 0xFF0000u; }),
        0);
    EXPECT_EQ(Misses(page, GRect{104, 16, 184, 96}, [](int x, int y) { return Colour((x + 104) % 4, (y + 16) % 4); }),
              0);
    const uint8_t* hatch = GHatchPattern::PatternBytes(kHatchCross);
    EXPECT_EQ(Misses(page, GRect{16, 104, 96, 184},
                     [&](int x, int y) { return (hatch[(y + 104) % 8] >> (7 - (x + 16) % 8) & 1) ? 0xFFFFFFu : 0u; }),
              0);
    EXPECT_TRUE(page.IsWhite(12, 50)) << "left of the first fill";
  }
}

}  // namespace
