// The standard procset under Ghostscript: the prolog, then one small hand-written page per
// group of operators, rendered at 72 dpi (one unit a pixel) and probed at pixels that follow
// from the operands.  None may raise an error.
#include "tests/postscript/ps_rig.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

// jpeglib.h uses FILE and size_t without declaring them.
#include <cstdio>

#include <jpeglib.h>

#include <string>
#include <vector>

namespace {

using psrig::Job;
using psrig::JobShape;
using psrig::Put;

// Renders the job and expects one clean page.
ghostscript::Page RenderOne(const std::string& job) {
  ghostscript::Result result = ghostscript::Run(job);
  EXPECT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.pageReports, (std::vector<std::string>{"%%[Page: 1]%%", "%%[LastPage]%%"})) << result.output;
  EXPECT_EQ(result.pages.size(), 1u) << result.output;
  if (result.pages.empty()) return ghostscript::Page();
  return result.pages[0];
}

struct Probe {
  int x;
  int y;
  bool black;
};

void ExpectProbes(const ghostscript::Page& page, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    if (p.black) {
      EXPECT_TRUE(page.IsBlack(p.x, p.y)) << p.x << "," << p.y << " gray " << page.Gray(p.x, p.y);
    } else {
      EXPECT_TRUE(page.IsWhite(p.x, p.y)) << p.x << "," << p.y << " gray " << page.Gray(p.x, p.y);
    }
  }
}

bool IsColor(const ghostscript::Page& page, int x, int y, int r, int g, int b) {
  std::vector<int> p = page.At(x, y);
  return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

TEST(ProcSetRenderTest, Paths) {
  ghostscript::Page page = RenderOne(Job(
      // A rectangle filled grey with the black pen of the initial state.
      "128 F\r\nO\r\n20 20 10 10 B\r\n"
      // Without a pen the first Q moves and the others draw: a filled triangle.
      "I\r\n0 F\r\nO\r\n50 10 Q\r\n90 10 Q\r\n90 50 Q\r\nN\r\nP\r\n"
      // Lines read from the data after M, closed with N.
      "O\r\n10 60 Q\r\n3 c M\r\n60 60 60 90 10 90\r\nN\r\nP\r\n"
      // One Bezier read after BZ, dipping to y 90 between x 110 and 150.
      "O\r\n110 60 Q\r\n3 c BZ\r\n110 100 150 100 150 60\r\nN\r\nP\r\n"
      // Two rectangle paths painted together.
      "O\r\n20 20 10 110 BP\r\n20 20 40 110 BP\r\nP\r\n"));
  EXPECT_NEAR(page.Gray(20, 20), 128, 8);
  ExpectProbes(page, {{10, 20, true},
                      {30, 20, true},
                      {20, 10, true},
                      {5, 20, false},
                      {80, 20, true},
                      {55, 45, false},
                      {35, 75, true},
                      {65, 75, false},
                      {130, 75, true},
                      {130, 95, false},
                      {20, 120, true},
                      {50, 120, true},
                      {35, 120, false}});
}

TEST(ProcSetRenderTest, Shapes) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n0 F\r\n"
                    // Ellipse in 10 10 50 30.
                    "O\r\n10 10 50 30 b D\r\nP\r\n"
                    // Rounded rectangle 60 10 100 50 with 20 x 20 corners.
                    "O\r\n60 10 100 50 b 20 20 d AB\r\nP\r\n"
                    // Pies around 30 80 from angle 0 to the top: clockwise on the page leaves out the upper
                    // right quadrant, counter-clockwise draws only it.
                    "1 a\r\nO\r\n50 80 30 60 10 60 50 100 b AA\r\nP\r\n"
                    "0 a\r\nO\r\n170 80 150 60 130 60 170 100 b AA\r\nP\r\n"
                    // Chord of 60 60 100 100 from angle 0 down to 90: the segment beyond x + y = 180.
                    "1 a\r\nO\r\n100 80 80 100 60 60 100 100 b C\r\nP\r\n"
                    // An open arc stroked: three quarters clockwise from angle 0.
                    "E\r\n0 J\r\n3 V\r\nO\r\n150 30 130 10 110 10 150 50 b A\r\nP\r\n"));
  ExpectProbes(page, {{30, 20, true},
                      {12, 12, false},
                      {46, 20, true},
                      {80, 30, true},
                      {61, 11, false},
                      {80, 11, true},
                      {40, 70, false},
                      {20, 90, true},
                      {20, 70, true},
                      {40, 90, true},
                      {160, 70, true},
                      {140, 90, false},
                      {93, 93, true},
                      {85, 85, false},
                      {130, 50, true},
                      {144, 16, false},
                      {110, 30, true}});
}

