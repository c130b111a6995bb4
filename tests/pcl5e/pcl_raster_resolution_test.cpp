// Raster graphics and patterns of jobs finer than a PCL 5e printer's raster: the job keeps its
// unit of measure, but its raster resolution, its images and its format-20 patterns stay at the
// finest the printer takes (600 dpi), so that a 1200-dpi job prints them at their size.
#include "tests/pcl5e/pcl_raster_rig.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/value_attribute.h"

#include <string>

namespace {

std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

class PclRasterResolution : public PclRasterRig {
 protected:
  // A job at the resolution on a printer with a dither matrix for it; answers the job's first
  // bytes (up to the first page) and begins a Letter page.
  std::string BeginAt(int16_t resolution) {
    GState* document = new GState(keys::peripheral::kDocumentState);
    GAttributeComposite* dpi = new GAttributeComposite(keys::document::kResolution);
    dpi->AddChild(new GValueAttribute(resolution, keys::resolution::kX));
    dpi->AddChild(new GValueAttribute(resolution, keys::resolution::kY));
    document->AddChild(dpi);
    Pcl5eRigOptions options;
    options.resolutions = {uint16_t(resolution)};
    generator_ = new GPcl5e(RWCString("PCL"), nullptr, MakePcl5eConfiguration(options), keys::peripherals::kGenerator);
    holder_ = GCountedHandle(generator_);
    GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr, document);
    start->SetChannel(&channel_);
    Send(start);
    const std::string jobStart = Take();
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    Send(new GPageStart(page, 0));
    Take();
    return jobStart;
  }
};

