// JPEG band compression: complete baseline streams of the announced size, hand-over in
// 4096-byte pieces, bounded output, and streams that libjpeg decodes to the image given.
#include "engine/graphics/jpeg_encoder.h"

#include "engine/graphics/jpeg_destination.h"
#include "tests/graphics/fake_rows.h"

#include <gtest/gtest.h>

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <jpeglib.h>
#include <csetjmp>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Feeds made-up rows through a GJpegRowEncoder and judges the stream by decoding it again with
// libjpeg. Picture makes the rows, a FakeRowSource serves them, Compress links the source to the
// encoder and takes the whole stream from one ReadRow call, and Decode turns it back into pixels
// for MeanAbsoluteError to compare. Failures show as a length of 0 while the status stays 0, so
// the tests look at the length. The last test leaves the encoder out and drives libjpeg itself, to
// see how the destination manager cuts the stream into pieces.
typedef std::vector<uint8_t> Bytes;

// A decoded image; width 0 when libjpeg refused the stream.
struct Decoded {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
  Bytes pixels;
};

// The manager must stay the first member: libjpeg hands back a pointer to it, which
// DecodeErrorExit casts to the whole struct to find the jump buffer.
struct DecodeError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Leaves by longjmp because libjpeg's error_exit must not return to its caller, and the default
// one ends the process, which would take the whole test run with it.
void DecodeErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1); }

Decoded Decode(const Bytes& stream) {
  Decoded out;
  jpeg_decompress_struct info;
  DecodeError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = DecodeErrorExit;
  // Set before the first libjpeg call that can fail, so that an error in any of them lands here.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    // A fresh value rather than out, whose size fields may already be filled in from the header of
    // a stream that failed later.
    return Decoded();
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<uint8_t*>(stream.data()), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.components = info.output_components;
  // The output size is settled only by jpeg_start_decompress, so the pixels are sized after it:
  // 300 by 200 in 3 components takes 180000 bytes.
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.components);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row's place is worked out anew each
    // time round.
    JSAMPROW row = out.pixels.data() + static_cast<size_t>(info.output_scanline) * out.width * out.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

