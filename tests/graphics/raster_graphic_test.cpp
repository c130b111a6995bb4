// Raster graphics: the clipping vectors, copies that share, equality, dispatch and the stored
// form.
#include "engine/graphics/raster_graphic.h"
#include "engine/core/peripheral.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/graphic.h"
#include "os/kit/rwbstream.h"
#include "os/kit/rwmembuf.h"
#include "tests/support/bitmap_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One clipping vector. With withClip false a null clip is passed, so bounds and region then have
// no effect on the result.
struct ClipCase {
  const char* what;
  GRect source;
  GRect destination;
  GRect bounds;
  int32_t region;
  bool withClip;
  GRect sourceOut;
  GRect destinationOut;
  int32_t result;
};

void expectRect(const GRect& actual, const GRect& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

TEST(RasterGraphic, ClipRectsVectors) {
  const ClipCase cases[] = {
      {"enlarged twice, inside clip in the middle",
       {0, 0, 100, 100},
       {0, 0, 200, 200},
       {50, 50, 150, 150},
       kClipInside,
       true,
       {25, 25, 75, 75},
       {50, 50, 150, 150},
       1},
      {"scaled pixels miss the clip's edge",
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       {0, 0, 5, 5},
       kClipInside,
       true,
       {0, 0, 2, 2},
       {0, 0, 6, 6},
       0},
      {"clip covering the destination",
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       {-5, -5, 20, 20},
       kClipInside,
       true,
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       1},
      {"outside clip", {0, 0, 3, 3}, {0, 0, 10, 10}, {0, 0, 5, 5}, kClipOutside, true, {0, 0, 3, 3}, {0, 0, 10, 10}, 1},
      {"inside clip missing the destination",
       {0, 0, 3, 3},
       {0, 0, 10, 10},
       {20, 20, 30, 30},
       kClipInside,
       true,
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       1},
      {"empty destination",
       {0, 0, 3, 3},
       {5, 0, 5, 10},
       {0, 0, 5, 5},
       kClipInside,
       true,
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       1},
      {"inside-out source",
       {3, 0, 0, 3},
       {0, 0, 10, 10},
       {0, 0, 5, 5},
       kClipInside,
       true,
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       1},
      {"no clip", {1, 2, 3, 4}, {0, 0, 10, 10}, {}, kClipInside, false, {1, 2, 3, 4}, {0, 0, 10, 10}, 1},
      {"source moved, destination moved",
       {10, 20, 110, 120},
       {100, 100, 300, 300},
       {150, 150, 250, 250},
       kClipInside,
       true,
       {35, 45, 85, 95},
       {150, 150, 250, 250},
       1},
      {"extreme coordinates",
       {-32768, -32768, 32767, 32767},
       {-32768, -32768, 32767, 32767},
       {0, 0, 32767, 32767},
       kClipInside,
       true,
       {0, 0, 32767, 32767},
       {0, 0, 32767, 32767},
       1},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    GRasterGraphic graphic(GBitmap(), c.source, c.destination, GBitmap(), nullptr, 0);
    GClipToSingleRectangle clip(c.bounds, c.region, kClipFillEvenOdd);
    // The outputs start as 9s so that a path that forgets to write them fails, even where zeros
    // are expected.
    GRect sourceOut{9, 9, 9, 9};
    GRect destinationOut{9, 9, 9, 9};
    EXPECT_EQ(graphic.ClipRects(c.withClip ? &clip : nullptr, sourceOut, destinationOut), c.result);
    expectRect(sourceOut, c.sourceOut, "source");
    expectRect(destinationOut, c.destinationOut, "destination");
  }
}

// 2 x 2 pixels of one byte each, rows unpadded. Each call builds an image of its own, so graphics
// share pixels only through the same GBitmap or a copy of it.
GBitmap smallBitmap(uint8_t fill) { return GBitmap(bitmapfix::Describe(8, 1, 2, 2, 1, {fill, fill, fill, fill})); }

// Plays the device: it keeps the address of the command it was given and answers 7, a value the
// test can recognise when Execute passes it back.
class RasterRecorder : public GPeripheral {
 public:
  uint32_t GetPageFlags() override { return 0; }
  GStatus DrawRaster(GRasterGraphic* command) override {
    drawn = command;
    return 7;
  }
  GRasterGraphic* drawn = nullptr;
};

// Both classes reach the device through the same DrawRaster call, so a device that must treat
// prescaled pixels differently has to ask IsPreScaled.
TEST(RasterGraphic, BothKindsDrawAsRastersAndOnlyOneIsPrescaled) {
  RasterRecorder recorder;
  GRasterGraphic plain(smallBitmap(1), GRect{0, 0, 2, 2}, GRect{0, 0, 4, 4}, GBitmap(), nullptr, 0);
  GPreScaledRasterGraphic prescaled(smallBitmap(1), GRect{0, 0, 2, 2}, GRect{0, 0, 2, 2}, GBitmap(), nullptr, 0);
  EXPECT_EQ(plain.Execute(&recorder), 7);
  EXPECT_EQ(recorder.drawn, &plain);
  EXPECT_EQ(prescaled.Execute(&recorder), 7);
  EXPECT_EQ(recorder.drawn, &prescaled);
  EXPECT_EQ(plain.IsPreScaled(), 0);
  EXPECT_EQ(prescaled.IsPreScaled(), 1);
  EXPECT_EQ(prescaled.isA(), 609);
  EXPECT_TRUE(prescaled.IsKindOf(GRasterGraphicId));
  EXPECT_TRUE(prescaled.IsKindOf(GGraphicId));
}

TEST(RasterGraphic, CopiesShareBitmapsAndEqualityCoversEveryField) {
  GRasterGraphicDescription d;
  d.bitmap = smallBitmap(5);
  d.source = GRect{0, 0, 2, 2};
  d.destination = GRect{10, 10, 30, 30};
  d.secondBitmap = smallBitmap(6);
  GRasterGraphic graphic(d);
  GRasterGraphic copy(graphic);
  EXPECT_EQ(copy.GetBitmap().GetImp(), graphic.GetBitmap().GetImp());
  EXPECT_EQ(copy.GetSecondBitmap().GetImp(), graphic.GetSecondBitmap().GetImp());
  EXPECT_TRUE(copy.IsEqualTo(&graphic));
  // Each graphic from here on differs from the first in one respect: the bottom edge (31 for 30),
  // the second bitmap's fill, and lastly the class alone, since the prescaled one is built from
  // the same description.
  GRasterGraphic otherDestination(d.bitmap, d.source, GRect{10, 10, 30, 31}, d.secondBitmap, nullptr, 0);
  EXPECT_FALSE(otherDestination.IsEqualTo(&graphic));
  GRasterGraphic otherSecond(d.bitmap, d.source, d.destination, smallBitmap(7), nullptr, 0);
  EXPECT_FALSE(otherSecond.IsEqualTo(&graphic));
  GPreScaledRasterGraphic prescaled(d);
  EXPECT_FALSE(prescaled.IsEqualTo(&graphic));
}

TEST(RasterGraphic, PrepareMakesBorrowedPixelsPrivate) {
  uint8_t pixels[4] = {1, 2, 3, 4};
  GBitmapDescription d;
  d.data = pixels;
  d.dataSize = 4;
  // With ownsData 0 the bitmap only refers to the local array. Prepare has to replace that with a
  // copy, so that the graphic no longer depends on the caller's buffer: afterwards, writing 99 to
  // the array leaves the graphic's first pixel at 1.
  d.ownsData = 0;
  d.rowAlignment = 1;
  d.bounds = GRect{0, 0, 2, 2};
  d.bitsPerPlane = 8;
  d.planes = 1;
  GRasterGraphic graphic(GBitmap(d), GRect{0, 0, 2, 2}, GRect{0, 0, 2, 2}, GBitmap(), nullptr, 0);
  graphic.Prepare();
  EXPECT_NE(graphic.GetBitmap().GetData(), pixels);
  pixels[0] = 99;
  EXPECT_EQ(graphic.GetBitmap().GetData()[0], 1);
}

TEST(RasterGraphic, StoredFormRoundTrips) {
  // A negative edge and edges above 255 check that the sign and the high byte survive the stored
  // form.
  GRasterGraphic graphic(smallBitmap(3), GRect{0, 0, 2, 2}, GRect{-1, 2, 300, 400}, GBitmap(), nullptr, 4);
  RWGrowOutBuf out;
  RWbostream writer(&out);
  graphic.saveGuts(writer);
  std::vector<unsigned char> bytes = out.bytes();
  RWMemInBuf in(bytes.data(), bytes.size());
  RWbistream reader(&in);
  GRasterGraphic restored;
  restored.restoreGuts(reader);
  EXPECT_FALSE(reader.fail());
  EXPECT_TRUE(restored.IsEqualTo(&graphic));
  EXPECT_EQ(restored.GetDestinationRect().right, 300);
  EXPECT_EQ(restored.GetBitmap().GetData()[3], 3);
}

// Rows of 4 colour pixels, each three bytes as stored: the same two rows twice.
bitmapfix::Bytes ShrinkRows() {
  // As pixels these are (10, 20, 30), (30, 40, 50), (100, 0, 200) and (200, 100, 0). Because the
  // two rows are equal, averaging over rows changes nothing and the expected means can be worked
  // out along one row.
  const bitmapfix::Bytes row = {10, 20, 30, 30, 40, 50, 100, 0, 200, 200, 100, 0};
  bitmapfix::Bytes both = row;
  both.insert(both.end(), row.begin(), row.end());
  return both;
}

// Drawn smaller than it is, an image is averaged down to the pixels its destination covers:
// each of them the mean of the source pixels under it, the pixels' byte order kept.
TEST(RasterGraphic, ShrinkToDeviceAveragesDownToTheDestinationsPixels) {
  // The reduced size is the destination's size times the scale, where 1.5 becomes 2 and 0.5
  // becomes 1. Two columns split three source columns into 1 and 2, so the first keeps (10, 20,
  // 30) and the second is the mean (65, 20, 125) of the others. A mirrored destination counts by
  // its absolute size, and the pixels themselves are not mirrored. At a quarter across, four
  // pixels make one: (10 + 30 + 100 + 200) / 4 = 85.
  const struct {
    const char* what;
    GRect source;
    GRect destination;
    float scale;
    int16_t width, height;
    bitmapfix::Bytes row;
  } cases[] = {
      {"half each way", {0, 0, 4, 2}, {0, 0, 4, 2}, 0.5f, 2, 1, {20, 30, 40, 150, 50, 100}},
      {"a part of the source", {1, 0, 3, 2}, {50, 60, 52, 62}, 0.5f, 1, 1, {65, 20, 125}},
      {"a pixel and a half is two", {0, 0, 3, 1}, {0, 0, 3, 1}, 0.5f, 2, 1, {10, 20, 30, 65, 20, 125}},
      {"mirrored destination", {0, 0, 4, 2}, {4, 2, 0, 0}, 0.5f, 2, 1, {20, 30, 40, 150, 50, 100}},
      {"a quarter across, whole down", {0, 0, 4, 2}, {0, 0, 4, 8}, 0.25f, 1, 2, {85, 40, 70}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GRasterGraphic graphic(GBitmap(bitmapfix::Describe(24, 1, 4, 2, 1, ShrinkRows())), c.source, c.destination,
                           GBitmap(), nullptr, 0);
    ASSERT_TRUE(ShrinkToDevice(graphic, GRealPoint(GReal(c.scale), GReal(c.scale))));
    const GBitmap reduced = graphic.GetBitmap();
    const GRect bounds = reduced.GetBounds();
    EXPECT_EQ(bounds.right - bounds.left, c.width);
    EXPECT_EQ(bounds.bottom - bounds.top, c.height);
    // The source becomes the whole reduced image, starting at 0 even when only a part was used
    // before. The destination stays, so the graphic still lands in the same place.
    expectRect(graphic.GetSourceRect(), GRect{0, 0, c.width, c.height}, "source");
    expectRect(graphic.GetDestinationRect(), c.destination, "destination");
    EXPECT_EQ(bitmapfix::Read(reduced, 0, c.width, 0, kRowKindColor), c.row);
  }
}

// Whatever order the components are stored in, the reduced image reads as the original would.
TEST(RasterGraphic, ShrinkToDeviceKeepsTheComponentOrder) {
  GBitmapDescription d = bitmapfix::Describe(24, 1, 4, 2, 1, ShrinkRows());
  d.componentOrder = 1;
  const GBitmap original(d);
  GRasterGraphic graphic(original, GRect{0, 0, 4, 2}, GRect{0, 0, 4, 2}, GBitmap(), nullptr, 0);
  ASSERT_TRUE(ShrinkToDevice(graphic, GRealPoint(GReal(0.5f), GReal(0.5f))));
  const bitmapfix::Bytes before = bitmapfix::Read(original, 0, 4, 0, kRowKindColor);
  const bitmapfix::Bytes after = bitmapfix::Read(graphic.GetBitmap(), 0, 2, 0, kRowKindColor);
  ASSERT_EQ(before.size(), 12u);
  ASSERT_EQ(after.size(), 6u);
  // The term i / 3 * 3 steps on to the next pair of pixels: for i = 0 to 2 the bytes averaged are
  // i and i + 3, for i = 3 to 5 they are i + 3 and i + 6. The sums are even, so halving them loses
  // nothing.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i], (before[i + i / 3 * 3] + before[i + i / 3 * 3 + 3]) / 2) << i;
}

// Images the device shows at their size or larger, and images whose pixels no reduction here
// reads, stay as they are.
TEST(RasterGraphic, ShrinkToDeviceLeavesWhatNeedsNoReduction) {
  GBitmapDescription colourWithPalette = bitmapfix::Describe(24, 1, 4, 2, 1, ShrinkRows());
  colourWithPalette.palette = bitmapfix::PaletteOf({0x000000, 0xFFFFFF});
  // The first two cases need no reduction: 4 x 1.0 and 8 x 0.5 both come to the 4 pixels the
  // source has. The other two would shrink by size, and are left alone because of their pixel
  // format.
  const struct {
    const char* what;
    GBitmap bitmap;
    GRect destination;
    float scale;
  } cases[] = {
      {"unscaled", GBitmap(bitmapfix::Describe(24, 1, 4, 2, 1, ShrinkRows())), {0, 0, 4, 2}, 1.0f},
      {"enlarged as much as the page shrinks",
       GBitmap(bitmapfix::Describe(24, 1, 4, 2, 1, ShrinkRows())),
       {0, 0, 8, 4},
       0.5f},
      {"one bit in three planes",
       GBitmap(bitmapfix::Describe(1, 3, 8, 2, 1, {0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F})),
       {0, 0, 8, 2},
       0.5f},
      {"a colour image with a palette", GBitmap(colourWithPalette), {0, 0, 4, 2}, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GRect bounds = c.bitmap.GetBounds();
    GRasterGraphic graphic(c.bitmap, bounds, c.destination, GBitmap(), nullptr, 0);
    EXPECT_FALSE(ShrinkToDevice(graphic, GRealPoint(GReal(c.scale), GReal(c.scale))));
    // The same data address as before means that the image was neither replaced nor copied.
    EXPECT_EQ(graphic.GetBitmap().GetData(), c.bitmap.GetData());
    expectRect(graphic.GetSourceRect(), bounds, "source");
  }
}

}  // namespace
