// Brush realisation as GDI asks a driver for it: the pattern surface and translation a hatch
// brush is realised from.
#include <gtest/gtest.h>

#include <vector>

#include "os/win32k/engobjhost.h"
#include "os/win32k/engsurf.h"

namespace {

struct Seen {
  bool called = false;
  ULONG hatch = 0;
  ULONG format = 0;
  SIZEL size{};
  std::vector<BYTE> rows;
  std::vector<ULONG> colours;
};
Seen gSeen;

BOOL Record(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  gSeen.called = true;
  gSeen.hatch = hatch;
  if (pattern != nullptr) {
    gSeen.format = pattern->iBitmapFormat;
    gSeen.size = pattern->sizlBitmap;
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y) {
      gSeen.rows.push_back(static_cast<const BYTE*>(pattern->pvScan0)[ptrdiff_t(pattern->lDelta) * y]);
    }
  }
  for (ULONG i = 0; xlate != nullptr && i < xlate->cEntries; ++i) gSeen.colours.push_back(XLATEOBJ_iXlate(xlate, i));
  return BRUSHOBJ_pvAllocRbrush(pbo, 4) != nullptr;
}

// HS_CROSS: a vertical line in column 4 and a horizontal one in row 4, as 0 bits, which the
// translation's entry 0 (the foreground) colours; entry 1 is the background.
TEST(EngBrushRealisation, AHatchIsRealisedFromItsEightByEightOneBitImage) {
  gSeen = Seen();
  EngHostSetRealizeBrush(&Record);
  BRUSHOBJ* brush = EngHostCreateHatchBrush(HS_CROSS, 0x0000FF, 0xFFFFFF, nullptr);
  ASSERT_NE(brush, nullptr);
  const size_t surfaces = EngHostLiveSurfaces();
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  EngHostSetRealizeBrush(nullptr);
  EXPECT_TRUE(gSeen.called);
  EXPECT_EQ(gSeen.hatch, ULONG(HS_CROSS));
  EXPECT_EQ(gSeen.format, ULONG(BMF_1BPP));
  EXPECT_EQ(gSeen.size.cx, 8);
  EXPECT_EQ(gSeen.size.cy, 8);
  EXPECT_EQ(gSeen.rows, (std::vector<BYTE>{0xF7, 0xF7, 0xF7, 0xF7, 0x00, 0xF7, 0xF7, 0xF7}));
  EXPECT_EQ(gSeen.colours, (std::vector<ULONG>{0x0000FF, 0xFFFFFF}));
  // The image lived for the call only.
  EXPECT_EQ(EngHostLiveSurfaces(), surfaces);
  EngHostDeleteBrush(brush);
}

}  // namespace
