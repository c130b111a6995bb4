// The printable area and the width of lines, the same on every language and resolution: shapes
// that cross the sheet's edge stop at the printable area on the vector pages as on the raster
// ones (PostScript rendered by Ghostscript; PCL XL read from its page clip), and lines of 1/60,
// 1/30 and 1/15 inch measure that on paper at 300, 600 and 1200 dpi (Ghostscript for
// PostScript, the pen widths the PCL XL and GL/2 jobs state for the others).
#include "tests/host/chosen_job.h"
#include "tests/support/ghostscript.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

// A Letter page at 600 dpi, written from the printable area's top left, which lies at paper
// (100, 100): a black box over the top left corner of the sheet and one over its bottom right
// corner, each reaching 400 dots past the printable area's edges.
const char kEdges[] =
    "start-doc name=Edges\nstart-page\n"
    "path points=\"-400,-400 400,-400 400,400 -400,400\" close fill=0\n"
    "path points=\"4500,6000 5300,6000 5300,6800 4500,6800\" close fill=0\n"
    "send-page\nend-doc\n";

// On the sheet rendered at 600 dpi: the margins beside each box stay paper, the printable part
// of each box is black.
const Box kMarginsWhite[] = {{0, 0, 100, 500}, {0, 0, 500, 100}, {5000, 6100, 5100, 6600}, {4600, 6500, 5100, 6600}};
const Box kPrintedBlack[] = {{100, 100, 500, 500}, {4600, 6100, 5000, 6500}};

double MeanGrey(const ghostscript::Page& page, const Box& b) {
  double sum = 0;
  long count = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      sum += page.Gray(x, y);
      ++count;
    }
  }
  return count ? sum / double(count) : -1;
}

// Horizontal lines from 1 to 6 inches across, 2, 3 and 4 inches down the printable area, of
// 1/60, 1/30 and 1/15 inch at the resolution.
std::string Lines(int resolution) {
  std::string script = "start-doc name=Lines\nstart-page\n";
  const int widths[] = {resolution / 60, resolution / 30, resolution / 15};
  for (int i = 0; i < 3; ++i) {
    const int y = resolution * (2 + i);
    script += "path points=\"" + std::to_string(resolution) + "," + std::to_string(y) + " " +
              std::to_string(resolution * 6) + "," + std::to_string(y) + "\" pen=0 width=" + std::to_string(widths[i]) +
              "\n";
  }
  return script + "send-page\nend-doc\n";
}

const int kLineInches[] = {60, 30, 15};  // the lines' widths, 1/n inch
const int kResolutions[] = {300, 600, 1200};

class PageMarginsTest : public ChosenJobTest {
 protected:
  std::string PrintWith(const char* data, const std::vector<std::string>& choices, const std::string& script) {
    settingsData_ = data;
    const std::string devmode = ChosenDevMode(choices);
    ProgramRun run = Print(devmode, script, data);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    return run.output;
  }
  ghostscript::Page Rendered(const std::string& job) {
    ghostscript::Options options;
    options.resolution = 600;
    ghostscript::Result result = ghostscript::Run(job, options);
    EXPECT_TRUE(result.Ok()) << result.output;
    if (result.pages.size() != 1) {
      ADD_FAILURE() << "pages: " << result.pages.size();
      return {};
    }
    return result.pages[0];
  }
};

TEST_F(PageMarginsTest, PostScriptShapesStopAtThePrintableAreaAsOnTheRasterPage) {
  const struct {
    const char* name;
    const char* data;
  } models[] = {{"PostScript", TRV_DRIVER_DATA_FILE_PS}, {"PostScript colour", TRV_DRIVER_DATA_FILE_PS_COLOUR}};
  for (const auto& model : models) {
    for (int mode : {1, 3}) {
      SCOPED_TRACE(std::string(model.name) + ", render mode " + std::to_string(mode));
      const ghostscript::Page page = Rendered(PrintWith(model.data, {"render-mode=" + std::to_string(mode)}, kEdges));
      ASSERT_EQ(page.width, 5100);
      ASSERT_EQ(page.height, 6600);
      for (const Box& b : kMarginsWhite) {
        EXPECT_GT(MeanGrey(page, b), 250) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
      }
      for (const Box& b : kPrintedBlack) {
        EXPECT_LT(MeanGrey(page, b), 5) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
      }
    }
  }
}

