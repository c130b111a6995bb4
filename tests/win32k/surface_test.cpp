// Surfaces, bitmaps and palettes of the GDI engine services: row layout, erasing in every
// format, association with a device, locking and deletion, palette contents, bad handles.
#include "os/win32k/eng_memory.h"
#include "os/win32k/eng_palette.h"
#include "os/win32k/eng_surface.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks bitmaps, device surfaces and palettes through their handles. A create call gives a
// handle, locking a surface gives the SURFOBJ whose fields and bits are examined, and the tests
// unlock it before or after deleting the handle to see when the object goes. Row layout and
// erasing run once for each entry of a table with hand-computed bytes. Counts of live surfaces are
// compared with a value taken at the start of the test.
struct LayoutCase {
  ULONG format;
  LONG width;
  LONG expectedRowBytes;
};

class BitmapLayout : public ::testing::TestWithParam<LayoutCase> {};

// A row takes its bits rounded up to a multiple of 32: 33 pixels at 1 bpp need 64 bits, or 8
// bytes, and 5 pixels at 24 bpp need 120 bits, so 16 bytes.
TEST_P(BitmapLayout, RowsArePaddedTo32BitsTopDownAndBottomUp) {
  const LayoutCase& c = GetParam();
  for (FLONG flags : {FLONG(BMF_TOPDOWN), FLONG(0)}) {
    HBITMAP bitmap = EngCreateBitmap(SIZEL{c.width, 3}, 0, c.format, flags, nullptr);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = EngLockSurface(bitmap);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->cjBits, ULONG(c.expectedRowBytes * 3));
    auto* bits = static_cast<uint8_t*>(so->pvBits);
    if (flags & BMF_TOPDOWN) {
      EXPECT_EQ(so->lDelta, c.expectedRowBytes);
      EXPECT_EQ(so->pvScan0, so->pvBits);
      EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
    } else {
      EXPECT_EQ(so->lDelta, -c.expectedRowBytes);
      // Bottom-up, the top row is the last in memory: with three rows it starts two rows in, and
      // the negative lDelta steps back to pvBits.
      EXPECT_EQ(so->pvScan0, bits + 2 * c.expectedRowBytes);
    }
    // ASSERT stops at the first wrong byte instead of reporting each one.
    for (ULONG i = 0; i < so->cjBits; ++i) ASSERT_EQ(bits[i], 0) << "new bits are zero";
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(bitmap));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, BitmapLayout,
                         ::testing::Values(LayoutCase{BMF_1BPP, 1, 4}, LayoutCase{BMF_1BPP, 33, 8},
                                           LayoutCase{BMF_4BPP, 9, 8}, LayoutCase{BMF_8BPP, 5, 8},
                                           LayoutCase{BMF_16BPP, 3, 8}, LayoutCase{BMF_24BPP, 5, 16},
                                           LayoutCase{BMF_32BPP, 2, 8}));

TEST(Bitmap, RefusesBadSizesFormatsAndShortCallerRows) {
  EXPECT_EQ(EngCreateBitmap(SIZEL{0, 5}, 0, BMF_8BPP, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, -1}, 0, BMF_8BPP, 0, nullptr), nullptr);
  // A run-length format has no fixed row size, so no blank bitmap can be laid out for it; 99 is no
  // format at all.
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 0, BMF_8RLE, 0, nullptr), nullptr);
  EXPECT_EQ(EngCreateBitmap(SIZEL{5, 5}, 0, 99, 0, nullptr), nullptr);
  // Close to 2^64 bytes, so the size must be checked before it is cut to the 32 bits of cjBits.
  EXPECT_EQ(EngCreateBitmap(SIZEL{0x7FFFFFFF, 0x7FFFFFFF}, 0, BMF_32BPP, 0, nullptr), nullptr);
  uint8_t memory[64] = {};
  // The second argument is the caller's bytes per row: 16 pixels at 8 bpp need 16, and 8 would
  // make rows overlap.
  EXPECT_EQ(EngCreateBitmap(SIZEL{16, 2}, 8, BMF_8BPP, BMF_TOPDOWN, memory), nullptr) << "row shorter than 16";
  // Two rows of 32 bytes fill memory exactly. The bitmap uses this buffer in place, so the buffer
  // must outlive it.
  HBITMAP caller = EngCreateBitmap(SIZEL{16, 2}, 32, BMF_8BPP, BMF_TOPDOWN, memory);
  ASSERT_NE(caller, nullptr);
  SURFOBJ* so = EngLockSurface(caller);
  EXPECT_EQ(so->pvBits, memory);
  EXPECT_EQ(so->lDelta, 32);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(caller));
}