// A smooth RGB picture with some noise: what the generator sends as JPEG.
std::vector<Bytes> Picture(uint32_t width, uint32_t height, int noise, uint32_t seed = 5) {
  // A fixed seed gives the same picture on every run, so the size and error limits in the tests
  // meet the same input.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row(width * 3);
    for (uint32_t x = 0; x < width; ++x) {
      // Red rises from left to right, green from top to bottom and blue along the diagonal to half
      // strength. At width 8 the last column has red 7 * 255 / 8 = 223.
      const int base[3] = {static_cast<int>(x * 255 / width), static_cast<int>(y * 255 / height),
                           static_cast<int>((x + y) * 127 / (width + height))};
      for (int c = 0; c < 3; ++c) {
        // Clamped before the cast, since 250 with a jitter of 10 would otherwise wrap round to 4
        // and put a hard edge in the smooth picture.
        row[x * 3 + c] = static_cast<uint8_t>(std::min(255, std::max(0, base[c] + jitter(random))));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Walks the rows and the flat decoded pixels side by side, so pixels must hold at least as many
// bytes as all the rows together, in the same component order. The rows must not all be empty, or
// the count it divides by is 0.
double MeanAbsoluteError(const std::vector<Bytes>& rows, const Bytes& pixels) {
  double sum = 0;
  size_t count = 0;
  size_t at = 0;
  for (const Bytes& row : rows) {
    for (uint8_t b : row) {
      sum += std::abs(static_cast<int>(b) - static_cast<int>(pixels[at++]));
      ++count;
    }
  }
  return sum / count;
}

struct JpegRun {
  uint16_t status = 0;
  uint32_t length = 0;
  uint16_t rowIndex = 0;
  uint8_t repeatCount = 0;
  uint8_t rowStep = 0;
  Bytes stream;
};

// Compresses the rows with a buffer of the given capacity (the encoder's own size when 0)
// and checks that nothing is written past the capacity.
JpegRun Compress(GJpegRowEncoder& encoder, FakeRowSource& source, uint32_t width, uint32_t height,
                 size_t capacity = 0) {
  JpegRun run;
  // A failed link leaves the defaults, status 0 and length 0, which is why callers check the
  // length.
  if (LinkStage(encoder, source) != 1) return run;
  if (capacity == 0) capacity = GJpegRowEncoder::GetOutputBufferSize(width, height);
  // The 64 bytes past the capacity are a guard: the encoder is told only of the capacity, so any
  // of them that is no longer 0xCD was overwritten.
  Bytes buffer(capacity + 64, 0xCD);
  encoder.SetOutputBuffer(buffer.data(), capacity);
  run.status = encoder.ReadRow(nullptr, run.rowIndex, run.length, run.repeatCount, run.rowStep);
  for (size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCD) << "past the buffer";
  run.stream.assign(buffer.begin(), buffer.begin() + run.length);
  return run;
}

// A JPEG stream starts with FF D8 and ends with FF D9. The size test comes first so that the
// indexing stays in range and the two markers cannot overlap.
bool HasStartAndEndMarkers(const Bytes& stream) {
  return stream.size() >= 4 && stream[0] == 0xFF && stream[1] == 0xD8 && stream[stream.size() - 2] == 0xFF &&
         stream[stream.size() - 1] == 0xD9;
}

TEST(JpegRowEncoder, EightByEightImageIsOneCompleteStream) {
  const std::vector<Bytes> rows = Picture(8, 8, 0);
  FakeRowSource source(8, 24, rows);
  GJpegRowEncoder encoder(4, 0);
  const JpegRun run = Compress(encoder, source, 8, 8);
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.length, 0u);
  EXPECT_EQ(run.length, encoder.GetOutputSize());
  EXPECT_TRUE(HasStartAndEndMarkers(run.stream));
  // The stream is larger than the 192 bytes of pixels the image has: a buffer of the image's
  // own size would not hold it.
  EXPECT_GT(run.length, 8u * 8u * 3u);
  // The one call stands for the whole image: the index has moved past all 8 rows, and the step
  // covers them.
  EXPECT_EQ(run.rowIndex, 8);
  EXPECT_EQ(run.rowStep, 8);
  EXPECT_EQ(run.repeatCount, 1);
  const Decoded decoded = Decode(run.stream);
  EXPECT_EQ(decoded.width, 8u);
  EXPECT_EQ(decoded.height, 8u);
  EXPECT_EQ(decoded.components, 3);
}

TEST(JpegRowEncoder, LargeImageDecodesToTheImageGiven) {
  const uint32_t width = 300;
  const uint32_t height = 200;
  const std::vector<Bytes> rows = Picture(width, height, 10);
  FakeRowSource source(width, 24, rows);
  GJpegRowEncoder encoder(4, 0);
  const JpegRun run = Compress(encoder, source, width, height);
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.length, 4096u) << "the stream must span several destination buffers";
  EXPECT_TRUE(HasStartAndEndMarkers(run.stream));
  const Decoded decoded = Decode(run.stream);
  ASSERT_EQ(decoded.width, width);
  ASSERT_EQ(decoded.height, height);
  EXPECT_LT(MeanAbsoluteError(rows, decoded.pixels), 6.0) << "quality 95 keeps the picture";
  // The step is a single byte, and a height of 200 still fits in it.
  EXPECT_EQ(run.rowStep, 200);
}

TEST(JpegRowEncoder, SecondCallGivesNothingMore) {
  FakeRowSource source(8, 24, Picture(8, 8, 0));
  GJpegRowEncoder encoder(1, 0);
  ASSERT_GT(Compress(encoder, source, 8, 8).length, 0u);
  uint16_t rowIndex = 0;
  // Starts at 1 so that the 0 expected below must have been written by the call.
  uint32_t length = 1;
  uint8_t repeatCount = 0;
  uint8_t rowStep = 0;
  EXPECT_EQ(encoder.ReadRow(nullptr, rowIndex, length, repeatCount, rowStep), 0);
  EXPECT_EQ(length, 0u);
}

TEST(JpegRowEncoder, EncodersOneAfterTheOtherReportTheirOwnStreams) {
  FakeRowSource bigSource(64, 24, Picture(64, 64, 60));
  FakeRowSource smallSource(8, 24, Picture(8, 8, 0));
  GJpegRowEncoder big(1, 0);
  const JpegRun bigRun = Compress(big, bigSource, 64, 64);
  GJpegRowEncoder small(1, 0);
  const JpegRun smallRun = Compress(small, smallSource, 8, 8);
  EXPECT_GT(bigRun.length, smallRun.length);
  // Asked only after the second encoder has run, so a size shared between encoders would show up
  // here as the small one.
  EXPECT_EQ(big.GetOutputSize(), bigRun.length);
  EXPECT_EQ(small.GetOutputSize(), smallRun.length);
  EXPECT_EQ(Decode(smallRun.stream).width, 8u);
}

TEST(JpegRowEncoder, StreamLargerThanTheBufferFailsWithoutWritingPastIt) {
  // Jitter of 60 makes the picture hard to compress, so that its stream outgrows the 2000 bytes
  // given below.
  FakeRowSource source(64, 24, Picture(64, 64, 60));
  GJpegRowEncoder encoder(1, 0);
  const JpegRun run = Compress(encoder, source, 64, 64, 2000);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.length, 0u);
}

