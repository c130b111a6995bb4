// Fills of the PCL 5e generator on a monochrome job: black and white brushes as PCL solid
// fills, grey brushes as shade patterns from the dither matrix (one per grey range), raster
// brushes as user patterns, and fills sent once until something changes.
#include "tests/pcl5e/pcl_raster_rig.h"

#include "engine/core/value_attribute.h"
#include "engine/graphics/raster_operation.h"

#include <memory>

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

class PclFill : public PclRasterRig {
 protected:
  std::string Brush(uint8_t red, uint8_t green, uint8_t blue) {
    std::unique_ptr<GColorPaint> paint(Colour(red, green, blue));
    EXPECT_EQ(generator_->SetBrushColorPaint(paint.get()), kStatusOk);
    generator_->SelectPaint(generator_->GL2State().brushPaintKind, kPaintRoleBrush);
    return Take();
  }
};

TEST_F(PclFill, BlackAndWhiteBrushesAreSolidFills) {
  Begin();
  // Black marks alike through a transparent or an opaque pattern; white only through an opaque
  // one, and the job's reset left patterns transparent.
  EXPECT_EQ(Brush(0, 0, 0), "\x1b*v0T");
  generator_->SelectPaint(kPaintColour, kPaintRoleBrush);
  EXPECT_EQ(Take(), "");  // sent already
  EXPECT_EQ(Brush(255, 255, 255), "\x1b*v1T\x1b*v1O");
  EXPECT_EQ(Brush(0, 0, 0), "\x1b*v0T");
  EXPECT_EQ(Brush(255, 255, 255), "\x1b*v1T");
}

TEST_F(PclFill, GreysInOneThresholdRangeShareAShadePattern) {
  Begin(nullptr, SixteenBySixteenConfiguration());
  // Grey 100 sets the bits whose threshold is above 100: none in rows 0, 4, 8, 12 (thresholds
  // 2-62), columns 9-15 in rows 1, 5, 9, 13 (thresholds 102-126), all in the others.
  std::string bits;
  for (int quarter = 0; quarter < 4; ++quarter) bits += Raw({0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
  const std::string header =
      "\x1b*c1G"
      "\x1b*c44W" +
      Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x10, 0x02, 0x58, 0x02, 0x58});
  // The first pattern with white pixels makes patterns opaque.
  EXPECT_EQ(Brush(100, 100, 100), header + bits + "\x1b*c1G\x1b*v4T\x1b*v1O");
  EXPECT_EQ(Brush(101, 101, 101), "\x1b*c1G\x1b*v4T");
  EXPECT_EQ(generator_->GetPatternCache()->GetUsedCount(), 1);

  const std::string next = Brush(102, 102, 102);
  EXPECT_EQ(next.substr(0, 11),
            "\x1b*c2G"
            "\x1b*c44W");
  EXPECT_EQ(next.substr(next.size() - 10), "\x1b*c2G\x1b*v4T");
  EXPECT_EQ(generator_->GetPatternCache()->FindShade(101), 1);
  EXPECT_EQ(generator_->GetPatternCache()->FindShade(102), 2);
}

TEST_F(PclFill, RasterBrushFillsWithItsPattern) {
  Begin();
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0xAA)), 0, 1);
  ASSERT_EQ(generator_->SetBrushRasterPaint(&paint), kStatusOk);
  Take();
  generator_->SelectPaint(generator_->GL2State().brushPaintKind, kPaintRoleBrush);
  EXPECT_EQ(Take(), "\x1b*c1G\x1b*v4T\x1b*v1O");
  generator_->SelectPaint(generator_->GL2State().brushPaintKind, kPaintRoleBrush);
  EXPECT_EQ(Take(), "");
  // A raster operation that ignores the pattern: the brush fills black.
  generator_->SetPatternIndependent(1);
  generator_->SelectPaint(generator_->GL2State().brushPaintKind, kPaintRoleBrush);
  EXPECT_EQ(Take(), "\x1b*v0T");
}

