// Rows read in place: the encoders and the dithering stage give the same bytes from rows an
// upstream lends as from rows it copies, lent rows held in allocations of exactly their length
// (so that a read past a row's end is caught), short rows, rows lent inverted; and the bitmap
// source lends its stored rows only where they are read as stored.
#include "engine/graphics/dither.h"
#include "engine/graphics/row_encoder.h"
#include "engine/graphics/row_grey.h"
#include "engine/graphics/row_scale.h"
#include "engine/graphics/row_source.h"
#include "tests/graphics/fake_rows.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bitmapfix::Bytes;

// Rows each in an allocation of its own length, lent in place (as they are, or inverted: then
// ReadRow writes the inverse of the lent bytes) or, with lending off, copied only.
class LendingRows : public GRasterStage {
 public:
  // Members are initialised in declaration order, so maxRow_ is already 0 when the body runs; an
  // empty row list leaves it 0.
  LendingRows(int16_t width, uint8_t bitsPerPixel, std::vector<Bytes> rows, GRowLending lending)
      : rows_(std::move(rows)), width_(width), bitsPerPixel_(bitsPerPixel), lending_(lending) {
    for (const Bytes& row : rows_) maxRow_ = std::max<uint32_t>(maxRow_, static_cast<uint32_t>(row.size()));
  }
  GRowLending GetLending() override { return lending_; }
  // Counts the call even when no row is left. Past the last row the answer is still status 0, with
  // row null and length 0. The pointer stays valid for the life of this object, because rows_ is
  // not changed after construction.
  uint16_t LendRow(const uint8_t*& row, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    ++lent_;
    row = nullptr;
    if (!Next(rowIndex, length, repeatCount, rowStep)) return 0;
    // Next has already moved the position on, so the row just described is the one before next_.
    row = rows_[next_ - 1].data();
    return 0;
  }
  // Shares its position with LendRow: each row is handed out once, by whichever of the two is
  // called. Only the row's own length is written, so the caller's buffer keeps its old bytes after
  // a short row.
  uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    ++read_;
    if (!Next(rowIndex, length, repeatCount, rowStep)) return 0;
    const Bytes& row = rows_[next_ - 1];
    for (size_t i = 0; i < row.size(); ++i) {
      // The operator ~ works on an int, so the result is cut back to one byte: 0x5A becomes 0xA5.
      buffer[i] = lending_ == kRowsLentInverted ? static_cast<uint8_t>(~row[i]) : row[i];
    }
    return 0;
  }
  // The longest row, not the next one, so a buffer of this size holds whichever row comes.
  uint32_t GetRowBytes() override { return maxRow_; }
  void GetRectangle(GRect& out) override { out = GRect{0, 0, width_, static_cast<int16_t>(rows_.size())}; }
  uint8_t GetBitsPerPixel() override { return bitsPerPixel_; }
  int Lent() const { return lent_; }
  int Read() const { return read_; }

 private:
  // Fills in what LendRow and ReadRow have in common and moves on by one row. At the end it
  // reports length 0 with rowIndex equal to the number of rows and leaves the position alone, so
  // further calls give the same answer.
  bool Next(uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount, uint8_t& rowStep) {
    rowIndex = static_cast<uint16_t>(next_);
    repeatCount = 1;
    rowStep = 1;
    length = 0;
    if (next_ >= rows_.size()) return false;
    length = static_cast<uint32_t>(rows_[next_].size());
    ++next_;
    return true;
  }

  std::vector<Bytes> rows_;
  int16_t width_;
  uint8_t bitsPerPixel_;
  GRowLending lending_;
  uint32_t maxRow_ = 0;
  size_t next_ = 0;
  int lent_ = 0;
  int read_ = 0;
};

