// The pattern cache of the PCL 5e generator: shade patterns made from a 16 x 16 dither matrix,
// one per grey range, and pattern ids that wrap after 256 downloads.
#include "tests/pcl5e/pcl_raster_rig.h"

namespace {

std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 16 x 16 matrix whose thresholds step by 4 from 2 to 254: no threshold is 101, so the greys
// 100 and 101 dither alike, and 102 (a threshold) does not.
GConfiguration* SixteenBySixteenConfiguration() {
  GConfiguration* configuration = MakePcl5eConfiguration();
  GCountedHandle old(configuration->RemoveDescendantByKey(keys::printer::kDitherMatrices));
  uint8_t thresholds[256];
  for (int i = 0; i < 256; ++i) thresholds[i] = uint8_t((i % 64) * 4 + 2);
  MPersistentComposite* matrices = new MPersistentComposite(keys::printer::kDitherMatrices);
  matrices->AddChild(new GDitherMatrix(16, 16, thresholds, 600));
  configuration->AddChild(matrices);
  return configuration;
}

using PclPatternCache = PclRasterRig;

TEST_F(PclPatternCache, GreysInOneThresholdRangeShareAShadePattern) {
  Begin(nullptr, SixteenBySixteenConfiguration());
  GPcl5ePatternCache* cache = generator_->GetPatternCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->ShadePattern(100, 100, 100), 1);
  // Grey 100 sets the bits whose threshold is above 100: none in rows 0, 4, 8, 12 (thresholds
  // 2-62), columns 9-15 in rows 1, 5, 9, 13 (thresholds 102-126), all in the others.
  std::string bits;
  for (int quarter = 0; quarter < 4; ++quarter) bits += Raw({0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Take(),
            "\x1b*c1G"
            "\x1b*c44W" +
                Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x10, 0x02, 0x58, 0x02, 0x58}) + bits);

  EXPECT_EQ(cache->ShadePattern(101, 101, 101), 1);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(cache->GetUsedCount(), 1);
  // Both ends of the range: 98 is its low threshold, 102 the high one.
  EXPECT_EQ(cache->FindShade(98), 1);
  EXPECT_EQ(cache->FindShade(97), 0);
  EXPECT_EQ(cache->FindShade(102), 0);

  EXPECT_EQ(cache->ShadePattern(102, 102, 102), 2);
  EXPECT_EQ(Take().substr(0, 11),
            "\x1b*c2G"
            "\x1b*c44W");
  EXPECT_EQ(cache->GetPrintMode(1), kPclPrintModeFill);
}

TEST_F(PclPatternCache, The257thPatternReusesIdOne) {
  Begin();
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0x0F)), 0, 1);
  GPcl5ePatternCache* cache = generator_->GetPatternCache();
  for (int i = 1; i <= 256; ++i) ASSERT_EQ(cache->RasterPattern(&paint), i);
  Take();
  EXPECT_EQ(cache->RasterPattern(&paint), 1);
  EXPECT_EQ(Take().substr(0, 5), "\x1b*c1G");
  EXPECT_EQ(generator_->GetPatternCache()->GetUsedCount(), 256);
  EXPECT_EQ(generator_->GetPatternCache()->GetNextIndex(), 1);
}

TEST_F(PclPatternCache, ReusedIdForgetsItsShadeRange) {
  Begin(nullptr, SixteenBySixteenConfiguration());
  GPcl5ePatternCache* cache = generator_->GetPatternCache();
  EXPECT_EQ(cache->ShadePattern(100, 100, 100), 1);
  for (int i = 0; i < 256; ++i) EXPECT_NE(cache->Allocate(), 256);
  // The entry of id 1 was handed out again: grey 100 is downloaded anew, under the next id.
  EXPECT_EQ(cache->FindShade(100), 0);
  EXPECT_EQ(cache->ShadePattern(100, 100, 100), 2);
}

}  // namespace
