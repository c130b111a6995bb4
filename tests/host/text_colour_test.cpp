// Light text on dark grounds, PCL 5e against PCL XL: a table of text colours (white, light grey,
// yellow) over grounds (black, blue, grey), each drawn as the text's own opaque box and as a
// filled path under transparent text, whole and cut by a clip, one case a page, printed by the
// same script in both languages.  In PCL 5e the characters print through the fill selected
// before them, so at the first character of each page the fill must be the one that marks the
// text's grey (white, or a pattern as dark as the grey) and patterns must be opaque: a
// transparent pattern leaves its white pixels, the whole of a white fill, unmarked (the
// printer's reset makes them transparent).  A character the clip cuts goes as a GL/2 label,
// which fills with GL/2's own fill and marks white only with GL/2's transparency mode off (the
// reset turns it on).  PCL XL draws the same text with a brush of the same grey.
#include "tests/host/chosen_job.h"
#include "tests/support/pcl_commands.h"
#include "tests/support/pclxl_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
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
  // Cuts the text after its first letters: the letter across the edge is a GL/2 label.
  bool clipped;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all;
    const char* const texts[] = {"0xFFFFFF", "0xC0C0C0", "0xFFFF00"};
    const char* const grounds[] = {"0x000000", "0x0000FF", "0x808080"};
    for (const char* text : texts) {
      for (const char* ground : grounds) {
        for (const bool clipped : {false, true}) {
          all.push_back({clipped ? "opaque box, clipped" : "opaque box", text, ground, true, clipped});
          all.push_back({clipped ? "path beneath, clipped" : "path beneath", text, ground, false, clipped});
        }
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
    const std::string clip = c.clipped ? " clip=\"300,400,470,800\"" : "";
    if (c.opaqueBox) {
      script +=
          "text \"Light\" x=400 y=600 size=100 color=" + std::string(c.text) + " opaque=" + c.ground + clip + "\n";
    } else {
      script += "path points=\"300,400 1500,400 1500,800 300,800\" close fill=" + std::string(c.ground) + "\n";
      script += "text \"Light\" x=400 y=600 size=100 color=" + std::string(c.text) + clip + "\n";
    }
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

// What the PCL 5e printer holds when a page's first characters print, in PCL or as a GL/2 label.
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

struct PclPage {
  PclFill text;
  PclFill label;
};

// A GL/2 passage's fill type (FT: 10 with level 0 white or 100 black, 22 a user pattern, others
// solid black) and transparency mode (TR, on unless TR0) into `state`, and the state at the
// first label (LB) into `label`.
void ReadGl2(const std::string& passage, const std::map<long, std::string>& patterns, PclFill& state, PclFill& label) {
  size_t i = passage.find('B') + 1;  // past ESC % # B
  const size_t end = passage.rfind("\x1b%");
  while (i + 1 < end) {
    if (!std::isupper(uint8_t(passage[i])) || !std::isupper(uint8_t(passage[i + 1]))) {
      ++i;
      continue;
    }
    const std::string mnemonic = passage.substr(i, 2);
    i += 2;
    if (mnemonic == "LB") {
      if (!label.found) {
        label = state;
        label.found = true;
      }
      i = passage.find('\x03', i);
      if (i == std::string::npos) return;
      continue;
    }
    if (mnemonic == "PE") {  // encoded coordinates: any bytes up to the terminator
      i = passage.find(';', i);
      if (i == std::string::npos) return;
      continue;
    }
    const size_t stop = passage.find_first_not_of("0123456789.,+-", i);
    const std::string values = passage.substr(i, (stop == std::string::npos ? end : stop) - i);
    i += values.size();
    if (mnemonic == "TR") state.patternOpaque = values == "0";
    if (mnemonic == "FT") {
      const long type = std::atol(values.c_str());
      const size_t comma = values.find(',');
      const long level = comma == std::string::npos ? 0 : std::atol(values.c_str() + comma + 1);
      state.pattern = type == 22 ? 4 : type == 10 && level == 0 ? 1 : 0;
      if (type == 22) {
        const auto pattern = patterns.find(level);
        state.patternInk = pattern == patterns.end() ? -1 : InkOf(pattern->second);
      }
    }
  }
}

std::vector<PclPage> ReadPcl(const std::string& job) {
  std::vector<std::string> commands;
  EXPECT_TRUE(pclcommands::SplitPcl(pclcommands::PclOf(job), &commands));
  std::vector<PclPage> pages;
  std::map<long, std::string> patterns;
  long patternId = 0;
  PclFill state;
  PclFill gl2;
  PclPage page;
  for (const std::string& command : commands) {
    if (command == "\033E") {
      // The reset: black, transparent patterns; GL/2 fills solid with its transparency mode on.
      state = PclFill();
      gl2 = PclFill();
    }
    if (command == "\f") {
      pages.push_back(page);
      page = PclPage();
      continue;
    }
    // A GL/2 passage, kept whole from ESC % # B on.
    const size_t mode = command.compare(0, 2, "\x1b%") == 0 ? command.find_first_not_of("0123456789", 2) : 0;
    if (mode != 0 && mode < command.size() && command[mode] == 'B') {
      ReadGl2(command, patterns, gl2, page.label);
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
    if (pclcommands::IsText(command) && !page.text.found) {
      page.text = state;
      page.text.found = true;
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
    if (record.tag == 0x44) {                          // EndPage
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
  const std::vector<PclPage> pclPages = ReadPcl(pcl.output);
  const std::vector<double> xlPages = ReadXl(xl.output);
  ASSERT_EQ(pclPages.size(), Cases().size());
  ASSERT_EQ(xlPages.size(), Cases().size());
  for (size_t i = 0; i < Cases().size(); ++i) {
    const Case& c = Cases()[i];
    SCOPED_TRACE(std::string(c.text) + " on " + c.ground + ", " + c.what);
    const double grey = xlPages[i];
    ASSERT_GE(grey, 0.0);
    // Light text: PCL XL draws it light, and PCL 5e marks it through an opaque pattern.
    EXPECT_GT(grey, 0.7);
    ASSERT_TRUE(pclPages[i].text.found);
    ASSERT_EQ(pclPages[i].label.found, c.clipped);
    for (const PclFill* fill : {&pclPages[i].text, &pclPages[i].label}) {
      if (!fill->found) continue;
      SCOPED_TRACE(fill == &pclPages[i].text ? "PCL characters" : "GL/2 label");
      EXPECT_TRUE(fill->patternOpaque);
      if (grey == 1.0) {
        EXPECT_EQ(fill->pattern, 1);
      } else {
        ASSERT_EQ(fill->pattern, 4);
        // The halftone holds about as much black as the grey lacks.
        EXPECT_NEAR(fill->patternInk, 1.0 - grey, 0.1);
      }
    }
  }
}

}  // namespace
