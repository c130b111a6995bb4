// Image commands through the PCL 5e generator: placed relative to the printable origin, cut to
// the printable area, and sent once per rectangle of a clip of several rectangles.
#include "tests/pcl5e/pcl_raster_rig.h"

#include "engine/graphics/clip_rectangle.h"
#include "engine/graphics/raster_graphic.h"

#include <vector>

namespace {

class PclRasterGraphic : public PclRasterRig {
 protected:
  std::string Draw(GRect destination) {
    GBitmap bitmap = OneBit(16, 2, {0x0F, 0xF0, 0xFF, 0xFF});
    Send(new GRasterGraphic(bitmap, bitmap.GetBounds(), destination, GBitmap(), nullptr, 0));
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
  EXPECT_NE(bytes.find("\x1b*p100x300Y" "\x1b*r0F" "\x1b*r16s1A" "\x1b*b2M" "\x1b*b3W"), std::string::npos);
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
  EXPECT_NE(bytes.find("\x1b*p0x300Y" "\x1b*r0F" "\x1b*r8s1A"), std::string::npos);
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

}  // namespace
