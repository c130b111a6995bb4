// Pictures with transparent parts, printed over a grey fill with the shipped model: trvhost
// lays a PNG's transparency over white paper before handing the picture to the driver, so a
// transparent part prints no ink, a half transparent one a light grey and an opaque one as it
// is; before, transparency was laid over black and a transparent part printed solid black.
//
// The picture is three squares of 64 x 64 pixels of black, left to right alpha 0, 128 and 255,
// drawn at its size at (400, 400) of the drawing, inside a 0x808080 rectangle from (300, 300)
// to (900, 600).  The model's job makes the logical page the whole sheet and the drawing
// starts at the printable origin (100, 100), so square i lies at paper
// (500 + 64 i, 500)-(564 + 64 i, 564).
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kSquare = 64;
constexpr int kMargin = 100;
constexpr int kPictureX = 400, kPictureY = 400;
const int kAlphas[3] = {0, 128, 255};
const rasterpages::Geometry kLetter = {5100, 6600, 0, 0};

class TransparentPictureTest : public ChosenJobTest {
 protected:
  std::string WritePicture() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSquare; ++y) {
      for (int x = 0; x < 3 * kSquare; ++x) {
        rgba.insert(rgba.end(), {0, 0, 0, uint8_t(kAlphas[x / kSquare])});
      }
    }
    const std::string path = dir_.File("alpha.png");
    EXPECT_TRUE(rgbpng::WriteRgbaPng(path, 3 * kSquare, kSquare, rgba));
    return path;
  }
  std::string Script(const std::string& picture) {
    return "start-doc name=Alpha\nstart-page\n"
           "path points=\"300,300 900,300 900,600 300,600\" close fill=0x808080\n"
           "bitmap file=\"" + picture + "\" x=" + std::to_string(kPictureX) + " y=" + std::to_string(kPictureY) +
           "\nsend-page\nend-doc\n";
  }
};

// The ink of each square, a band of two dots inside its edges left out (the halftone cell and
// the picture's edge need not meet exactly).
std::vector<double> SquareCover(const rasterpages::Page& page) {
  std::vector<double> cover;
  for (int i = 0; i < 3; ++i) {
    const int left = kMargin + kPictureX + i * kSquare + 2, top = kMargin + kPictureY + 2;
    const int right = left + kSquare - 4, bottom = top + kSquare - 4;
    cover.push_back(double(page.CountInk(left, top, right, bottom)) / double((right - left) * (bottom - top)));
  }
  return cover;
}

// Drawn by the printer (the picture a raster image over the printer's own grey) and drawn into
// the driver's band bitmap (the grey and the picture one raster): either way the transparent
// square is white paper, the half transparent one partly inked and the opaque one black.
TEST_F(TransparentPictureTest, TransparentPartsPrintAsWhitePaperNotBlack) {
  const std::string picture = WritePicture();
  const struct {
    const char* what;
    std::vector<std::string> choices;
  } rows[] = {{"printer draws", {}}, {"band bitmap", {"render-mode=3"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ProgramRun run = Print(row.choices.empty() ? std::string() : ChosenDevMode(row.choices), Script(picture));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<rasterpages::Page> pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(run.output, kLetter, &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<double> cover = SquareCover(pages[0]);
    EXPECT_EQ(cover[0], 0.0);
    EXPECT_GT(cover[1], 0.1);
    EXPECT_LT(cover[1], 0.9);
    EXPECT_EQ(cover[2], 1.0);
  }
}

}  // namespace
