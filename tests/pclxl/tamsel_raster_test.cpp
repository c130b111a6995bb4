// The PCL XL generator's raster output on a started page: the compression each setting and
// protocol selects, JPEG for colour photographs, palettes and colour depths, padded rows by
// hand, raster patterns for paints, the cut to the printable area and the clip, LZW images.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/lzw.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/raster_paint.h"
#include "engine/graphics/transform.h"
#include "engine/pclxl/tamsel.h"
#include "engine/services/memory_channel.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <jpeglib.h>
#include <csetjmp>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pclxl_test::Record;

// Operator tags as the decoder reports them in Record::tag. The attribute ids further down are a
// separate set of numbers, looked up within one record.
constexpr uint8_t kSetBrushSource = 0x63;
constexpr uint8_t kSetColorSpace = 0x6A;
constexpr uint8_t kSetCursor = 0x6B;
constexpr uint8_t kBeginImage = 0xB0;
constexpr uint8_t kReadImage = 0xB1;
constexpr uint8_t kEndImage = 0xB2;
constexpr uint8_t kBeginRastPattern = 0xB3;
constexpr uint8_t kReadRastPattern = 0xB4;
constexpr uint8_t kEndRastPattern = 0xB5;

// Attribute ids.
constexpr uint8_t kPaletteDepth = 2;
constexpr uint8_t kColorSpace = 3;
constexpr uint8_t kPaletteData = 6;
constexpr uint8_t kPatternSelectID = 8;
constexpr uint8_t kNullBrush = 4;
constexpr uint8_t kPoint = 76;
constexpr uint8_t kColorDepth = 98;
constexpr uint8_t kBlockHeight = 99;
constexpr uint8_t kColorMapping = 100;
constexpr uint8_t kCompressMode = 101;
constexpr uint8_t kDestinationSize = 103;
constexpr uint8_t kPatternPersistence = 104;
constexpr uint8_t kPatternDefineID = 105;
constexpr uint8_t kSourceHeight = 107;
constexpr uint8_t kSourceWidth = 108;
constexpr uint8_t kStartLine = 109;

// A 24-bit image whose pixel (x, y) is the 0xRRGGBB the function gives, stored blue first.
GBitmap Image24(int16_t width, int16_t height, const std::function<uint32_t(int, int)>& pixel) {
  // Rows are appended without padding, so an image 3 pixels wide has 9 bytes a row.
  bitmapfix::Bytes bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      // The cast keeps the low eight bits, so 0x010203 is stored as 03 02 01. The generator has to
      // turn this round, as the raw rows in the padding test show.
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
      bytes.push_back(uint8_t(c >> 16));
    }
  }
  return GBitmap(bitmapfix::Describe(24, 1, width, height, 1, bytes));
}

// Repeatable noise: the same position gives the same colour in every run, so two drawings of one
// image can be compared. The product wraps at 32 bits, and the shift, applied after the
// multiplication, leaves a 24-bit colour.
uint32_t Noise(int x, int y) { return uint32_t(x * 7919 + y * 104729) * 2654435761u >> 8; }

// An image of the depth over a palette of the given colours, every pixel index 1.
GBitmap Indexed(uint8_t bits, int16_t width, int16_t height, const std::vector<uint32_t>& palette) {
  // Rounds up to whole bytes: 8 pixels of 4 bits take (32 + 7) / 8 = 4 bytes, and 8 pixels of 1
  // bit take one.
  const size_t rowBytes = (size_t(width) * bits + 7) / 8;
  // Repeats index 1 across a byte: eight pixels of 1 bit are 0xFF, two of 4 bits 0x11, one of 8
  // bits 0x01. Any depth other than 1 and 4 is filled as if it were 8.
  const uint8_t fill = bits == 1 ? 0xFF : bits == 4 ? 0x11 : 0x01;
  GBitmapDescription d = bitmapfix::Describe(bits, 1, width, height, 1, bitmapfix::Bytes(rowBytes * height, fill));
  d.palette = bitmapfix::PaletteOf(palette);
  return GBitmap(d);
}

struct JpegImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
};

