// Pictures with transparent parts, printed over a grey fill on every model: what lies beneath a
// transparent part stays on the page, a half transparent part lets it through on half of its
// rows, and an opaque part covers it.  Before, trvhost laid transparency over white paper (and
// earlier over black) and the driver printed that opaque, hiding the fill.
//
// The picture is three squares of 64 x 64 black pixels, left to right alpha 0, 128 and 255,
// drawn at its size at (400, 400) of the drawing, inside a 0x808080 rectangle from (300, 300)
// to (900, 600).  The drawing starts at the printable origin (100, 100) of the paper.
//
// Each model is read back as a printer would print it, at the job's 600 dpi: PostScript
// rendered by Ghostscript, the PCL 5e band bitmap rebuilt from its raster; where the printer
// draws the fill itself (PCL 5e and PCL XL), what the picture covers is read from the job: the
// raster transfers of PCL 5e, and the clip and image of PCL XL.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kSquare = 64;
constexpr int kMargin = 100;
constexpr int kPictureX = 400, kPictureY = 400;
const int kAlphas[3] = {0, 128, 255};
const rasterpages::Geometry kLetter = {5100, 6600, 0, 0};

struct Box {
  int left, top, right, bottom;
};

// Square i in drawing coordinates, a band of two dots inside its edges left out (the
// halftone cell and the picture's edge need not meet exactly).
Box SquareBox(int i) {
  const int left = kPictureX + i * kSquare + 2, top = kPictureY + 2;
  return {left, top, left + kSquare - 4, top + kSquare - 4};
}

Box Shifted(Box box, int by) { return {box.left + by, box.top + by, box.right + by, box.bottom + by}; }

// The share of `square` that the union of `pieces` covers.
double Covered(const Box& square, const std::vector<Box>& pieces) {
  const int width = square.right - square.left, height = square.bottom - square.top;
  std::vector<char> hit(size_t(width) * size_t(height), 0);
  for (const Box& piece : pieces) {
    for (int y = std::max(piece.top, square.top); y < std::min(piece.bottom, square.bottom); ++y) {
      for (int x = std::max(piece.left, square.left); x < std::min(piece.right, square.right); ++x) {
        hit[size_t(y - square.top) * size_t(width) + size_t(x - square.left)] = 1;
      }
    }
  }
  return double(std::count(hit.begin(), hit.end(), 1)) / double(hit.size());
}

// The PCL XL job's pictures as boxes of the drawing: each image's destination cut to the clip
// rectangles in force when it was drawn.
std::vector<Box> PclXlPictureBoxes(const pclxl_test::Decoded& decoded) {
  std::vector<Box> path, clip, drawn;
  bool clipped = false;
  double cursorX = 0, cursorY = 0;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x85) path.clear();  // NewPath
    if (record.tag == 0xA1) {              // RectanglePath, BoundingBox
      const pclxl_test::Attribute* box = record.Find(0x42);
      if (box && box->values.size() == 4) {
        path.push_back({int(box->values[0]), int(box->values[1]), int(box->values[2]), int(box->values[3])});
      }
    }
    if (record.tag == 0x62) {  // SetClipReplace
      clip = path;
      clipped = true;
    }
    if (record.tag == 0x69) clipped = false;  // SetClipToPage
    if (record.tag == 0x6B) {                 // SetCursor, Point
      const pclxl_test::Attribute* point = record.Find(0x4C);
      if (point && point->values.size() == 2) cursorX = point->values[0], cursorY = point->values[1];
    }
    if (record.tag == 0xB0) {  // BeginImage, DestinationSize
      const pclxl_test::Attribute* size = record.Find(0x67);
      if (!size || size->values.size() != 2) continue;
      const Box image = {int(cursorX), int(cursorY), int(cursorX + size->values[0]), int(cursorY + size->values[1])};
      if (!clipped) drawn.push_back(image);
      for (const Box& c : clipped ? clip : std::vector<Box>{}) {
        const Box piece = {std::max(image.left, c.left), std::max(image.top, c.top), std::min(image.right, c.right),
                           std::min(image.bottom, c.bottom)};
        if (piece.left < piece.right && piece.top < piece.bottom) drawn.push_back(piece);
      }
    }
  }
  return drawn;
}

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
           "bitmap file=\"" +
           picture + "\" x=" + std::to_string(kPictureX) + " y=" + std::to_string(kPictureY) + "\nsend-page\nend-doc\n";
  }
};