TEST(ProcSetRenderTest, BrushesAndPens) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n255 0 0 H\r\nO\r\n20 20 10 10 B\r\n"
                    "E\r\n0 0 255 L\r\n5 V\r\nO\r\n20 20 40 10 B\r\n"
                    "100 J\r\n1 V\r\nO\r\n20 20 70 10 B\r\n"
                    // A dashed line: 10 on, 10 off.
                    "0 J\r\n3 V\r\n[10 10 ]W\r\nO\r\n10 60 Q\r\n1 c M\r\n110 60\r\nP\r\n[]W\r\n"
                    // Butt and square caps on a thick line ending at x 30.
                    "10 V\r\n0 AH\r\nO\r\n10 90 Q\r\n1 c M\r\n30 90\r\nP\r\n"
                    "2 AH\r\nO\r\n10 110 Q\r\n1 c M\r\n30 110\r\nP\r\n"
                    "1 AI\r\n4 AJ\r\n0 AH\r\n"));
  EXPECT_TRUE(IsColor(page, 20, 20, 255, 0, 0));
  EXPECT_TRUE(IsColor(page, 40, 20, 0, 0, 255));
  EXPECT_TRUE(page.IsWhite(50, 20));
  EXPECT_NEAR(page.Gray(70, 20), 100, 8);
  ExpectProbes(page,
               {{15, 60, true}, {25, 60, false}, {35, 60, true}, {33, 90, false}, {33, 110, true}, {20, 90, true}});
}

TEST(ProcSetRenderTest, FillAndClipModes) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n0 F\r\n"
                    // Even-odd leaves the inner square open; non-zero winding fills it.
                    "1 T\r\nO\r\n80 80 10 10 BP\r\n20 20 40 40 BP\r\nP\r\n"
                    "0 T\r\nO\r\n80 80 110 10 BP\r\n20 20 140 40 BP\r\nP\r\n"
                    // A rectangle clip, then everything outside another rectangle.
                    "0 e 40 40 10 110 CB\r\nO\r\n200 90 0 100 B\r\nY\r\n"
                    "1 e 40 40 110 110 CB\r\nO\r\n100 90 100 100 B\r\nY\r\n"
                    // A path clip with the even-odd rule.
                    "0 U\r\nO\r\n20 20 60 160 BP\r\n0 e AG\r\nO\r\n200 40 0 150 B\r\nY\r\n"));
  ExpectProbes(page, {{20, 20, true},
                      {50, 50, false},
                      {150, 50, true},
                      {30, 130, true},
                      {60, 130, false},
                      {130, 130, false},
                      {105, 130, true},
                      {70, 170, true},
                      {55, 170, false},
                      {90, 170, false}});
}

// An 8 x 2 one-bit image, rows F0 and 0F, drawn at 20 20 as 40 x 20 with the given raster
// operation in a red brush.
std::string MaskImage(int rop, int x) {
  return std::to_string(rop) + " R3\r\n" + std::to_string(x) +
         " 20 Q\r\n0 h 1 i 8 j 2 k 40 20 g AP\r\n0 2 0 1 AQ\r\n0 l \r\nF00F>\r\nAR\r\n";
}

TEST(ProcSetRenderTest, TransparencyAndRasterOperations) {
  ghostscript::Page page =
      RenderOne(Job("255 0 0 H\r\n1 Z\r\n" + MaskImage(136, 10) + MaskImage(226, 60) + "0 Z\r\n" + MaskImage(204, 110) +
                    // Raster operation 170 leaves the destination alone.
                    "170 R3\r\n0 F\r\nO\r\n20 20 10 100 B\r\n204 R3\r\n"));
  // 136 paints where the source bits are 0, 226 where they are 1; 204 draws the image itself.
  EXPECT_TRUE(page.IsWhite(15, 25));
  EXPECT_TRUE(IsColor(page, 35, 25, 255, 0, 0));
  EXPECT_TRUE(IsColor(page, 15, 35, 255, 0, 0));
  EXPECT_TRUE(page.IsWhite(35, 35));
  EXPECT_TRUE(IsColor(page, 65, 25, 255, 0, 0));
  EXPECT_TRUE(page.IsWhite(85, 25));
  EXPECT_TRUE(page.IsWhite(115, 25));
  EXPECT_TRUE(page.IsBlack(135, 25));
  EXPECT_TRUE(page.IsWhite(20, 110));
}

