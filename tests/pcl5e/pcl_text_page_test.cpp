// A page of text through the printer peripheral, compared byte for byte from the PJL header to
// the trailer: one line in a printer-resident font of the printer's device-font lists and one
// in a TrueType soft font, whose header and characters go ahead of its selection.
#include "engine/core/attribute_keys.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/printer.h"
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/services/unicode.h"
#include "tests/fonts/font_factory.h"
#include "tests/fonts/memory_pool.h"
#include "tests/pcl5e/gl2_rig.h"
#include "tests/pcl5e/truetype_rig.h"
#include "tests/support/pjl_testing.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pcltruetype;

// The font tests' factory without a bitmap font manager: the synthetic fonts have no platform
// font to render, so glyphs have no placement and are classed by their cells.
class TextPageFactory : public fonttest::FontFactory {
 public:
  GBitmapFontManager* CreateBitmapFontManager() override { return nullptr; }
};

class PclTextPage : public ::testing::Test {
 protected:
  void SetUp() override {
    EngHostSetTimeZoneBias(0);
    EngHostSetClock(kPjlTestClock);
    factory_.SetTimeZoneBias(90);
    ASSERT_EQ(channel_.Open(RWWString(u"Doc")), kStatusOk);
    GConfiguration* configuration = new GConfiguration(keys::peripheral::kConfiguration);
    auto* lists = new GDeviceFontListComposite;
    lists->SetKey(keys::printer::kDeviceFontLists);
    auto* internal = new GDeviceFontList(1);
    // A scalable Courier for Windows Latin 1 text, selected by its select string.
    internal->Add(GDeviceFontDescription(RWCString("Courier"), RWCString("#1B(s0p#PITCHh#HEIGHTv0s0b4099T"), 4, {4},
                                         400, 0, 48, 1, 1, 0, 0, 1));
    lists->AddList(internal);
    configuration->AddChild(lists);
    printer_ = new GPrinter(RWCString("Printer"), nullptr, configuration, 353);
    holder_ = GCountedHandle(printer_);
    printer_->AddChild(new GPJL(RWCString("PJL"), nullptr, nullptr, keys::peripherals::kPjlWriter));
    GPcl5e offered(RWCString("PCL"), nullptr, MakePcl5eConfiguration(), keys::peripherals::kGenerator);
    ASSERT_EQ(offered.SendToHandler(printer_), kStatusOk);
  }
  void TearDown() override {
    holder_.Reset();
    GUnicodeConverter::DestroyInstance();
    EngHostUseSystemClock();
  }
  void Send(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(printer_->ProcessCommand(command));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
  }

  TextPageFactory factory_;
  fonttest::MemoryPool pool_;
  GMemoryChannel channel_;
  GPrinter* printer_ = nullptr;
  GCountedHandle holder_;
};

TEST_F(PclTextPage, ResidentAndTrueTypeLinesFromHeaderToTrailer) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(&channel_);
  Send(start);
  GState* page = new GState(keys::peripheral::kPageState);
  page->AddChild(MakeLetter());
  Send(new GPageStart(page, 0));

  // Courier 100 dots high, wanted printer-resident, 60 dots a character.
  GFontInfo courier;
  courier.faceName = RWCString("Courier");
  courier.weight = 400;
  courier.encoding = GEncoding::kWindowsLatin1;
  courier.height = 100;
  courier.ascent = 80;
  courier.maxWidth = 60;
  courier.averageWidth = 60;
  courier.fixedPitch = 1;
  courier.firstChar = 32;
  courier.lastChar = 255;
  GFontInstanceSpec resident;
  resident.weight = 400;
  resident.renderFlags = GFontInstanceSpec::kResidentFont;
  GFont* courierFont = new fonttest::TestFont(new fonttest::TestFontImp(nullptr, courier, resident, 3), nullptr);
  const int16_t courierAdvances[] = {60, 60, 60, 60, 60};
  Send(new GTextStringGraphic(courierFont, GEncoding::kWindowsLatin1, "Hello", courierAdvances, 5, {1000, 1000},
                              nullptr, nullptr));

  // The synthetic TrueType font (40 dots high): 'A' has no glyph of its own (glyph 0), the
  // space is glyph 1; neither has a program.
  const std::vector<ttbuild::Table> tables = HeaderTables();
  FontBytes image = ttbuild::Image(tables);
  GFont* trueType = new GTTFont(Record(&image));
  const char16_t text[] = u"A ";
  const int16_t advances[] = {30, 30};
  auto* graphic =
      new GTextStringGraphic(trueType, GEncoding::kUnicode, text, advances, 2, {1000, 1200}, nullptr, nullptr);
  GCountedHandle keep(graphic);
  Send(new GTextStringGraphic(*graphic));
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(trueType->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  const int32_t id = record->GetFontId();
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Send(new GDocumentEnd);

  const std::string pjlHeader = std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine() +
                                "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string jobStart =
      "\x1b"
      "E"
      "\x1b&u600D"
      "\x1b*t600R";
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
  // Symbol set 19U for Windows Latin 1, the select string with 10 characters an inch at 12
  // points; source transparent and the black fill; the fixed-pitch line as one run.
  const std::string courierLine =
      "\x1b(19U"
      "\x1b(s0p10.00h12.00v0s0b4099T"
      "\x1b*v0N\x1b*v0T"
      "\x1b*p900x1000YHello";
  // The soft font: its ID and header, then its two characters, then the selection at 40 dots
  // (480 hundredths of a point, 4.75 points to the quarter) and the characters one by one.
  const std::string fontId = "\x1b*c" + Id(id) + "D";
  const std::string trueTypeLine = fontId + "\x1b)s296W" + Format15Header(id, tables) + fontId + EmptyCharacter(65, 0) +
                                   EmptyCharacter(32, 1) + "\x1b(16A\x1b(s1p4.75V\x1b(" + Id(id) + "X" +
                                   "\x1b*p900x1200YA\x1b*p930X ";
  const std::string pageEnd = "\x1b&l1X\x0c";
  // The job's end deletes the soft font.
  const std::string fontsDeleted = "\x1b*c" + Id(id) + "d2F";
  const std::string trailer = std::string(PjlUel()) + "@PJL EOJ NAME=\"Doc\"\r\n" + PjlUel();
  EXPECT_EQ(channel_.Bytes(),
            pjlHeader + jobStart + letter + courierLine + trueTypeLine + pageEnd + fontsDeleted + trailer);
}

}  // namespace
