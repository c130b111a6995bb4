// PostScript text measured against the PCL 5e rendering of the same script.  One job holds the
// cases that once lost text or changed its font: a string crossing 256-code blocks, two faces
// taking turns line by line, Greek and Cyrillic, Droid Sans Fallback (whose tables pass a
// PostScript string's limit), Greek in DejaVu Sans Mono (which the model gives the printer's
// Courier), a font first used inside a variable-data form and then on a page, and text under
// escape 38 (POSTSCRIPT_IGNORE).  The PCL 5e model prints the script with every page banded
// (render mode 3), so that its text comes back as raster; the PostScript model prints it in each
// of the three download modes (job value 364/570 = 0, 1, 2) and Ghostscript renders it.  Each
// line must print in PostScript where it prints in PCL 5e, each half of it with about the same
// ink, and the jobs must keep to the document structure's line rules.
#include "tests/host/chosen_job.h"
#include "tests/host/form_escape.h"
#include "tests/host/raster_pages.h"
#include "tests/support/ghostscript.h"
#include "tests/support/rgb_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char* const kSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Letter at 600 dpi: drawing (x, y) lies at paper dot (x + 100, y + 100).
const rasterpages::Geometry kLetter = {5100, 6600, 0, 0};
constexpr int kMargin = 100;
constexpr int kSize = 100;
constexpr int kLineX = 300;
// Ghostscript renders at a quarter of the driver's resolution.
constexpr int kGsResolution = 150;
constexpr int kScale = 600 / kGsResolution;

// A line of the job: its text, font (empty: DejaVu Sans) and baseline; the page (counted from 0)
// it prints on in PostScript and in PCL 5e; -1 for PostScript: it must not print.
struct Line {
  std::string text;
  std::string font;
  int y;
  int psPage;
  int pclPage;
};

std::string TextCommand(const Line& line) {
  std::string command = "text \"" + line.text + "\" x=" + std::to_string(kLineX) + " y=" + std::to_string(line.y) +
                        " size=" + std::to_string(kSize);
  if (!line.font.empty()) command += " font=\"" + line.font + "\"";
  return command + "\n";
}

struct Job {
  std::string script;
  std::vector<Line> lines;
  int pages = 0;
};