// Each page clip of the PCL XL job is cut to the printable area of Letter at the job's
// resolution: 1/6-inch margins (4233 thousandths of a millimetre, 1667 ten-thousandths of an
// inch: 50, 100 and 200 dots) off 8.5 x 11 inches.
TEST_F(PageMarginsTest, PclXlPageClipIsThePrintableArea) {
  const struct {
    int resolution;
    double right, bottom;
  } cases[] = {{300, 2550 - 2 * 50, 3300 - 2 * 50},
               {600, 5100 - 2 * 100, 6600 - 2 * 100},
               {1200, 10200 - 2 * 200, 13200 - 2 * 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    const std::string job =
        PrintWith(TRV_DRIVER_DATA_FILE_PCLXL, {"resolution=" + std::to_string(c.resolution), "render-mode=1"}, kEdges);
    const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    int clips = 0;
    for (size_t i = 0; i < decoded.records.size(); ++i) {
      if (decoded.records[i].tag != 0x69) continue;  // SetClipToPage
      ++clips;
      ASSERT_LT(i + 1, decoded.records.size());
      const pclxl_test::Record& cut = decoded.records[i + 1];
      EXPECT_EQ(cut.tag, 0x68);  // SetClipRectangle
      bool box = false;
      for (const pclxl_test::Attribute& attribute : cut.attributes) {
        if (attribute.id != 66) continue;  // BoundingBox
        box = true;
        EXPECT_EQ(attribute.values, (std::vector<double>{0, 0, c.right, c.bottom}));
      }
      EXPECT_TRUE(box);
    }
    EXPECT_GT(clips, 0);
  }
}

TEST_F(PageMarginsTest, PostScriptLinesMeasureTheSameAtEveryResolution) {
  for (int resolution : kResolutions) {
    SCOPED_TRACE(resolution);
    const ghostscript::Page page = Rendered(PrintWith(
        TRV_DRIVER_DATA_FILE_PS, {"resolution=" + std::to_string(resolution), "render-mode=1"}, Lines(resolution)));
    ASSERT_GT(page.width, 0);
    for (int i = 0; i < 3; ++i) {
      // Dark dots down the column 3.5 inches across, near the line, on the 600-dpi rendering.
      const int centre = 100 + 600 * (2 + i);
      int dark = 0;
      for (int y = centre - 80; y < centre + 80; ++y) dark += page.Gray(100 + 2100, y) < 128 ? 1 : 0;
      EXPECT_NEAR(dark, 600 / kLineInches[i], 2) << "line " << i;
    }
  }
}

TEST_F(PageMarginsTest, PclXlAndGl2PenWidthsAreTheSameInInches) {
  for (int resolution : kResolutions) {
    SCOPED_TRACE(resolution);
    const std::vector<std::string> choices = {"resolution=" + std::to_string(resolution), "render-mode=1"};
    // PCL XL: the session's units per inch and each line's SetPenWidth.
    const pclxl_test::Decoded decoded =
        pclxl_test::Decode(PrintWith(TRV_DRIVER_DATA_FILE_PCLXL, choices, Lines(resolution)));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    double unitsPerInch = 0;
    std::vector<double> widths;
    for (const pclxl_test::Record& record : decoded.records) {
      for (const pclxl_test::Attribute& attribute : record.attributes) {
        if (record.tag == 0x41 && attribute.id == 137 && !attribute.values.empty()) unitsPerInch = attribute.values[0];
        if (record.tag == 0x7A && attribute.id == 75 && !attribute.values.empty())
          widths.push_back(attribute.values[0]);
      }
    }
    ASSERT_EQ(unitsPerInch, resolution);
    ASSERT_EQ(widths.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(widths[size_t(i)] / unitsPerInch, 1.0 / kLineInches[i]);

    // GL/2: PW in millimetres; the generator adds a dot for the printer's pen, within one dot.
    const std::string pcl = PrintWith(TRV_DRIVER_DATA_FILE, choices, Lines(resolution));
    std::vector<double> millimetres;
    for (size_t at = pcl.find("PW"); at != std::string::npos; at = pcl.find("PW", at + 2)) {
      const double value = std::strtod(pcl.c_str() + at + 2, nullptr);
      if (value > 0) millimetres.push_back(value);
    }
    ASSERT_EQ(millimetres.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const double dots = millimetres[size_t(i)] / 25.4 * resolution;
      EXPECT_NEAR(dots, double(resolution) / kLineInches[i], 1.0) << "line " << i;
    }
  }
}

}  // namespace
