// Raster transfers of the PCL 5e generator: a monochrome image row by row, the first-raster
// presentation command, a downloaded brush pattern, the compression method chosen by row
// bytes in the colour modes, and images that send nothing.
#include "tests/pcl5e/pcl_raster_rig.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"

#include "engine/graphics/lzw.h"
#include "engine/services/stream_wrapper.h"
#include "os/kit/rwmembuf.h"

#include <memory>
#include <sstream>

namespace {

std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

GPcl5eRasterRequest Image(const GBitmap& bitmap, GRect destination) {
  GPcl5eRasterRequest request;
  request.bitmap = bitmap;
  request.source = bitmap.GetBounds();
  request.destination = destination;
  return request;
}

using PclRaster = PclRasterRig;

TEST_F(PclRaster, MonochromeImageIsPackBitsRowByRow) {
  Begin();
  // Black pixels (index 0) print: the rows go out inverted, 0F F0 becoming F0 0F.
  GBitmap bitmap = OneBit(16, 2, {0x0F, 0xF0, 0xFF, 0xFF});
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 200, 116, 202})), kStatusOk);
  const std::string expected =
      "\x1b*p0x200Y"  // left from the printable origin (100)
      "\x1b*r0F"      // first raster of the job
      "\x1b*r16s1A"
      "\x1b*b2M"
      "\x1b*b3W" +
      Raw({0x01, 0xF0, 0x0F}) +         // a literal of two bytes
      "\x1b*b2W" + Raw({0xFF, 0x00}) +  // two zeros repeated
      "\x1b*rC";
  EXPECT_EQ(Take(), expected);

  // The presentation command goes out once per job; the cursor is sent again after the end.
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{110, 300, 126, 302})), kStatusOk);
  EXPECT_EQ(Take(),
            "\x1b*p10x300Y"
            "\x1b*r16s1A"
            "\x1b*b2M"
            "\x1b*b3W" +
                Raw({0x01, 0xF0, 0x0F}) + "\x1b*b2W" + Raw({0xFF, 0x00}) + "\x1b*rC");
}

// The image of OneBit with its data LZW-compressed behind the 32-bit expanded size; a damaged
// stream has its last codes cut off.
GBitmap Compressed(const bitmapfix::Bytes& rows, int16_t width, int16_t height, bool damaged) {
  std::string packed(rows.begin(), rows.end());
  std::istringstream input(packed);
  std::ostringstream output;
  GLzwCodec codec;
  EXPECT_EQ(codec.Compress(input, output), 1);
  std::string codes = output.str();
  if (damaged) codes.resize(codes.size() / 2);
  const uint32_t size = uint32_t(rows.size());
  bitmapfix::Bytes data = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  data.insert(data.end(), codes.begin(), codes.end());
  GBitmapDescription d = bitmapfix::Describe(1, 1, width, height, 1, data);
  d.compression = kBitmapLzw;
  d.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
  return GBitmap(d);
}

TEST_F(PclRaster, CompressedImageIsExpandedFirst) {
  Begin();
  const bitmapfix::Bytes rows = {0x0F, 0xF0, 0xFF, 0xFF};
  ASSERT_EQ(generator_->DrawRaster(Image(OneBit(16, 2, rows), GRect{100, 200, 116, 202})), kStatusOk);
  const std::string plain = Take();
  ASSERT_EQ(generator_->DrawRaster(Image(OneBit(16, 2, rows), GRect{100, 200, 116, 202})), kStatusOk);
  const std::string again = Take();
  ASSERT_EQ(generator_->DrawRaster(Image(Compressed(rows, 16, 2, false), GRect{100, 200, 116, 202})), kStatusOk);
  EXPECT_EQ(Take(), again);
  // Data that cannot be expanded leaves the image as it was: its rows cannot be read, and the
  // transfer still ends cleanly.
  ASSERT_EQ(generator_->DrawRaster(Image(Compressed(rows, 16, 2, true), GRect{100, 200, 116, 202})), kStatusOk);
  const std::string damaged = Take();
  EXPECT_EQ(damaged.substr(damaged.size() - 4), "\x1b*rC");
  EXPECT_NE(plain, again);  // the first carried the presentation command
}

TEST_F(PclRaster, FailedWriteIsAnsweredByTheTransfer) {
  Begin();
  bitmapfix::Bytes pixels(size_t(640) * 200);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31 ^ i >> 4);
  GBitmap bitmap = OneBit(5120, 200, pixels);
  channel_.SetWriteLimit(100);
  EXPECT_NE(generator_->DrawRaster(Image(bitmap, GRect{100, 100, 5220, 300})), kStatusOk);
  // Reported once; nothing more reaches the channel.
  const size_t written = channel_.Bytes().size();
  EXPECT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, 5220, 300})), kStatusOk);
  generator_->Flush();
  EXPECT_EQ(channel_.Bytes().size(), written);
}

