// Where the marks land on the sheet, for the PCL 5e, PCL XL and PostScript variants of the model: a frame one pixel
// inside the printable area, a cross at its centre and a bitmap in the frame's corner, printed through trvhost with the
// paper, orientation, resolution and source chosen through trvsettings. The positions are worked out by hand from the
// model's paper sizes and its margins of 1/6 inch on every side: the printable area of a sheet w x h (inch/1000) at r
// dpi starts at r / 6 dots and is (w x r / 1000 - r / 3) dots wide.
//
// The table covers every paper and every source once, every orientation with every resolution
// once (twelve rows); a full cross of the four would cost some hundred runs a generator.
//
// - PCL 5e: the page's logical page is the whole sheet as it is fed, the GL/2 frame is anchored
//   at the printable origin and the bitmap's cursor is the printable origin plus its device
//   position, in sheet dots; PCL's own logical page (1/4 inch in) would put it 1/12 inch too far
//   right.
// - PCL XL: the page names its paper by the media-size name the interpreters know and turns by
//   its orientation; the page origin is the printable origin, and the bitmap's cursor its device
//   position.
// - PostScript: the page is rendered by Ghostscript and the frame's four edges are found within
//   one pixel of the printable area's.
#include "tests/support/ghostscript.h"
#include "tests/support/pclxl_decoder.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A paper of the model by its name, its size in inch/1000.
// xlName is the PCL XL media-size name an interpreter knows the paper by: an unknown name
// ("EXEC", "JB5") puts the page on Letter without a word.
struct Paper {
  const char* name;
  int width;
  int height;
  const char* xlName;
};

const Paper kLetter{"Letter", 8500, 11000, "LETTER"};
const Paper kLegal{"Legal", 8500, 14000, "LEGAL"};
const Paper kExecutive{"Executive", 7250, 10500, "EXECUTIVE"};
const Paper kA4{"A4", 8267, 11692, "A4"};
const Paper kA5{"A5", 5826, 8267, "A5"};
const Paper kB5{"B5 (JIS)", 7165, 10118, "JISB5"};
const Paper kCom10{"Envelope #10", 4125, 9500, "COM10"};
const Paper kMonarch{"Envelope Monarch", 3875, 7500, "MONARCH"};
const Paper kC5{"Envelope C5", 6377, 9015, "C5"};
const Paper kDL{"Envelope DL", 4330, 8661, "DL"};
const Paper kEnvelopeB5{"Envelope B5", 6929, 9842, "B5"};

struct Row {
  Paper paper;
  const char* orientation;
  int degrees;
  int resolution;
  const char* source;
};

// Every paper and source once; every orientation at every resolution once.
const Row kRows[] = {
    {kLetter, "portrait", 0, 600, "auto"},    {kLegal, "landscape", 90, 300, "Tray 1"},
    {kExecutive, "180", 180, 1200, "Tray 2"}, {kA4, "270", 270, 600, "auto"},
    {kA5, "portrait", 0, 300, "Tray 1"},      {kB5, "landscape", 90, 1200, "Tray 2"},
    {kCom10, "180", 180, 600, "auto"},        {kMonarch, "270", 270, 300, "Tray 1"},
    {kC5, "portrait", 0, 1200, "Tray 2"},     {kDL, "landscape", 90, 600, "auto"},
    {kEnvelopeB5, "180", 180, 300, "Tray 1"}, {kLetter, "270", 270, 1200, "Tray 2"},
};

bool Landscape(const Row& row) { return row.degrees == 90 || row.degrees == 270; }

// The model's geometry of a row, in dots of its resolution.
struct Geometry {
  int sheetWidth;  // the sheet as it is fed
  int sheetHeight;
  int margin;  // 1/6 inch on every side
  int width;   // the printable area, in the page's own orientation
  int height;
};

Geometry GeometryOf(const Row& row) {
  Geometry g;
  // Each size to the nearest dot, as the model makes its media.
  g.sheetWidth = (row.paper.width * row.resolution + 500) / 1000;
  g.sheetHeight = (row.paper.height * row.resolution + 500) / 1000;
  g.margin = row.resolution / 6;
  g.width = g.sheetWidth - 2 * g.margin;
  g.height = g.sheetHeight - 2 * g.margin;
  if (Landscape(row)) std::swap(g.width, g.height);
  return g;
}

std::string RowName(const Row& row) {
  std::ostringstream name;
  name << row.paper.name << " " << row.orientation << " " << row.resolution << " dpi " << row.source;
  return name.str();
}