// The manager has to stay the first member. libjpeg knows just the jpeg_error_mgr, and
// JpegErrorExit casts its address back to the whole struct to find the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to DecodeJpeg turns a bad stream into a failed expectation instead.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// What libjpeg makes of the stream, every row decoded; width 0 when it refuses it.
JpegImage DecodeJpeg(const std::vector<uint8_t>& stream) {
  JpegImage out;
  jpeg_decompress_struct info;
  JpegError error;
  // The error manager must be in place before jpeg_create_decompress, because creating the object
  // can already report an error.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  // setjmp answers 0 when it is first called and the decoding goes on; after a longjmp it answers
  // 1 and this branch cleans up. It must come before the first call that can fail.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return JpegImage();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // The output size and component count are settled by jpeg_start_decompress, so the row cannot be
  // sized any earlier.
  std::vector<uint8_t> row(size_t(info.output_width) * info.output_components);
  // jpeg_read_scanlines moves output_scanline on. All rows have to be read, since
  // jpeg_finish_decompress treats missing ones as an error.
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
  }
  out = JpegImage{info.output_width, info.output_height, info.output_components};
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

// With the defaults neither compression setting is present, and images go out run-length coded.
// The raw and JPEG tests therefore have to choose their setting.
struct JobOptions {
  bool colour = true;
  int16_t imageCompression = -1;  // setting 297, absent when negative
  int16_t compressionMode = -1;   // setting 299, absent when negative
  int16_t scalePatterns = 1;      // setting 277
  uint16_t protocolRevision = 1;  // class 2
  bool pageMedium = true;
};