// A raster operation that leaves the destination as it is under the brush's or pen's colour
// paints nothing with it, as GDI, PCL 5e and PCL XL leave the page: XOR (90) under black, AND
// (160) under white; AND under black paints black.
TEST(ProcSetRenderTest, RasterOperationsKeepThePageUnderTheirNeutralColour) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n90 R3\r\n0 F\r\nO\r\n30 30 10 10 B\r\n"                           // black XOR: nothing
                    "0 0 0 H\r\nO\r\n30 30 50 10 B\r\n"                                     // black XOR in RGB: nothing
                    "160 R3\r\n255 F\r\nO\r\n30 30 90 10 B\r\n"                             // white AND: nothing
                    "0 F\r\nO\r\n30 30 130 10 B\r\n"                                        // black AND: black
                    "E\r\n90 R3\r\n0 J\r\n8 V\r\nO\r\n10 80 Q\r\n1 c M\r\n150 80\r\nP\r\n"  // black XOR pen: nothing
                    "204 R3\r\n"));
  ExpectProbes(page, {{25, 25, false}, {65, 25, false}, {105, 25, false}, {145, 25, true}, {80, 80, false}});
}

TEST(ProcSetRenderTest, TransformsAndTheTurnedMatrixOfAWidePage) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n0 F\r\n"
                    "gsave\r50 50 AE\r\n2 2 AC\r\nO\r\n10 10 0 0 BP\r\nP\r\ngrestore\r"
                    "gsave\r100 100 AE\r\n90 AD\r\nO\r\n20 10 0 0 BP\r\nP\r\ngrestore\r"
                    "gsave\rAF\r\nO\r\n10 10 5 5 BP\r\nP\r\ngrestore\r"));
  ExpectProbes(page,
               {{60, 60, true}, {45, 45, false}, {72, 60, false}, {95, 110, true}, {110, 95, false}, {10, 190, true}});

  // On a page wider than high, AF turns the default matrix: user x runs up the page from the
  // lower right corner and user y leftwards.
  JobShape wide;
  wide.width = 300;
  wide.height = 200;
  wide.pageMatrix = false;
  ghostscript::Page turned = RenderOne(Job("I\r\n0 F\r\nAF\r\nO\r\n10 10 5 5 BP\r\nP\r\n", wide));
  EXPECT_EQ(turned.width, 300);
  ExpectProbes(turned, {{290, 190, true}, {10, 190, false}, {290, 10, false}});
}

TEST(ProcSetRenderTest, RestoringPpSaveKeepsTheBrushAndPen) {
  ghostscript::Page page =
      RenderOne(Job("I\r\n255 0 0 H\r\n/pp_save save def\r\n0 0 255 H\r\npp_save restore\r\n"
                    "O\r\n20 20 10 10 B\r\n"
                    // Any other save object restores the state it saved.
                    "/other save def\r\n0 255 0 H\r\nother restore\r\nO\r\n20 20 40 10 B\r\n"));
  EXPECT_TRUE(IsColor(page, 20, 20, 0, 0, 255));
  EXPECT_TRUE(IsColor(page, 50, 20, 0, 0, 255));
}