TEST_F(PclRasterResolution, JobStartAsksForARasterResolutionThePrinterTakes) {
  const struct {
    int16_t resolution;
    const char* start;
  } cases[] = {
      {300,
       "\x1b"
       "E"
       "\x1b&u300D"
       "\x1b*t300R"},
      {600,
       "\x1b"
       "E"
       "\x1b&u600D"
       "\x1b*t600R"},
      // Positions stay in 1200ths; raster at 600 dpi, the finest of 75, 100, 150, 200, 300, 600.
      {1200,
       "\x1b"
       "E"
       "\x1b&u1200D"
       "\x1b*t600R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    channel_.ClearBytes();
    EXPECT_EQ(BeginAt(c.resolution).substr(0, std::string(c.start).size()), c.start);
  }
}

TEST_F(PclRasterResolution, ImageOfA1200DpiJobIsSentAt600Dpi) {
  // Two equal rows of 0F F0 (index 0 black prints: 1111 0000 0000 1111 on paper) drawn 16 x 2
  // dots.  At 1200 dpi they are 8 x 1 raster dots of 600 dpi: every pair of pixels is one dot,
  // 11 00 00 11 = C3; the cursor goes to the job's own dot, 1200ths from the printable origin.
  const struct {
    int16_t resolution;
    std::string bytes;
  } cases[] = {
      {600,
       "\x1b*p0x200Y"
       "\x1b*r0F"
       "\x1b*r16s1A"
       "\x1b*b2M"
       "\x1b*b3W" +
           Raw({0x01, 0xF0, 0x0F}) + "\x1b*b3W" + Raw({0x01, 0xF0, 0x0F}) + "\x1b*rC"},
      {1200,
       "\x1b*p0x200Y"
       "\x1b*r0F"
       "\x1b*r8s1A"
       "\x1b*b2M"
       "\x1b*b2W" +
           Raw({0x00, 0xC3}) + "\x1b*rC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    BeginAt(c.resolution);
    const GBitmap bitmap = OneBit(16, 2, {0x0F, 0xF0, 0x0F, 0xF0});
    GPcl5eRasterRequest request;
    request.bitmap = bitmap;
    request.source = bitmap.GetBounds();
    request.destination = GRect{100, 200, 116, 202};
    ASSERT_EQ(generator_->DrawRaster(request), kStatusOk);
    EXPECT_EQ(Take(), c.bytes);
  }
}

TEST_F(PclRasterResolution, ABandDrawnDotForDotKeepsEveryMarkOnItsDot) {
  const struct {
    const char* what;
    GBitmap band;
    GRect destination;
    std::string bytes;
  } cases[] = {
      // A one-dot diagonal, x + y = 7, black (index 0) on white.  Every pair of job dots is one
      // raster dot; a dot taken from each pair (even x and y) would never meet the line.  The
      // darkest of each 2 x 2 block keeps it: blocks i + j = 3 print.
      {"a diagonal of one dot", OneBit(8, 8, {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}),
       GRect{100, 200, 108, 208},
       "\x1b*p0x200Y"
       "\x1b*r0F"
       "\x1b*r4s1A"
       "\x1b*b2M"
       "\x1b*b2W" +
           Raw({0x00, 0x10}) + "\x1b*b2W" + Raw({0x00, 0x20}) + "\x1b*b2W" + Raw({0x00, 0x40}) + "\x1b*b2W" +
           Raw({0x00, 0x80}) + "\x1b*rC"},
      // A band 4 x 2 dots whose corner lies on job dot (101, 201), inside raster dot (50, 100)
      // (job dots 100-101 and 200-201).  Its black dots lie on job dots (102, 201) and (103,
      // 202): both in raster column 51 (job 102-103), in rows 100 and 101.  Blocks cut from the
      // band's corner would put the first in column 50, a job dot left of its place.  The raster
      // covers every job dot of the band: 3 x 2 raster dots from (100, 200).
      {"a band on an odd dot", OneBit(4, 2, {0xBF, 0xDF}), GRect{101, 201, 105, 203},
       "\x1b*p0x200Y"
       "\x1b*r0F"
       "\x1b*r3s1A"
       "\x1b*b2M"
       "\x1b*b2W" +
           Raw({0x00, 0x40}) + "\x1b*b2W" + Raw({0x00, 0x40}) + "\x1b*rC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BeginAt(1200);
    GPcl5eRasterRequest request;
    request.bitmap = c.band;
    request.source = c.band.GetBounds();
    request.destination = c.destination;
    request.preScaled = 1;
    ASSERT_EQ(generator_->DrawRaster(request), kStatusOk);
    EXPECT_EQ(Take(), c.bytes);
  }
}

TEST_F(PclRasterResolution, PatternsStateAResolutionThePrinterTakes) {
  // An 8 x 8 brush scaled to the resolution is 8 pixels at 150 dpi on paper: 16 dots at 300 dpi,
  // 32 at 600, and at 1200 dpi 32 dots of a 600-dpi pattern, the finest format 20 takes.
  const struct {
    int16_t resolution;
    std::string header;
  } cases[] = {
      {300,
       "\x1b*c1G"
       "\x1b*c44W" +
           Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x10, 0x01, 0x2C, 0x01, 0x2C})},
      {600,
       "\x1b*c1G"
       "\x1b*c140W" +
           Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x20, 0x00, 0x20, 0x02, 0x58, 0x02, 0x58})},
      {1200,
       "\x1b*c1G"
       "\x1b*c140W" +
           Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x20, 0x00, 0x20, 0x02, 0x58, 0x02, 0x58})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    BeginAt(c.resolution);
    GRasterPaint paint(OneBit(8, 8, bitmapfix::Bytes(8, 0x00)), 0, 0);
    EXPECT_EQ(generator_->GetPatternCache()->RasterPattern(&paint), 1);
    EXPECT_EQ(Take().substr(0, c.header.size()), c.header);
  }
  // A grey's shade pattern is the 4 x 4 dither cell, stated at 600 dpi in a 1200-dpi job.
  BeginAt(1200);
  EXPECT_EQ(generator_->GetPatternCache()->ShadePattern(128, 128, 128), 1);
  const std::string shade =
      "\x1b*c1G"
      "\x1b*c16W" +
      Raw({0x14, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x04, 0x02, 0x58, 0x02, 0x58});
  EXPECT_EQ(Take().substr(0, shade.size()), shade);
}

}  // namespace