class TamselRaster : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk); }

  // A job on a 600-dpi Letter page (or a page without a medium) with the options; the bytes so
  // far are dropped.
  void Begin(const JobOptions& options = JobOptions()) {
    // Every call builds a new configuration and generator, so loops over cases inherit no clip,
    // transform, colour space or pattern number from the case before.
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    static const uint8_t thresholds[4] = {10, 20, 30, 40};
    MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
    matrices->AddChild(new GDitherMatrix(2, 2, thresholds, 600));
    configuration->AddChild(matrices);
    configuration->AddChild(new GValueAttribute(2, keys::generator::kXLProtocolClass));
    // The class is fixed at 2, so the option switches between protocol 2.1 and 2.0, the level
    // below which delta rows and JPEG give way to run-length.
    configuration->AddChild(
        new GValueAttribute(int16_t(options.protocolRevision), keys::generator::kXLProtocolRevision));
    generator_ = new GTamsel(RWCString("PCLXL"), nullptr, configuration, keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);

    GState* document = new GState(keys::peripheral::kDocumentState);
    document->AddChild(new GValueAttribute(options.colour ? 0 : 1, keys::document::kColorMode));
    // A negative option adds no attribute at all, which differs from adding 0: setting 297 = 0
    // selects raw rows, while an absent setting ends in run-length.
    if (options.imageCompression >= 0)
      document->AddChild(new GValueAttribute(options.imageCompression, keys::document::kImageCompression));
    if (options.compressionMode >= 0)
      document->AddChild(new GValueAttribute(options.compressionMode, keys::document::kCompressionMode));
    document->AddChild(new GValueAttribute(options.scalePatterns, keys::document::kScalePatterns));
    GAttributeComposite* resolution = new GAttributeComposite(keys::document::kResolution);
    resolution->AddChild(new GValueAttribute(600, keys::resolution::kX));
    resolution->AddChild(new GValueAttribute(600, keys::resolution::kY));
    document->AddChild(resolution);
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    ASSERT_EQ(StatusOf(start), kStatusOk);
    GState* page = new GState(keys::peripheral::kPageState);
    // Without a medium the generator has no printable area to cut to, and the limit becomes 32767
    // in both directions.
    if (options.pageMedium) {
      page->AddChild(new GMedia(RWCString("Letter"), GPoint16{5100, 6600}, GPoint16{4900, 6400}, GPoint16{100, 100}, 0,
                                1, 600, 600, 259));
    }
    ASSERT_EQ(StatusOf(new GPageStart(page, 0)), kStatusOk);
    // Drops the header, session and page start, so that a test's first call of Records sees just
    // what it has drawn itself.
    generator_->Flush();
    channel_.ClearBytes();
  }
  GStatus StatusOf(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(generator_->ProcessCommand(command));
    GErrorCommand* error = DynCast<GErrorCommand>(answer.Get());
    return error ? error->GetCode() : kStatusOk;
  }
  // The records written since the last call, checked by the decoder.
  std::vector<Record> Records() {
    // Drawing leaves its bytes in the generator's buffer, so they must be flushed before decoding.
    // Clearing the channel afterwards limits the next call to new output.
    generator_->Flush();
    pclxl_test::Options options;
    options.header = false;
    pclxl_test::Decoded decoded = pclxl_test::Decode(channel_.Bytes(), options);
    channel_.ClearBytes();
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    return decoded.records;
  }
  // Draws the whole bitmap on the destination through the generator's clip; answers the records.
  std::vector<Record> Draw(const GBitmap& bitmap, GRect destination) {
    // The source is the full bitmap, so scaling comes solely from the size of the destination.
    // Cutting is left to the generator.
    GRasterGraphic graphic(bitmap, bitmap.GetBounds(), destination, GBitmap(), nullptr, 0);
    // The status is expected to be fine even when nothing gets drawn: images outside the area, or
    // damaged ones, show as an empty list of records and not as an error.
    EXPECT_EQ(generator_->DrawRaster(&graphic), kStatusOk);
    return Records();
  }
  static std::vector<uint8_t> Tags(const std::vector<Record>& records) {
    std::vector<uint8_t> tags;
    for (const Record& record : records) tags.push_back(record.tag);
    return tags;
  }
  // The pointers lead into the caller's vector, which must outlive them. Tests therefore keep the
  // records in a variable before they search them.
  static std::vector<const Record*> All(const std::vector<Record>& records, uint8_t tag) {
    std::vector<const Record*> found;
    for (const Record& record : records)
      if (record.tag == tag) found.push_back(&record);
    return found;
  }
  static const Record* First(const std::vector<Record>& records, uint8_t tag) {
    const std::vector<const Record*> found = All(records, tag);
    return found.empty() ? nullptr : found.front();
  }
  // A missing record, attribute or element answers -1, which no test expects. An absent operator
  // thus shows up as a wrong value instead of a crash on a null pointer.
  static double Value(const Record* record, uint8_t id, size_t index = 0) {
    if (!record) return -1;
    const pclxl_test::Attribute* attribute = record->Find(id);
    return attribute && index < attribute->values.size() ? attribute->values[index] : -1;
  }
  // CompressMode of every ReadImage.
  static std::vector<int> Modes(const std::vector<Record>& records) {
    std::vector<int> modes;
    for (const Record* read : All(records, kReadImage)) modes.push_back(int(Value(read, kCompressMode)));
    return modes;
  }

  GMemoryChannel channel_;
  GTamsel* generator_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(TamselRaster, ColourPhotographGoesOutAsOneJpegBlock) {
  JobOptions options;
  options.compressionMode = 2;  // compression 512, no histogram
  Begin(options);
  const GBitmap photo = Image24(200, 150, Noise);
  const std::vector<Record> records = Draw(photo, GRect{100, 200, 300, 350});
  // The complete list of operators, in order. The colour space and cursor must be set before
  // BeginImage, and a second ReadImage would fail here.
  EXPECT_EQ(Tags(records), (std::vector<uint8_t>{kSetColorSpace, kSetCursor, kBeginImage, kReadImage, kEndImage}));
  EXPECT_EQ(Value(First(records, kSetColorSpace), kColorSpace), 2);
  EXPECT_EQ(Value(First(records, kSetCursor), kPoint, 0), 100);
  EXPECT_EQ(Value(First(records, kSetCursor), kPoint, 1), 200);
  const Record* begin = First(records, kBeginImage);
  // 0 means that the samples are colours themselves, and depth 2 stands for eight bits each.
  // Images with a palette have 1 as their mapping.
  EXPECT_EQ(Value(begin, kColorMapping), 0);
  EXPECT_EQ(Value(begin, kColorDepth), 2);
  EXPECT_EQ(Value(begin, kSourceWidth), 200);
  EXPECT_EQ(Value(begin, kSourceHeight), 150);
  EXPECT_EQ(Value(begin, kDestinationSize, 0), 200);
  EXPECT_EQ(Value(begin, kDestinationSize, 1), 150);
  const Record* read = First(records, kReadImage);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Value(read, kStartLine), 0);
  // The one block covers all 150 rows, because a JPEG stream is decoded as a whole.
  EXPECT_EQ(Value(read, kBlockHeight), 150);
  EXPECT_EQ(Value(read, kCompressMode), 2);
  EXPECT_EQ(read->blocks, 1);
  // Decoding the data with libjpeg proves that it is a complete stream of the right size with
  // three components. Pixels are not compared, since JPEG does not keep them exactly.
  const JpegImage decoded = DecodeJpeg(read->data);
  EXPECT_EQ(decoded.width, 200u);
  EXPECT_EQ(decoded.height, 150u);
  EXPECT_EQ(decoded.components, 3);
}

