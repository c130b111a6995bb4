// The Corvane 9100 model drives the PCL 5e generator: a blank page through the model's printer
// on its default medium (Letter, 1/6-inch margins, 600 dpi) with the model's 8-wide dither
// matrix and its capabilities (explicit custom sizes, so no default offsets are sent); a page
// of text, which the model's 16-bit soft fonts frame with the text parsing commands.
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/printer.h"
#include "engine/graphics/text_graphic.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "tests/support/pjl_testing.h"
#include "tests/support/test_font.h"
#include "tools/lib/corvane9100.h"

#include <memory>
#include <string>

namespace {

class ModelPcl : public PjlFixture {
 protected:
  void SetUp() override {
    PjlFixture::SetUp();
    model_.reset(BuildCorvane9100DataFile());
    MPersistentObject* tree = model_->FindByKey(keys::datafile::kPeripheralTree);
    printer_ = tree ? DynCast<GPrinter>(tree->FindByKey(keys::peripherals::kPrinter)) : nullptr;
    ASSERT_NE(printer_, nullptr);
  }
  void Send(GCommand* command) {
    GCountedHandle handle(command);
    GCountedHandle answer(printer_->ProcessCommand(command));
    EXPECT_FALSE(IsA<GErrorCommand>(answer.Get()));
  }
  // The PCL between the language switch and the trailer.
  std::string Pcl() const {
    const std::string language = "@PJL ENTER LANGUAGE=PCL\r\n";
    const std::string& bytes = channel_->Bytes();
    size_t begin = bytes.find(language);
    if (begin == std::string::npos) return std::string();
    begin += language.size();
    const size_t end = bytes.find(PjlUel(), begin);
    return end == std::string::npos ? std::string() : bytes.substr(begin, end - begin);
  }

  std::unique_ptr<MPersistentComposite> model_;
  GPrinter* printer_ = nullptr;
};

// The model's logical page on portrait Letter: offsets 0, orientation 0, the sheet in decipoints.
const std::string kLetterLogicalPage = std::string("\x1b&a10W\0\0\0\0\0\0\x17\xe8\x1e\xf0", 16) + "\x1b&l0E\x1b&a0L";

TEST_F(ModelPcl, BlankPageOnTheDefaultMedium) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  Send(start);
  Send(new GPageStart(new GState(keys::peripheral::kPageState), 0));
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Send(new GDocumentEnd);
  const std::string language = "@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string& bytes = channel_->Bytes();
  size_t begin = bytes.find(language);
  ASSERT_NE(begin, std::string::npos);
  begin += language.size();
  size_t end = bytes.find(PjlUel(), begin);
  ASSERT_NE(end, std::string::npos);
  // Dither phase 8 - (99 mod 8) = 5; the logical page is the whole Letter sheet (6120 x 7920
  // decipoints, 0x17E8 x 0x1EF0), and the frame's corner the printable origin (100, 100).
  EXPECT_EQ(bytes.substr(begin, end - begin),
            "\x1b"
            "E"
            "\x1b&u600D"
            "\x1b*t600R"
            "\x1b&l0O"
            "\x1b&a0P"
            "\x1b&l2A"
            "\x1b&l0E"
            "\x1b*p5x14Y"
            "\x1b*pR" +
                kLetterLogicalPage +
                "\x1b*c5880x7680Y"
                "\x1b*p100x100Y"
                "\x1b*c0T"
                "\x1b&l1X\x0c");
}

// A TrueType font without tables: a soft font without header, so the page shows the selection,
// the one-byte parsing the model's 16-bit soft fonts need before 8-bit codes and the
// characters; with nothing of it on the printer, the job's end deletes nothing.
TEST_F(ModelPcl, TextInATrueTypeSoftFont) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  Send(start);
  Send(new GPageStart(new GState(keys::peripheral::kPageState), 0));
  GFontInfo info;
  info.faceName = RWCString("Arial");
  info.weight = 400;
  info.encoding = GEncoding::kWindowsLatin1;
  info.height = 100;
  info.ascent = 80;
  info.maxWidth = 60;
  info.firstChar = 32;
  info.lastChar = 255;
  GFontInstanceSpec spec;
  spec.weight = 400;
  GFont* font = new fonttest::TestFont(new fonttest::TestFontImp(nullptr, info, spec, 3), nullptr);
  const int16_t advances[] = {50, 50};
  auto* text = new GTextStringGraphic(font, GEncoding::kWindowsLatin1, "Hi", advances, 2, {600, 700}, nullptr, nullptr);
  GCountedHandle keep(text);
  Send(new GTextStringGraphic(*text));
  auto* record = dynamic_cast<GPcl5eDownloadedFontProxy*>(font->GetDownloadRecord());
  ASSERT_NE(record, nullptr);
  const std::string id = std::to_string(record->GetFontId());
  Send(new GPageEnd(new GState(keys::peripheral::kPageState), 0));
  Send(new GDocumentEnd);
  const std::string page =
      "\x1b"
      "E"
      "\x1b&u600D"
      "\x1b*t600R"
      "\x1b&l0O"
      "\x1b&a0P"
      "\x1b&l2A"
      "\x1b&l0E"
      "\x1b*p5x14Y"
      "\x1b*pR" +
      kLetterLogicalPage +
      "\x1b*c5880x7680Y"
      "\x1b*p100x100Y"
      "\x1b*c0T";
  // Symbol set 16A, 12 points, the ID; one-byte parsing; source transparent and the black
  // fill; the characters at 600 dots of the sheet-wide logical page, one by one since the font
  // is proportional.
  const std::string textBytes = "\x1b(16A\x1b(s1p12.00V\x1b(" + id +
                                "X"
                                "\x1b&t00P"
                                "\x1b*v0N\x1b*v0T"
                                "\x1b*p600x700YH\x1b*p650Xi";
  EXPECT_EQ(Pcl(), page + textBytes + "\x1b&l1X\x0c");
}

}  // namespace
