// Greys on a one-bit band, through the DDI in this process as GDI draws them: the driver answers
// DrvDitherColor with DCR_HALFTONE, the host paints the colour with its halftone brush, and the
// driver's fill, routed into the band, leaves a dithered pattern there rather than black or white.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "os/win32k/eng_host_objects.h"
#include "tests/host/ddi_pdev.h"
#include "winnt/device_nt.h"

#include <memory>

namespace {

class DdiHalftoneTest : public DdiPdevTest {
 protected:
  // The job made to band always on a one-bit bitmap (render mode 3, colour mode 3 of the job
  // attributes: black and white), and the surface made again for it.
  void BandInBlackAndWhite() {
    GDeviceNT* device = DeviceOfPdev(pdev_);
    ASSERT_NE(device, nullptr);
    auto* job = DynCast<GAttributeComposite>(device->GetJobSettings()->FindByKey(keys::settings::kJobAttributes));
    ASSERT_NE(job, nullptr);
    for (int32_t key : {255, 296}) {
      delete job->RemoveDescendantByKey(key);
      job->AddChild(new GValueAttribute(3, key));
    }
    device->SetUpJob();
    device->SetJobState(kJobIdle);  // as after the PDEV's completion
    EngUnlockSurface(pso_);
    pso_ = nullptr;
    DrvDisableSurface(pdev_);
    surface_ = DrvEnableSurface(pdev_);
    ASSERT_NE(surface_, nullptr);
    ASSERT_TRUE(EngHostIsBandingSurface(surface_));
    pso_ = EngLockSurface(surface_);
    ASSERT_NE(pso_, nullptr);
    ASSERT_EQ(pso_->iBitmapFormat, ULONG(BMF_1BPP));
  }

  // Fills the rectangle as trvhost fills a colour the band lacks.
  void Fill(RECTL r, ULONG rgb) {
    ULONG dither[64] = {};
    ASSERT_EQ(DrvDitherColor(pdev_, DM_MONOCHROME, rgb, dither), DCR_HALFTONE);
    std::unique_ptr<BRUSHOBJ, void (*)(BRUSHOBJ*)> brush(EngHostCreateHalftoneBrush(rgb, pso_), &EngHostDeleteBrush);
    std::unique_ptr<PATHOBJ, void (*)(PATHOBJ*)> path(EngCreatePath(), &EngDeletePath);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(path, nullptr);
    POINTFIX corners[] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(path.get(), POINTFIX{r.left * 16, r.top * 16}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(path.get(), corners, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(path.get()));
    POINTL origin = {0, 0};
    ASSERT_TRUE(DrvFillPath(pso_, path.get(), nullptr, brush.get(), &origin, 0x0D0D, FP_ALTERNATEMODE));
  }

  // The black pixels of the band's 16 x 16 square at page point (x, y) (1 bits are white).
  LONG BlackIn16(LONG x, LONG y) {
    GBandManagerNT& band = DeviceOfPdev(pdev_)->GetBandManager();
    SURFOBJ* bits = band.GetBandSurface();
    const RECTL& at = band.GetBandRect();
    LONG black = 0;
    for (LONG row = y; row < y + 16; ++row) {
      const BYTE* line = static_cast<const BYTE*>(bits->pvScan0) + ptrdiff_t(bits->lDelta) * (row - at.top);
      for (LONG col = x - at.left; col < x - at.left + 16; ++col)
        black += ((line[col >> 3] >> (7 - (col & 7))) & 1) ? 0 : 1;
    }
    return black;
  }
};

TEST_F(DdiHalftoneTest, GreysBetweenFortyAndSixtyPercentPrintAsPatterns) {
  ASSERT_NO_FATAL_FAILURE(BandInBlackAndWhite());
  ASSERT_TRUE(StartDocument(u"Greys"));
  ASSERT_TRUE(DrvStartPage(pso_));
  POINTL origin = {0, 0};
  ASSERT_TRUE(DrvStartBanding(pso_, &origin));
  const struct {
    ULONG rgb;
    LONG minimum, maximum;  // black pixels of 256
  } greys[] = {
      {0x999999, 102, 103},  // 40 %: 153 * 256 / 255 of 256 white
      {0x808080, 128, 128},  // 50 %
      {0x666666, 153, 154},  // 60 %
      {0x000000, 256, 256}, {0xFFFFFF, 0, 0},
  };
  ASSERT_GE(DeviceOfPdev(pdev_)->GetBandManager().GetBandHeight(), 64);
  LONG left = 32;
  for (const auto& grey : greys) {
    ASSERT_NO_FATAL_FAILURE(Fill(RECTL{left, 16, left + 48, 64}, grey.rgb));
    left += 64;
  }
  left = 32;
  for (const auto& grey : greys) {
    // Every square inside the fill, at any offset from the pattern's cells.
    for (LONG y = 16; y + 16 <= 64; y += 7) {
      for (LONG x = left; x + 16 <= left + 48; x += 5) {
        const LONG black = BlackIn16(x, y);
        EXPECT_GE(black, grey.minimum) << std::hex << grey.rgb << std::dec << " at " << x << "," << y;
        EXPECT_LE(black, grey.maximum) << std::hex << grey.rgb << std::dec << " at " << x << "," << y;
      }
    }
    left += 64;
  }
  for (int bands = 0; bands < 1000; ++bands) {
    ASSERT_TRUE(DrvNextBand(pso_, &origin));
    if (origin.x == -1 && origin.y == -1) break;
  }
  ASSERT_TRUE(DrvEndDoc(pso_, 0));
  ASSERT_EQ(Spooler::EndDoc(printer_), ERROR_SUCCESS);
  // The band went out as a raster image.
  EXPECT_NE(Spooled().find("\x1b*b"), std::string::npos);
}

}  // namespace