TEST_F(TamselRaster, CompressionBySettingsColourAndProtocol) {
  struct Case {
    const char* name;
    bool colour;
    int16_t compression;
    int16_t mode;
    uint16_t revision;
    int16_t width;
    int16_t height;
    int expected;
  };
  // The columns are colour, setting 297, setting 299, revision, width, height and the expected
  // CompressMode: 0 raw, 1 run-length, 2 JPEG, 3 delta rows. A setting of -1 is left out of the
  // document.
  const Case cases[] = {
      {"a photograph in a grey job goes as delta rows", false, -1, 2, 1, 200, 150, 3},
      {"40 wide is never JPEG", true, -1, 2, 1, 40, 300, 3},
      {"299 = 1 gives delta rows", true, -1, 1, 1, 200, 150, 3},
      {"299 = 0 lets the histogram pass noise as a photograph", true, -1, 0, 1, 200, 150, 2},
      {"297 = 1 run-length", true, 1, -1, 1, 200, 150, 1},
      {"297 = 2 run-length", true, 2, -1, 1, 200, 150, 1},
      {"297 = 4 delta rows", true, 4, -1, 1, 200, 150, 3},
      // The protocol has no CompressMode 5: settings 8 and 16 go as delta rows.
      {"297 = 8 delta rows", true, 8, -1, 1, 200, 150, 3},
      {"297 = 16 delta rows", true, 16, -1, 1, 200, 150, 3},
      {"297 = 0 raw", true, 0, -1, 1, 200, 150, 0},
      {"297 = 3 raw", true, 3, -1, 1, 200, 150, 0},
      {"no setting: run-length", true, -1, -1, 1, 200, 150, 1},
      {"297 = 8 below protocol 2.1: run-length", true, 8, -1, 0, 200, 150, 1},
      {"JPEG below protocol 2.1: run-length", true, -1, 2, 0, 200, 150, 1},
      {"raw stays raw below protocol 2.1", true, 0, -1, 0, 200, 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobOptions options;
    options.colour = c.colour;
    options.imageCompression = c.compression;
    options.compressionMode = c.mode;
    options.protocolRevision = c.revision;
    Begin(options);
    const std::vector<int> modes = Modes(Draw(Image24(c.width, c.height, Noise), GRect{0, 0, c.width, c.height}));
    // Without this check a case that draws nothing would pass, as the loop over the modes would
    // have nothing to compare.
    ASSERT_FALSE(modes.empty());
    // An image may be spread over several ReadImage operators, and each of them has to use the
    // same compression.
    for (int mode : modes) EXPECT_EQ(mode, c.expected);
  }
}

TEST_F(TamselRaster, PaletteOfSixteenEntriesIsPaddedToTheDepth) {
  Begin();
  std::vector<uint32_t> colours;
  // The multiplication is done before the mask, which matters for the last entry: 0x102030 * 16 is
  // 0x1020300 and is cut to 0x020300.
  for (uint32_t i = 0; i < 16; ++i) colours.push_back(0x102030u * (i + 1) & 0xFFFFFFu);
  const std::vector<Record> records = Draw(Indexed(8, 4, 2, colours), GRect{0, 0, 4, 2});
  const Record* space = First(records, kSetColorSpace);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(Value(space, kColorSpace), 2);
  EXPECT_EQ(Value(space, kPaletteDepth), 2);
  const pclxl_test::Attribute* palette = space->Find(kPaletteData);
  ASSERT_NE(palette, nullptr);
  // Eight bits a pixel can address 256 entries of three bytes, so 768 bytes are sent although the
  // bitmap has 16 colours.
  ASSERT_EQ(palette->values.size(), 768u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(palette->values[3 * i], (colours[i] >> 16) & 0xFF);
    EXPECT_EQ(palette->values[3 * i + 1], (colours[i] >> 8) & 0xFF);
    EXPECT_EQ(palette->values[3 * i + 2], colours[i] & 0xFF);
  }
  // The 16 real entries end at byte 48, and the rest must be zero. ASSERT stops at the first wrong
  // byte instead of reporting up to 720 of them.
  for (size_t i = 48; i < 768; ++i) ASSERT_EQ(palette->values[i], 0) << i;
  EXPECT_EQ(Value(First(records, kBeginImage), kColorMapping), 1);
  EXPECT_EQ(Value(First(records, kBeginImage), kColorDepth), 2);
}

TEST_F(TamselRaster, ColorDepthAndMappingFollowTheOutput) {
  struct Case {
    GBitmap bitmap;
    int depth;
    int mapping;
    size_t paletteBytes;
  };
  // The palette size follows the depth, not the number of colours given: 2, 16 and 256 entries of
  // three bytes make 6, 48 and 768. The 24-bit image has no palette and maps its pixels directly.
  const Case cases[] = {
      {Indexed(1, 8, 2, {0x000000, 0xFFFFFF}), 0, 1, 6},
      {Indexed(4, 8, 2, {0x000000, 0xFF0000, 0x00FF00}), 1, 1, 48},
      {Indexed(8, 8, 2, {0x000000, 0x0000FF}), 2, 1, 768},
      {Image24(8, 2, Noise), 2, 0, 0},
  };
  Begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bitmap.GetBitsPerPixel()));
    const std::vector<Record> records = Draw(c.bitmap, GRect{0, 0, 8, 2});
    EXPECT_EQ(Value(First(records, kBeginImage), kColorDepth), c.depth);
    EXPECT_EQ(Value(First(records, kBeginImage), kColorMapping), c.mapping);
    // Even the 24-bit image brings its own SetColorSpace, just without palette data; otherwise it
    // would be drawn with the palette of the image before it.
    const pclxl_test::Attribute* palette = First(records, kSetColorSpace)->Find(kPaletteData);
    EXPECT_EQ(palette ? palette->values.size() : 0u, c.paletteBytes);
  }
  // A grey job sends the grey of each entry, one byte each, in the grey colour space (on a
  // destination with room for every source bit, so that the image is not halftoned).
  JobOptions grey;
  grey.colour = false;
  Begin(grey);
  // The source has 8 * 2 * 4 = 64 bits and the destination 16 * 16 = 256 dots. On a smaller
  // destination the image could be halftoned, and the palette would not be sent in this form.
  const std::vector<Record> records = Draw(Indexed(4, 8, 2, {0x000000, 0xFFFFFF, 0xFF0000}), GRect{0, 0, 16, 16});
  const Record* space = First(records, kSetColorSpace);
  EXPECT_EQ(Value(space, kColorSpace), 1);
  const pclxl_test::Attribute* palette = space->Find(kPaletteData);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->values.size(), 16u);
  EXPECT_EQ(palette->values[0], 0);
  EXPECT_EQ(palette->values[1], 255);
  // Red has to become a grey between black and white. The exact weight is left open, so a change
  // of the conversion formula does not break the test.
  EXPECT_GT(palette->values[2], 0);
  EXPECT_LT(palette->values[2], 255);
  EXPECT_EQ(palette->values[3], 0);
}