// Where the page is printed as one image, each square's lightness (0 black, 1 white) against
// the fill's beside the picture: the transparent square is the fill, the half transparent one
// half way between the fill and black, the opaque one black.
void ExpectFillShows(const std::vector<double>& squares, double fill) {
  EXPECT_GT(fill, 0.3);
  EXPECT_LT(fill, 0.7);
  EXPECT_NEAR(squares[0], fill, 0.05);
  EXPECT_NEAR(squares[1], fill / 2, 0.05);
  EXPECT_LT(squares[2], 0.02);
}

// Where the printer draws the fill and the picture is read from the job: the share of each
// square the picture covers.
void ExpectPictureCovers(const std::vector<double>& covered) {
  EXPECT_EQ(covered[0], 0.0);
  EXPECT_NEAR(covered[1], 0.5, 0.05);
  EXPECT_EQ(covered[2], 1.0);
}

TEST_F(TransparentPictureTest, PostScriptShowsTheFillThroughTransparentParts) {
  const std::string picture = WritePicture();
  for (const char* data : {TRV_DRIVER_DATA_FILE_PS, TRV_DRIVER_DATA_FILE_PS_COLOUR}) {
    SCOPED_TRACE(data);
    ProgramRun run = Print("", Script(picture), data);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ghostscript::Options options;
    options.resolution = 600;
    const ghostscript::Result rendered = ghostscript::Run(run.output, options);
    ASSERT_TRUE(rendered.Ok()) << rendered.output;
    ASSERT_EQ(rendered.pages.size(), 1u);
    const ghostscript::Page& page = rendered.pages[0];
    auto lightness = [&page](const Box& box) {
      long sum = 0;
      for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) sum += page.Gray(x, y);
      }
      return double(sum) / 255.0 / double((box.right - box.left) * (box.bottom - box.top));
    };
    std::vector<double> squares;
    for (int i = 0; i < 3; ++i) squares.push_back(lightness(Shifted(SquareBox(i), kMargin)));
    ExpectFillShows(squares, lightness(Shifted({320, 320, 380, 380}, kMargin)));
  }
}

TEST_F(TransparentPictureTest, PclXlDrawsThePictureOnlyWhereItIsOpaque) {
  const std::string picture = WritePicture();
  for (const char* data : {TRV_DRIVER_DATA_FILE_PCLXL, TRV_DRIVER_DATA_FILE_PCLXL_COLOUR}) {
    SCOPED_TRACE(data);
    ProgramRun run = Print("", Script(picture), data);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const pclxl_test::Decoded decoded = pclxl_test::Decode(run.output);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::vector<Box> drawn = PclXlPictureBoxes(decoded);
    ASSERT_FALSE(drawn.empty());
    std::vector<double> covered;
    for (int i = 0; i < 3; ++i) covered.push_back(Covered(SquareBox(i), drawn));
    ExpectPictureCovers(covered);
  }
}

// Drawn by the printer, the picture's raster leaves the transparent square to the printer's
// own grey; drawn into the driver's band bitmap, the grey and the picture are one raster.
TEST_F(TransparentPictureTest, PclShowsTheFillThroughTransparentParts) {
  const std::string picture = WritePicture();
  {
    SCOPED_TRACE("printer draws");
    ProgramRun run = Print("", Script(picture));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<rasterpages::Page> pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(run.output, kLetter, &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    std::vector<Box> transfers;
    for (const rasterpages::Transfer& t : pages[0].transfers) {
      transfers.push_back({t.x, t.y, t.x + t.width, t.y + t.rows});
    }
    std::vector<double> covered;
    for (int i = 0; i < 3; ++i) covered.push_back(Covered(Shifted(SquareBox(i), kMargin), transfers));
    ExpectPictureCovers(covered);
    const Box opaque = Shifted(SquareBox(2), kMargin);
    EXPECT_EQ(pages[0].CountInk(opaque.left, opaque.top, opaque.right, opaque.bottom),
              long(opaque.right - opaque.left) * (opaque.bottom - opaque.top));
  }
  {
    SCOPED_TRACE("band bitmap");
    ProgramRun run = Print(ChosenDevMode({"render-mode=3"}), Script(picture));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<rasterpages::Page> pages;
    std::string error;
    ASSERT_TRUE(rasterpages::ReadPages(run.output, kLetter, &pages, &error)) << error;
    ASSERT_EQ(pages.size(), 1u);
    auto lightness = [&pages](const Box& box) {
      const long area = long(box.right - box.left) * (box.bottom - box.top);
      return 1.0 - double(pages[0].CountInk(box.left, box.top, box.right, box.bottom)) / double(area);
    };
    std::vector<double> squares;
    for (int i = 0; i < 3; ++i) squares.push_back(lightness(Shifted(SquareBox(i), kMargin)));
    ExpectFillShows(squares, lightness(Shifted({320, 320, 384, 384}, kMargin)));
  }
}

}  // namespace