// The job, a page a case.
Job TextJob() {
  Job job;
  std::string& s = job.script;
  s = "start-doc name=\"PostScript text\"\n";
  auto page = [&job, &s](const std::vector<Line>& lines, const std::string& before = "",
                         const std::string& after = "") {
    s += "start-page\n" + before;
    for (const Line& line : lines) {
      s += TextCommand(line);
      job.lines.push_back(line);
      job.lines.back().psPage = job.pages;
      job.lines.back().pclPage = job.pages;
    }
    s += after + "send-page\n";
    ++job.pages;
  };
  // Strings that cross blocks: Latin, the euro sign, Greek and CJK in one string.
  page({{"ABCDEF \u20AC GHIJ", "", 400, 0, 0},
        {"\u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6", "", 700, 0, 0},
        {"Latin \u20AC \u03B1\u03B2\u03B3 \u4E2D\u6587\u5B57", kDroid, 1000, 0, 0}});
  // Two faces taking turns line by line.
  page({{"Sans line one", "", 400, 0, 0},
        {"Serif line one", kSerif, 700, 0, 0},
        {"Sans line two", "", 1000, 0, 0},
        {"Serif line two", kSerif, 1300, 0, 0}});
  // Greek and Cyrillic; Droid Sans Fallback alone; Greek and Cyrillic in the resident-mapped face.
  page({{"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF", "", 400, 0, 0},
        {"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u0442\u0435\u043A\u0441\u0442", "", 700, 0, 0},
        {"\u6F22\u5B57\u3068\u304B\u306A ABC", kDroid, 1000, 0, 0},
        {"\u03B1\u03B2\u03B3\u03B4 \u0416\u0418\u0428", kMono, 1300, 0, 0}});
  // A font first used inside a form, then on the page; the form placed on the next page.  In
  // PCL 5e the form escapes are not taken and the form's line prints where it is drawn.
  s += "start-page\n" + FormEscape(22609, "Letters");
  s += TextCommand({"Inside the form", kSerifBold, 400, 0, 0});
  s += FormEscape(22610, "Letters", 76);
  s += TextCommand({"After the form", kSerifBold, 700, 0, 0});
  s += "send-page\nstart-page\n" + FormEscape(22611, "Letters");
  s += TextCommand({"Page after the form", kSerifBold, 1000, 0, 0});
  s += "send-page\n";
  job.lines.push_back({"Inside the form", kSerifBold, 400, job.pages + 1, job.pages});
  job.lines.push_back({"Inside the form", kSerifBold, 400, -1, job.pages});
  job.lines.push_back({"After the form", kSerifBold, 700, job.pages, job.pages});
  job.lines.push_back({"Page after the form", kSerifBold, 1000, job.pages + 1, job.pages + 1});
  job.pages += 2;
  // Escape 38: the text between its two calls is the application's to draw.
  s += "start-page\n" + TextCommand({"Shown before", "", 400, 0, 0}) + "escape code=38 data=\"\\x01\\x00\"\n" +
       TextCommand({"IGNORED text", "", 700, 0, 0}) + "escape code=38 data=\"\\x00\\x00\"\n" +
       TextCommand({"Shown after", "", 1000, 0, 0}) + "send-page\n";
  job.lines.push_back({"Shown before", "", 400, job.pages, job.pages});
  job.lines.push_back({"IGNORED text", "", 700, -1, job.pages});
  job.lines.push_back({"Shown after", "", 1000, job.pages, job.pages});
  ++job.pages;
  s += "end-doc\n";
  return job;
}

// Ink in a box of paper dots at 600 dpi.
struct Box {
  int left, top, right, bottom;
};

long PclInk(const rasterpages::Page& page, const Box& box) {
  return page.CountInk(box.left, box.top, box.right, box.bottom);
}

// Ghostscript's ink in the same box, counted in 600-dpi dots.
long PsInk(const ghostscript::Page& page, const Box& box) {
  long count = 0;
  for (int y = box.top / kScale; y < (box.bottom + kScale - 1) / kScale; ++y) {
    for (int x = box.left / kScale; x < (box.right + kScale - 1) / kScale; ++x) {
      if (page.Contains(x, y) && page.Gray(x, y) < 128) ++count;
    }
  }
  return count * kScale * kScale;
}

// The band of a line: from a size above its baseline to half a size below, across the page.
Box LineBand(const Line& line) { return {0, kMargin + line.y - kSize, kLetter.width, kMargin + line.y + kSize / 2}; }

// The inked extent of a band on the PCL page, cut into its left and right halves.
std::vector<Box> Halves(const rasterpages::Page& page, const Box& band) {
  int left = band.right;
  int right = band.left;
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = band.left; x < band.right; ++x) {
      if (page.Ink(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
  }
  if (right <= left) return {};
  const int middle = (left + right) / 2;
  // A little room around it: the two renderings place a glyph's edge a dot or two apart.
  return {{left - 16, band.top, middle, band.bottom}, {middle, band.top, right + 16, band.bottom}};
}

// Where the job breaks the document structure's line rules: a line of more than 255 characters,
// or a line of data that begins with "%%" (a DSC reader takes it for a comment).
std::vector<std::string> DscFaults(const std::string& job) {
  const std::string postscript = ghostscript::StripPjl(job);
  std::vector<std::string> faults;
  std::istringstream lines(postscript);
  std::string line;
  // ASCII85 image data runs from its image header ("... 2 AQ", 2 naming the decoder) to "~>".
  bool inAscii85 = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 255) faults.push_back("long line: " + line.substr(0, 60) + "...");
    if (inAscii85 && line.compare(0, 2, "%%") == 0) faults.push_back("data line: " + line);
    if (line.size() >= 5 && line.compare(line.size() - 5, 5, " 2 AQ") == 0) inAscii85 = true;
    if (line.find("~>") != std::string::npos) inAscii85 = false;
  }
  return faults;
}