TEST(ProcSetRenderTest, ColourSpaces) {
  ghostscript::Page page = RenderOne(Job(
      // Two RGB pixels, red and green.
      "1 AK\r\n20 20 Q\r\n0 h 8 i 2 j 1 k 20 10 g AP\r\n0 1 0 1 AQ\r\n0 l \r\nFF000000FF00>\r\nAR\r\n"
      // A palette of blue and yellow for a one-bit image.
      "1 8 <0000FFFFFF00>AL\r\n20 60 Q\r\n1 h 1 i 2 j 1 k 20 10 g AP\r\n0 1 0 1 AQ\r\n0 l \r\n40>\r\nAR\r\n"
      // A grey palette for a four-bit image: entries 0 and 15 black, the rest white.
      "0 8 <00FFFFFFFFFFFFFFFFFFFFFFFFFFFF00>AL\r\n20 100 Q\r\n1 h 4 i 2 j 1 k 20 10 g AP\r\n"
      "0 1 0 1 AQ\r\n0 l \r\n0F>\r\nAR\r\n"
      "0 AK\r\n"));
  EXPECT_TRUE(IsColor(page, 25, 25, 255, 0, 0));
  EXPECT_TRUE(IsColor(page, 35, 25, 0, 255, 0));
  EXPECT_TRUE(IsColor(page, 25, 65, 0, 0, 255));
  EXPECT_TRUE(IsColor(page, 35, 65, 255, 255, 0));
  EXPECT_TRUE(page.IsBlack(25, 105));
  EXPECT_TRUE(page.IsBlack(35, 105));
}

// A 4 x 2 grey image: black, white, black, white over white, black, white, black.
const uint8_t kChecker[] = {0x00, 0xFF, 0x04, 0xFF, 0xFF, 0x1B, 0xFF, 0x00};

// Run-length data of the same rows: four literal bytes, then the second row as literals too,
// and the end-of-data code where the data mode carries it.
const uint8_t kCheckerRunLength[] = {0x03, 0x00, 0xFF, 0x04, 0xFF, 0x03, 0xFF, 0x1B, 0xFF, 0x00};

std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& gray) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(&gray[static_cast<size_t>(y * width)]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// One image at x 20 + 50 * slot, y 20: 4 x 2 pixels as 40 x 20, its data through the writer
// in the job's data mode.  Compression 1 is run-length, 2 DCT.
void Image(PslibWriter& writer, int slot, int compression, const std::vector<uint8_t>& data, int width = 4,
           int height = 2) {
  int decoder = writer.eightBitMode ? 0 : writer.ascii85Mode ? 2 : 1;
  Put(writer, std::to_string(20 + 50 * slot) + " 20 Q\r\n0 h 8 i " + std::to_string(width) + " j " +
                  std::to_string(height) + " k 40 20 g AP\r\n0 " + std::to_string(height) + " " +
                  std::to_string(compression) + " " + std::to_string(decoder) + " AQ\r\n0 l" +
                  (writer.eightBitMode ? "\r\n" : " "));
  PslibBeginData(writer, false);
  // In two pieces: an ASCII85 group is carried across.
  int32_t half = static_cast<int32_t>(data.size() / 2);
  PslibWriteData(writer, data.data(), half);
  PslibWriteData(writer, data.data() + half, static_cast<int32_t>(data.size()) - half);
  PslibEndData(writer, compression, true);
  Put(writer, "AR\r\n");
}

TEST(ProcSetRenderTest, ImagesInEveryDataMode) {
  std::vector<uint8_t> gray(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) gray[static_cast<size_t>(y * 16 + x)] = x < 8 ? 0 : 255;
  }
  std::vector<uint8_t> jpeg = Jpeg(16, 16, gray);
  std::vector<uint8_t> plain(std::begin(kChecker), std::end(kChecker));
  std::vector<uint8_t> runLength(std::begin(kCheckerRunLength), std::end(kCheckerRunLength));
  struct Mode {
    const char* name;
    bool eightBit;
    bool ascii85;
  };
  const Mode modes[] = {{"hex", false, false}, {"ASCII85", false, true}, {"8-bit", true, false}};
  for (const Mode& mode : modes) {
    JobShape shape;
    shape.eightBit = mode.eightBit;
    shape.ascii85 = mode.ascii85;
    ghostscript::Page page = RenderOne(Job(
        [&](PslibWriter& writer) {
          Image(writer, 0, 0, plain);
          Image(writer, 1, 1, runLength);
          Image(writer, 2, 2, jpeg, 16, 16);
          Put(writer, "I\r\n0 F\r\nO\r\n10 10 20 100 B\r\n");
        },
        shape));
    SCOPED_TRACE(mode.name);
    for (int slot = 0; slot < 2; ++slot) {
      int x = 20 + 50 * slot;
      ExpectProbes(page, {{x + 5, 25, true},
                          {x + 15, 25, false},
                          {x + 25, 25, true},
                          {x + 35, 25, false},
                          {x + 5, 35, false},
                          {x + 15, 35, true}});
    }
    ExpectProbes(page, {{125, 30, true}, {155, 30, false}});
    // The scanner went on after every image: the last rectangle is there.
    EXPECT_TRUE(page.IsBlack(25, 105));
  }
}

