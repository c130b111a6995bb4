// The row-encoder stages: alignment, inversion, the length prefix, the adaptive choice and
// its duplicate-row command, worst-case row sizes, and decoding what they write.
#include "engine/graphics/row_encoder.h"

#include "tests/graphics/fake_rows.h"
#include "tests/graphics/row_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

struct EncodedRow {
  uint16_t status = 0;
  uint16_t rowIndex = 0;
  uint8_t repeatCount = 0;
  uint8_t rowStep = 0;
  Bytes bytes;
};

// Reads one row through the stage into a buffer of its GetRowBytes plus guard bytes, and
// checks the guard: a stage must never write past the size it announced.
EncodedRow Read(GRasterStage& stage) {
  const uint32_t rowBytes = stage.GetRowBytes();
  const uint8_t guard = 0xCD;
  Bytes buffer(rowBytes + 16, guard);
  EncodedRow row;
  uint32_t length = 0;
  row.status = stage.ReadRow(buffer.data(), row.rowIndex, length, row.repeatCount, row.rowStep);
  EXPECT_LE(length, rowBytes);
  for (size_t i = rowBytes; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], guard) << "byte " << i;
  row.bytes.assign(buffer.begin(), buffer.begin() + length);
  return row;
}

// Reads as a generator does: when the stage asks for a larger buffer, reads again with one.
EncodedRow ReadAsConsumer(GRasterStage& stage) {
  EncodedRow row = Read(stage);
  if (row.status == kRasterRowBufferTooSmall) row = Read(stage);
  return row;
}

