// Rectangle reduction and held raw bytes with the shipped model, printed by trvhost: overlapping
// background rectangles come out page by page as rectangles that do not overlap and cover the
// same area, and PASSTHROUGH bytes stand where the application put them between the drawing.
#include "tests/host/chosen_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Box {
  int left, top, right, bottom;
};

// The GL/2 rectangle fills of one page, "PU<x>,<y>RQ<w>,<h>" (or RR), as device rectangles.
std::vector<Box> FilledRectangles(const std::string& page) {
  std::vector<Box> boxes;
  for (size_t at = page.find("PU"); at != std::string::npos; at = page.find("PU", at + 2)) {
    int x = 0, y = 0, w = 0, h = 0;
    char fill[3] = {};
    if (std::sscanf(page.c_str() + at, "PU%d,%d%2[RQ]%d,%d", &x, &y, fill, &w, &h) != 5) continue;
    if (std::string(fill) != "RQ" && std::string(fill) != "RR") continue;
    boxes.push_back({x, y, x + w, y + h});
  }
  return boxes;
}

// 50 overlapping rectangles on even units inside 200..1400 x 200..1400, a different set per page.
std::vector<Box> Background(int page) {
  std::mt19937 random(uint32_t(page) * 7919u);
  std::vector<Box> boxes;
  while (boxes.size() < 50) {
    const int left = 200 + int(random() % 500) * 2, top = 200 + int(random() % 500) * 2;
    const int right = left + 40 + int(random() % 100) * 2, bottom = top + 40 + int(random() % 100) * 2;
    boxes.push_back({left, top, std::min(right, 1400), std::min(bottom, 1400)});
  }
  return boxes;
}

std::string FillLine(const Box& b, int color) {
  return "path points=\"" + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right) + "," +
         std::to_string(b.top) + " " + std::to_string(b.right) + "," + std::to_string(b.bottom) + " " +
         std::to_string(b.left) + "," + std::to_string(b.bottom) + "\" close fill=" + std::to_string(color) + "\n";
}

// The cells of a 1400 x 1400 area the boxes cover.
std::vector<bool> Covered(const std::vector<Box>& boxes) {
  std::vector<bool> cells(1400 * 1400, false);
  for (const Box& b : boxes) {
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) cells[size_t(y) * 1400 + size_t(x)] = true;
    }
  }
  return cells;
}

class ReduceJobTest : public ChosenJobTest {};

TEST_F(ReduceJobTest, OverlappingBackgroundsPrintWithoutOverlapsPageByPage) {
  std::string script = "start-doc name=Backgrounds\n";
  for (int page = 1; page <= 3; ++page) {
    script += "start-page\n";
    int shade = 0;
    for (const Box& b : Background(page)) script += FillLine(b, (shade++ % 5) * 0x303030);
    script += "send-page\n";
  }
  script += "end-doc\n";
  ProgramRun run = Print("", script);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::vector<std::string> pages = sheets::SplitAtFormFeeds(run.output);
  ASSERT_EQ(pages.size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::vector<Box> printed = FilledRectangles(pages[size_t(page - 1)]);
    // Cut pieces: more rectangles than were drawn, and no two overlapping.
    EXPECT_GT(printed.size(), 50u);
    for (size_t i = 0; i < printed.size(); ++i) {
      for (size_t j = i + 1; j < printed.size(); ++j) {
        const Box& a = printed[i];
        const Box& b = printed[j];
        ASSERT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << i << " and " << j;
      }
    }
    // The same area as the page's own rectangles, so also the pages' order.
    EXPECT_TRUE(Covered(printed) == Covered(Background(page)));
  }
}

TEST_F(ReduceJobTest, PassThroughBytesStandInPlaceBetweenTheDrawing) {
  const std::string script =
      "start-doc name=Raw\n"
      "start-page\n" +
      FillLine({300, 300, 800, 800}, 0) +
      "escape code=19 data=\"\\x03\\0<A>\"\n"
      "escape code=19 data=\"\\x03\\0<B>\"\n" +
      FillLine({1000, 300, 1500, 800}, 0) +
      "send-page\n"
      "end-doc\n";
  ProgramRun run = Print("", script);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string& bytes = run.output;
  const size_t first = bytes.find("PU300,300R");
  const size_t raw = bytes.find("<A><B>");
  const size_t second = bytes.find("PU1000,300R");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(raw, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, raw);
  EXPECT_LT(raw, second);
  EXPECT_LT(second, bytes.find('\f'));
}

}  // namespace