// The bytes of the stage's next `count` rows (a delta row may be empty).
std::vector<Bytes> AllRows(GRasterStage& stage, size_t count) {
  std::vector<Bytes> rows;
  while (rows.size() < count) {
    // A new buffer for each row keeps bytes of an earlier row from passing for output of this one.
    Bytes buffer(stage.GetRowBytes() + 8, 0xCD);
    uint16_t index = 0;
    uint32_t length = 0;
    uint8_t repeat = 0;
    uint8_t step = 0;
    uint16_t status = stage.ReadRow(buffer.data(), index, length, repeat, step);
    // The stage may ask for a larger buffer, so its row size is asked for again and the read is
    // tried once more. A second refusal fails the check below.
    if (status == kRasterRowBufferTooSmall) {
      buffer.assign(stage.GetRowBytes() + 8, 0xCD);
      status = stage.ReadRow(buffer.data(), index, length, repeat, step);
    }
    EXPECT_EQ(status, 0);
    // EXPECT_EQ does not stop the function, so the rows gathered so far are returned and the list
    // comes out shorter than count.
    if (status != 0) return rows;
    rows.emplace_back(buffer.begin(), buffer.begin() + length);
  }
  return rows;
}

// Rows of runs and literals that end at every place a token can, of the given lengths.
std::vector<Bytes> RowsOfRuns(const std::vector<size_t>& lengths, std::mt19937& random) {
  std::vector<Bytes> rows;
  for (size_t length : lengths) {
    Bytes row(length);
    for (size_t x = 0; x < length;) {
      // Stretches are 1 to 140 bytes long. One PackBits token covers at most 128 bytes, so the
      // longer stretches have to be split.
      const size_t stretch = 1 + random() % 140;
      const bool run = random() % 2 == 0;
      // Zero is drawn more often than other values, one time in four on purpose. A literal stretch
      // ignores this value and draws a new byte for each position.
      const uint8_t value = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
      // The test on x cuts the last stretch at the row's end, so the row has exactly the asked
      // length: with length 17 and a first stretch of 90, one stretch of 17 bytes fills it.
      for (size_t i = 0; i < stretch && x < length; ++i, ++x) row[x] = run ? value : static_cast<uint8_t>(random());
    }
    rows.push_back(row);
  }
  return rows;
}

struct EncoderCase {
  const char* name;
  // A factory rather than an encoder, because every width needs two new ones, one linked to each
  // source, with no state left from earlier rows.
  std::function<std::unique_ptr<GRasterEncoder>()> make;
};

TEST(RowLending, EncodersGiveTheBytesOfCopiedRowsFromLentRows) {
  const EncoderCase encoders[] = {
      {"packbits", [] { return std::make_unique<GPackBitsRowEncoder>(1, 0); }},
      {"delta row", [] { return std::make_unique<GDeltaRowEncoder>(1, 0, 0); }},
      {"delta row with prefix", [] { return std::make_unique<GDeltaRowEncoder>(1, 0, 1); }},
      {"adaptive", [] { return std::make_unique<GAdaptiveRowEncoder>(1, 0); }},
      // Inverting or padding encoders change the row: they copy it whatever the upstream offers.
      {"packbits inverting", [] { return std::make_unique<GPackBitsRowEncoder>(1, 1); }},
      {"packbits padded to 4", [] { return std::make_unique<GPackBitsRowEncoder>(4, 0); }},
  };
  // A fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 random(133);
  // Widths are in bytes and lie around 128, the longest PackBits token, and around 256. The
  // largest makes 638 * 8 = 5104 pixels, which still fits the int16_t width.
  for (size_t width : {1, 2, 3, 17, 18, 19, 127, 128, 129, 130, 255, 256, 257, 638}) {
    // Repeated rows for the delta methods, a blank row, and a short last row.
    std::vector<Bytes> rows = RowsOfRuns({width, width, width}, random);
    // Appending an element of the same vector is valid even if the vector has to reallocate.
    rows.push_back(rows[1]);
    rows.push_back(Bytes(width, 0));
    // Half the width plus one byte: 9 of 17, or 320 of 638. For widths 1 and 2 this is the whole
    // row.
    rows.push_back(Bytes(width / 2 + 1 > width ? width : width / 2 + 1, 0x5A));
    for (const EncoderCase& c : encoders) {
      const std::string what = std::string(c.name) + ", width " + std::to_string(width);
      // The reference reads from a source that does not lend, so its output comes by way of copied
      // rows.
      FakeRowSource copied(static_cast<int16_t>(width * 8), 1, rows);
      std::unique_ptr<GRasterEncoder> reference = c.make();
      ASSERT_EQ(LinkStage(*reference, copied), 1) << what;
      LendingRows lent(static_cast<int16_t>(width * 8), 1, rows, kRowsLentAsIs);
      std::unique_ptr<GRasterEncoder> encoder = c.make();
      ASSERT_EQ(LinkStage(*encoder, lent), 1) << what;
      const std::vector<Bytes> expected = AllRows(*reference, rows.size());
      // Without this check two encoders that both stopped early at the same row would compare as
      // equal.
      ASSERT_EQ(expected.size(), rows.size()) << what;
      EXPECT_EQ(AllRows(*encoder, rows.size()), expected) << what;
      // With alignment 1 the remainder is always 0, so only inversion forces a copy. With
      // alignment 4, width 17 leaves 1 and is copied, while 128 and 256 are lent. The width of the
      // whole row decides: the short last row is not expected to change the way rows are fetched.
      const bool reads = encoder->IsInverting() || width % encoder->GetAlignment() != 0;  // padded
      // The two checks together require that an encoder keeps to one way of fetching rows and
      // never mixes them. They compare with zero because the exact number of calls is not part of
      // the rule.
      EXPECT_EQ(lent.Read() == 0, !reads) << what;
      EXPECT_EQ(lent.Lent() == 0, reads) << what;
    }
  }
}