// The script as the PCL 5e model plays it: its escapes are PostScript's, which a PCL 5e printer
// refuses, so that what they bracket prints where it is drawn.
std::string WithoutEscapes(const std::string& script) {
  std::istringstream lines(script);
  std::string kept;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 7, "escape ") != 0) kept += line + "\n";
  }
  return kept;
}

class PostScriptTextTest : public ChosenJobTest {
 protected:
  ProgramRun PrintPostScript(const std::vector<std::string>& choices, const std::string& script) {
    settingsData_ = TRV_DRIVER_DATA_FILE_PS;
    return Print(ChosenDevMode(choices, "ps.dm"), script, TRV_DRIVER_DATA_FILE_PS);
  }
  ProgramRun PrintPcl(const std::string& script) {
    settingsData_ = TRV_DRIVER_DATA_FILE;
    return Print(ChosenDevMode({"render-mode=3"}, "pcl.dm"), script, TRV_DRIVER_DATA_FILE);
  }
};

TEST_F(PostScriptTextTest, EveryLineOfThePclRenderingPrintsInEachDownloadMode) {
  const Job job = TextJob();
  ProgramRun pcl = PrintPcl(WithoutEscapes(job.script));
  ASSERT_EQ(pcl.status, 0) << pcl.stderrText;
  std::vector<rasterpages::Page> reference;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(pcl.output, kLetter, &reference, &error)) << error;
  ASSERT_GE(reference.size(), size_t(job.pages));

  for (const char* mode : {"364/570=0", "364/570=1", "364/570=2"}) {
    SCOPED_TRACE(mode);
    ProgramRun ps = PrintPostScript({mode}, job.script);
    ASSERT_EQ(ps.status, 0) << ps.stderrText;
    EXPECT_EQ(DscFaults(ps.output), std::vector<std::string>());
    ghostscript::Options options;
    options.resolution = kGsResolution;
    const ghostscript::Result printed = ghostscript::Run(ForGhostscript(ps.output), options);
    ASSERT_TRUE(printed.Ok()) << printed.output;
    ASSERT_EQ(printed.pages.size(), size_t(job.pages));
    for (const Line& line : job.lines) {
      SCOPED_TRACE(line.text + " (PostScript page " + std::to_string(line.psPage + 1) + ")");
      const std::vector<Box> halves = Halves(reference[size_t(line.pclPage)], LineBand(line));
      ASSERT_EQ(halves.size(), 2u) << "the PCL 5e rendering prints the line";
      for (size_t h = 0; h < 2; ++h) {
        const long pclInk = PclInk(reference[size_t(line.pclPage)], halves[h]);
        if (line.psPage < 0) {
          // Not printed: its place on the PostScript page is blank.
          const int page = line.pclPage;
          EXPECT_EQ(PsInk(printed.pages[size_t(page)], halves[h]), 0) << "half " << h;
          continue;
        }
        const long psInk = PsInk(printed.pages[size_t(line.psPage)], halves[h]);
        EXPECT_GT(psInk, pclInk * 6 / 10) << "half " << h << ": " << psInk << " dots against " << pclInk;
        EXPECT_LT(psInk, pclInk * 16 / 10) << "half " << h << ": " << psInk << " dots against " << pclInk;
      }
    }
  }
}