// The frame one pixel inside the printable area, the cross at its centre and the sample bitmap
// at the frame's corner (1, 1).
std::string FrameScript(const Geometry& g, const std::string& bitmap) {
  const int right = g.width - 2;
  const int bottom = g.height - 2;
  const int cx = g.width / 2;
  const int cy = g.height / 2;
  std::ostringstream script;
  script << "start-doc name=Frame\nstart-page\n"
         << "path points=\"1,1 " << right << ",1 " << right << "," << bottom << " 1," << bottom
         << "\" close pen=0 width=1\n"
         << "path points=\"" << cx - 50 << "," << cy << " " << cx + 50 << "," << cy << "\" pen=0 width=1\n"
         << "path points=\"" << cx << "," << cy - 50 << " " << cx << "," << cy + 50 << "\" pen=0 width=1\n"
         << "bitmap file=\"" << bitmap << "\" x=1 y=1\n"
         << "send-page\nend-doc\n";
  return script.str();
}

// The sample bitmap of trvhost, placed at its own size.
std::string SampleBitmap() { return std::string(TRV_FIXTURES) + "/../../tools/trvhost/sample.png"; }

// Plays the row's frame job with the data file; answers the job, empty on failure.
// A paper given by its size (custom) names its width and length in tenths of a millimetre in
// `extra`.
std::string PlayFrame(const TempDir& dir, const char* data, const Row& row, const std::string& bitmap,
                      const std::string& extra = std::string()) {
  const Geometry g = GeometryOf(row);
  const std::string devmode = dir.File("job.dm");
  std::string settings = std::string("'") + TRV_SETTINGS_PROGRAM + "' --raw --data '" + data + "' '" + devmode +
                         "' orientation=" + row.orientation + " resolution=" + std::to_string(row.resolution) +
                         " 'source=" + row.source + "' 'paper=" + row.paper.name + "' " + extra;
  if (!Runs(settings, dir.File("settings-errors"))) {
    ADD_FAILURE() << FileBytes(dir.File("settings-errors"));
    return std::string();
  }
  const std::string script = dir.File("frame.trv");
  std::ofstream(script, std::ios::binary) << FrameScript(g, bitmap);
  const std::string out = dir.File("frame.prn");
  const std::string host = std::string("'") + TRV_HOST_PROGRAM + "' --driver '" + TRV_REND_LIBRARY + "' --data '" +
                           data + "' --clock 1767323045000 --devmode '" + devmode + "' '" + script + "' '" + out + "'";
  if (!Runs(host, dir.File("host-errors"))) {
    ADD_FAILURE() << FileBytes(dir.File("host-errors"));
    return std::string();
  }
  return FileBytes(out);
}

// The PCL 5e orientation code of a page turned by the degrees (landscape is 90, PCL's own).
int OrientationCode(int degrees) { return degrees / 90; }