TEST_F(TamselRaster, RawAndRunLengthRowsArePaddedToFourBytes) {
  // Three pixels of 24 bits: 9 bytes a row, sent as 12.  Stored blue first, sent red first.
  const GBitmap image = Image24(3, 2, [](int x, int y) { return uint32_t(0x010203 * (x + 1) + 0x100000 * y); });
  JobOptions raw;
  raw.imageCompression = 0;
  Begin(raw);
  std::vector<Record> records = Draw(image, GRect{0, 0, 3, 2});
  const Record* read = First(records, kReadImage);
  ASSERT_NE(read, nullptr);
  // The first pixel, 0x010203, goes out as 01 02 03. The second row adds 0x10 to the red byte, so
  // the two rows can be told apart. Each row ends in three zeros, making 12 bytes.
  EXPECT_EQ(read->data, (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x02, 0x04, 0x06, 0x03, 0x06, 0x09, 0, 0, 0,  //
                                              0x11, 0x02, 0x03, 0x12, 0x04, 0x06, 0x13, 0x06, 0x09, 0, 0, 0}));
  JobOptions packBits;
  packBits.imageCompression = 1;
  Begin(packBits);
  records = Draw(image, GRect{0, 0, 3, 2});
  read = First(records, kReadImage);
  ASSERT_NE(read, nullptr);
  // Each row: a literal of nine bytes, then the three bytes of padding as a run of zeros.
  EXPECT_EQ(read->data, (std::vector<uint8_t>{0x08, 0x01, 0x02, 0x03, 0x02, 0x04, 0x06, 0x03, 0x06, 0x09, 0xFE, 0x00,
                                              0x08, 0x11, 0x02, 0x03, 0x12, 0x04, 0x06, 0x13, 0x06, 0x09, 0xFE, 0x00}));
}

