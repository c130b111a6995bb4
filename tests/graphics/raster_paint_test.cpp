// Raster paints, their shared images and the hatch patterns.
#include "engine/graphics/raster_paint.h"
#include "engine/core/composite.h"
#include "engine/core/persistent.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/hatch.h"
#include "engine/graphics/paint.h"
#include "tests/support/bitmap_fixture.h"
#include "tests/support/round_trip.h"

#include <gtest/gtest.h>

namespace {

using namespace bitmapfix;

// At one bit per pixel the eight pixels of a row read back as one byte, so a pattern comes out as
// eight bytes, one for each row from 0 to 7.
Bytes RowsOf(const GBitmap& pattern) {
  Bytes rows;
  for (int row = 0; row < 8; ++row) {
    Bytes one = Read(pattern, 0, 8, row, kRowKindColor);
    rows.insert(rows.end(), one.begin(), one.end());
  }
  return rows;
}

// Reverses the bit order, which flips a row left to right: 0x3F becomes 0xFC.
uint8_t Mirrored(uint8_t byte) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (1 << bit)) out |= static_cast<uint8_t>(0x80 >> bit);
  }
  return out;
}

// A 0 bit is a line pixel and a 1 bit background, matching the palette order checked in the next
// test. 0x3F therefore draws two pixels at one end of the row, and 0x00 a full row. Styles 7 and
// -1 give the bytes of style 5: they fall back to it instead of leaving the pattern null.
TEST(HatchPattern, BytesPerStyle) {
  const GRGBColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  const struct {
    int32_t style;
    Bytes bytes;
  } cases[] = {
      {0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, {1, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {2, {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}}, {3, {0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F, 0x7E}},
      {4, {0x27, 0x8F, 0x8F, 0x27, 0x72, 0xF8, 0xF8, 0x72}}, {5, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
      {7, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}}, {-1, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
  };
  for (const auto& c : cases) {
    GHatchPattern pattern(c.style, black, white);
    ASSERT_FALSE(pattern.IsNull()) << c.style;
    EXPECT_EQ(RowsOf(pattern), c.bytes) << "style " << c.style;
  }
}

TEST(HatchPattern, ImageAndPalette) {
  const GRGBColor lines(10, 20, 30, 255), background(200, 210, 220, 255);
  GHatchPattern pattern(kHatchVertical, lines, background);
  EXPECT_EQ(pattern.GetBitsPerPixel(), 1);
  EXPECT_EQ(pattern.GetRowAlignment(), 1);
  EXPECT_EQ(pattern.GetComponentOrder(), 0);
  EXPECT_FALSE(pattern.IsCompressed());
  EXPECT_EQ(pattern.GetDataSize(), 8u);
  EXPECT_EQ(pattern.GetBounds().right, 8);
  EXPECT_EQ(pattern.GetBounds().bottom, 8);
  ASSERT_NE(pattern.GetPalette(), nullptr);
  ASSERT_EQ(pattern.GetPalette()->Count(), 2u);
  EXPECT_TRUE(pattern.GetPalette()->At(0)->IsEqualTo(&lines));
  EXPECT_TRUE(pattern.GetPalette()->At(1)->IsEqualTo(&background));
}

TEST(HatchPattern, DiagonalsMirrorEachOther) {
  const GRGBColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  Bytes down = RowsOf(GHatchPattern(kHatchDiagonalDown, black, white));
  Bytes up = RowsOf(GHatchPattern(kHatchDiagonalUp, black, white));
  ASSERT_EQ(down.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Mirrored(down[i]), up[i]) << "row " << i;
}

// GHatchPattern has no class id of its own. It answers as GBitmapId, so a stored pattern is read
// back as a plain GBitmap with equal content.
TEST(HatchPattern, IsABitmapAndIsStoredAsOne) {
  const GRGBColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  GHatchPattern pattern(kHatchCross, black, white);
  EXPECT_EQ(pattern.isA(), GBitmapId);
  EXPECT_TRUE(pattern.IsKindOf(GBitmapId));
  EXPECT_TRUE(pattern.IsKindOf(MPersistentObjectId));
  EXPECT_FALSE(pattern.IsKindOf(GRasterPaintId));
  std::unique_ptr<RWCollectable> made(RWFactory::create(GBitmapId));
  // typeid reports the dynamic type when its operand is a reference to a polymorphic object; given
  // the pointer itself it would report only the pointer's type.
  const RWCollectable& object = *made;
  EXPECT_EQ(typeid(object), typeid(GBitmap));
  std::unique_ptr<GBitmap> back = roundtrip::ThroughBinary<GBitmap>(pattern);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsEqualTo(&pattern));
  std::unique_ptr<RWCollectable> copy(pattern.copy());
  EXPECT_EQ(static_cast<GHatchPattern*>(copy.get())->GetImp(), pattern.GetImp());
}

// A new image on each call, so two paints made with the same value hold separate images that are
// equal by content.
GBitmap SmallImage(uint8_t value) { return GBitmap(Describe(8, 1, 2, 1, 1, {value, value})); }

TEST(RasterPaint, ValuesAndKinds) {
  // GetCombinedValue puts the two arguments together: 2 and 1 give 3, and 4 and 1 further down
  // give 5. Neither pair shares a bit, so addition and bitwise or would both pass.
  GRasterPaint paint(SmallImage(1), 2, 1);
  EXPECT_EQ(paint.GetFirstValue(), 2);
  EXPECT_EQ(paint.GetCombinedValue(), 3);
  EXPECT_EQ(paint.GetTag(), 0);
  EXPECT_EQ(paint.isA(), GRasterPaintId);
  for (RWClassID id : {153, 151, 751}) EXPECT_TRUE(paint.IsKindOf(id)) << id;
  EXPECT_FALSE(paint.IsKindOf(GColorPaintId));
  ASSERT_NE(paint.GetImp(), nullptr);
  EXPECT_TRUE(paint.GetImp()->IsKindOf(GRasterPaintImpId));
  EXPECT_FALSE(paint.GetImp()->IsKindOf(GPaintId));
}

TEST(RasterPaint, EqualityLooksAtImagesAndTagsOnly) {
  GRasterPaint a(SmallImage(1), 2, 1);
  // The values 0 and 8 differ from the 2 and 1 above, yet the paints are equal; only the tag set
  // afterwards separates them.
  GRasterPaint sameImage(SmallImage(1), 0, 8);
  GRasterPaint otherImage(SmallImage(2), 2, 1);
  EXPECT_TRUE(a.IsEqualTo(&sameImage));
  EXPECT_FALSE(a.IsEqualTo(&otherImage));
  sameImage.SetTag(4);
  EXPECT_FALSE(a.IsEqualTo(&sameImage));
  GRasterPaint none1, none2;
  EXPECT_TRUE(none1.IsEqualTo(&none2));
  EXPECT_FALSE(none1.IsEqualTo(&a));
  EXPECT_FALSE(a.IsEqualTo(&none1));
  EXPECT_FALSE(a.IsEqualTo(a.GetImp()));
}

TEST(RasterPaint, CopiesShareTheImplementation) {
  GRasterPaint original(SmallImage(1), 2, 1);
  GRasterPaint copy(original);
  EXPECT_EQ(copy.GetImp(), original.GetImp());
  EXPECT_EQ(original.GetImp()->GetShares(), 2);
  // The tag lives in the shared implementation, so setting it through one copy changes it for
  // every paint that shares it; no private copy is made on writing.
  copy.SetTag(7);
  EXPECT_EQ(original.GetTag(), 7);
  GRasterPaint assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetImp(), original.GetImp());
  EXPECT_EQ(assigned.GetCombinedValue(), 3);
  std::unique_ptr<GRasterPaint> kitCopy(static_cast<GRasterPaint*>(original.copy()));
  // original, copy, assigned and kitCopy now hold the one implementation, which makes four shares.
  EXPECT_EQ(kitCopy->GetImp()->GetShares(), 4);
  // The shared image is the caller's, shared once more.
  GBitmap image = SmallImage(5);
  GRasterPaint holder(image, 0, 0);
  EXPECT_EQ(holder.GetBitmap().GetImp(), image.GetImp());
  // The implementation's own copy is a new one over the same image.
  std::unique_ptr<GRasterPaintImp> impCopy(static_cast<GRasterPaintImp*>(original.GetImp()->copy()));
  EXPECT_EQ(impCopy->GetShares(), 1);
  EXPECT_EQ(impCopy->GetTag(), 7);
  EXPECT_EQ(impCopy->GetBitmap().GetImp(), original.GetImp()->GetBitmap().GetImp());
}

TEST(RasterPaint, WithoutImplementation) {
  GRasterPaint paint;
  EXPECT_EQ(paint.GetTag(), 0);
  paint.SetTag(3);
  EXPECT_EQ(paint.GetTag(), 0);
  // Order matters here: GetImp creates nothing, while GetBitmap on a bare paint gives it an
  // implementation. A tag set before that is dropped, and one set after it is kept.
  EXPECT_EQ(paint.GetImp(), nullptr);
  EXPECT_TRUE(paint.GetBitmap().IsNull());
  ASSERT_NE(paint.GetImp(), nullptr);
  paint.SetTag(3);
  EXPECT_EQ(paint.GetTag(), 3);
}

// Remembers which of the four entry points was called and returns 9, which lets the test see that
// the receiver's status is passed back. The colour entries record no paint, as only a raster paint
// is sent here.
class RecordingReceiver : public GPaintReceiver {
 public:
  GStatus SetPenRasterPaint(GRasterPaint* paint) override { return Note("pen raster", paint); }
  GStatus SetPenColorPaint(GColorPaint*) override { return Note("pen colour", nullptr); }
  GStatus SetBrushRasterPaint(GRasterPaint* paint) override { return Note("brush raster", paint); }
  GStatus SetBrushColorPaint(GColorPaint*) override { return Note("brush colour", nullptr); }
  std::string last;
  void* lastPaint = nullptr;

 private:
  GStatus Note(const char* what, void* paint) {
    last = what;
    lastPaint = paint;
    return 9;
  }
};

TEST(RasterPaint, HandsItselfToTheGenerator) {
  GRasterPaint paint(SmallImage(1), 0, 0);
  RecordingReceiver receiver;
  EXPECT_EQ(paint.SendAsPenPaint(&receiver), 9);
  EXPECT_EQ(receiver.last, "pen raster");
  EXPECT_EQ(receiver.lastPaint, &paint);
  EXPECT_EQ(paint.SendAsBrushPaint(&receiver), 9);
  EXPECT_EQ(receiver.last, "brush raster");
}

TEST(RasterPaint, StoredForm) {
  GRasterPaint paint(SmallImage(6), 4, 1);
  paint.SetTag(12);
  for (auto& back : roundtrip::ThroughEveryForm(paint)) {
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(&paint));
    EXPECT_EQ(back->GetTag(), 12);
    EXPECT_EQ(back->GetFirstValue(), 4);
    EXPECT_EQ(back->GetCombinedValue(), 5);
    EXPECT_EQ(back->GetImp()->GetShares(), 1);
  }
  // A paint without an implementation has to come back without one, and not with an empty one made
  // on the way.
  GRasterPaint none;
  for (auto& back : roundtrip::ThroughEveryForm(none)) {
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetImp(), nullptr);
  }
  // Two copies saved together come back sharing one implementation.
  MPersistentComposite holder;
  // Together with paint itself the implementation has three shares when it is saved. The restored
  // pair must count 2, so the count has to follow the paints read back and not the number at the
  // time of saving.
  holder.AddChild(new GRasterPaint(paint));
  holder.AddChild(new GRasterPaint(paint));
  auto back = roundtrip::ThroughBinary(holder);
  ASSERT_TRUE(back);
  const GRasterPaint* first = DynCast<GRasterPaint>(back->ChildAt(0));
  const GRasterPaint* second = DynCast<GRasterPaint>(back->ChildAt(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetImp(), second->GetImp());
  EXPECT_EQ(first->GetImp()->GetShares(), 2);
}

}  // namespace