// A 16-bit big-endian field of the logical-page block.
std::string BigEndian16(int value) {
  return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// The number of the given count of dots in decipoints, rounded up (the picture frame's size) or
// truncated (the logical page's).
int DecipointsUp(int dots, int resolution) { return (dots * 720 + resolution - 1) / resolution; }
int Decipoints(int dots, int resolution) { return dots * 720 / resolution; }

TEST(Geometry, Pcl5eLogicalPageIsTheSheetAndMarksStartAtThePrintableOrigin) {
  TempDir dir("geometrypcl");
  const std::string bitmap = SampleBitmap();
  for (const Row& row : kRows) {
    SCOPED_TRACE(RowName(row));
    const Geometry g = GeometryOf(row);
    const std::string job = PlayFrame(dir, TRV_DRIVER_DATA_FILE, row, bitmap);
    ASSERT_FALSE(job.empty());
    const std::string esc = "\x1B";
    const std::string orientation = esc + "&l" + std::to_string(OrientationCode(row.degrees)) + "O";
    // ESC&a10W and ten bytes: left and top offsets 0, the orientation code, a reserved 0 and the
    // sheet's width and height as it is fed, in decipoints; then no top margin and column 0.
    std::string block = esc + "&a10W" + BigEndian16(0) + BigEndian16(0);
    block += static_cast<char>(OrientationCode(row.degrees));
    block += '\0';
    block += BigEndian16(Decipoints(g.sheetWidth, row.resolution)) +
             BigEndian16(Decipoints(g.sheetHeight, row.resolution)) + esc + "&l0E" + esc + "&a0L";
    // The GL/2 picture frame: the printable area's size, its corner at the printable origin.
    const std::string frame = esc + "*c" + std::to_string(DecipointsUp(g.width, row.resolution)) + "x" +
                              std::to_string(DecipointsUp(g.height, row.resolution)) + "Y";
    const std::string anchor =
        esc + "*p" + std::to_string(g.margin) + "x" + std::to_string(g.margin) + "Y" + esc + "*c0T";
    // The bitmap at device (1, 1): one dot in from the printable origin.  PCL 5e prints raster at
    // 600 dpi at the most, so a finer job places it at the raster dot that holds device (1, 1).
    const int rasterStep = row.resolution > 600 ? row.resolution / 600 : 1;
    const int bitmapDot = g.margin + 1 / rasterStep * rasterStep;
    const std::string bitmapCursor =
        esc + "*p" + std::to_string(bitmapDot) + "x" + std::to_string(bitmapDot) + "Y" + esc + "*r";

    const size_t orientationAt = job.find(orientation);
    const size_t blockAt = job.find(block);
    const size_t frameAt = job.find(frame);
    const size_t anchorAt = job.find(anchor);
    const size_t bitmapAt = job.find(bitmapCursor);
    ASSERT_NE(orientationAt, std::string::npos);
    ASSERT_NE(blockAt, std::string::npos) << "no logical page of the whole sheet";
    ASSERT_NE(frameAt, std::string::npos);
    ASSERT_NE(anchorAt, std::string::npos) << "the GL/2 frame is not anchored at the printable origin";
    ASSERT_NE(bitmapAt, std::string::npos) << "the bitmap is not placed one dot in from the printable origin";
    // One logical page, after the orientation that it takes and before what is placed on it.
    EXPECT_EQ(job.find(esc + "&a10W", blockAt + 1), std::string::npos);
    EXPECT_LT(orientationAt, blockAt);
    EXPECT_LT(blockAt, anchorAt);
    EXPECT_LT(anchorAt, bitmapAt);
  }
}

TEST(Geometry, PclXlPageOriginIsThePrintableOrigin) {
  TempDir dir("geometryxl");
  const std::string bitmap = SampleBitmap();
  for (const Row& row : kRows) {
    SCOPED_TRACE(RowName(row));
    const Geometry g = GeometryOf(row);
    const std::string job = PlayFrame(dir, TRV_DRIVER_DATA_FILE_PCLXL, row, bitmap);
    ASSERT_FALSE(job.empty());
    const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // SetPageOrigin (0x75) with PageOrigin (42): the printable origin; the bitmap's cursor
    // (SetCursor 0x6B, Point 76) is its device position from there.  BeginPage (0x43) names the
    // paper (MediaSize 37, a ubyte array) and turns the page (Orientation 40: 0 portrait,
    // 1 landscape, 2 and 3 the turned ones).
    bool origin = false;
    bool cursor = false;
    int pages = 0;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind != pclxl_test::Record::kOperator) continue;
      if (record.tag == 0x43) {
        ++pages;
        const pclxl_test::Attribute* size = record.Find(37);
        const pclxl_test::Attribute* orientation = record.Find(40);
        ASSERT_NE(size, nullptr);
        ASSERT_NE(orientation, nullptr);
        ASSERT_EQ(orientation->values.size(), 1u);
        EXPECT_EQ(orientation->values[0], row.degrees / 90);
        std::string name;
        for (double value : size->values) name += static_cast<char>(value);
        EXPECT_EQ(name, row.paper.xlName);
        EXPECT_EQ(record.Find(47), nullptr) << "a listed paper goes by its name, not as a custom size";
        continue;
      }
      const pclxl_test::Attribute* point = record.Find(record.tag == 0x75 ? 42 : 76);
      if (!point || point->values.size() != 2) continue;
      if (record.tag == 0x75) {
        EXPECT_EQ(point->values[0], g.margin);
        EXPECT_EQ(point->values[1], g.margin);
        origin = true;
      } else if (record.tag == 0x6B && point->values[0] == 1 && point->values[1] == 1) {
        cursor = true;
      }
    }
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(origin);
    EXPECT_TRUE(cursor);
  }
}

