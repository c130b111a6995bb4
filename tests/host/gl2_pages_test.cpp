// The tests' PCL 5e reader drawing GL/2: small hand-written jobs whose dots are known - a
// rectangle where the scaling puts it, the two fill rules, a polyline-encoded line of a pen
// width in millimetres, a user line type, the input window, a user pattern as the fill, an XOR
// that inverts, and raster at half the job's resolution.  The table tests of the render modes
// rest on it.
#include "tests/host/raster_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One GL/2 unit a dot at 600 dpi, y pointing down, the frame anchored at PCL dot (100, 100).
const std::string kReset =
    "\x1b"
    "E";
const std::string kStart = "\x1b*c7200x7200Y\x1b*p100x100Y\x1b*c0T\x1b%0BINSC0,1.693333,0,-1.693333,2";
const std::string kEnd = "\x1b%0A\f";

rasterpages::Page Drawn(const std::string& job) {
  rasterpages::Geometry geometry = {1000, 1000, 0, 0};
  geometry.vectors = true;
  std::vector<rasterpages::Page> pages;
  std::string error;
  EXPECT_TRUE(rasterpages::ReadPages(job, geometry, &pages, &error)) << error;
  if (pages.size() != 1) {
    ADD_FAILURE() << "pages: " << pages.size();
    return rasterpages::Page(1, 1);
  }
  return pages[0];
}

TEST(Gl2PagesTest, FillsLandWhereTheScalingPutsThem) {
  struct Case {
    const char* name;
    std::string gl2;
    long ink;
    int left, top, right, bottom;  // the box holding all of it
  };
  const Case cases[] = {
      {"rectangle", "FT1PU0,0RR100,50", 5000, 100, 100, 200, 150},
      {"ring, even-odd", "PU0,0PM0PD200,0,200,200,0,200,0,0PM1PU50,50PD150,50,150,150,50,150,50,50PM2FP0", 30000, 100,
       100, 300, 300},
      {"ring, non-zero", "PU0,0PM0PD200,0,200,200,0,200,0,0PM1PU50,50PD150,50,150,150,50,150,50,50PM2FP1", 40000, 100,
       100, 300, 300},
      // A 2.54 mm pen is 60 dots wide; the line runs from (0, 300) to (400, 300), encoded.
      {"encoded line", "PW2.54PE=<\xbf\x57\xc8;PE\x5f\xcb\xbf;", 24000, 100, 370, 500, 430},
      {"window", "IW0,0,49,49PU0,0RR100,100", 2500, 100, 100, 150, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rasterpages::Page page = Drawn(kReset + kStart + c.gl2 + kEnd);
    EXPECT_EQ(page.TotalInk(), c.ink);
    EXPECT_EQ(page.CountInk(c.left, c.top, c.right, c.bottom), c.ink);
  }
}

// A user line type of a 100-dot dash and a 50-dot gap, 6.35 mm (150 dots) long, along a line
// 400 dots long and 60 wide: three dashes and two gaps; LT alone draws solid again.
TEST(Gl2PagesTest, UserLineTypeDrawsDashesUntilSolidAgain) {
  const rasterpages::Page page =
      Drawn(kReset + kStart + "PW2.54UL1,100,50LT1,6.35,1PU0,300PD400,300LTPU0,500PD400,500" + kEnd);
  EXPECT_EQ(page.CountInk(100, 370, 500, 430), 3 * 100 * 60);
  EXPECT_EQ(page.CountInk(200, 370, 250, 430), 0);
  EXPECT_EQ(page.CountInk(350, 370, 400, 430), 0);
  EXPECT_EQ(page.CountInk(100, 570, 500, 630), 400 * 60);
  EXPECT_EQ(page.TotalInk(), 3 * 100 * 60 + 400 * 60);
}

TEST(Gl2PagesTest, UserPatternFillsAndXorInverts) {
  // Pattern 5, 8 x 8, its top four rows black, as the fill of an 80 x 80 square.
  std::string pattern = {0, 0, 1, 0, 0, 8, 0, 8};
  pattern += std::string(4, '\xff') + std::string(4, '\0');
  const rasterpages::Page patterned = Drawn(kReset + "\x1b*c5G\x1b*c" + std::to_string(pattern.size()) + "W" + pattern +
                                            kStart + "FT22,5PU0,0RR80,80" + kEnd);
  EXPECT_EQ(patterned.TotalInk(), 3200);
  EXPECT_EQ(patterned.CountInk(100, 100, 180, 104), 320);
  EXPECT_EQ(patterned.CountInk(100, 104, 180, 108), 0);

  // White through XOR (logical operation 90) over a black square and beside it.
  const rasterpages::Page xored = Drawn(kReset + kStart + "FT1PU0,0RR100,100MC1,90TR0FT10,0PU50,25RR200,50" + kEnd);
  EXPECT_EQ(xored.CountInk(150, 125, 200, 175), 0);
  EXPECT_EQ(xored.CountInk(200, 125, 350, 175), 150 * 50);
  EXPECT_EQ(xored.TotalInk(), 100 * 100 - 50 * 50 + 150 * 50);
}

TEST(Gl2PagesTest, RasterAtHalfTheResolutionCoversTwiceTheDots) {
  const std::string job = "\x1b*t300R\x1b*r8S\x1b*p10x20Y\x1b*r1A\x1b*b0M\x1b*b1W\x80\x1b*rC\f";
  rasterpages::Geometry geometry = {100, 100, 0, 0};
  geometry.vectors = true;
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(job, geometry, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].TotalInk(), 4);
  EXPECT_EQ(pages[0].CountInk(10, 20, 12, 22), 4);
}

}  // namespace
