// Pictures of each depth four pages a sheet: a colour picture, the same picture sent with an
// 8-bit palette (run-length, as GDI hands such pictures over), a grey picture with a 4-bit
// palette and the grey one in colour, each 600 x 600 pixels at (600, 600) of its page.  Every
// picture is a checkerboard of single pixels (red and blue, or black and white), so averaged
// down it is an even purple or grey, where a picture sampled down breaks into stripes and
// patches of its two colours.
//
// Where the pictures land, from the four-a-sheet layout of a letter sheet with margins of
// 100 dots and gutters of 30: cells of 2431 x 3181 dots from (102, 102), 2461 dots apart
// across and 3211 down; the page at scale s = 2431 / 5100 and 17 dots below the cell's top
// (half of 3181 - 6600 s).  The drawing starts at the printable origin (100, 100) of the page,
// so a picture's corner lies at the cell's corner plus s x 700 each way (and 17 more down),
// and its side is s x 600 = 286 dots.
#include "tests/host/chosen_job.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 600;
constexpr double kScale = 2431.0 / 5100.0;
const rasterpages::Geometry kLetter = {5100, 6600, 0, 0};

struct Box {
  int left, top, right, bottom;
};

// Picture i of the sheet (cells in rows from the top, left to right), `inset` dots inside its
// edges (negative: outside them).
Box PictureBox(int i, int inset) {
  const double left = 102 + (i % 2) * 2461 + kScale * 700;
  const double top = 102 + (i / 2) * 3211 + (3181 - 6600 * kScale) / 2 + kScale * 700;
  const int side = int(std::lround(kScale * kSide));
  return {int(left) + inset, int(top) + inset, int(left) + side - inset, int(top) + side - inset};
}

struct Picture {
  const char* what;
  bool colour;           // red and blue, else black and white
  const char* options;   // how the bitmap is sent
  int red, green, blue;  // the mean of its two colours
  int pixelBytes;        // a reduced pixel: a grey palette averages to grey, the rest to colour
};

const Picture kPictures[] = {
    {"colour", true, "", 128, 0, 128, 3},
    {"colour, 8-bit palette", true, " rle=8", 128, 0, 128, 3},
    {"grey, 4-bit palette", false, " rle=4", 128, 128, 128, 1},
    {"grey in colour", false, "", 128, 128, 128, 3},
};

class NupPicturesTest : public ChosenJobTest {
 protected:
  std::string Script() {
    std::string script = "start-doc name=Depths\n";
    for (bool colour : {true, false}) {
      std::vector<uint8_t> rgb;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const bool even = (x + y) % 2 == 0;
          if (colour) {
            rgb.insert(rgb.end(), {uint8_t(even ? 255 : 0), 0, uint8_t(even ? 0 : 255)});
          } else {
            rgb.insert(rgb.end(), 3, uint8_t(even ? 0 : 255));
          }
        }
      }
      EXPECT_TRUE(rgbpng::WriteRgbPng(dir_.File(colour ? "colour.png" : "grey.png"), kSide, kSide, rgb));
    }
    for (const Picture& p : kPictures) {
      script += "start-page\nbitmap file=\"" + dir_.File(p.colour ? "colour.png" : "grey.png") + "\" x=600 y=600" +
                p.options + "\nsend-page\n";
    }
    return script + "end-doc\n";
  }
};

// Rendered by Ghostscript at the job's resolution, every dot of each picture is its even mean
// colour, and a band round it is white paper.
TEST_F(NupPicturesTest, PostScriptColourShowsEachPictureAveragedInItsCell) {
  settingsData_ = TRV_DRIVER_DATA_FILE_PS_COLOUR;
  ProgramRun run = Print(ChosenDevMode({"pages-per-sheet=4"}), Script(), TRV_DRIVER_DATA_FILE_PS_COLOUR);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ghostscript::Options options;
  options.resolution = 600;
  const ghostscript::Result rendered = ghostscript::Run(run.output, options);
  ASSERT_TRUE(rendered.Ok()) << rendered.output;
  ASSERT_EQ(rendered.pages.size(), 1u);
  const ghostscript::Page& page = rendered.pages[0];
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kPictures[i].what);
    const Box inside = PictureBox(i, 3);
    int off = 0;
    for (int y = inside.top; y < inside.bottom; ++y) {
      for (int x = inside.left; x < inside.right; ++x) {
        const std::vector<int> dot = page.At(x, y);
        const bool near = std::abs(dot[0] - kPictures[i].red) <= 16 && std::abs(dot[1] - kPictures[i].green) <= 16 &&
                          std::abs(dot[2] - kPictures[i].blue) <= 16;
        off += near ? 0 : 1;
      }
    }
    EXPECT_EQ(off, 0);
    const Box outside = PictureBox(i, -3);
    int inked = 0;
    for (int x = outside.left; x < outside.right; ++x) {
      inked += page.IsWhite(x, outside.top) ? 0 : 1;
      inked += page.IsWhite(x, outside.bottom) ? 0 : 1;
    }
    for (int y = outside.top; y < outside.bottom; ++y) {
      inked += page.IsWhite(outside.left, y) ? 0 : 1;
      inked += page.IsWhite(outside.right, y) ? 0 : 1;
    }
    EXPECT_EQ(inked, 0);
  }
}

