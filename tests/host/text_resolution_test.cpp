// Text at each resolution the model offers: the same 12-point lines, one in a face PCL 5e sends
// as glyph images (FreeSerif, whose outline no soft-font header can carry) and one sent as a
// TrueType soft font (DejaVu Sans), printed at 300, 600 and 1200 dpi.  The bitmap font's header
// names the job's resolution and the same point size, its glyph images are as tall in inches at
// each resolution, and the TrueType font is selected at the same height.
#include "tests/host/chosen_job.h"
#include "tests/support/pcl_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char kBitmapFace[] = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";

unsigned BigEndian16(const std::string& bytes, size_t at) {
  return (unsigned(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
}

// The data carried by an escape that ends in W.
std::string DataOf(const std::string& command) { return command.substr(command.find('W') + 1); }

struct Downloads {
  // The descriptors of the bitmap soft fonts (those that name the bitmap technology, 254).
  std::vector<std::string> bitmapHeaders;
  // Rows of each bitmap character by code, of the bitmap font.
  std::map<long, unsigned> bitmapRows;
  // The height values ("ESC(s1p#V") the TrueType fonts are selected with.
  std::vector<std::string> trueTypeHeights;
};

Downloads Read(const std::string& job) {
  Downloads downloads;
  std::vector<std::string> commands;
  EXPECT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(job), &commands));
  long font = -1;
  long bitmapFont = -2;
  long code = -1;
  for (const std::string& command : commands) {
    if (command.compare(0, 3, "\x1b*c") == 0 && command.back() == 'D') font = std::atol(command.c_str() + 3);
    if (command.compare(0, 3, "\x1b*c") == 0 && command.back() == 'E') code = std::atol(command.c_str() + 3);
    if (command.compare(0, 3, "\x1b)s") == 0 && command.find('W') != std::string::npos) {
      const std::string header = DataOf(command);
      if (header.size() >= 90 && uint8_t(header[70]) == 254) {
        downloads.bitmapHeaders.push_back(header);
        bitmapFont = font;
      }
    }
    if (command.compare(0, 3, "\x1b(s") == 0 && command.find('W') != std::string::npos && font == bitmapFont) {
      const std::string character = DataOf(command);
      if (character.size() >= 16 && character[0] == 4 && character[1] == 0)
        downloads.bitmapRows[code] = BigEndian16(character, 12);
    }
    if (command.compare(0, 5, "\x1b(s1p") == 0) downloads.trueTypeHeights.push_back(command.substr(5));
  }
  return downloads;
}

class TextResolutionTest : public ChosenJobTest {};

TEST_F(TextResolutionTest, BitmapAndTrueTypeTextKeepTheirSizeInInchesAtEveryResolution) {
  std::map<int, Downloads> jobs;
  for (const int resolution : {300, 600, 1200}) {
    SCOPED_TRACE(resolution);
    // 12 points: 100 pixels at 600 dpi.
    const std::string size = std::to_string(resolution / 6);
    const std::string script =
        "start-doc name=Sizes\nstart-page\n"
        "text \"HHxH\" x=300 y=300 size=" +
        size + " font=\"" + kBitmapFace +
        "\"\n"
        "text \"HHxH\" x=300 y=900 size=" +
        size +
        "\n"
        "send-page\nend-doc\n";
    ProgramRun run = Print(ChosenDevMode({"resolution=" + std::to_string(resolution)}), script);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    jobs[resolution] = Read(run.output);
    const Downloads& downloads = jobs[resolution];
    ASSERT_EQ(downloads.bitmapHeaders.size(), 1u);
    const std::string& header = downloads.bitmapHeaders[0];
    // The 16-bit form: the resolution segment "BR" holds x and y resolution.
    ASSERT_EQ(header.substr(72, 2), "BR");
    EXPECT_EQ(BigEndian16(header, 78), unsigned(resolution));
    EXPECT_EQ(BigEndian16(header, 80), unsigned(resolution));
    // Height in 1/1200 inch: 12 points.
    EXPECT_EQ(BigEndian16(header, 18), 200u);
    ASSERT_TRUE(downloads.bitmapRows.count('H'));
    ASSERT_TRUE(downloads.bitmapRows.count('x'));
    ASSERT_EQ(downloads.trueTypeHeights.size(), 1u);
  }
  // An H of FreeSerif is about two thirds of the em: some 66 dots at 600 dpi.  In 600ths of an
  // inch, the images differ by the rounding of a dot at their own resolution.
  const double at600 = jobs[600].bitmapRows['H'];
  EXPECT_GT(at600, 50);
  EXPECT_LT(at600, 80);
  for (const int resolution : {300, 1200}) {
    SCOPED_TRACE(resolution);
    EXPECT_NEAR(jobs[resolution].bitmapRows['H'] * 600.0 / resolution, at600, 600.0 / resolution + 1);
    EXPECT_NEAR(jobs[resolution].bitmapRows['x'] * 600.0 / resolution, jobs[600].bitmapRows['x'],
                600.0 / resolution + 1);
    EXPECT_EQ(jobs[resolution].trueTypeHeights, jobs[600].trueTypeHeights);
  }
}

}  // namespace