TEST_F(TamselRaster, PaintPatternIsDefinedRawAndSelected) {
  // An 8 x 8 hatch: at 600 dpi with pattern scaling it grows fourfold.
  bitmapfix::Bytes rows = {0xF7, 0xF7, 0xF7, 0xF7, 0x00, 0xF7, 0xF7, 0xF7};
  GBitmapDescription d = bitmapfix::Describe(1, 1, 8, 8, 1, rows);
  d.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
  const GBitmap hatch(d);
  struct Case {
    int16_t scalePatterns;
    int32_t first;
    int32_t second;
    int side;
  };
  // Setting 277 alone decides in the first two cases, giving 32 = 8 * 4 or 8. A first value of 1
  // scales even with the setting off, and a second value of 1 prevents scaling even with it on.
  for (const Case c : {Case{1, 0, 0, 32}, Case{0, 0, 0, 8}, Case{0, 1, 0, 32}, Case{1, 0, 1, 8}}) {
    SCOPED_TRACE(testing::Message() << c.scalePatterns << " " << c.first << " " << c.second);
    JobOptions options;
    options.colour = false;
    options.scalePatterns = c.scalePatterns;
    Begin(options);
    GRasterPaint paint(hatch, c.first, c.second);
    ASSERT_EQ(generator_->SetBrushRasterPaint(&paint), kStatusOk);
    const std::vector<Record> records = Records();
    EXPECT_EQ(Tags(records), (std::vector<uint8_t>{kSetColorSpace, kSetCursor, kBeginRastPattern, kReadRastPattern,
                                                   kEndRastPattern, kSetBrushSource}));
    const Record* begin = First(records, kBeginRastPattern);
    // The growth is found in the destination size alone; the source stays 8 x 8, so the same pixel
    // data is sent in all four cases.
    EXPECT_EQ(Value(begin, kDestinationSize, 0), c.side);
    EXPECT_EQ(Value(begin, kDestinationSize, 1), c.side);
    EXPECT_EQ(Value(begin, kSourceWidth), 8);
    EXPECT_EQ(Value(begin, kSourceHeight), 8);
    EXPECT_EQ(Value(begin, kColorDepth), 0);
    EXPECT_EQ(Value(begin, kColorMapping), 1);
    // The number is 1 in every round because Begin makes a new generator. SetBrushSource at the
    // end must select the same number.
    EXPECT_EQ(Value(begin, kPatternDefineID), 1);
    EXPECT_EQ(Value(begin, kPatternPersistence), 0);
    const Record* read = First(records, kReadRastPattern);
    EXPECT_EQ(Value(read, kStartLine), 0);
    EXPECT_EQ(Value(read, kBlockHeight), 8);
    // Patterns are raw even though no compression setting is present, where an ordinary image
    // would be run-length coded.
    EXPECT_EQ(Value(read, kCompressMode), 0);
    // One byte of pixels a row, padded to four.
    std::vector<uint8_t> padded;
    // The row 0xF7 becomes F7 00 00 00, which makes 32 bytes for the eight rows.
    for (uint8_t row : rows) padded.insert(padded.end(), {row, 0, 0, 0});
    EXPECT_EQ(read->data, padded);
    EXPECT_EQ(Value(First(records, kSetBrushSource), kPatternSelectID), 1);
  }
  // A paint without an image defines nothing and selects the null brush.
  GRasterPaint empty(GBitmap(), 0, 0);
  ASSERT_EQ(generator_->SetBrushRasterPaint(&empty), kStatusOk);
  const std::vector<Record> records = Records();
  EXPECT_EQ(Tags(records), (std::vector<uint8_t>{kSetBrushSource}));
  EXPECT_EQ(Value(First(records, kSetBrushSource), kNullBrush), 0);
}