TEST(RawRowEncoder, PadsToTheAlignment) {
  FakeRowSource source(40, 1, {{1, 2, 3, 4, 5}});
  GRawRowEncoder encoder(4, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(encoder.GetRowBytes(), 5u + 4u);
  EXPECT_EQ(Read(encoder).bytes, (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
  EXPECT_TRUE(Read(encoder).bytes.empty()) << "no more rows";
}

TEST(RawRowEncoder, InvertsDataButNotPadding) {
  FakeRowSource source(24, 1, {{0x00, 0xF0, 0xFF}});
  GRawRowEncoder encoder(2, 1);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, (Bytes{0xFF, 0x0F, 0x00, 0x00}));
}

TEST(RowEncoders, RefuseToWorkWithoutUpstreamOrPixels) {
  GRawRowEncoder raw(1, 0);
  GPackBitsRowEncoder packBits(1, 0);
  GDeltaRowEncoder delta(1, 0, 0);
  GAdaptiveRowEncoder adaptive(1, 0);
  for (GRasterStage* stage : std::vector<GRasterStage*>{&raw, &packBits, &delta, &adaptive}) {
    EXPECT_EQ(stage->Init(), 0);
  }
  FakeRowSource empty(0, 1, {});
  EXPECT_EQ(LinkStage(packBits, empty), 0);
  EXPECT_EQ(LinkStage(delta, empty), 0);
  EXPECT_EQ(LinkStage(adaptive, empty), 0);
}

TEST(PackBitsRowEncoder, EncodesRowAndZeroPaddingInverted) {
  // r = 3 at alignment 4: the row inverted, then one zero byte that is not inverted.
  FakeRowSource source(24, 1, {{0xFF, 0xFF, 0xFF}});
  GPackBitsRowEncoder encoder(4, 1);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, (Bytes{0xFD, 0x00}));
}

struct RowSizeCase {
  const char* name;
  int kind;  // 0 PackBits, 1 delta row, 2 delta row with prefix, 3 adaptive, 4 raw
  uint32_t rowLength;
  uint16_t alignment;
  uint32_t expected;
};

std::unique_ptr<GRasterStage> MakeEncoder(int kind, uint16_t alignment) {
  switch (kind) {
    case 0:
      return std::make_unique<GPackBitsRowEncoder>(alignment, 0);
    case 1:
      return std::make_unique<GDeltaRowEncoder>(alignment, 0, 0);
    case 2:
      return std::make_unique<GDeltaRowEncoder>(alignment, 0, 1);
    case 3:
      return std::make_unique<GAdaptiveRowEncoder>(alignment, 0);
    default:
      return std::make_unique<GRawRowEncoder>(alignment, 0);
  }
}

TEST(RowEncoders, AnnounceTheirRowSizes) {
  // A 600-dpi Letter row is 638 bytes.
  const std::vector<RowSizeCase> cases = {
      {"PackBits: r + ceil(r / 127)", 0, 638, 1, 638 + 6},
      {"PackBits with padding: + 2", 0, 5, 4, 5 + 1 + 2},
      {"delta row: r + ceil(r / 8)", 1, 638, 1, 638 + 80},
      {"delta row with prefix: + 2", 2, 638, 4, 638 + 80 + 2},
      {"adaptive: r + 6 + ceil(r / 8)", 3, 638, 1, 638 + 6 + 80},
      {"adaptive, short padded row: r + 6 + ceil(r / 127) + 2", 3, 5, 4, 5 + 6 + 1 + 2},
      {"raw: the upstream's + alignment", 4, 638, 4, 638 + 4},
  };
  for (const RowSizeCase& c : cases) {
    FakeRowSource source(static_cast<int16_t>(c.rowLength * 8), 1, {Bytes(c.rowLength, 0)});
    std::unique_ptr<GRasterStage> encoder = MakeEncoder(c.kind, c.alignment);
    ASSERT_EQ(LinkStage(*encoder, source), 1) << c.name;
    EXPECT_EQ(encoder->GetRowBytes(), c.expected) << c.name;
  }
}

TEST(RowEncoders, RowsBeyondASixteenBitLengthFieldFail) {
  // 30000 pixels of 24 bits: 90000 bytes of noise, whose encoding no 16-bit count can hold.
  std::mt19937 random(4);
  Bytes noise(90000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  for (int kind : {2, 3}) {
    FakeRowSource source(30000, 24, {noise});
    std::unique_ptr<GRasterStage> encoder = MakeEncoder(kind, 4);
    ASSERT_EQ(LinkStage(*encoder, source), 1);
    const EncodedRow row = ReadAsConsumer(*encoder);
    EXPECT_EQ(row.status, kRasterRowTooLong) << "kind " << kind;
    EXPECT_TRUE(row.bytes.empty());
  }
}

TEST(PackBitsRowEncoder, PaddedWorstRowFitsTheAnnouncedSize) {
  // r = 5 at alignment 4: five literal bytes and three zeros, 6 + 2 bytes.
  FakeRowSource source(40, 1, {{1, 2, 3, 4, 5}});
  GPackBitsRowEncoder encoder(4, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  const EncodedRow row = Read(encoder);
  EXPECT_EQ(row.status, 0);
  EXPECT_EQ(row.bytes, (Bytes{0x04, 1, 2, 3, 4, 5, 0xFE, 0x00}));
}

TEST(PackBitsRowEncoder, RowLongerThanAnnouncedIsHandedOverAfterARead) {
  // 127 distinct bytes and two zero pad bytes (alignment 3) need a 128-byte literal and a
  // literal of one: 131 bytes, one more than the 130 announced.
  Bytes row(127);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i + 1);
  FakeRowSource source(127 * 8, 1, {row, row});
  GPackBitsRowEncoder encoder(3, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(encoder.GetRowBytes(), 130u);
  const EncodedRow tooLong = Read(encoder);
  EXPECT_EQ(tooLong.status, kRasterRowBufferTooSmall);
  EXPECT_TRUE(tooLong.bytes.empty());
  EXPECT_EQ(encoder.GetRowBytes(), 131u);
  Bytes padded = row;
  padded.resize(129, 0);
  for (uint16_t index = 0; index < 2; ++index) {
    const EncodedRow encoded = Read(encoder);
    ASSERT_EQ(encoded.status, 0);
    EXPECT_EQ(encoded.rowIndex, index);
    EXPECT_EQ(encoded.bytes.size(), 131u);
    Bytes decoded;
    ASSERT_TRUE(rowdecode::PackBits(encoded.bytes.data(), encoded.bytes.size(), decoded));
    EXPECT_EQ(decoded, padded);
  }
}

TEST(DeltaRowEncoder, LengthPrefixIsLittleEndianAndExcludesItself) {
  FakeRowSource source(64, 1, {{1, 2, 3, 0, 0, 0, 0, 0}});
  GDeltaRowEncoder encoder(4, 0, 1);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(encoder.GetRowBytes(), 8u + 1u + 2u);
  EXPECT_EQ(Read(encoder).bytes, (Bytes{0x04, 0x00, 0x40, 1, 2, 3}));
}

TEST(DeltaRowEncoder, UnchangedRowIsEmptyButKeepsItsRowCounts) {
  FakeRowSource source(16, 1, {{7, 7}, {7, 7}}, {1, 4});
  GDeltaRowEncoder plain(1, 0, 0);
  ASSERT_EQ(LinkStage(plain, source), 1);
  EXPECT_EQ(Read(plain).bytes, (Bytes{0x20, 7, 7}));
  const EncodedRow same = Read(plain);
  EXPECT_TRUE(same.bytes.empty());
  EXPECT_EQ(same.repeatCount, 4);
  EXPECT_EQ(same.rowIndex, 1);
}

TEST(DeltaRowEncoder, PrefixOfAnUnchangedRowIsZero) {
  FakeRowSource source(16, 1, {{7, 7}, {7, 7}});
  GDeltaRowEncoder prefixed(4, 0, 1);
  ASSERT_EQ(LinkStage(prefixed, source), 1);
  EXPECT_EQ(Read(prefixed).bytes, (Bytes{0x03, 0x00, 0x20, 7, 7}));
  EXPECT_EQ(Read(prefixed).bytes, (Bytes{0x00, 0x00}));
}

TEST(DeltaRowEncoder, InvertingStartsFromThePrintersZeroSeed) {
  // A white row (all zero before inversion) must come out as 0xFF bytes: the printer's seed
  // is zero, whatever the encoder's input was.
  FakeRowSource source(24, 1, {{0, 0, 0}, {0, 0, 0}});
  GDeltaRowEncoder encoder(1, 1, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, (Bytes{0x40, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Read(encoder).bytes.empty());
}

// One adaptive row: the 3-byte header (method, big-endian length) and its data.
Bytes Block(uint8_t method, const Bytes& data) {
  Bytes block(3 + data.size());
  block[0] = method;
  block[1] = static_cast<uint8_t>(data.size() >> 8);
  block[2] = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), block.begin() + 3);
  return block;
}

TEST(AdaptiveRowEncoder, ChoosesPerRowAndWritesBlockHeaders) {
  const Bytes distinct = {1, 2, 3, 4, 5, 6};
  const Bytes runs = {9, 9, 9, 9, 9, 9};
  const Bytes nearRuns = {9, 9, 9, 9, 9, 8};
  FakeRowSource source(48, 1, {distinct, distinct, runs, nearRuns});
  GAdaptiveRowEncoder encoder(1, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  // First row: no likeness to the seed counts, no repeats: unencoded.
  EXPECT_EQ(Read(encoder).bytes, Block(0, distinct));
  // The same row again: delta row with nothing to write.
  EXPECT_EQ(Read(encoder).bytes, (Bytes{3, 0, 0}));
  // Five bytes equal to their predecessor against none equal to the seed: PackBits.
  EXPECT_EQ(Read(encoder).bytes, Block(2, {0xFB, 9}));
  // Five equal to the seed against four repeats: delta row, last byte only.
  EXPECT_EQ(Read(encoder).bytes, Block(3, {0x05, 8}));
  EXPECT_TRUE(Read(encoder).bytes.empty());
}

TEST(AdaptiveRowEncoder, FirstRowIsNeverDeltaCoded) {
  // Three zero bytes equal the zero seed, but the first row does not count them: the two
  // repeats make it PackBits.
  FakeRowSource source(24, 1, {{0, 0, 0}});
  GAdaptiveRowEncoder encoder(1, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, Block(2, {0xFE, 0}));
}

TEST(AdaptiveRowEncoder, ResetSeedRowMakesTheNextRowFirst) {
  const Bytes row = {0, 0, 0};
  FakeRowSource source(24, 1, {row, row, row});
  GAdaptiveRowEncoder encoder(1, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, Block(2, {0xFE, 0}));
  EXPECT_EQ(Read(encoder).bytes, (Bytes{3, 0, 0}));
  encoder.ResetSeedRow();
  EXPECT_EQ(Read(encoder).bytes, Block(2, {0xFE, 0}));
}

TEST(AdaptiveRowEncoder, RepeatedRowGetsTheDuplicateRowCommand) {
  const Bytes row = {1, 2, 3, 4};
  FakeRowSource source(32, 1, {row, row}, {3, 1});
  GAdaptiveRowEncoder encoder(1, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  const EncodedRow first = Read(encoder);
  Bytes expected = Block(0, row);
  expected.insert(expected.end(), {5, 0, 2});
  EXPECT_EQ(first.bytes, expected);
  EXPECT_EQ(first.repeatCount, 1);
  EXPECT_EQ(first.rowStep, 3) << "the row stands for three rows, to be used once";
  const EncodedRow second = Read(encoder);
  EXPECT_EQ(second.bytes, (Bytes{3, 0, 0}));
  EXPECT_EQ(second.repeatCount, 1);
  EXPECT_EQ(second.rowStep, 1);
}

TEST(AdaptiveRowEncoder, UnencodedRowWithWideAlignmentIsHandedOverAfterARead) {
  // r = 4 at alignment 16: an unencoded row carries 12 padding bytes, 22 bytes with its
  // header and a duplicate-row command, more than the 13 announced.
  FakeRowSource source(32, 1, {{1, 2, 3, 4}}, {2});
  GAdaptiveRowEncoder encoder(16, 0);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(encoder.GetRowBytes(), 13u);
  EXPECT_EQ(Read(encoder).status, kRasterRowBufferTooSmall);
  EXPECT_GE(encoder.GetRowBytes(), 22u);
  const EncodedRow row = Read(encoder);
  Bytes expected = Block(0, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expected.insert(expected.end(), {5, 0, 1});
  EXPECT_EQ(row.status, 0);
  EXPECT_EQ(row.bytes, expected);
  EXPECT_EQ(row.rowStep, 2);
  EXPECT_TRUE(Read(encoder).bytes.empty());
}

TEST(AdaptiveRowEncoder, InvertsRowsAgainstThePrintersSeed) {
  FakeRowSource source(24, 1, {{0x00, 0x00, 0x0F}, {0x00, 0x00, 0x0F}});
  GAdaptiveRowEncoder encoder(1, 1);
  ASSERT_EQ(LinkStage(encoder, source), 1);
  EXPECT_EQ(Read(encoder).bytes, Block(2, {0xFF, 0xFF, 0x00, 0xF0}));
  EXPECT_EQ(Read(encoder).bytes, (Bytes{3, 0, 0}));
}

// Rows of a small page: blank stretches, rows that repeat, marked rows and noise.
std::vector<Bytes> RandomImage(std::mt19937& random, size_t rowLength, size_t rows) {
  std::vector<Bytes> image;
  Bytes row(rowLength, 0);
  std::uniform_int_distribution<int> dice(0, 9);
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t r = 0; r < rows; ++r) {
    switch (dice(random)) {
      case 0:
        std::fill(row.begin(), row.end(), 0);
        break;
      case 1:
      case 2:
        for (uint8_t& b : row) b = static_cast<uint8_t>(byte(random));
        break;
      case 3:
        break;
      default:
        for (int c = 0; c < 1 + dice(random); ++c) {
          row[std::uniform_int_distribution<size_t>(0, rowLength - 1)(random)] = static_cast<uint8_t>(byte(random));
        }
        break;
    }
    image.push_back(row);
  }
  return image;
}

Bytes Inverted(Bytes row) {
  for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
  return row;
}

TEST(AdaptiveRowEncoder, DecodesBackToRandomImages) {
  std::mt19937 random(7);
  for (int image = 0; image < 30; ++image) {
    const size_t rowLength = std::uniform_int_distribution<size_t>(1, 700)(random);
    const std::vector<Bytes> rows = RandomImage(random, rowLength, 40);
    std::vector<uint8_t> repeats;
    for (size_t r = 0; r < rows.size(); ++r) {
      repeats.push_back(static_cast<uint8_t>(r % 5 == 4 ? 1 + r % 3 : 1));
    }
    const uint16_t alignment = static_cast<uint16_t>(1 + image % 4);
    const int32_t invert = image % 2;
    FakeRowSource source(static_cast<int16_t>(rowLength * 8), 1, rows, repeats);
    GAdaptiveRowEncoder encoder(alignment, invert);
    ASSERT_EQ(LinkStage(encoder, source), 1);
    // One transfer holds every row, as if the generator sent them as one block.
    Bytes transfer;
    std::vector<Bytes> expected;
    for (size_t r = 0; r < rows.size(); ++r) {
      const EncodedRow encoded = ReadAsConsumer(encoder);
      ASSERT_EQ(encoded.status, 0);
      transfer.insert(transfer.end(), encoded.bytes.begin(), encoded.bytes.end());
      for (int i = 0; i < repeats[r]; ++i) expected.push_back(invert ? Inverted(rows[r]) : rows[r]);
    }
    std::vector<Bytes> decoded;
    Bytes seed(rowLength, 0);
    ASSERT_TRUE(rowdecode::Adaptive(transfer.data(), transfer.size(), rowLength, decoded, seed));
    ASSERT_EQ(decoded, expected) << "image " << image;
  }
}

TEST(PackBitsAndDeltaRowEncoders, DecodeBackToRandomImages) {
  std::mt19937 random(11);
  for (int image = 0; image < 30; ++image) {
    const size_t rowLength = std::uniform_int_distribution<size_t>(1, 700)(random);
    const std::vector<Bytes> rows = RandomImage(random, rowLength, 40);
    const uint16_t alignment = static_cast<uint16_t>(1 + image % 4);
    const int32_t invert = image % 2;
    const size_t padded = (rowLength + alignment - 1) / alignment * alignment;
    FakeRowSource packSource(static_cast<int16_t>(rowLength * 8), 1, rows);
    FakeRowSource deltaSource(static_cast<int16_t>(rowLength * 8), 1, rows);
    GPackBitsRowEncoder packBits(alignment, invert);
    GDeltaRowEncoder delta(alignment, invert, 1);
    ASSERT_EQ(LinkStage(packBits, packSource), 1);
    ASSERT_EQ(LinkStage(delta, deltaSource), 1);
    Bytes printerSeed(rowLength, 0);
    for (const Bytes& row : rows) {
      const Bytes want = invert ? Inverted(row) : row;
      Bytes unpacked;
      const EncodedRow packed = ReadAsConsumer(packBits);
      ASSERT_TRUE(rowdecode::PackBits(packed.bytes.data(), packed.bytes.size(), unpacked));
      Bytes wantPadded = want;
      wantPadded.resize(padded, 0);
      ASSERT_EQ(unpacked, wantPadded);
      const EncodedRow deltaRow = ReadAsConsumer(delta);
      ASSERT_GE(deltaRow.bytes.size(), 2u);
      ASSERT_EQ(deltaRow.bytes[0] | deltaRow.bytes[1] << 8, static_cast<int>(deltaRow.bytes.size() - 2));
      ASSERT_TRUE(rowdecode::DeltaRow(deltaRow.bytes.data() + 2, deltaRow.bytes.size() - 2, printerSeed));
      ASSERT_EQ(printerSeed, want);
    }
  }
}

}  // namespace