TEST_F(PclRaster, EmptyDestinationOrImageSendsNothing) {
  Begin();
  GBitmap bitmap = OneBit(16, 2, {0x0F, 0xF0, 0xFF, 0xFF});
  EXPECT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 200, 100, 202})), kStatusOk);
  EXPECT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 200, 116, 200})), kStatusOk);
  EXPECT_EQ(generator_->DrawRaster(Image(GBitmap(), GRect{100, 200, 116, 202})), kStatusOk);
  EXPECT_EQ(Take(), "");
}

TEST_F(PclRaster, SixteenBySixteenBrushPattern) {
  Begin();
  bitmapfix::Bytes rows;
  for (int y = 0; y < 16; ++y) rows.insert(rows.end(), {0xF0, 0x0F});
  // A combined value and no first value: the pattern keeps its size.
  GRasterPaint paint(OneBit(16, 16, rows), 0, 1);
  EXPECT_EQ(generator_->GetPatternCache()->RasterPattern(&paint), 1);
  std::string data;
  for (int y = 0; y < 16; ++y) data += Raw({0x0F, 0xF0});
  // Id 1, then 44 bytes: format 20, continuation 0, one bit per pixel, reserved 0, height 16,
  // width 16, 600 x 600 dpi, and the 32 bytes of the rows.
  EXPECT_EQ(Take(),
            "\x1b*c1G"
            "\x1b*c44W" +
                Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x10, 0x02, 0x58, 0x02, 0x58}) + data + "\x1b*rC");
}

TEST_F(PclRaster, ColourPatternCarriesItsPaletteAndDepth) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(0, keys::document::kColorMode));  // colour
  Begin(document);
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0x0F)), 0, 1);
  EXPECT_EQ(generator_->GetPatternCache()->RasterPattern(&paint), 1);
  // Print mode 7 (a one-bit pattern with a palette), the two palette entries, then format 1:
  // one bit per pixel, height 8, width 8, and the rows as stored.
  EXPECT_EQ(Take(),
            "\x1b&p7S"
            "\x1b*v0a0b0c0I"
            "\x1b*v255a255b255c1I"
            "\x1b*c1G"
            "\x1b*c16W" +
                Raw({0x01, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x08}) + std::string(8, '\x0f') + "\x1b*rC");
  EXPECT_EQ(generator_->GetPatternCache()->GetPrintMode(1), 7);
}

TEST_F(PclRaster, PatternOfAPlainPaintIsScaledToTheResolution) {
  Begin();
  // A combined value of 0 with the raster flag set: 600 / 150 = 4 dots per pattern pixel.
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0x00)), 0, 0);
  EXPECT_EQ(generator_->GetPatternCache()->RasterPattern(&paint), 1);
  const std::string bytes = Take();
  // 32 x 32 one-bit pixels: 4 x 32 + 12 bytes.
  EXPECT_EQ(bytes.substr(0, 24),
            "\x1b*c1G"
            "\x1b*c140W" +
                Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x20, 0x00, 0x20, 0x02, 0x58, 0x02, 0x58}));
  EXPECT_EQ(bytes.size(), 12 + 140 + 4u);
}

struct MethodRow {
  int16_t width;
  const char* start;
};

TEST_F(PclRaster, ColourRowBytesChooseTheMethod) {
  // 10836 row bytes still fit one adaptive block; one more goes out as delta rows (8 bits).
  const MethodRow rows[] = {
      {10836, "\x1b*r10836s1t3A\x1b*b5M"},
      {10837, "\x1b*r10837s1t3A\x1b*b3M"},
  };
  for (const MethodRow& row : rows) {
    SCOPED_TRACE(row.width);
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(0, keys::document::kColorMode));  // colour
    Begin(document);
    GBitmap bitmap(bitmapfix::Describe(8, 1, row.width, 1, 1, bitmapfix::Bytes(size_t(row.width), 0x80)));
    ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, int16_t(100 + row.width), 101})), kStatusOk);
    const std::string bytes = Take();
    EXPECT_NE(bytes.find(row.start), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b*rC");
  }
}