TEST(RowLending, EncodersCopyRowsLentInverted) {
  std::mt19937 random(134);
  const std::vector<Bytes> rows = RowsOfRuns({40, 40, 40}, random);
  std::vector<Bytes> inverted = rows;
  // The lender holds the inverse of each row, and its ReadRow inverts again, so an encoder that
  // copies sees the same bytes as the reference.
  for (Bytes& row : inverted) {
    for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
  }
  FakeRowSource copied(320, 1, rows);
  GPackBitsRowEncoder reference(1, 0);
  ASSERT_EQ(LinkStage(reference, copied), 1);
  LendingRows lent(320, 1, inverted, kRowsLentInverted);
  GPackBitsRowEncoder encoder(1, 0);
  ASSERT_EQ(LinkStage(encoder, lent), 1);
  EXPECT_EQ(AllRows(encoder, rows.size()), AllRows(reference, rows.size()));
  // Rows taken by LendRow would be encoded as their inverse, so not even one such call is allowed.
  EXPECT_EQ(lent.Lent(), 0);
}

// Eight-bit rows lent inverted are read through the inverted grey table; one- and four-bit
// rows lent inverted are read (inverted) by ReadRow instead.  Both give the dithering of the
// rows as ReadRow writes them.
TEST(RowLending, DitheringReadsLentRowsAsItReadsCopiedOnes) {
  std::mt19937 random(135);
  Bytes thresholds(12 * 2);
  for (uint8_t& t : thresholds) t = static_cast<uint8_t>(random());
  // Puts the lowest threshold into the matrix whatever the generator drew.
  thresholds[0] = 0;
  GDitherMatrix matrix(12, 2, thresholds.data(), 600);
  struct Case {
    uint8_t bits;
    GRowLending lending;
    // Whether the stage is expected to call LendRow at all for this depth and kind of lending.
    bool lends;
  };
  const Case cases[] = {{8, kRowsLentAsIs, true},      {8, kRowsLentInverted, true}, {4, kRowsLentAsIs, true},
                        {4, kRowsLentInverted, false}, {1, kRowsLentAsIs, true},     {1, kRowsLentInverted, false}};
  for (const Case& c : cases) {
    for (int16_t width : {1, 7, 8, 9, 63, 64, 65, 200, 517}) {
      // Rounds up to whole bytes: 9 pixels of 1 bit take 2 bytes, 7 pixels of 4 bits take 4. The
      // bits after the last pixel are filled with random data too, so they must not affect the
      // result.
      const size_t bytes = (size_t(width) * c.bits + 7) / 8;
      std::vector<Bytes> rows = RowsOfRuns({bytes, bytes, bytes, bytes}, random);
      rows.push_back(Bytes(bytes, 0xFF));
      rows.push_back(Bytes(std::max<size_t>(bytes / 2, 1), 0x31));  // short: completed with zeros
      // What ReadRow would write for each row. The reference gets these bytes directly, while the
      // lender gets the stored ones and the kind of lending. Only bytes present are inverted, so
      // the short row stays short.
      std::vector<Bytes> asRead = rows;
      if (c.lending == kRowsLentInverted) {
        for (Bytes& row : asRead) {
          for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
        }
      }
      const std::string what = "bits " + std::to_string(c.bits) + ", lending " + std::to_string(c.lending) +
                               ", width " + std::to_string(width);
      // The same rectangle as LendingRows reports, so the stage takes in every row and every
      // pixel.
      const GRect rect{0, 0, width, static_cast<int16_t>(rows.size())};
      FakeRowSource copied(width, c.bits, asRead);
      GGrayRowStage reference(rect, &matrix, nullptr);
      ASSERT_EQ(LinkStage(reference, copied), 1) << what;
      LendingRows lent(width, c.bits, rows, c.lending);
      GGrayRowStage stage(rect, &matrix, nullptr);
      ASSERT_EQ(LinkStage(stage, lent), 1) << what;
      EXPECT_EQ(AllRows(stage, rows.size()), AllRows(reference, rows.size())) << what;
      EXPECT_EQ(lent.Lent() != 0, c.lends) << what;
    }
  }
}