// A 2 x 2 grey checker pattern scaled to 8 x 8, so 4-pixel cells from the page origin.
void Pattern(PslibWriter& writer) {
  const uint8_t cells[] = {0x00, 0xFF, 0xFF, 0x00};
  int decoder = writer.eightBitMode ? 0 : writer.ascii85Mode ? 2 : 1;
  Put(writer, "0 h 8 i 0 m 2 j 2 k 8 8 g AM\r\n0 2 0 " + std::to_string(decoder) + " AN\r\n4 l ");
  PslibBeginData(writer, false);
  PslibWriteData(writer, cells, 4);
  PslibEndData(writer, 0, true);
  Put(writer, "AO\r\n");
}

TEST(ProcSetRenderTest, PatternsForBrushAndPen) {
  for (bool eightBit : {false, true}) {
    JobShape shape;
    shape.eightBit = eightBit;
    ghostscript::Page page = RenderOne(Job(
        [](PslibWriter& writer) {
          Put(writer, "I\r\n");
          Pattern(writer);
          Put(writer, "G\r\nO\r\n40 40 16 16 B\r\n");
          Pattern(writer);
          Put(writer, "2 K\r\n8 V\r\nE\r\nO\r\n100 20 Q\r\n1 c M\r\n100 100\r\nP\r\n");
          // A one-bit pattern, transparent: its 1 bits leave the grey below.
          Put(writer,
              "I\r\n128 F\r\nO\r\n40 40 16 120 B\r\n"
              "0 h 1 i 1 m 2 j 2 k 8 8 g AM\r\n0 2 0 1 AN\r\n2 l \r\n4080>\r\n"
              "AO\r\nG\r\nO\r\n40 40 16 120 B\r\n");
        },
        shape));
    SCOPED_TRACE(eightBit ? "8-bit" : "hex");
    ExpectProbes(page,
                 {{17, 17, true}, {21, 17, false}, {21, 21, true}, {100, 49, false}, {100, 53, true}, {17, 121, true}});
    EXPECT_NEAR(page.Gray(21, 121), 128, 8);
  }
}

TEST(ProcSetRenderTest, PatternDataInBlocks) {
  // Two blocks of one row each; the pattern is made when the last arrives.
  ghostscript::Page page =
      RenderOne(Job("I\r\n0 h 8 i 0 m 2 j 2 k 8 8 g AM\r\n0 1 0 1 AN\r\n2 l \r\n00FF>\r\n"
                    "1 1 0 1 AN\r\n2 l \r\nFF00>\r\nAO\r\nG\r\nO\r\n40 40 16 16 B\r\n"));
  ExpectProbes(page, {{17, 17, true}, {21, 17, false}, {17, 21, false}, {21, 21, true}});
}

// Helvetica at 40 points: the stem of an "I" runs from 3.8 to 7.4 units right of the glyph
// origin and from the baseline up 28.7 units.
TEST(ProcSetRenderTest, TextShows) {
  ghostscript::Page page =
      RenderOne(Job("0 F\r\n[ 40 0 0 -40 0 0 ] 0 /Helvetica SF\r\nBRUSH_TYPE psisfill pop\r\n"
                    "10 50 Q\r\n<4949>  0  SH\r\n"
                    "10 100 Q\r\n<4949> [50 0 ] 0  XS\r\n"
                    "110 50 Q\r\n<4949> [40 0 ] 0  YS\r\n"
                    "110 140 Q\r\n<4949> [40 -30 0 0 ] 0  XYS\r\n"
                    "10 150 Q\r\n<49>  4  SH\r\n"
                    "10 190 Q\r\n<49>  0  SH\r\n"));
  ExpectProbes(page, {{15, 40, true},
                      {26, 40, true},  // SH: the second I follows at 11.1
                      {15, 90, true},
                      {65, 90, true},   // XS: at 50
                      {26, 90, false},  // not where SH puts it
                      {115, 40, true},
                      {115, 80, true},  // YS: 40 further down
                      {115, 130, true},
                      {155, 100, true},  // XYS: 40 right, 30 up
                      {19, 140, true},   // pseudo-bold widens the stem by 4
                      {19, 180, false},
                      {15, 180, true}});
}