// Five pages of Latin text in two faces, and the same with a Greek, a Cyrillic and a CJK line a
// page: the scripts beyond the first block add their glyphs and a font a block, not the faces
// again and again.
std::string FivePages(bool mixed) {
  const char* const greek[] = {
      "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", "\u0391\u03BB\u03C6\u03AC\u03B2\u03B7\u03C4\u03BF",
      "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", "\u03A6\u03B9\u03BB\u03BF\u03C3\u03BF\u03C6\u03AF\u03B1",
      "\u0398\u03AC\u03BB\u03B1\u03C3\u03C3\u03B1"};
  const char* const cyrillic[] = {"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", "\u041F\u0440\u0438\u0432\u0435\u0442",
                                  "\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430",
                                  "\u0421\u044A\u0435\u0448\u044C", "\u0416\u0451\u043B\u0442\u044B\u0439"};
  const char* const cjk[] = {"\u4E2D\u6587\u5B57", "\u6F22\u5B57", "\u65E5\u672C\u8A9E", "\uD55C\uAD6D\uC5B4",
                             "\u6C49\u5B57"};
  std::string script = "start-doc name=Five\n";
  for (int p = 0; p < 5; ++p) {
    const std::string n = std::to_string(p + 1);
    script += "start-page\n";
    script += TextCommand({"Page " + n + ": The quick brown fox jumps over the lazy dog", "", 400, 0, 0});
    script += TextCommand({"Serif " + n + ": Pack my box with five dozen liquor jugs", kSerif, 700, 0, 0});
    script += TextCommand({"Sans " + n + ": How vexingly quick daft zebras jump", "", 1000, 0, 0});
    // A run of 140 characters: its codes and advances take more than one line of 255.
    std::string run;
    while (run.size() < 140) run += "Jackdaws love my big sphinx of quartz. ";
    script += "text \"" + run.substr(0, 140) + "\" x=300 y=2200 size=30\n";
    if (mixed) {
      script += TextCommand({greek[p], "", 1300, 0, 0});
      script += TextCommand({cyrillic[p], kSerif, 1600, 0, 0});
      script += TextCommand({cjk[p], "", 1900, 0, 0});
    }
    script += "send-page\n";
  }
  return script + "end-doc\n";
}

TEST_F(PostScriptTextTest, MixedScriptsTakeLessThanTwiceTheBytesOfLatinAlone) {
  for (const char* mode : {"364/570=0", "364/570=1", "364/570=2"}) {
    SCOPED_TRACE(mode);
    ProgramRun latin = PrintPostScript({mode}, FivePages(false));
    ASSERT_EQ(latin.status, 0) << latin.stderrText;
    ProgramRun mixed = PrintPostScript({mode}, FivePages(true));
    ASSERT_EQ(mixed.status, 0) << mixed.stderrText;
    EXPECT_LT(mixed.output.size(), 2 * latin.output.size()) << latin.output.size() << " bytes of Latin alone";
    EXPECT_EQ(DscFaults(mixed.output), std::vector<std::string>());
    const ghostscript::Result printed = ghostscript::Run(mixed.output);
    EXPECT_TRUE(printed.Ok()) << printed.output;
    EXPECT_EQ(printed.pages.size(), 5u);
  }
}

// An 800 x 800 picture of random colours through the colour model, whose image data goes out in
// ASCII85: some of its lines would begin with "%%".
TEST_F(PostScriptTextTest, Ascii85LinesNeverBeginLikeAComment) {
  std::mt19937 random(7);
  std::vector<uint8_t> rgb(800 * 800 * 3);
  for (uint8_t& byte : rgb) byte = uint8_t(random());
  ASSERT_TRUE(rgbpng::WriteRgbPng(dir_.File("random.png"), 800, 800, rgb));
  ProgramRun run =
      Print("", "start-doc name=Random\nstart-page\nbitmap file=\"random.png\" x=300 y=300\nsend-page\nend-doc\n",
            TRV_DRIVER_DATA_FILE_PS_COLOUR);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ASSERT_NE(run.output.find(" 2 AQ\r\n"), std::string::npos) << "the picture goes in ASCII85";
  EXPECT_EQ(DscFaults(run.output), std::vector<std::string>());
  const ghostscript::Result printed = ghostscript::Run(run.output);
  EXPECT_TRUE(printed.Ok()) << printed.output;
}

}  // namespace