TEST(Bitmap, FailedAllocationGivesNoBitmap) {
  size_t before = EngHostLiveSurfaces();
  // Skips none and fails one, so the first allocation made for the bitmap fails.
  EngHostInjectAllocFailures(0, 1);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_8BPP, 0, nullptr);
  // Cleared before the checks, so that a failure left unused can't reach a later test.
  EngHostClearAllocFailures();
  EXPECT_EQ(bitmap, nullptr);
  // A failed creation must not leave a half-built surface counted as live.
  EXPECT_EQ(EngHostLiveSurfaces(), before);
}

// One erase and the bytes it must leave. The rectangle excludes its right and bottom edges and may
// reach beyond the 4 x 2 bitmap; rowBytes says how many bytes of the first row are compared, which
// may be fewer than the row holds.
struct EraseCase {
  const char* name;
  ULONG format;
  ULONG colour;
  RECTL rect;
  // The first row's bytes after erasing a 4 x 2 bitmap, hand-computed.
  uint8_t row0[12];
  size_t rowBytes;
};

class Erase : public ::testing::TestWithParam<EraseCase> {};

TEST_P(Erase, FillsTheClippedRectangleInTheSurfaceFormat) {
  const EraseCase& c = GetParam();
  HBITMAP bitmap = EngCreateBitmap(SIZEL{4, 2}, 0, c.format, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  ASSERT_NE(so, nullptr);
  RECTL rect = c.rect;
  // iUniq marks the state of the bits: it must change when pixels are written and stay when
  // nothing is, so that anyone keeping a copy can tell whether it is stale.
  ULONG uniq = so->iUniq;
  EXPECT_TRUE(EngEraseSurface(so, &rect, c.colour));
  // Looking at the width is enough, as the one empty rectangle in the table has left equal to
  // right.
  bool empty = c.rect.left >= c.rect.right;
  EXPECT_EQ(so->iUniq != uniq, !empty) << "the bits changed only when something was erased";
  auto* bits = static_cast<uint8_t*>(so->pvScan0);
  for (size_t i = 0; i < c.rowBytes; ++i) EXPECT_EQ(bits[i], c.row0[i]) << c.name << " byte " << i;
  EngUnlockSurface(so);
  EngDeleteSurface(bitmap);
}

// At 1 bpp the leftmost pixel is the high bit, so pixels 1 and 2 give 0110 0000, or 0x60. At 4 bpp
// the left pixel is the high half of its byte, so index 7 in pixels 1 to 3 gives 07 77 cut at the
// edge: pixel 3 is outside, leaving 07 70. Wider colours are stored low byte first: 0x123456
// becomes 56 34 12, and pixel 1 starts at byte 3.
INSTANTIATE_TEST_SUITE_P(
    Formats, Erase,
    ::testing::Values(EraseCase{"1 bpp white, pixels 1-2", BMF_1BPP, 1, {1, 0, 3, 1}, {0x60, 0, 0, 0}, 4},
                      EraseCase{"4 bpp index 7, pixels 1-3", BMF_4BPP, 7, {1, 0, 3, 1}, {0x07, 0x70, 0, 0}, 4},
                      EraseCase{"8 bpp 255, clipped left", BMF_8BPP, 255, {-5, 0, 2, 1}, {0xFF, 0xFF, 0, 0}, 4},
                      EraseCase{"16 bpp", BMF_16BPP, 0x1234, {3, 0, 9, 1}, {0, 0, 0, 0, 0, 0, 0x34, 0x12}, 8},
                      EraseCase{
                          "24 bpp white, pixel 0", BMF_24BPP, 0xFFFFFF, {0, 0, 1, 1}, {0xFF, 0xFF, 0xFF, 0, 0, 0}, 6},
                      EraseCase{"32 bpp, pixel 1", BMF_32BPP, 0x01020304, {1, 0, 2, 2}, {0, 0, 0, 0, 4, 3, 2, 1}, 8},
                      EraseCase{"empty rectangle", BMF_8BPP, 255, {2, 0, 2, 1}, {0, 0, 0, 0}, 4},
                      EraseCase{"24 bpp colour, pixels 1-2",
                                BMF_24BPP,
                                0x123456,
                                {1, 0, 3, 1},
                                {0, 0, 0, 0x56, 0x34, 0x12, 0x56, 0x34, 0x12, 0, 0, 0},
                                12}));

TEST(Erase, WideOneBitRowsKeepTheirEdgesAndPadding) {
  // Pixels 3 to 60 of a 64-pixel row: three leading bits, whole bytes, four trailing bits.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{64, 1}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  // Right is exclusive, so pixel 60 is the last. Byte 0 keeps its three leading bits, 0001 1111 or
  // 0x1F, and byte 7 gets only pixels 56 to 60, 1111 1000 or 0xF8.
  RECTL rect = {3, 0, 61, 1};
  EXPECT_TRUE(EngEraseSurface(so, &rect, 1));
  auto* bits = static_cast<uint8_t*>(so->pvScan0);
  const uint8_t expected[8] = {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bits[i], expected[i]) << "byte " << i;
  // A single pixel within one byte: pixel 9 is the second bit from the left of byte 1, so clearing
  // it turns 0xFF into 0xBF.
  RECTL inner = {9, 0, 10, 1};
  EXPECT_TRUE(EngEraseSurface(so, &inner, 0));
  EXPECT_EQ(bits[1], 0xBF);
  EngUnlockSurface(so);
  EngDeleteSurface(bitmap);
}

TEST(Erase, NullRectangleErasesAllAndSurfacesWithoutBitsAreRefused) {
  HBITMAP bitmap = EngCreateBitmap(SIZEL{3, 3}, 0, BMF_8BPP, 0, nullptr);
  SURFOBJ* so = EngLockSurface(bitmap);
  EXPECT_TRUE(EngEraseSurface(so, nullptr, 0xAB));
  auto* bits = static_cast<uint8_t*>(so->pvBits);
  // Three 8 bpp pixels are padded to 4 bytes a row. The bitmap is bottom-up, but its rows are all
  // alike, so walking from pvBits needs no flip.
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bits[row * 4 + x], 0xAB);
    EXPECT_EQ(bits[row * 4 + 3], 0) << "padding untouched";
  }
  EngUnlockSurface(so);
  EngDeleteSurface(bitmap);

  // A device surface has no bits in memory, so erasing must fail rather than write through a null
  // pointer.
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
  SURFOBJ* deviceObject = EngLockSurface(device);
  EXPECT_FALSE(EngEraseSurface(deviceObject, nullptr, 0));
  EngUnlockSurface(deviceObject);
  EngDeleteSurface(device);

  // A SURFOBJ that no create call made must be refused as well.
  SURFOBJ stranger{};
  EXPECT_FALSE(EngEraseSurface(&stranger, nullptr, 0));
}

