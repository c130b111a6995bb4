// The page rebuilder of the banding tests reads hand-made PCL as a printer would: rows of each
// method placed from the cursor, binary data that holds a form feed kept whole, and a job
// that stops making sense reported, never read beyond.
#include "tests/host/raster_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kEsc = "\x1b";

std::string Data(const std::string& command, const std::string& bytes) {
  return kEsc + command + std::to_string(bytes.size()) + "W" + bytes;
}

TEST(RasterPagesTest, RowsOfEachMethodLandWhereTheCursorPutThem) {
  const std::string job = kEsc + "E" + kEsc + "*p10x20Y" + kEsc + "*r16S" + kEsc + "*r1A" + kEsc + "*b2M" +
                          Data("*b", std::string("\x01\xFF\x81", 3)) +              // PackBits: two literal bytes
                          kEsc + "*b3M" + Data("*b", std::string("\x01\x00", 2)) +  // delta: byte 1 becomes 0
                          kEsc + "*b0W" +  // an empty delta row repeats its seed
                          kEsc + "*rC" + "Te" + kEsc + "*p30X" + "xt\f" +
                          // A soft font whose data holds a form feed, then one adaptive block of three rows.
                          Data(")s", "ab\fcd") + kEsc + "*p0x0Y" + kEsc + "*r8S" + kEsc + "*r1A" + kEsc + "*b5M" +
                          Data("*b", std::string("\x00\x00\x01\x80\x05\x00\x02", 7)) + kEsc + "*rB\f" + kEsc +
                          "%-12345X@PJL EOJ\r\n";
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(job, {32, 32, 1, 1}, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 2u);

  const rasterpages::Page& first = pages[0];
  ASSERT_EQ(first.transfers.size(), 1u);
  EXPECT_EQ(first.transfers[0].x, 10);
  EXPECT_EQ(first.transfers[0].y, 20);
  EXPECT_EQ(first.transfers[0].width, 16);
  EXPECT_EQ(first.transfers[0].rows, 3);
  EXPECT_EQ(first.transfers[0].method, 2);
  // Row 0: FF 81; rows 1 and 2: FF 00; at (10, 20) of the logical page, (11, 21) rebuilt.
  EXPECT_EQ(first.CountInk(0, 0, 32, 32), 10 + 8 + 8);
  EXPECT_EQ(first.CountInk(11, 21, 19, 24), 24);
  EXPECT_TRUE(first.Ink(11 + 15, 21));
  EXPECT_FALSE(first.Ink(11 + 15, 22));
  EXPECT_EQ(first.outside, 0);
  EXPECT_EQ(first.plain, "Text");

  const rasterpages::Page& second = pages[1];
  EXPECT_NE(second.bytes.find("ab\fcd"), std::string::npos);
  EXPECT_EQ(second.plain, "");
  ASSERT_EQ(second.transfers.size(), 1u);
  EXPECT_EQ(second.transfers[0].rows, 3);
  EXPECT_EQ(second.transfers[0].method, 5);
  EXPECT_EQ(second.CountInk(0, 0, 32, 32), 3);
  EXPECT_EQ(second.CountInk(1, 1, 2, 4), 3);
}

TEST(RasterPagesTest, InkBeyondThePageIsCountedNotWritten) {
  const std::string job = kEsc + "*p30x0Y" + kEsc + "*r16S" + kEsc + "*r1A" + kEsc + "*b0M" +
                          Data("*b", std::string("\xFF\xFF", 2)) + kEsc + "*rB\f";
  std::vector<rasterpages::Page> pages;
  std::string error;
  ASSERT_TRUE(rasterpages::ReadPages(job, {32, 4, 0, 0}, &pages, &error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].CountInk(0, 0, 32, 4), 2);
  EXPECT_EQ(pages[0].outside, 14);
}

TEST(RasterPagesTest, AJobThatStopsMakingSenseIsReported) {
  const std::string start = kEsc + "*r8S" + kEsc + "*r1A";
  struct Case {
    const char* what;
    std::string job;
  } cases[] = {
      {"data beyond the end", start + kEsc + "*b9W" + "ab"},
      {"negative data length", start + kEsc + "*b-2W"},
      {"raster data outside a transfer", kEsc + "*b1W" + "a"},
      {"an unread method", start + kEsc + "*b9M" + Data("*b", "a")},
      {"a bad PackBits row", start + kEsc + "*b2M" + Data("*b", "\x80")},
      {"a bad adaptive block", start + kEsc + "*b5M" + Data("*b", std::string("\x02\x00\x05\x01", 4))},
      {"an escape cut short", kEsc + "*p12"},
      {"an escape at the end", kEsc},
  };
  for (const Case& c : cases) {
    std::vector<rasterpages::Page> pages;
    std::string error;
    EXPECT_FALSE(rasterpages::ReadPages(c.job, {16, 16, 0, 0}, &pages, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
