// Image commands through the PCL 5e generator: placed relative to the printable origin, cut to
// the printable area, and sent once per rectangle of a clip of several rectangles.
#include "tests/pcl5e/pcl_raster_rig.h"

#include "engine/core/document_command.h"
#include "engine/core/page_command.h"
#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/raster_graphic.h"
#include "engine/graphics/transform.h"

#include <vector>

namespace {

class PclRasterGraphic : public PclRasterRig {
 protected:
  std::string Draw(GRect destination, bool preScaled = false) {
    GBitmap bitmap = OneBit(16, 2, {0x0F, 0xF0, 0xFF, 0xFF});
    if (preScaled) {
      Send(new GPreScaledRasterGraphic(bitmap, bitmap.GetBounds(), destination, GBitmap(), nullptr, 0));
    } else {
      Send(new GRasterGraphic(bitmap, bitmap.GetBounds(), destination, GBitmap(), nullptr, 0));
    }
    return Take();
  }
  static size_t Count(const std::string& bytes, const std::string& part) {
    size_t count = 0;
    for (size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
    return count;
  }
};

TEST_F(PclRasterGraphic, ImageInsideThePrintableArea) {
  Begin();
  const std::string bytes = Draw(GRect{200, 300, 216, 302});
  EXPECT_NE(bytes.find("\x1b*p100x300Y"
                       "\x1b*r0F"
                       "\x1b*r16s1A"
                       "\x1b*b2M"
                       "\x1b*b3W"),
            std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b*rC");
}

TEST_F(PclRasterGraphic, ImageOutsideThePrintableAreaSendsNoRaster) {
  Begin();
  // Letter's printable area starts 100 dots in from the left and the top.
  EXPECT_EQ(Draw(GRect{10, 10, 26, 12}).find("\x1b*r"), std::string::npos);
  EXPECT_EQ(Draw(GRect{5000, 300, 5016, 302}).find("\x1b*r"), std::string::npos);
}

TEST_F(PclRasterGraphic, ImageAcrossTheMarginIsCut) {
  Begin();
  // Eight of its sixteen columns lie left of the printable area.
  const std::string bytes = Draw(GRect{92, 300, 108, 302});
  EXPECT_NE(bytes.find("\x1b*p0x300Y"
                       "\x1b*r0F"
                       "\x1b*r8s1A"),
            std::string::npos);
}

TEST_F(PclRasterGraphic, OneTransferPerClipRectangle) {
  Begin();
  const std::vector<GRect> halves = {GRect{200, 300, 208, 302}, GRect{208, 300, 216, 302}};
  generator_->GetStateFor(keys::peripheral::kGraphicsState)
      ->AddChild(new GClipToRectangle(halves, kClipInside, kClipFillWinding));
  const std::string bytes = Draw(GRect{200, 300, 216, 302});
  EXPECT_EQ(Count(bytes, "\x1b*r8s1A"), 2u);
  EXPECT_NE(bytes.find("\x1b*p100x300Y"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b*p108x300Y"), std::string::npos);
  EXPECT_LT(bytes.find("\x1b*p100x300Y"), bytes.find("\x1b*p108x300Y"));
}

// Under a page transform an image goes where the paths and text of its page go: each corner
// at (x * s + ox, y * s + oy), the cursor x counted from the printable left edge (100).  A
// pre-scaled image (a band of a page the device drew at its scale) is only moved.
TEST_F(PclRasterGraphic, ImageFollowsThePageTransform) {
  struct Row {
    const char* what;
    bool preScaled;
    int16_t rotation;
    GPoint16 offset;
    float scale;
    const char* start;  // position, presentation, width and compression of the transfer
    size_t rows;
  };
  const Row rows[] = {
      // (200, 300)-(216, 302) at 0.5 from (100, 100): (200, 250)-(208, 251).
      {"half", false, 0, {100, 100}, 0.5f, "\x1b*p100x250Y\x1b*r0F\x1b*r8s1A\x1b*b2M", 1},
      // At 2: (500, 700)-(532, 704).
      {"double", false, 0, {100, 100}, 2.0f, "\x1b*p400x700Y\x1b*r0F\x1b*r32s1A\x1b*b2M", 4},
      // A page turned a quarter for two pages a sheet: the offset (300, 200) becomes
      // (6600 - 200 + 1, 300) = (6401, 300) in the turned direction, measured from the paper's
      // corner, so the image goes to (6501, 450)-(6509, 451).
      {"turned half", false, 90, {300, 200}, 0.5f, "\x1b*p6401x450Y\x1b*r0F\x1b*r8s1A\x1b*b2M", 1},
      // Already at device size: moved by (100, 100) to (300, 400)-(316, 402) at any scale.
      {"pre-scaled, half", true, 0, {100, 100}, 0.5f, "\x1b*p200x400Y\x1b*r0F\x1b*r16s1A\x1b*b2M", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Begin();
    generator_->GetStateFor(keys::peripheral::kGraphicsState)
        ->AddChild(new GTransformAttribute(row.rotation, row.offset, GRealPoint(row.scale, row.scale)));
    const std::string bytes = Draw(GRect{200, 300, 216, 302}, row.preScaled);
    const size_t start = bytes.find(row.start);
    ASSERT_NE(start, std::string::npos) << bytes;
    EXPECT_EQ(Count(bytes, "\x1b*b"), row.rows + 1);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b*rC");
  }
}

// The job's reset leaves the printer's source transparent, and a picture's white pixels cover
// what lies beneath only through an opaque source: the first picture of a job states it (ESC*v1N)
// whatever came before, and the printer keeps it from page to page, so that the pictures after
// it send nothing more until text asks for a transparent source (ESC*v0N) and the next picture
// states the opaque one again.  The transfer after the source: the black fill of the job's first
// fill selection (ESC*v0T), the cursor at the picture's corner less the printable origin, the
// presentation once a generator (ESC*r0F), the width and compression method 2.
TEST_F(PclRasterGraphic, PicturesCoverFromTheJobsFirstDrawingOn) {
  const GRect picture{200, 300, 216, 302};
  const std::string transfer = "\x1b*p100x300Y\x1b*r16s1A\x1b*b2M";
  auto starts = [](const std::string& bytes, const std::string& begin) {
    return bytes.substr(0, begin.size()) == begin;
  };
  auto nextPage = [this] {
    Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
    GState* page = new GState(keys::peripheral::kPageState);
    page->AddChild(MakeLetter());
    Send(new GPageStart(page, 0));
    Take();
  };
  Begin();
  std::string bytes = Draw(picture);
  EXPECT_TRUE(starts(bytes, "\x1b*v1N\x1b*v0T\x1b*p100x300Y\x1b*r0F\x1b*r16s1A\x1b*b2M")) << bytes;
  bytes = Draw(picture);
  EXPECT_TRUE(starts(bytes, transfer)) << bytes;
  nextPage();
  bytes = Draw(picture);
  EXPECT_TRUE(starts(bytes, transfer)) << "the next page: " << bytes;
  generator_->SetSourceTransparency(1);
  EXPECT_EQ(Take(), "\x1b*v0N");
  bytes = Draw(picture);
  EXPECT_TRUE(starts(bytes, "\x1b*v1N" + transfer)) << "after text: " << bytes;

  // The next job starts from the printer's reset again.
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Send(new GDocumentEnd);
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(&channel_);
  Send(start);
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  Take();
  bytes = Draw(picture);
  EXPECT_TRUE(starts(bytes, "\x1b*v1N\x1b*v0T" + transfer)) << "the next job: " << bytes;
}

// A vector drawn first makes the source transparent as it enters GL/2; the picture after it
// leaves GL/2 with the opaque source.
TEST_F(PclRasterGraphic, PictureAfterAVectorStatesTheOpaqueSource) {
  Begin();
  generator_->EnterGL2(kGL2DrawingMask);
  const std::string entry = Take();
  EXPECT_EQ(entry.substr(0, 8), "\x1b*v0N\x1b%B");
  const std::string bytes = Draw(GRect{200, 300, 216, 302});
  EXPECT_EQ(bytes.substr(0, 9), "\x1b%0A\x1b*v1N");
}

}  // namespace