TEST(RowLending, TheRectStagePassesLendingOn) {
  const std::vector<Bytes> rows = {Bytes(10, 0x11), Bytes(10, 0x22)};
  LendingRows lent(80, 1, rows, kRowsLentInverted);
  // The rectangle is 80 by 2, the size of the source, but with its corner at (5, 5).
  GRasterRectStage rect(GRect{5, 5, 85, 7});
  ASSERT_EQ(LinkStage(rect, lent), 1);
  EXPECT_EQ(rect.GetLending(), kRowsLentInverted);
  const uint8_t* row = nullptr;
  uint16_t index = 0;
  uint32_t length = 0;
  uint8_t repeat = 0;
  uint8_t step = 0;
  ASSERT_EQ(rect.LendRow(row, index, length, repeat, step), 0);
  ASSERT_EQ(length, 10u);
  // The last byte comes as stored, 0x11 and not its inverse 0xEE: inverting is left to whoever
  // borrows the row.
  EXPECT_EQ(row[9], 0x11);
  FakeRowSource plain(8, 1, {Bytes(1, 0)});
  EXPECT_EQ(plain.GetLending(), kRowsNotLent);
  // Here row still points to the bytes lent above, so the null check that follows shows that a
  // refusal clears it.
  EXPECT_EQ(plain.LendRow(row, index, length, repeat, step), kRasterRowNotLent);
  EXPECT_EQ(row, nullptr);
}

