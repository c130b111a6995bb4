// Raster blocks from a scripted pipeline stage: the StartLine, BlockHeight and contents of each
// ReadImage worked out by hand from the pieces, their repeat counts and the block size.
#include "engine/pclxl/xl_raster_blocks.h"
#include "engine/graphics/raster_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pclxl/xl_collect.h"
#include "tests/support/pclxl_decoder.h"

namespace {

// One answer of the scripted stage: a piece of `length` bytes of `fill`, or, with tooSmall, a
// refusal that raises the announced row size to `length` (the next answer is the piece).
struct Piece {
  uint32_t length;
  char fill;
  uint8_t repeat = 1;
  uint8_t step = 1;
  bool tooSmall = false;
};

class ScriptedStage : public GRasterStage {
 public:
  ScriptedStage(uint32_t announced, std::vector<Piece> pieces) : announced_(announced), pieces_(std::move(pieces)) {}
  uint16_t ReadRow(uint8_t* buffer, uint16_t& rowIndex, uint32_t& length, uint8_t& repeatCount,
                   uint8_t& rowStep) override {
    rowIndex = uint16_t(next_);
    length = 0;
    repeatCount = 1;
    rowStep = 1;
    if (next_ >= pieces_.size()) return 0;
    const Piece& piece = pieces_[next_++];
    if (piece.tooSmall) {
      announced_ = piece.length;
      return kRasterRowBufferTooSmall;
    }
    std::memset(buffer, piece.fill, piece.length);
    length = piece.length;
    repeatCount = piece.repeat;
    rowStep = piece.step;
    return 0;
  }
  uint32_t GetRowBytes() override { return announced_; }

 private:
  uint32_t announced_;
  std::vector<Piece> pieces_;
  size_t next_ = 0;
};

struct Block {
  int startLine;
  int blockHeight;
  std::string data;
};

std::string Fill(uint32_t count, char byte) { return std::string(count, byte); }

// Runs the writer over the script through a pipeline of explicit stages and reads the blocks back.
// With padWidth, the rows the pipeline did not give follow as white rows of that many 1-bit
// pixels (raw, CompressMode 0, bytes 0xFF).
std::vector<Block> Blocks(uint32_t announced, std::vector<Piece> pieces, uint32_t height, bool pattern, uint32_t* sent,
                          uint32_t* blockSize = nullptr, uint32_t padWidth = 0) {
  GRasterPipelineStages stages;
  stages.source = new ScriptedStage(announced, std::move(pieces));
  GRasterPipelineBuilder pipeline(stages);
  pclxl_test::StringSink sink;
  GXLWriter out(&sink);
  XLRasterBlockWriter writer(out, pipeline, pattern, 3);
  *sent = writer.Run(height);
  if (padWidth) writer.PadRows(*sent, height, padWidth, 1, 0xFF);
  if (blockSize) *blockSize = writer.GetBlockSize();
  pclxl_test::Options options;
  options.header = false;
  out.Flush();
  const pclxl_test::Decoded decoded = pclxl_test::Decode(sink.bytes, options);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  std::vector<Block> blocks;
  for (const pclxl_test::Record& record : decoded.records) {
    EXPECT_EQ(record.tag, pattern ? 0xB4 : 0xB1);
    EXPECT_EQ(record.blocks, 1);
    const pclxl_test::Attribute* start = record.Find(109);
    const pclxl_test::Attribute* height = record.Find(99);
    const pclxl_test::Attribute* mode = record.Find(101);
    if (!start || !height || !mode) {
      ADD_FAILURE() << "a block without StartLine, BlockHeight or CompressMode";
      continue;
    }
    EXPECT_EQ(mode->values[0], record.data.empty() || record.data[0] != 0xFF ? 3 : 0);
    blocks.push_back(
        {int(start->values[0]), int(height->values[0]), std::string(record.data.begin(), record.data.end())});
  }
  return blocks;
}

void ExpectBlocks(const std::vector<Block>& actual, const std::vector<Block>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].startLine, expected[i].startLine);
    EXPECT_EQ(actual[i].blockHeight, expected[i].blockHeight);
    EXPECT_EQ(actual[i].data.size(), expected[i].data.size());
    EXPECT_TRUE(actual[i].data == expected[i].data);
  }
}