TEST(DeviceSurface, AssociationCarriesDeviceHooksPdevAndBandingMark) {
  HDEV hdev = reinterpret_cast<HDEV>(0x1230);
  DHPDEV pdev = reinterpret_cast<DHPDEV>(0x4560);
  // The association below is given only hdev; the surface's dhpdev comes from this pairing.
  EngHostSetDevicePdev(hdev, pdev);
  HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x99), SIZEL{4960, 7016}, BMF_1BPP);
  ASSERT_NE(surface, nullptr);
  EXPECT_FALSE(EngAssociateSurface(surface, nullptr, HOOK_BITBLT));
  EXPECT_TRUE(EngAssociateSurface(surface, hdev, HOOK_BITBLT | HOOK_COPYBITS));
  // Association alone does not make a surface banding; that takes the separate mark.
  EXPECT_FALSE(EngHostIsBandingSurface(surface));
  EXPECT_TRUE(EngMarkBandingSurface(surface));
  EXPECT_TRUE(EngHostIsBandingSurface(surface));
  EXPECT_EQ(EngHostSurfaceHooks(surface), HOOK_BITBLT | HOOK_COPYBITS);
  SURFOBJ* so = EngLockSurface(surface);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->hdev, hdev);
  EXPECT_EQ(so->dhpdev, pdev);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x99));
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->sizlBitmap.cx, 4960);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(surface));
  // The pairing isn't tied to the surface and would outlast it, so it is removed by hand.
  EngHostSetDevicePdev(hdev, nullptr);
  EXPECT_EQ(EngHostDevicePdev(hdev), nullptr);
}