TEST(JpegRowEncoder, NoisyImagesFitTheAnnouncedBufferSize) {
  // Pure noise is the hardest input for quality 95; small images are mostly tables.
  for (uint32_t side : {1u, 8u, 17u, 48u}) {
    std::mt19937 random(side);
    std::vector<Bytes> rows(side, Bytes(side * 3));
    for (Bytes& row : rows) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(random());
    }
    FakeRowSource source(static_cast<int16_t>(side), 24, rows);
    GJpegRowEncoder encoder(1, 0);
    const JpegRun run = Compress(encoder, source, side, side);
    ASSERT_GT(run.length, 0u) << "side " << side;
    EXPECT_EQ(Decode(run.stream).height, side);
  }
}

TEST(JpegRowEncoder, RepeatedRowsBecomeScanlinesEach) {
  // Three rows standing for 3, 3 and 2 device rows, as a scaler enlarging 3 rows to 8 gives.
  const std::vector<Bytes> rows = Picture(16, 3, 0);
  FakeRowSource source(16, 24, rows, {3, 3, 2});
  // The height counts device rows, 3 + 3 + 2 = 8, not the three rows the source holds.
  source.SetHeight(8);
  GJpegRowEncoder encoder(1, 0);
  const JpegRun run = Compress(encoder, source, 16, 8);
  ASSERT_GT(run.length, 0u);
  const Decoded decoded = Decode(run.stream);
  EXPECT_EQ(decoded.height, 8u);
  // The index counts device rows as well, so it ends at 8 rather than 3.
  EXPECT_EQ(run.rowIndex, 8);
}

TEST(JpegRowEncoder, GreyRowsMakeAGreyStream) {
  std::vector<Bytes> rows;
  for (int y = 0; y < 16; ++y) {
    Bytes row(16);
    // Steps of 16 run from 0 to 240, within a byte.
    for (int x = 0; x < 16; ++x) row[x] = static_cast<uint8_t>(x * 16);
    rows.push_back(row);
  }
  FakeRowSource source(16, 8, rows);
  GJpegRowEncoder encoder(1, 0);
  const JpegRun run = Compress(encoder, source, 16, 16);
  const Decoded decoded = Decode(run.stream);
  EXPECT_EQ(decoded.components, 1);
  EXPECT_LT(MeanAbsoluteError(rows, decoded.pixels), 3.0);
}

TEST(JpegRowEncoder, InvertFlagInvertsSamples) {
  std::vector<Bytes> rows(8, Bytes(8, 0x10));
  FakeRowSource source(8, 8, rows);
  // The second argument is the invert flag.
  GJpegRowEncoder encoder(1, 1);
  const Decoded decoded = Decode(Compress(encoder, source, 8, 8).stream);
  ASSERT_EQ(decoded.pixels.size(), 64u);
  // 0x10 is 16, and 255 - 16 = 239 = 0xEF. The margin of 2 allows for JPEG's rounding.
  EXPECT_NEAR(decoded.pixels[0], 0xEF, 2);
}