TEST(ProcSetRenderTest, TextInAPatternBrushWithTransparency) {
  ghostscript::Page page = RenderOne(Job([](PslibWriter& writer) {
    Put(writer, "I\r\n");
    Pattern(writer);
    Put(writer,
        "G\r\n1 Z\r\nBRUSH_TYPE psisfill pop\r\n[ 80 0 0 -80 0 0 ] 0 /Helvetica SF\r\n"
        "10 100 Q\r\n<4949> [60 0 ] 0  XS\r\n"
        // A run without advances: each glyph moves on by its own width.
        "10 200 Q\r\n<4949>  0  SH\r\n0 Z\r\n");
  }));
  // The stems are 7 units wide: each holds black and white cells of the pattern.
  auto expectPatterned = [&page](int left, int bottom) {
    int black = 0;
    int white = 0;
    for (int y = bottom - 40; y < bottom - 5; ++y) {
      for (int x = left; x < left + 6; ++x) (page.IsBlack(x, y) ? black : white) += 1;
    }
    EXPECT_GT(black, 40) << left << "," << bottom;
    EXPECT_GT(white, 40) << left << "," << bottom;
  };
  expectPatterned(18, 100);
  EXPECT_TRUE(page.IsBlack(80, 64) || page.IsBlack(80, 68));  // the second stem, at 60
  EXPECT_TRUE(page.IsWhite(40, 80));
  // SH: the second "I" follows at 10 + 22.2 (Helvetica's "I" is 0.278 of the size wide).
  expectPatterned(18, 200);
  expectPatterned(41, 200);
  EXPECT_TRUE(page.IsWhite(60, 180));
}

// "mappings 1": every code shows an "I" except 0x41, which shows "O".
std::string Mapping(int entry) {
  std::string text = "mappings " + std::to_string(entry) + " [";
  for (int code = 0; code < 256; ++code) text += code == 0x41 ? " /O" : " /I";
  return text + " ] put\r\n";
}

TEST(ProcSetRenderTest, SelectAndDefineFonts) {
  ghostscript::Page page =
      RenderOne(Job(Mapping(1) + "mappings 5 [] put\r\n0 F\r\nBRUSH_TYPE psisfill pop\r\n"
                                 // Re-encoded by mapping 1: 0x42 shows an I.
                                 "[ 40 0 0 -40 0 0 ] 0 (Helvetica001) DF\r\n10 50 Q\r\n<42>  0  SH\r\n"
                                 // The same name again, and as a name already defined: it acts as SF.
                                 "[ 40 0 0 -40 0 0 ] 0 (Helvetica001) DF\r\n60 50 Q\r\n<42>  0  SH\r\n"
                                 "[ 40 0 0 -40 0 0 ] 0 /Helvetica001 DF\r\n110 50 Q\r\n<41>  0  SH\r\n"
                                 // Mapping 5 is empty: the base font under the full name, its own encoding.
                                 "[ 40 0 0 -40 0 0 ] 0 (Helvetica005) DF\r\n10 100 Q\r\n<49>  0  SH\r\n"
                                 // SF turned by 90 degrees: the I lies along the baseline.
                                 "[ 40 0 0 -40 0 0 ] 90 /Helvetica SF\r\n60 150 Q\r\n<49>  0  SH\r\n"));
  // The O's left stroke runs from 1.6 to about 5 units right of its origin.
  ExpectProbes(page, {{15, 40, true},
                      {65, 40, true},
                      {113, 36, true},
                      {125, 36, false},
                      {15, 90, true},
                      {75, 155, true},
                      {65, 130, false}});
}