// Deleting takes the handle away at once, but the object stays until its last lock is released.
// Both locks return the same object, so after one unlock it still counts as live, and the second
// brings the count back to where it began.
TEST(DeviceSurface, DeletingALockedSurfaceKeepsItsObjectUntilUnlocked) {
  size_t before = EngHostLiveSurfaces();
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, 0, nullptr);
  SURFOBJ* first = EngLockSurface(bitmap);
  SURFOBJ* second = EngLockSurface(bitmap);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(EngDeleteSurface(bitmap));
  EXPECT_FALSE(EngDeleteSurface(bitmap)) << "the handle is gone";
  EXPECT_EQ(EngLockSurface(bitmap), nullptr);
  // The object is no longer recognised as a surface, though its memory can still be read.
  EXPECT_FALSE(EngHostIsSurface(first));
  EXPECT_EQ(first->sizlBitmap.cx, 8) << "still readable while locked";
  EngUnlockSurface(first);
  EXPECT_EQ(EngHostLiveSurfaces(), before + 1);
  EngUnlockSurface(second);
  EXPECT_EQ(EngHostLiveSurfaces(), before);
}

TEST(DeviceSurface, UnknownHandlesAreRefused) {
  HSURF unknown = reinterpret_cast<HSURF>(0x10);
  EXPECT_EQ(EngLockSurface(unknown), nullptr);
  EXPECT_FALSE(EngDeleteSurface(unknown));
  EXPECT_FALSE(EngAssociateSurface(unknown, reinterpret_cast<HDEV>(0x20), 0));
  EXPECT_FALSE(EngMarkBandingSurface(unknown));
  EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 1}, BMF_1BPP), nullptr);
  SURFOBJ stranger{};
  // Passes by returning: unlocking an unknown object has to do nothing.
  EngUnlockSurface(&stranger);
}

TEST(Palette, IndexedPaletteHoldsItsColours) {
  ULONG colours[3] = {0x000000, 0x808080, 0xFFFFFF};
  HPALETTE palette = EngCreatePalette(PAL_INDEXED, 3, colours, 0, 0, 0);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(EngHostPaletteMode(palette), PAL_INDEXED);
  // A null buffer asks only for the number of colours.
  EXPECT_EQ(EngHostPaletteColors(palette, 0, 0, nullptr), 3u);
  // Filled with 9 to show which entries the call leaves alone.
  ULONG out[4] = {9, 9, 9, 9};
  // Room for four from index 1, but only 3 - 1 = 2 colours remain, so two are copied.
  EXPECT_EQ(EngHostPaletteColors(palette, 1, 4, out), 2u);
  EXPECT_EQ(out[0], 0x808080u);
  EXPECT_EQ(out[1], 0xFFFFFFu);
  EXPECT_EQ(out[2], 9u);
  // A start just past the last colour gives 0 and no copy.
  EXPECT_EQ(EngHostPaletteColors(palette, 3, 1, out), 0u);
  EXPECT_TRUE(EngDeletePalette(palette));
  EXPECT_FALSE(EngDeletePalette(palette));
  EXPECT_EQ(EngHostPaletteMode(palette), 0u);
}

TEST(Palette, ModesAndRefusals) {
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(bgr, nullptr);
  EXPECT_EQ(EngHostPaletteMode(bgr), PAL_BGR);
  // Only a bit-field palette has masks; this one refuses before the null outputs matter.
  EXPECT_FALSE(EngHostPaletteMasks(bgr, nullptr, nullptr, nullptr));
  // Five bits of red, six of green and five of blue, the 5-6-5 layout of a 16-bit pixel.
  HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ULONG r = 0, g = 0, b = 0;
  EXPECT_TRUE(EngHostPaletteMasks(fields, &r, &g, &b));
  EXPECT_EQ(r, 0xF800u);
  EXPECT_EQ(g, 0x07E0u);
  EXPECT_EQ(b, 0x001Fu);
  // An indexed palette needs at least one colour, and 0x40 below is not an accepted mode.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  EngDeletePalette(bgr);
  EngDeletePalette(fields);
}

}  // namespace
