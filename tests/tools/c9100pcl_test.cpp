// The Corvane 9100 model drives the PCL 5e generator: a blank page through the model's printer
// on its default medium (Letter, 1/6-inch margins, 600 dpi) with the model's 8-wide dither
// matrix and its capabilities (explicit custom sizes, so no default offsets are sent).
#include "engine/core/errcmd.h"
#include "engine/core/pagecmd.h"
#include "engine/core/printer.h"
#include "tests/support/pjltest.h"
#include "tools/lib/corvane9100.h"

#include <memory>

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

  std::unique_ptr<MPersistentComposite> model_;
  GPrinter* printer_ = nullptr;
};

TEST_F(ModelPcl, BlankPageOnTheDefaultMedium) {
  GDocumentStart* start = new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr);
  start->SetChannel(channel_.get());
  Send(start);
  Send(new GPageStart(new GState(kPageStateKey), 0));
  Send(new GPageEnd(new GState(kPageStateKey), 0));
  Send(new GDocumentEnd);
  const std::string language = "@PJL ENTER LANGUAGE=PCL\r\n";
  const std::string& bytes = channel_->Bytes();
  size_t begin = bytes.find(language);
  ASSERT_NE(begin, std::string::npos);
  begin += language.size();
  size_t end = bytes.find(PjlUel(), begin);
  ASSERT_NE(end, std::string::npos);
  // Dither phase 8 - (99 mod 8) = 5.
  EXPECT_EQ(bytes.substr(begin, end - begin), "\x1b" "E" "\x1b&u600D" "\x1b*t600R"
                                              "\x1b&l0O" "\x1b&a0P" "\x1b&l2A" "\x1b&l0E" "\x1b*p5x14Y" "\x1b*pR"
                                              "\x1b*c5880x7680Y" "\x1b*p0x100Y" "\x1b*c0T" "\x1b&l1X\x0c");
}

}  // namespace
