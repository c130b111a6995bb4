// Whole jobs of the document structure under Ghostscript: header, page set-ups with the page
// matrix, page trailers and trailer as the generator orders them, rendered at 72 dpi (one
// pixel a point) and checked for errors, page reports, page sizes and where a square lands.
#include "engine/postscript/pslib_document.h"
#include "engine/postscript/pslib_page_device.h"
#include "tests/postscript/ps_rig.h"
#include "tests/support/ghostscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shape {
  uint16_t width = 612;
  uint16_t height = 792;
  uint8_t orientation = 0;
  bool mirror = false;
  bool eightBit = false;
  int pages = 1;
  std::string drawing;  // each page's own PostScript, in device pixels
};

// The features the generator sets at the document start when the job leaves them out.
std::string MakeJob(const Shape& shape) {
  psrig::StringSink sink;
  PslibWriter writer(&sink);
  writer.eightBitMode = shape.eightBit;
  writer.errorHandler = true;
  writer.levelCheckPending = true;
  PslibSetDeferredMediaSelection(writer, 1);
  PslibSetResolution(writer, 600, 600);
  PslibSetPreRenderingEnhance(writer, 1);
  PslibSetCopies(writer, 1);
  PslibSetCollate(writer, 0);
  PslibSetDuplex(writer, 0);
  PslibSetPostRenderingEnhance(writer, 4);
  PslibSetHalftone(writer, true);
  PslibSetMirror(writer, shape.mirror);
  PslibSetOrientation(writer, shape.orientation);
  PslibSetPageSize(writer, shape.width, shape.height);
  PslibWriteDocumentHeader(writer, true);
  for (int page = 0; page < shape.pages; ++page) {
    PslibWritePageSetup(writer);
    PslibSetPageMatrix(writer);
    psrig::Put(writer, shape.drawing);
    PslibWritePageTrailer(writer);
  }
  PslibWriteTrailer(writer, true);
  PslibFlush(writer);
  return sink.text;
}

std::vector<std::string> Reports(int pages) {
  std::vector<std::string> reports;
  for (int n = 1; n <= pages; ++n) reports.push_back("%%[Page: " + std::to_string(n) + "]%%");
  reports.push_back("%%[LastPage]%%");
  return reports;
}

TEST(DocumentRender, TwoEmptyLetterPages) {
  for (bool eightBit : {false, true}) {
    SCOPED_TRACE(eightBit);
    Shape shape;
    shape.pages = 2;
    shape.eightBit = eightBit;
    ghostscript::Result result = ghostscript::Run(MakeJob(shape));
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, Reports(2)) << result.output;
    ASSERT_EQ(result.pages.size(), 2u) << result.output;
    for (const ghostscript::Page& page : result.pages) {
      EXPECT_EQ(page.width, 612);
      EXPECT_EQ(page.height, 792);
      EXPECT_TRUE(page.IsWhite(306, 396));
    }
  }
}

// One inch square at the device's top-left corner: 600 pixels at 600 dpi, 72 points.
const char kSquare[] = "0 0 600 600 rectfill\r\n";

TEST(DocumentRender, PortraitPageMatrixPutsTheDeviceOriginTopLeft) {
  struct Case {
    const char* name;
    uint8_t orientation;
    bool mirror;
    int width;  // the page Ghostscript made
    int height;
    int squareX;  // a pixel inside the square, and one that stays white
    int whiteX;
  };
  const Case cases[] = {
      {"portrait", 0, false, 420, 595, 10, 410},
      {"mirrored", 0, true, 420, 595, 410, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape shape;
    shape.width = 420;
    shape.height = 595;
    shape.orientation = c.orientation;
    shape.mirror = c.mirror;
    shape.drawing = kSquare;
    ghostscript::Result result = ghostscript::Run(MakeJob(shape));
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, Reports(1)) << result.output;
    ASSERT_EQ(result.pages.size(), 1u) << result.output;
    const ghostscript::Page& page = result.pages[0];
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    EXPECT_TRUE(page.IsBlack(c.squareX, 10));
    EXPECT_TRUE(page.IsBlack(c.squareX, 60));
    EXPECT_TRUE(page.IsWhite(c.squareX, 90));  // below the square
    EXPECT_TRUE(page.IsWhite(c.whiteX, 10));
  }
}

// A landscape paper: the page-device block turns the page and the procset's AF turns the
// default matrix with it; the page matrix undoes that turn, so driver space lies on the sheet as
// it is seen: a bar two inches across and half an inch down from the device origin stands at
// the top left of a 90-degree page and, turned half round, at the bottom right of a 270-degree
// one.
TEST(DocumentRender, LandscapePageIsUpright) {
  struct Case {
    const char* name;
    uint8_t orientation;
    int inkX, inkY;      // inside the bar
    int blankX, blankY;  // below the bar's near end, where a turned bar would run
  };
  const Case cases[] = {
      {"90", 1, 130, 20, 20, 60},
      {"270", 3, 595 - 130, 420 - 20, 595 - 20, 420 - 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape shape;
    shape.width = 420;
    shape.height = 595;
    shape.orientation = c.orientation;
    shape.drawing = "0 0 1200 300 rectfill\r\n";
    ghostscript::Result result = ghostscript::Run(MakeJob(shape));
    EXPECT_TRUE(result.Ok()) << result.output;
    EXPECT_EQ(result.pageReports, Reports(1)) << result.output;
    ASSERT_EQ(result.pages.size(), 1u) << result.output;
    const ghostscript::Page& page = result.pages[0];
    EXPECT_EQ(page.width, 595);
    EXPECT_EQ(page.height, 420);
    EXPECT_TRUE(page.IsBlack(c.inkX, c.inkY));
    EXPECT_TRUE(page.IsWhite(c.blankX, c.blankY));
    EXPECT_TRUE(page.IsWhite(297, 210));
  }
}

}  // namespace