TEST(XLRasterBlocks, PiecesRepeatsAndARowBufferThatGrows) {
  // Largest row 6000, block 16384.  Block 1: A (6000), then B twice (10000, 14000); one more
  // largest row would reach 20000, so it goes: rows 0-2.  The stage then asks for 20000 bytes:
  // the block doubles to 32768 and C (20000) fills block 2 on its own (20000 + 20000 is over):
  // row 3.  Block 3: D three times, each covering two rows, and E: rows 4-10.
  uint32_t sent = 0;
  uint32_t blockSize = 0;
  const std::vector<Block> blocks =
      Blocks(6000, {{6000, 'A'}, {4000, 'B', 2}, {20000, 0, 1, 1, true}, {20000, 'C'}, {10, 'D', 3, 2}, {10, 'E'}}, 11,
             false, &sent, &blockSize);
  EXPECT_EQ(sent, 11u);
  EXPECT_EQ(blockSize, 32768u);
  ExpectBlocks(
      blocks,
      {{0, 3, Fill(6000, 'A') + Fill(8000, 'B')}, {3, 1, Fill(20000, 'C')}, {4, 7, Fill(30, 'D') + Fill(10, 'E')}});
}

TEST(XLRasterBlocks, RepetitionsContinueInTheNextBlock) {
  // F is 9000 bytes, three times: a second copy would pass 16384, so each block takes one, and
  // after the third 9000 + one largest row (9000) leaves no room for G.
  uint32_t sent = 0;
  const std::vector<Block> blocks = Blocks(9000, {{9000, 'F', 3}, {100, 'G'}}, 4, true, &sent);
  EXPECT_EQ(sent, 4u);
  ExpectBlocks(blocks,
               {{0, 1, Fill(9000, 'F')}, {1, 1, Fill(9000, 'F')}, {2, 1, Fill(9000, 'F')}, {3, 1, Fill(100, 'G')}});
}

TEST(XLRasterBlocks, RowsStopAtTheImageHeightAndAtTheLastPiece) {
  uint32_t sent = 0;
  // Rows the pipeline offers past the height are not sent; a repeated piece is cut to it.
  ExpectBlocks(Blocks(100, {{10, 'H', 5}, {10, 'I'}}, 3, false, &sent), {{0, 3, Fill(30, 'H')}});
  EXPECT_EQ(sent, 3u);
  // A pipeline that ends early sends what it had.
  ExpectBlocks(Blocks(100, {{10, 'J'}, {10, 'K'}}, 5, false, &sent), {{0, 2, Fill(10, 'J') + Fill(10, 'K')}});
  EXPECT_EQ(sent, 2u);
  ExpectBlocks(Blocks(100, {}, 5, false, &sent), {});
  EXPECT_EQ(sent, 0u);
}

TEST(XLRasterBlocks, RowsOverThirtyTwoKilobytesGetABlockThatHoldsThem) {
  uint32_t sent = 0;
  uint32_t blockSize = 0;
  ExpectBlocks(Blocks(40000, {{40000, 'L'}, {40000, 'M'}}, 2, false, &sent, &blockSize),
               {{0, 1, Fill(40000, 'L')}, {1, 1, Fill(40000, 'M')}});
  EXPECT_EQ(blockSize, 65536u);
}

// A pipeline that stops early: the rows it still owes follow as raw white rows, each padded to
// four bytes (33 pixels of 1 bit are 5 bytes, so 8), in blocks of whole rows below the block
// size (16384 / 8 = 2048 rows a block).
TEST(XLRasterBlocks, RowsThePipelineDidNotGiveGoOutWhite) {
  uint32_t sent = 0;
  ExpectBlocks(Blocks(100, {{10, 'J'}, {10, 'K'}}, 5, false, &sent, nullptr, 33),
               {{0, 2, Fill(10, 'J') + Fill(10, 'K')}, {2, 3, Fill(24, '\xFF')}});
  EXPECT_EQ(sent, 2u);
  const std::vector<Block> blocks = Blocks(100, {}, 5000, true, &sent, nullptr, 33);
  EXPECT_EQ(sent, 0u);
  ExpectBlocks(
      blocks,
      {{0, 2048, Fill(2048 * 8, '\xFF')}, {2048, 2048, Fill(2048 * 8, '\xFF')}, {4096, 904, Fill(904 * 8, '\xFF')}});
}

}  // namespace