TEST_F(PclRaster, AdaptiveRowsAreSentInBlocksBelow32512Bytes) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(0, keys::document::kColorMode));  // colour
  Begin(document);
  // 100 rows of 1000 bytes without repeats: each row goes unencoded behind its 3-byte header.
  const int16_t width = 1000;
  const int16_t height = 100;
  bitmapfix::Bytes pixels(size_t(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7919u) >> 3 ^ i);
  GBitmap bitmap(bitmapfix::Describe(8, 1, width, height, 1, pixels));
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, int16_t(100 + width), int16_t(100 + height)})),
            kStatusOk);
  const std::string bytes = Take();
  const std::string start = "\x1b*b5M";
  size_t at = bytes.find(start);
  ASSERT_NE(at, std::string::npos);
  at += start.size();
  // Walk the transfers: each "ESC*b#W" announces exactly the block behind it, and the blocks
  // hold whole rows (method, 16-bit big-endian length, data).
  int blocks = 0;
  int rows = 0;
  while (bytes.compare(at, 3, "\x1b*b") == 0) {
    const size_t w = bytes.find('W', at);
    ASSERT_NE(w, std::string::npos);
    const size_t length = std::stoul(bytes.substr(at + 3, w - at - 3));
    EXPECT_LT(length, size_t(kPclRasterBlockLimit));
    size_t row = w + 1;
    const size_t end = row + length;
    ASSERT_LE(end, bytes.size());
    while (row < end) {
      ASSERT_LE(row + 3, end);
      row += 3 + (uint8_t(bytes[row + 1]) << 8 | uint8_t(bytes[row + 2]));
      ++rows;
    }
    EXPECT_EQ(row, end);
    ++blocks;
    at = end;
  }
  EXPECT_EQ(rows, height);
  // A block takes rows while a worst-case row (1131 bytes) still fits below the limit: 32.
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(bytes.substr(at), "\x1b*rC");
}

// The nine print modes of a colour page: mode A, rendering byte 2, then the five bytes of the
// mode's kind; with tint settings, the colour map and halftone of the kind follow each mode
// (entries the configuration lacks count 0).
std::string PrintModes(bool tint) {
  const std::string tails[9] = {Raw({3, 8, 8, 8, 8}), Raw({3, 8, 8, 8, 8}), Raw({3, 8, 8, 8, 8}),
                                Raw({1, 1, 8, 8, 8}), Raw({1, 4, 8, 8, 8}), Raw({1, 8, 8, 8, 8}),
                                Raw({1, 1, 8, 8, 8}), Raw({1, 4, 8, 8, 8}), Raw({1, 8, 8, 8, 8})};
  std::string bytes;
  for (int mode = 1; mode <= 9; ++mode) {
    const std::string a = std::to_string(mode);
    bytes += "\x1b&p" + a + "i6c" + a + "S\x1b*v6W" + Raw({2}) + tails[mode - 1];
    if (tint) bytes += "\x1b*o3W" + Raw({6, 4, 0}) + "\x1b*t0J";
  }
  return bytes;
}

TEST_F(PclRaster, ColourPageDefinesNinePrintModes) {
  for (bool tint : {false, true}) {
    SCOPED_TRACE(tint);
    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(0, keys::document::kColorMode));
    if (tint) {
      document->AddChild(new GValueAttribute(1, keys::document::kTintSelector));  // any selector but 9 and 10: item 295
      document->AddChild(new GTintwiseAttribute(295, 1, 2, 1, 2, 3, 4));
    }
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    Send(start);
    Take();
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    Send(new GPageStart(page, 0));
    const std::string bytes = Take();
    // The colour mode is set up with the medium, before the page number.
    EXPECT_NE(bytes.find(PrintModes(tint) + "\x1b&a0P"), std::string::npos);
  }
}

TEST_F(PclRaster, GreyImageSendsItsPaletteOncePerPage) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(1, keys::document::kColorMode));  // grey on a device of capability 2
  Begin(document);
  GBitmap bitmap = OneBit(8, 1, {0x0F});
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, 108, 101})), kStatusOk);
  // Monochrome after all: no palette, no print mode, and the monochrome start.
  EXPECT_EQ(Take(), "\x1b*p0x100Y\x1b*r0F\x1b*r8s1A\x1b*b2M\x1b*b2W" + Raw({0x00, 0xF0}) + "\x1b*rC");

  document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(0, keys::document::kColorMode));
  Begin(document);
  GBitmapDescription d = bitmapfix::Describe(1, 1, 8, 1, 1, {0x0F});
  d.palette = bitmapfix::PaletteOf({0x102030, 0xFFFFFF});
  bitmap = GBitmap(d);
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, 108, 101})), kStatusOk);
  const std::string palette =
      "\x1b&p4S"
      "\x1b*v16a32b48c0I"
      "\x1b*v255a255b255c1I";
  EXPECT_EQ(Take().substr(0, palette.size()), palette);
  ASSERT_EQ(generator_->DrawRaster(Image(bitmap, GRect{100, 100, 108, 101})), kStatusOk);
  EXPECT_EQ(Take().find("\x1b*v"), std::string::npos);
}

}  // namespace