TEST(ProcSetRenderTest, TheNamesOfMsWin35Proc) {
  const char* names[] = {"bd",  "ed",       "ld",    "in",      "tr",   "gs",  "gr",  "rmt",     "rlt", "rct",
                         "st",  "n",        "sm",    "cm",      "cp",   "ARC", "lj",  "lc",      "ml",  "sl",
                         "TR",  "scignore", "sc",    "FC",      "fC",   "HC",  "hC",  "PC",      "pC",  "bR",
                         "bG",  "bB",       "hR",    "hG",      "hB",   "pR",  "pG",  "pB",      "sM",  "mxF",
                         "mxE", "mxUE",     "mxUF",  "PenW",    "iPen", "fBE", "fPP", "iDevRes", "SS",  "RS",
                         "EJ",  "#C",       "FEbuf", "FEglyph", "FE",   "SM",  "SJ"};
  std::string page = "[";
  for (const char* name : names) page += std::string(" /") + name;
  page +=
      " ] { MS_Win35_Proc 1 index known { pop } { (MISSING) print == } ifelse } forall\r\n"
      "256 array FE dup 65 get == 255 get ==\r\n"
      "1 in == 131072 TR == 72 iDevRes eq ==\r\n"
      "gs 255 0 0 FC n 10 10 moveto 20 0 rlt 0 20 rlt -20 0 rlt cp fill gr\r\n"
      "gs 0 0 255 PC 10 sl n 50 20 moveto 30 0 rlt st gr\r\n"
      "SS AF 0 0 277.78 277.78 false false 72 SM 0 0 0 sc n 100 100 moveto 10 0 rlt 0 10 rlt cp fill RS\r\n"
      "4 20 SJ fBE == dxBreak ==\r\n";
  ghostscript::Result result = ghostscript::Run(Job(page));
  ASSERT_TRUE(result.Ok()) << result.output;
  EXPECT_EQ(result.output.find("MISSING"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("/G41\n/GFF\n72\n2.0\ntrue\ntrue\n5.0\n"), std::string::npos) << result.output;
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_TRUE(IsColor(result.pages[0], 20, 20, 255, 0, 0));
  EXPECT_TRUE(IsColor(result.pages[0], 65, 20, 0, 0, 255));
  // SM: from the top left, y downwards, one unit a pixel at 72 dpi.
  EXPECT_TRUE(result.pages[0].IsBlack(105, 105));
}

TEST(ProcSetRenderTest, TheErrorHandlerPrintsTheError) {
  JobShape shape;
  shape.errorHandler = true;
  ghostscript::Options text;
  text.text = true;
  ghostscript::Result result = ghostscript::Run(Job("1 2 3 nosuchcommand\r\n", shape), text);
  EXPECT_NE(result.text.find("ERROR: undefined"), std::string::npos) << result.text;
  EXPECT_NE(result.text.find("OFFENDING COMMAND: nosuchcommand"), std::string::npos) << result.text;
  EXPECT_NE(result.text.find("VIRTUAL MEMORY: "), std::string::npos) << result.text;
  EXPECT_NE(result.text.find("OPERAND STACK:"), std::string::npos) << result.text;
  // The page drawn so far and the error page.
  ghostscript::Result rendered = ghostscript::Run(Job("1 2 3 nosuchcommand\r\n", shape));
  EXPECT_EQ(rendered.pages.size(), 2u);
}

TEST(ProcSetRenderTest, TheHarnessFailsAJobThatPrintsAnError) {
  std::string job = Job("I\r\n0 F\r\nO\r\n20 20 10 10 B\r\n") +
                    "%!PS-Adobe-3.0\r\nshowpage\r\n(%%[Page: 2]%%) =\r\n1 2 nosuchcommand\r\n";
  ghostscript::Result result = ghostscript::Run(job);
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.exitStatus, 0);
  ASSERT_FALSE(result.errorLines.empty()) << result.output;
  EXPECT_EQ(result.errorLines[0], "Error: /undefined in nosuchcommand");
  EXPECT_EQ(result.pageReports, (std::vector<std::string>{"%%[Page: 1]%%", "%%[LastPage]%%", "%%[Page: 2]%%"}));
  EXPECT_EQ(result.pages.size(), 2u);
}

TEST(ProcSetRenderTest, PjlAndTheTaggedBinaryProtocolAreUndone) {
  EXPECT_EQ(ghostscript::StripPjl("\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"
                                  "%!PS\r\nshowpage\r\n\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X"),
            "%!PS\r\nshowpage\r\n");
  EXPECT_EQ(ghostscript::StripPjl("%!PS\r\n"), "%!PS\r\n");
  EXPECT_EQ(ghostscript::UnwrapTaggedBinary(std::string("\x04\x01\x4D%!\x01\x44\x01\x5B x\x80", 12)),
            std::string("%!\x04\x1B x\x80", 7));
}

}  // namespace