TEST_F(TamselRaster, ImagesAreCutToThePrintableAreaAndTheClip) {
  const GBitmap image = Image24(100, 10, Noise);
  // Gives the source width, the destination width and the cursor's x. Looking at all three shows
  // that a cut shortens source and destination alike, and that a cut on the left also moves the
  // starting point.
  auto size = [](const std::vector<Record>& records) {
    const Record* begin = First(records, kBeginImage);
    return std::vector<int>{int(Value(begin, kSourceWidth)), int(Value(begin, kDestinationSize, 0)),
                            int(Value(First(records, kSetCursor), kPoint, 0))};
  };
  Begin();
  // Letter's printable width is 4900: of 4850 to 4950 half remains.
  EXPECT_EQ(size(Draw(image, GRect{4850, 100, 4950, 110})), (std::vector<int>{50, 50, 4850}));
  // The right edge is exclusive: an image that begins at 4900 has no dot inside, and no operator
  // is written for it.
  EXPECT_TRUE(Draw(image, GRect{4900, 100, 5000, 110}).empty());
  // Under a scale of 2 from the printable origin (100, 100) the area is 2450 wide in the
  // graphic's units.
  GState* graphics = generator_->GetStateFor(keys::peripheral::kGraphicsState);
  GTransformAttribute* transform = new GTransformAttribute(0, GPoint16{100, 100}, GRealPoint(GReal(2), GReal(2)));
  // The state holds this very object, so the later SetScale and SetOffset calls through the
  // pointer take effect on the next drawing without adding it again.
  graphics->AddChild(transform);
  // 4900 / 2 = 2450, so 50 of the columns from 2400 to 2500 remain.
  EXPECT_EQ(size(Draw(image, GRect{2400, 100, 2500, 110})), (std::vector<int>{50, 50, 2400}));
  // A page whose origin lies 500 dots left of the printable origin (a larger page centred on
  // the sheet) is cut where the sheet's printable area begins and ends: 500 and 5400 in its
  // units.
  transform->SetScale(GRealPoint(GReal(1), GReal(1)));
  // The offset of -400 lies 500 below the printable origin of 100. The area therefore runs from
  // 500 to 500 + 4900 = 5400 in page units.
  transform->SetOffset(GPoint16{-400, 100});
  // Cut on the left: the columns from 450 to 500 are lost and the cursor moves to 500. The next
  // check is cut on the right, at 5400, and keeps its starting point.
  EXPECT_EQ(size(Draw(image, GRect{450, 100, 550, 110})), (std::vector<int>{50, 50, 500}));
  EXPECT_EQ(size(Draw(image, GRect{5350, 100, 5450, 110})), (std::vector<int>{50, 50, 5350}));
  EXPECT_TRUE(Draw(image, GRect{350, 100, 450, 110}).empty());
  // Puts the offset back, so that the following checks depend on the scale alone.
  transform->SetOffset(GPoint16{100, 100});
  // A scale of 0 counts as 1; a negative one leaves the area at 32767.
  transform->SetScale(GRealPoint(GReal(0), GReal(0)));
  EXPECT_EQ(size(Draw(image, GRect{4850, 100, 4950, 110})), (std::vector<int>{50, 50, 4850}));
  transform->SetScale(GRealPoint(GReal(-1), GReal(1)));
  // The image that lost half its width under scales 0 and 1 now keeps all 100 columns, as 4950 is
  // far below 32767.
  EXPECT_EQ(size(Draw(image, GRect{4850, 100, 4950, 110})), (std::vector<int>{100, 100, 4850}));
  transform->SetScale(GRealPoint(GReal(1), GReal(1)));
  // An inside clip's bounds cut the image; an outside clip does not; a clip it misses hides it.
  GClipToRectangle* clip = new GClipToRectangle(GRect{0, 0, 130, 500}, kClipInside, kClipFillWinding);
  graphics->AddChild(clip);
  // The clip ends at 130, so 30 of the columns from 100 to 200 remain, although all of them lie in
  // the printable area.
  EXPECT_EQ(size(Draw(image, GRect{100, 100, 200, 110})), (std::vector<int>{30, 30, 100}));
  EXPECT_TRUE(Draw(image, GRect{300, 100, 400, 110}).empty());
  // The removed clip is handed back to the caller, who has to delete it. Left in the state, it
  // would go on cutting the image in the check of the outside clip.
  delete graphics->RemoveDescendant(clip);
  GClipToRectangle* outside = new GClipToRectangle(GRect{0, 0, 130, 500}, kClipOutside, kClipFillWinding);
  graphics->AddChild(outside);
  EXPECT_EQ(size(Draw(image, GRect{100, 100, 200, 110})), (std::vector<int>{100, 100, 100}));
}

