// Light text on dark grounds, PCL 5e against PCL XL: a table of text colours (white, light grey,
// yellow) over grounds (black, blue, grey), each drawn as the text's own opaque box and as a
// filled path under transparent text, one case a page, printed by the same script in both
// languages.  In PCL 5e the characters print through the fill selected before them, so at the
// first character of each page the fill must be the one that marks the text's grey (white, or
// a pattern as dark as the grey) and patterns must be opaque: a transparent pattern leaves its
// white pixels, the whole of a white fill, unmarked (the printer's reset makes them
// transparent).  PCL XL draws the same text with a brush of the same grey.
#include "tests/host/chosen_job.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  const char* text;
  const char* ground;
  bool opaqueBox;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all;
    const char* const texts[] = {"0xFFFFFF", "0xC0C0C0", "0xFFFF00"};
    const char* const grounds[] = {"0x000000", "0x0000FF", "0x808080"};
    for (const char* text : texts) {
      for (const char* ground : grounds) {
        all.push_back({"opaque box", text, ground, true});
        all.push_back({"path beneath", text, ground, false});
      }
    }
    return all;
  }();
  return cases;
}

std::string Script() {
  std::string script = "start-doc name=Colours\n";
  for (const Case& c : Cases()) {
    script += "start-page\n";
    if (c.opaqueBox) {
      script += "text \"Light\" x=400 y=600 size=100 color=" + std::string(c.text) + " opaque=" + c.ground + "\n";
    } else {
      script += "path points=\"300,400 1500,400 1500,800 300,800\" close fill=" + std::string(c.ground) + "\n";
      script += "text \"Light\" x=400 y=600 size=100 color=" + std::string(c.text) + "\n";
    }
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

// What the PCL 5e printer holds when a page's first characters print.
struct PclFill {
  bool found = false;
  // 0 black, 1 white, 4 a user pattern.
  int pattern = 0;
  bool patternOpaque = false;
  // The user pattern's share of black pixels.
  double patternInk = 0;
};

double InkOf(const std::string& definition) {
  // A format-20 user pattern: 12 header bytes (width and height at 4 and 6), then the rows.
  if (definition.size() < 12) return -1;
  const unsigned width = (unsigned(uint8_t(definition[4])) << 8) | uint8_t(definition[5]);
  const unsigned height = (unsigned(uint8_t(definition[6])) << 8) | uint8_t(definition[7]);
  const unsigned rowBytes = (width + 7) / 8;
  if (width == 0 || definition.size() < 12 + rowBytes * height) return -1;
  unsigned ink = 0;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      if (uint8_t(definition[12 + y * rowBytes + x / 8]) & (0x80 >> (x % 8))) ++ink;
    }
  }
  return double(ink) / (width * height);
}

std::vector<PclFill> ReadPcl(const std::string& job) {
  std::vector<std::string> commands;
  EXPECT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(job), &commands));
  std::vector<PclFill> pages;
  std::map<long, std::string> patterns;
  long patternId = 0;
  PclFill state;
  PclFill page;
  for (const std::string& command : commands) {
    if (command == "\x1b" "E") state = PclFill();  // the reset: black, transparent patterns
    if (command == "\f") {
      pages.push_back(page);
      page = PclFill();
      continue;
    }
    if (command.compare(0, 3, "\x1b*c") == 0 && command.back() == 'G') patternId = std::atol(command.c_str() + 3);
    const size_t parameter = command.find_first_not_of("0123456789", 3);
    if (command.compare(0, 3, "\x1b*c") == 0 && parameter != std::string::npos && command[parameter] == 'W') {
      patterns[patternId] = command.substr(parameter + 1);
    }
    if (command == "\x1b*v0T" || command == "\x1b*v1T" || command == "\x1b*v4T") {
      state.pattern = command[3] - '0';
      if (state.pattern == 4) state.patternInk = InkOf(patterns[patternId]);
    }
    if (command == "\x1b*v0O" || command == "\x1b*v1O") state.patternOpaque = command[3] == '1';
    if (pclcommands::IsText(command) && !page.found) {
      page = state;
      page.found = true;
    }
  }
  return pages;
}

// The grey of the brush of each page's first text in a PCL XL job, 0 black to 1 white; -1
// where the page draws no text.
std::vector<double> ReadXl(const std::string& job) {
  pclxl_test::Decoded decoded = pclxl_test::Decode(job);
  EXPECT_TRUE(decoded.ok()) << decoded.error;
  std::vector<double> pages;
  double brush = 0;
  double text = -1;
  for (const pclxl_test::Record& record : decoded.records) {
    if (record.kind != pclxl_test::Record::kOperator) continue;
    if (record.tag == 0x63) {  // SetBrushSource
      if (const pclxl_test::Attribute* grey = record.Find(9)) brush = grey->values[0] / 255.0;
      if (const pclxl_test::Attribute* rgb = record.Find(11)) {
        brush = (0.299 * rgb->values[0] + 0.587 * rgb->values[1] + 0.114 * rgb->values[2]) / 255.0;
      }
    }
    if (record.tag == 0xA8 && text < 0) text = brush;  // Text
    if (record.tag == 0x44) {  // EndPage
      pages.push_back(text);
      text = -1;
    }
  }
  return pages;
}

class TextColourTest : public ChosenJobTest {};

TEST_F(TextColourTest, LightTextOnDarkGroundsMarksInPcl5eAsInPclXl) {
  ProgramRun pcl = Print("", Script());
  ASSERT_EQ(pcl.status, 0) << pcl.stderrText;
  ProgramRun xl = Print("", Script(), TRV_DRIVER_DATA_FILE_PCLXL);
  ASSERT_EQ(xl.status, 0) << xl.stderrText;
  const std::vector<PclFill> pclPages = ReadPcl(pcl.output);
  const std::vector<double> xlPages = ReadXl(xl.output);
  ASSERT_EQ(pclPages.size(), Cases().size());
  ASSERT_EQ(xlPages.size(), Cases().size());
  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(std::string(c.text) + " on " + c.ground + ", " + c.what);
    const PclFill& fill = pclPages[i];
    const double grey = xlPages[i];
    ASSERT_TRUE(fill.found);
    ASSERT_GE(grey, 0.0);
    // Light text: PCL XL draws it light, and PCL 5e marks it through an opaque pattern.
    EXPECT_GT(grey, 0.7);
    EXPECT_TRUE(fill.patternOpaque);
    if (grey == 1.0) {
      EXPECT_EQ(fill.pattern, 1);
    } else {
      ASSERT_EQ(fill.pattern, 4);
      // The halftone holds about as much black as the grey lacks.
      EXPECT_NEAR(fill.patternInk, 1.0 - grey, 0.1);
    }
  }
}

}  // namespace
