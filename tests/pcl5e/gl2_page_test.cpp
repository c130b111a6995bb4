// The first page with marks, through the printer peripheral: the PJL writer frames the job and
// the PCL 5e generator draws a black rectangle with a brush and no pen on Letter at 600 dpi.
// The whole job is compared byte for byte, from the PJL header to the trailer.
#include "engine/core/attribute_composite.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/printer.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/color_paint.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/rectangle_graphic.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/support/pjl_testing.h"

#include <string>

namespace {

class GL2Page : public PjlFixture {
 protected:
  void SetUp() override {
    PjlFixture::SetUp();
    printer_ = new GPrinter(RWCString("Printer"), nullptr, nullptr, 353);
    holder_ = GCountedHandle(printer_);
    printer_->AddChild(new GPJL(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter));
    GPcl5e offered(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
    ASSERT_EQ(offered.SendToHandler(printer_), kStatusOk);
  }
  void TearDown() override {
    holder_.Reset();
    PjlFixture::TearDown();
  }
  void Send(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(printer_->ProcessCommand(command));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
  }
  // A graphic's bundle: a solid black brush and no pen.
  static GGraphicBundle* BlackBrushOnly() {
    GGraphicBundle* bundle = new GGraphicBundle;
    bundle->SetBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), 0));
    bundle->SetPen(new GNoPen);
    return bundle;
  }

  GPrinter* printer_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(GL2Page, BlackRectangleOnLetter) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  Send(start);
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));
  // One inch square at one inch from the printable area's corner: 600 x 600 dots.
  Send(new GRectangleGraphic(GRect{600, 600, 1200, 1200}, BlackBrushOnly()));
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Send(new GDocumentEnd);

  const std::string pjlHeader = std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                                "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  // Reset, unit of measure and raster resolution at 600 dpi.
  const std::string jobStart =
      "\x1b"
      "E"
      "\x1b&u600D"
      "\x1b*t600R";
  // Orientation, page number, size code, default offsets, top margin default; the dither phase
  // and the pattern reference point; the frame of the printable area in decipoints; the cursor
  // at the top margin.
  const std::string letter =
      "\x1b&l0O"
      "\x1b&a0P"
      "\x1b&l2A"
      "\x1b&l0u0Z"
      "\x1b&l0E"
      "\x1b*p1x14Y"
      "\x1b*pR"
      "\x1b*c5880x7680Y"
      "\x1b*p0x100Y"
      "\x1b*c0T";
  // Source transparent for the drawing; GL/2 with one unit per dot; the black fill (100 %
  // shading); the rectangle as one relative fill from its corner; back to PCL.
  const std::string rectangle = "\x1b*v0N" + GL2SetUp() +
                                "FT10,100CF2"
                                "PU600,600RR600,600"
                                "\x1b%0A";
  const std::string pageEnd = "\x1b&l1X\x0c";
  const std::string trailer = std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel();
  EXPECT_EQ(channel_->Bytes(), pjlHeader + jobStart + letter + rectangle + pageEnd + trailer);
}

}  // namespace