// rowsGiven is how many rows the source really holds and height is how many it announces; the case
// of 5 against 8 makes the rows run out early.
struct FailureCase {
  const char* name;
  uint8_t bitsPerPixel;
  size_t rowsGiven;
  int16_t height;
};

TEST(JpegRowEncoder, FailuresGiveLengthZero) {
  const std::vector<FailureCase> cases = {
      {"16-bit rows have no JPEG colour space", 16, 8, 8},
      {"1-bit rows have no JPEG colour space", 1, 8, 8},
      {"rows end before the rectangle does", 24, 5, 8},
      {"no rows at all", 24, 0, 0},
  };
  for (const FailureCase& c : cases) {
    std::vector<Bytes> rows(c.rowsGiven, Bytes(8 * 3, 0x80));
    FakeRowSource source(8, c.bitsPerPixel, rows);
    source.SetHeight(c.height);
    GJpegRowEncoder encoder(1, 0);
    const JpegRun run = Compress(encoder, source, 8, 8);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.length, 0u) << c.name;
  }
}

TEST(JpegRowEncoder, WithoutOutputBufferCompressesNothing) {
  FakeRowSource source(8, 24, Picture(8, 8, 0));
  GJpegRowEncoder encoder(1, 0);
  // Linked directly, because Compress would set an output buffer.
  ASSERT_EQ(LinkStage(encoder, source), 1);
  uint16_t rowIndex = 0;
  uint32_t length = 1;
  uint8_t repeatCount = 0;
  uint8_t rowStep = 0;
  EXPECT_EQ(encoder.ReadRow(nullptr, rowIndex, length, repeatCount, rowStep), 0);
  EXPECT_EQ(length, 0u);
}

// The destination manager on its own, under a compression driven here.
struct Pieces {
  std::vector<size_t> sizes;
  Bytes bytes;
};

// The argument is the Pieces pointer given to AttachJpegDestination. The bytes are copied at once,
// so the destination may reuse its buffer afterwards.
void CollectPiece(void* argument, const uint8_t* bytes, size_t count) {
  Pieces* pieces = static_cast<Pieces*>(argument);
  pieces->sizes.push_back(count);
  pieces->bytes.insert(pieces->bytes.end(), bytes, bytes + count);
}

TEST(JpegDestination, HandsOverFullBuffersThenTheRest) {
  const uint32_t side = 96;
  // Strong noise keeps the stream long enough for at least two full buffers and a remainder.
  const std::vector<Bytes> rows = Picture(side, side, 80);
  Pieces pieces;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  info.image_width = side;
  info.image_height = side;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and resets the quality, so jpeg_set_quality has to
  // follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  // Attached before jpeg_start_compress, which already starts the destination and writes to it.
  AttachJpegDestination(&info, CollectPiece, &pieces);
  jpeg_start_compress(&info, TRUE);
  for (const Bytes& row : rows) {
    JSAMPROW scanline = const_cast<uint8_t*>(row.data());
    jpeg_write_scanlines(&info, &scanline, 1);
  }
  // Finishing flushes the last, partly filled buffer, so the pieces are complete only after this
  // call.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);

  ASSERT_GE(pieces.sizes.size(), 3u);
  // Every piece but the last must be full; writing i + 1 on the left avoids subtracting from an
  // unsigned size.
  for (size_t i = 0; i + 1 < pieces.sizes.size(); ++i) {
    EXPECT_EQ(pieces.sizes[i], kJpegDestinationBufferBytes) << "piece " << i;
  }
  EXPECT_GT(pieces.sizes.back(), 0u);
  EXPECT_LE(pieces.sizes.back(), kJpegDestinationBufferBytes);
  EXPECT_TRUE(HasStartAndEndMarkers(pieces.bytes));
  EXPECT_EQ(Decode(pieces.bytes).width, side);
}

}  // namespace