// The bitmap source lends a span of a one-plane bitmap of 1, 4 or 8 bits that starts on a byte,
// bottom-up rows included; other spans are read by ReadRow, the row not taken by the refusal.
TEST(RowLending, BitmapSourceLendsRowsStoredAsTheyAreRead) {
  struct Case {
    const char* what;
    uint8_t bits;
    uint8_t planes;
    GRect span;
    int32_t kind;
    bool bottomUp;
    // The answer of GetLending for the source as a whole. It can promise lending while LendRow
    // still refuses the rows, as for spans that start within a byte; inPlace tells the two apart.
    GRowLending lending;
    bool inPlace;
  };
  // Only the left edge decides. Left 2 at 4 bits is bit 8, the start of a byte, and left 1 is bit
  // 4, within one. The right edge may fall inside a byte, as with 13 pixels of 1 bit from 8 to 21.
  const Case cases[] = {
      {"8 bits", 8, 1, {3, 0, 20, 4}, kRowKindGreyNegative, false, kRowsLentAsIs, true},
      {"8 bits inverted", 8, 1, {0, 1, 24, 4}, kRowKindGreyInverted, false, kRowsLentInverted, true},
      {"8 bits bottom-up", 8, 1, {0, 0, 24, 4}, kRowKindGreyNegative, true, kRowsLentAsIs, true},
      {"1 bit on a byte", 1, 1, {8, 0, 21, 4}, kRowKindGreyNegative, false, kRowsLentAsIs, true},
      {"1 bit off a byte", 1, 1, {3, 0, 21, 4}, kRowKindGreyNegative, false, kRowsLentAsIs, false},
      {"4 bits on a byte", 4, 1, {2, 0, 23, 4}, kRowKindGreyNegative, false, kRowsLentAsIs, true},
      {"4 bits off a byte", 4, 1, {1, 0, 23, 4}, kRowKindGreyNegative, false, kRowsLentAsIs, false},
      {"three planes", 1, 3, {0, 0, 24, 4}, kRowKindColor, false, kRowsNotLent, false},
      {"24 bits as grey", 24, 1, {0, 0, 24, 4}, kRowKindGreyNegative, false, kRowsNotLent, false},
  };
  for (const Case& c : cases) {
    const int16_t width = 24;
    const int16_t height = 4;
    // Rows are rounded up to 32 bits: 24 pixels take 4 bytes at 1 bit, 12 at 4 bits and 72 at 24
    // bits.
    const size_t stride = ((size_t(width) * c.bits + 31) / 32) * 4;
    Bytes stored(stride * c.planes * height);
    // As 37 is odd, values repeat only after 256 bytes. The bitmaps that are lent have at most 96,
    // so no two of their rows are alike and a wrong row shows.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 37 + 5);
    GBitmapDescription description = bitmapfix::Describe(c.bits, c.planes, width, height, 4, stored);
    description.bottomUp = c.bottomUp ? 1 : 0;
    const GBitmap bitmap(description);
    // Two sources over one bitmap, each with its own position, let every lent row be compared with
    // the copy of the same row.
    GBitmapRowSource reader(c.kind, c.span, bitmap);
    GBitmapRowSource lender(c.kind, c.span, bitmap);
    EXPECT_EQ(lender.GetLending(), c.lending) << c.what;
    if (c.lending == kRowsNotLent) continue;
    Bytes buffer(reader.GetRowBytes() + 4, 0);
    for (int16_t y = c.span.top; y < c.span.bottom; ++y) {
      uint16_t index = 0, lentIndex = 0;
      uint32_t length = 0, lentLength = 0;
      uint8_t repeat = 0, step = 0;
      ASSERT_EQ(reader.ReadRow(buffer.data(), index, length, repeat, step), 0);
      const uint8_t* row = nullptr;
      const uint16_t status = lender.LendRow(row, lentIndex, lentLength, repeat, step);
      if (!c.inPlace) {
        EXPECT_EQ(status, kRasterRowNotLent) << c.what;
        // Had the refusal moved the position on, this read would give the next index and the
        // comparison below would fail.
        ASSERT_EQ(lender.ReadRow(buffer.data(), lentIndex, lentLength, repeat, step), 0) << c.what;
        EXPECT_EQ(lentIndex, index) << c.what;
        continue;
      }
      ASSERT_EQ(status, 0) << c.what;
      ASSERT_EQ(lentLength, length) << c.what;
      EXPECT_EQ(lentIndex, index) << c.what;
      Bytes read(buffer.begin(), buffer.begin() + length);
      if (c.lending == kRowsLentInverted) {
        // ReadRow has inverted its copy while the lent row is as stored, so the copy is turned
        // back before comparing. Whole bytes are compared, including bits after the last pixel.
        for (uint8_t& b : read) b = static_cast<uint8_t>(~b);
      }
      EXPECT_EQ(Bytes(row, row + lentLength), read) << c.what << ", row " << y;
    }
    uint16_t index = 0;
    // Starts at 1 so that the 0 expected below must have been written by the call. The end is
    // status 0 with length 0, not a refusal, even for spans whose rows were all refused.
    uint32_t length = 1;
    uint8_t repeat = 0, step = 0;
    const uint8_t* row = nullptr;
    EXPECT_EQ(lender.LendRow(row, index, length, repeat, step), 0) << c.what;
    EXPECT_EQ(length, 0u) << c.what;
  }
}

}  // namespace