// The black-and-white printer halftones what it gets: each picture's dots are inked as much as
// its grey asks (purple, grey 52 of 255, about four dots in five; the grey half of them), evenly
// over the picture, and none round it.
TEST_F(NupPicturesTest, PclHalftonesEachPictureAtItsMeanGrey) {
  ProgramRun run = Print(ChosenDevMode({"pages-per-sheet=4"}), Script());
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(run.output, kLetter, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const double expected[4] = {1 - 52.0 / 255, 1 - 52.0 / 255, 0.5, 0.5};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kPictures[i].what);
    const Box inside = PictureBox(i, 3);
    const double area = double(inside.right - inside.left) * double(inside.bottom - inside.top);
    EXPECT_NEAR(double(pages[0].CountInk(inside.left, inside.top, inside.right, inside.bottom)) / area, expected[i],
                0.08);
    // Evenly: every square of 8 x 8 dots near the mean, where a sampled checkerboard makes
    // patches of solid ink and bare paper.
    int uneven = 0;
    for (int y = inside.top; y + 8 <= inside.bottom; y += 8) {
      for (int x = inside.left; x + 8 <= inside.right; x += 8) {
        uneven += std::fabs(double(pages[0].CountInk(x, y, x + 8, y + 8)) / 64 - expected[i]) > 0.25 ? 1 : 0;
      }
    }
    EXPECT_EQ(uneven, 0);
    const Box outside = PictureBox(i, -3);
    const Box around = PictureBox(i, -40);
    const long ring = pages[0].CountInk(around.left, around.top, around.right, around.bottom) -
                      pages[0].CountInk(outside.left, outside.top, outside.right, outside.bottom);
    EXPECT_EQ(ring, 0);
  }
}

// PCL XL colour receives each picture at the pixels its cell holds, no more: 286 x 286, one
// byte a pixel for the one with a grey palette.
TEST_F(NupPicturesTest, PclXlColourSendsEachPictureAtItsCellsSize) {
  settingsData_ = TRV_DRIVER_DATA_FILE_PCLXL_COLOUR;
  ProgramRun run = Print(ChosenDevMode({"pages-per-sheet=4"}), Script(), TRV_DRIVER_DATA_FILE_PCLXL_COLOUR);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const pclxl_test::Decoded decoded = pclxl_test::Decode(run.output);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  std::vector<std::vector<double>> images;  // width, height, bytes of image data
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0xB0) {  // BeginImage: SourceWidth, SourceHeight
      const pclxl_test::Attribute* width = record.Find(0x6C);
      const pclxl_test::Attribute* height = record.Find(0x6B);
      ASSERT_TRUE(width && height && !width->values.empty() && !height->values.empty());
      images.push_back({width->values[0], height->values[0], 0});
    }
    if (record.tag == 0xB1 && !images.empty()) images.back()[2] += double(record.data.size());  // ReadImage
  }
  ASSERT_EQ(images.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kPictures[i].what);
    EXPECT_EQ(images[size_t(i)][0], 286);
    EXPECT_EQ(images[size_t(i)][1], 286);
    const double pixelBytes = kPictures[i].pixelBytes;
    // Compressed or not, a row is at most its bytes padded to four and a few bytes of framing.
    EXPECT_LE(images[size_t(i)][2], 286 * (std::ceil(286 * pixelBytes / 4) * 4 + 8));
  }
}

}  // namespace
