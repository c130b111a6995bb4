// A whole job through the printer peripheral: the PJL writer frames it, the PCL 5e generator
// (offered to the printer, which installs a copy) writes the job start, two blank pages on
// Letter and A4 and their ends into a capturing channel.
#include "engine/core/attribute_composite.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/printer.h"
#include "tests/pcl5e/pcl5e_rig.h"
#include "tests/support/pjl_testing.h"

namespace {

class Pcl5eJob : public PjlFixture {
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
  GCountedHandle Send(GCommand* command) {
    GCountedHandle handle(command);
    return GCountedHandle(printer_->ProcessCommand(command));
  }
  void Page(GMedia* media) {
    GState* settings = new GState(keys::peripheral::kPageState);
    settings->AddChild(media);
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageStart(settings, 0)).Get()));
    EXPECT_FALSE(IsA<GErrorCommand>(Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0)).Get()));
  }

  GPrinter* printer_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(Pcl5eJob, InstalledUnderThePrinter) { EXPECT_TRUE(IsA<GPcl5e>(printer_->GetGenerator())); }

TEST_F(Pcl5eJob, BlankLetterAndA4Pages) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  EXPECT_FALSE(IsA<GErrorCommand>(Send(start).Get()));
  Page(MakeLetter());
  Page(MakeA4());
  EXPECT_FALSE(IsA<GErrorCommand>(Send(new GDocumentEnd).Get()));

  const std::string pjlHeader = std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                                "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  // Reset, unit of measure and raster resolution at 600 dpi.
  const std::string jobStart =
      "\x1b"
      "E"
      "\x1b&u600D"
      "\x1b*t600R";
  // Orientation, page number, size code, default offsets, top margin default; the dither
  // phase (4 - (99 mod 4) = 1) and the pattern reference point; the frame of the printable
  // area in decipoints; the cursor at the top margin.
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
  const std::string a4 =
      "\x1b&l0O"
      "\x1b&a0P"
      "\x1b&l26A"
      "\x1b&l0u0Z"
      "\x1b&l0E"
      "\x1b*p1x14Y"
      "\x1b*pR"
      "\x1b*c5712x8178Y"
      "\x1b*p0x100Y"
      "\x1b*c0T";
  const std::string pageEnd = "\x1b&l1X\x0c";
  const std::string trailer = std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel();
  EXPECT_EQ(channel_->Bytes(), pjlHeader + jobStart + letter + pageEnd + a4 + pageEnd + trailer);
}

}  // namespace
