// The grey pattern: a 16 x 16 threshold matrix against 255 - the colour's smallest channel.
#include "engine/filters/gray_pattern.h"

#include "engine/graphics/bitmap_description.h"
#include "engine/graphics/color.h"
#include "engine/graphics/palette.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Builds a two-colour dither tile: the colour's darkness decides how many of the 256 pixels take
// ink, and its full channels decide the ink's hue. The pixels are made first, then the palette,
// and one description hands both to the bitmap.
constexpr int kSide = 16;
constexpr uint32_t kBytes = kSide * kSide / 8;

// The smallest entry is 1 and the largest 255, so level 0 leaves the tile white and level 255 inks
// all of it.
constexpr uint8_t kThresholds[kSide][kSide] = {
    {205, 255, 228, 171, 54, 4, 28, 82, 203, 255, 226, 169, 52, 3, 25, 81},
    {153, 220, 212, 126, 96, 37, 45, 118, 151, 218, 210, 124, 94, 34, 43, 116},
    {97, 62, 70, 104, 136, 181, 173, 127, 99, 65, 72, 106, 139, 185, 176, 131},
    {55, 5, 11, 83, 190, 240, 229, 154, 58, 7, 14, 86, 193, 244, 233, 158},
    {46, 1, 20, 77, 198, 252, 221, 163, 50, 2, 23, 79, 201, 255, 224, 167},
    {90, 29, 38, 111, 145, 213, 206, 119, 92, 32, 41, 114, 148, 216, 209, 122},
    {140, 186, 177, 132, 100, 66, 73, 107, 143, 188, 179, 134, 102, 68, 75, 109},
    {194, 246, 234, 159, 59, 8, 15, 87, 196, 249, 237, 161, 61, 10, 18, 88},
    {202, 255, 225, 168, 51, 2, 24, 80, 204, 255, 227, 170, 53, 3, 26, 82},
    {150, 217, 210, 123, 93, 33, 42, 115, 152, 219, 211, 125, 95, 36, 44, 117},
    {98, 64, 71, 106, 138, 184, 175, 129, 98, 63, 71, 105, 137, 183, 174, 128},
    {57, 6, 13, 85, 192, 242, 232, 157, 56, 5, 12, 84, 191, 241, 231, 155},
    {49, 1, 22, 78, 200, 255, 223, 166, 48, 1, 21, 77, 199, 254, 222, 165},
    {92, 31, 40, 113, 147, 215, 208, 121, 91, 30, 39, 112, 146, 214, 207, 120},
    {144, 189, 180, 135, 103, 69, 76, 110, 142, 187, 178, 133, 101, 67, 74, 108},
    {197, 251, 238, 162, 62, 11, 19, 89, 195, 247, 235, 160, 60, 9, 17, 87},
};

// Even 254 drops to 0, so 255, 200, 200 gives red ink and 200, 200, 200 gives black.
uint8_t FullOrNone(uint8_t channel) { return channel == 255 ? 255 : 0; }

}  // namespace

GBitmap MakeGrayPatternBitmap(const GRGBColor& color) {
  const int level = 255 - std::min({color.GetRed(), color.GetGreen(), color.GetBlue()});
  uint8_t* bits = new (std::nothrow) uint8_t[kBytes];
  if (!bits) return GBitmap();
  // Set bits select entry 1, so the tile starts white and the loop only clears bits for ink.
  std::memset(bits, 0xFF, kBytes);
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      // For 200, 200, 200 the level is 55: in row 0 the threshold 54 at column 4 takes ink,
      // clearing 0x08 of byte 0, while 171 beside it stays white.
      if (kThresholds[row][column] > level) continue;
      const int bit = row * kSide + column;
      bits[bit / 8] &= static_cast<uint8_t>(~(0x80u >> (bit % 8)));
    }
  }
  RWTPtrOrderedVector<GColor> colors(2);
  GRGBColor ink(FullOrNone(color.GetRed()), FullOrNone(color.GetGreen()), FullOrNone(color.GetBlue()), 255);
  GRGBColor white(255, 255, 255, 255);
  colors.append(&ink);
  colors.append(&white);
  GPaletteTable* palette = new (std::nothrow) GPaletteTable(colors);
  if (!palette) {
    // No description holds the pixels yet, so they are freed here.
    delete[] bits;
    return GBitmap();
  }
  GBitmapDescription description;
  description.ownsData = 1;
  description.data = bits;
  description.dataSize = kBytes;
  description.rowAlignment = 1;
  description.bounds = GRect{0, 0, kSide, kSide};
  description.bitsPerPlane = 1;
  description.planes = 1;
  description.palette = palette;
  return GBitmap(description);
}