TEST_F(TamselRaster, WithoutAPageMediumTheAreaIs32767Square) {
  JobOptions options;
  options.pageMedium = false;
  Begin(options);
  const GBitmap image = Image24(100, 10, Noise);
  // The destination lies far beyond Letter's 4900 dots but below 32767, so keeping the full width
  // shows that no paper size is assumed.
  const std::vector<Record> records = Draw(image, GRect{30000, 100, 30100, 110});
  EXPECT_EQ(Value(First(records, kBeginImage), kSourceWidth), 100);
}

// The image held LZW-compressed: the 32-bit size of the expanded data, then the codes.
GBitmap Lzw(const GBitmap& plain, bool damage) {
  // The length is given because pixel bytes may be zero, which would otherwise end the string
  // early.
  std::string pixels(reinterpret_cast<const char*>(plain.GetData()), plain.GetDataSize());
  std::istringstream input(pixels);
  std::ostringstream output;
  GLzwCodec codec;
  EXPECT_EQ(codec.Compress(input, output), 1);
  std::string codes = output.str();
  // Half of the codes are cut off while the size in front still promises all the pixels, so the
  // expansion comes out short.
  if (damage) codes.resize(codes.size() / 2);
  // The size is stored low byte first: 40 * 20 * 3 = 2400 is 0x960 and gives 60 09 00 00.
  bitmapfix::Bytes data = {uint8_t(pixels.size()), uint8_t(pixels.size() >> 8), uint8_t(pixels.size() >> 16),
                           uint8_t(pixels.size() >> 24)};
  data.insert(data.end(), codes.begin(), codes.end());
  // The dimensions are those of the expanded image and are fixed here, so plain must be a 24-bit
  // bitmap of 40 x 20.
  GBitmapDescription d = bitmapfix::Describe(24, 1, 40, 20, 1, data);
  d.compression = kBitmapLzw;
  return GBitmap(d);
}

TEST_F(TamselRaster, LzwImagesAreExpandedAndDamagedOnesNotDrawn) {
  JobOptions options;
  // Raw rows let the two drawings be compared pixel by pixel. At 40 * 3 = 120 bytes, a row is
  // already a multiple of four and gets no padding.
  options.imageCompression = 0;
  Begin(options);
  const GBitmap plain = Image24(40, 20, Noise);
  const std::vector<Record> expected = Draw(plain, GRect{0, 0, 40, 20});
  ASSERT_NE(First(expected, kReadImage), nullptr);
  const std::vector<Record> expanded = Draw(Lzw(plain, false), GRect{0, 0, 40, 20});
  ASSERT_NE(First(expanded, kReadImage), nullptr);
  EXPECT_EQ(First(expanded, kReadImage)->data, First(expected, kReadImage)->data);
  // A damaged image leaves no trace in the stream, not even a colour space or cursor, and Draw
  // still expects a good status.
  EXPECT_TRUE(Draw(Lzw(plain, true), GRect{0, 0, 40, 20}).empty());
}

}  // namespace
