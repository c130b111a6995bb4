// Stretched pictures that a clip or the printable area cuts, printed as vectors (render mode 1)
// against the driver's own raster of the page (mode 3) on the three languages: the visible part
// of a picture keeps the scale and the place of the whole one.  The cuts fall inside a stretched
// pixel (a picture of 64 pixels stretched to 1033 dots, 16.14 a pixel), where the pixels that
// remain reach past the cut by a part of a pixel; spread over the cut alone they printed the
// picture narrower and moved by up to a pixel's width (a checkerboard whose squares drifted
// from the raster page's by 15 dots).
#include "tests/host/chosen_job.h"
#include "tests/host/crossing_pages.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCutResolution = 300;
constexpr int kCutOrigin = 50;  // the printable area's corner on Letter at 300 dpi, in dots
constexpr int kCutJudged = 150;
constexpr int kCheckerSide = 64;

struct PictureCut {
  const char* what;
  int x, y, w, h;    // the picture, in the script's dots
  const char* clip;  // empty: only the printable area cuts it
};

// Each cut leaves a whole number of stretched pixels and a hair more (a clip 324 dots wide keeps
// 20.07 pixels of 16.14 dots), so that the cut keeps the most of a pixel beyond it.
const PictureCut kCuts[] = {
    {"a clip across its right and bottom", 100, 100, 1033, 517, "100,100,424,426"},
    {"a clip across its left and top", 700, 100, 1033, 517, "1009,200,1733,617"},
    {"two clip rectangles", 100, 700, 1033, 517, "100,700,424,900 600,950,1000,1217"},
    {"the printable area's right edge", 1800, 1300, 1033, 400, ""},
    {"the printable area's bottom edge", 100, 2900, 1033, 517, ""},
};

struct CutModel {
  const char* name;
  const char* data;
  crossing::Language language;
};
const CutModel kCutModels[] = {
    {"PCL 5e", TRV_DRIVER_DATA_FILE, crossing::Language::kPcl5e},
    {"PCL XL", TRV_DRIVER_DATA_FILE_PCLXL, crossing::Language::kPclXl},
    {"PostScript", TRV_DRIVER_DATA_FILE_PS, crossing::Language::kPostScript},
};

class CutPicturesTest : public ChosenJobTest {
 protected:
  std::string Script() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kCheckerSide; ++y)
      for (int x = 0; x < kCheckerSide; ++x) rgb.insert(rgb.end(), 3, uint8_t((x + y) % 2 ? 255 : 0));
    EXPECT_TRUE(rgbpng::WriteRgbPng(dir_.File("checker.png"), kCheckerSide, kCheckerSide, rgb));
    std::string script = "start-doc name=Cut\nstart-page\n";
    for (const PictureCut& cut : kCuts) {
      script += "bitmap file=\"" + dir_.File("checker.png") + "\" x=" + std::to_string(cut.x) +
                " y=" + std::to_string(cut.y) + " w=" + std::to_string(cut.w) + " h=" + std::to_string(cut.h) +
                (*cut.clip ? std::string(" clip=\"") + cut.clip + "\"" : "") + "\n";
    }
    return script + "send-page\nend-doc\n";
  }

  std::vector<crossing::Sheet> Sheets(const CutModel& model, int mode, const std::string& script) {
    settingsData_ = model.data;
    const std::string devmode = ChosenDevMode(
        {"render-mode=" + std::to_string(mode), "resolution=" + std::to_string(kCutResolution), "paper=Letter"});
    ProgramRun run = Print(devmode, script, model.data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    std::string error;
    std::vector<crossing::Sheet> sheets =
        crossing::Read(model.language, run.output, kCutResolution, kCutResolution * 11, &error, kCutJudged);
    EXPECT_TRUE(error.empty()) << error;
    return sheets;
  }
};

TEST_F(CutPicturesTest, ACutPictureKeepsTheScaleAndPlaceOfTheWholeOne) {
  const std::string script = Script();
  const int k = kCutResolution / kCutJudged;
  for (const CutModel& model : kCutModels) {
    SCOPED_TRACE(model.name);
    const std::vector<crossing::Sheet> vector = Sheets(model, 1, script);
    const std::vector<crossing::Sheet> raster = Sheets(model, 3, script);
    ASSERT_EQ(vector.size(), 1u);
    ASSERT_EQ(raster.size(), 1u);
    const std::vector<uint8_t> unlike = crossing::Unlike(raster[0], vector[0]);
    for (const PictureCut& cut : kCuts) {
      const crossing::Region region{(kCutOrigin + cut.x) / k - 4, (kCutOrigin + cut.y) / k - 4,
                                    (kCutOrigin + cut.x + cut.w) / k + 4, (kCutOrigin + cut.y + cut.h) / k + 4};
      const long ink = crossing::Ink(raster[0], region);
      EXPECT_GT(ink, 1000) << cut.what << ": the raster page prints the picture";
      const long differing = crossing::CountUnlike(vector[0], unlike, region);
      EXPECT_FALSE(crossing::Differs(differing, ink)) << "a picture cut by " << cut.what << ": " << differing
                                                      << " pixels unlike the raster page (ink " << ink << ")";
    }
  }
}

}  // namespace