// A custom paper goes as CustomMediaSize in inches, the sheet as it is fed (width by length)
// whichever way the page is turned: the interpreter lays the sheet out from this pair and turns
// the page on it by the orientation.
TEST(Geometry, PclXlCustomPaperIsTheSheetAsFedInInches) {
  TempDir dir("geometryxlcustom");
  const Paper custom{"custom", 5000, 7000, ""};
  for (const Row& row : {Row{custom, "portrait", 0, 600, "auto"}, Row{custom, "landscape", 90, 300, "Tray 1"},
                         Row{custom, "270", 270, 1200, "Tray 2"}}) {
    SCOPED_TRACE(RowName(row));
    const std::string job = PlayFrame(dir, TRV_DRIVER_DATA_FILE_PCLXL, row, SampleBitmap(), "width=1270 length=1778");
    ASSERT_FALSE(job.empty());
    const pclxl_test::Decoded decoded = pclxl_test::Decode(job);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    int pages = 0;
    for (const pclxl_test::Record& record : decoded.records) {
      if (record.kind != pclxl_test::Record::kOperator || record.tag != 0x43) continue;
      ++pages;
      EXPECT_EQ(record.Find(37), nullptr);
      const pclxl_test::Attribute* size = record.Find(47);
      const pclxl_test::Attribute* units = record.Find(48);
      ASSERT_NE(size, nullptr);
      ASSERT_NE(units, nullptr);
      EXPECT_EQ(size->type, 0xD5);  // real32 point
      ASSERT_EQ(size->values.size(), 2u);
      EXPECT_NEAR(size->values[0], 5.0, 0.01);
      EXPECT_NEAR(size->values[1], 7.0, 0.01);
      EXPECT_EQ(units->values, std::vector<double>{0});  // inches
      EXPECT_EQ(record.Find(40)->values, std::vector<double>{double(row.degrees / 90)});
    }
    EXPECT_EQ(pages, 1);
  }
}

// The first and last rows and columns of the page that are dark across most of its height or
// width: the frame's edges.
struct Edges {
  int left = -1;
  int right = -1;
  int top = -1;
  int bottom = -1;
};

Edges FindEdges(const ghostscript::Page& page) {
  Edges edges;
  std::vector<int> columns(static_cast<size_t>(page.width), 0);
  std::vector<int> lines(static_cast<size_t>(page.height), 0);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.Gray(x, y) < 192) {
        ++columns[static_cast<size_t>(x)];
        ++lines[static_cast<size_t>(y)];
      }
    }
  }
  for (int x = 0; x < page.width; ++x) {
    if (columns[static_cast<size_t>(x)] * 2 > page.height) {
      if (edges.left < 0) edges.left = x;
      edges.right = x;
    }
  }
  for (int y = 0; y < page.height; ++y) {
    if (lines[static_cast<size_t>(y)] * 2 > page.width) {
      if (edges.top < 0) edges.top = y;
      edges.bottom = y;
    }
  }
  return edges;
}

TEST(Geometry, PostScriptFrameLandsOnThePrintableAreaInGhostscript) {
  TempDir dir("geometryps");
  const std::string bitmap = SampleBitmap();
  constexpr int kRender = 150;
  for (const Row& row : kRows) {
    SCOPED_TRACE(RowName(row));
    const Geometry g = GeometryOf(row);
    const std::string job = PlayFrame(dir, TRV_DRIVER_DATA_FILE_PS, row, bitmap);
    ASSERT_FALSE(job.empty());
    ghostscript::Options options;
    options.resolution = kRender;
    const ghostscript::Result result = ghostscript::Run(job, options);
    ASSERT_TRUE(result.Ok()) << result.output;
    ASSERT_EQ(result.pages.size(), 1u);
    const ghostscript::Page& page = result.pages[0];
    // The page as Ghostscript lays it out, in the page's own orientation or as the sheet is fed.
    const bool turned = (page.width > page.height) != (g.sheetWidth > g.sheetHeight);
    const int across = turned ? g.sheetHeight : g.sheetWidth;
    const int down = turned ? g.sheetWidth : g.sheetHeight;
    auto pixels = [&](double dots) { return dots * kRender / row.resolution; };
    // /PageSize is in whole points, rounded (JIS B5's 728.5 points make 729): up to half a point
    // (1.04 pixels here) and Ghostscript's half a pixel off the paper's own size.
    EXPECT_NEAR(page.width, pixels(across), 1.6);
    EXPECT_NEAR(page.height, pixels(down), 1.6);
    // The margins are the same on every side, so the frame lies 1/6 inch and one dot in from
    // every edge whichever way the page is turned.
    const Edges edges = FindEdges(page);
    EXPECT_NEAR(edges.left, pixels(g.margin + 1), 1.0);
    EXPECT_NEAR(edges.top, pixels(g.margin + 1), 1.0);
    EXPECT_NEAR(edges.right, pixels(across - g.margin - 2), 1.0);
    EXPECT_NEAR(edges.bottom, pixels(down - g.margin - 2), 1.0);
  }
}

}  // namespace