TEST_F(PclFill, MonochromeFillsInGL2) {
  Begin(nullptr, SixteenBySixteenConfiguration());
  generator_->EnterGL2(0);
  Take();
  EXPECT_EQ(Brush(0, 0, 0), "FT10,100CF2");
  // White marks only with the transparency mode off, which the job's reset left on.
  EXPECT_EQ(Brush(255, 255, 255), "FT10,0CF2TR0");
  EXPECT_EQ(Brush(0, 0, 0), "FT10,100CF2");
  EXPECT_EQ(Brush(255, 255, 255), "FT10,0CF2");
  // A grey: its pattern is downloaded in PCL, then filled from GL/2 by id.
  const std::string grey = Brush(100, 100, 100);
  EXPECT_EQ(grey.substr(0, 9), "\x1b%0A\x1b*c1G");
  EXPECT_EQ(grey.substr(grey.size() - 12), "\x1b%BFT22,1CF2");
  EXPECT_EQ(Brush(101, 101, 101), "FT22,1CF2");
}

// GL/2 holds a transparency mode of its own, left on by the job's reset: the first GL/2 fill
// with white pixels turns it off unless the drawing asks to see through.
TEST_F(PclFill, FirstGL2FillWithWhiteTurnsTheTransparencyModeOff) {
  Begin(nullptr, SixteenBySixteenConfiguration());
  EXPECT_EQ(Brush(100, 100, 100).substr(0, 5), "\x1b*c1G");  // the pattern, downloaded in PCL
  generator_->EnterGL2(0);
  Take();
  EXPECT_EQ(Brush(101, 101, 101), "FT22,1CF2TR0");
  EXPECT_EQ(Brush(255, 255, 255), "FT10,0CF2");
}

// A pattern drawn to be seen through leaves the mode on; a colour fills opaque all the same.
TEST_F(PclFill, SeeThroughPatternKeepsTheGL2TransparencyMode) {
  Begin();
  GRasterOperation rop(0xAAF0, kRopForeBack, 0);
  ASSERT_EQ(generator_->SetRasterOperation(&rop), kStatusOk);
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0xAA)), 0, 1);
  ASSERT_EQ(generator_->SetBrushRasterPaint(&paint), kStatusOk);
  generator_->EnterGL2(0);
  Take();
  generator_->SelectPaint(generator_->GL2State().brushPaintKind, kPaintRoleBrush);
  EXPECT_EQ(Take(), "FT22,1CF2");
  EXPECT_EQ(Brush(255, 255, 255), "FT10,0CF2TR0");
}

TEST_F(PclFill, PenPaintsOnAMonochromeJob) {
  Begin();
  generator_->EnterGL2(0);
  Take();
  std::unique_ptr<GColorPaint> black(Colour(0, 0, 0));
  ASSERT_EQ(generator_->SetPenColorPaint(black.get()), kStatusOk);
  EXPECT_EQ(Take(), "SV1,100");
  std::unique_ptr<GColorPaint> white(Colour(255, 255, 255));
  ASSERT_EQ(generator_->SetPenColorPaint(white.get()), kStatusOk);
  EXPECT_EQ(Take(), "SV1,0");
  // A pen raster paint: its pattern goes out first (in PCL), then SV22 with its id.
  GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0xFF)), 0, 1);
  ASSERT_EQ(generator_->SetPenRasterPaint(&paint), kStatusOk);
  std::string data(8, '\0');
  EXPECT_EQ(Take(), "\x1b%0A\x1b*c1G\x1b*c20W" +
                        Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x08, 0x02, 0x58, 0x02, 0x58}) + data +
                        "\x1b*rC\x1b%BSV22,1");
  EXPECT_EQ(generator_->GetUserPatternId(), 1);
}

TEST_F(PclFill, ColourBrushIsAColourIndexInPcl) {
  GState* document = new GState(keys::peripheral::kDocumentState);
  document->AddChild(new GValueAttribute(0, keys::document::kColorMode));  // colour
  Begin(document);
  // Print mode 1, then a solid fill of colour index 2 (the brush's role) set to red.
  EXPECT_EQ(Brush(255, 0, 0),
            "\x1b&p1S"
            "\x1b*v0T"
            "\x1b*v255a0b0c2I"
            "\x1b*v2S");
  generator_->SelectPaint(kPaintColour, kPaintRoleBrush);
  EXPECT_EQ(Take(), "");
}

TEST_F(PclFill, PageStartForgetsTheBrushColour) {
  Begin();
  EXPECT_EQ(Brush(255, 255, 255), "\x1b*v1T\x1b*v1O");
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  Take();
  // Without a brush colour paint the fill takes the colour sent, black after page start.
  generator_->SetPatternIndependent(1);
  generator_->SetPatternIndependent(0);
  generator_->SelectPaint(kPaintColour, kPaintRoleBrush);
  EXPECT_EQ(Take(), "\x1b*v0T");
}

}  // namespace
