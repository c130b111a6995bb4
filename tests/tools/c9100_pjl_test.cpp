// The Corvane 9100 model drives the PJL writer: a document through the model's writer gives
// the job header that its defaults and lists ask for (lines written from the writer's table),
// ending in the language of the model's PCL 5e generator.
#include "engine/core/attribute_keys.h"
#include "engine/core/media_pool.h"
#include "engine/core/paper_handling_device.h"
#include "engine/core/printer.h"
#include "tests/support/pjl_testing.h"
#include "tools/lib/corvane9100.h"

#include <memory>

namespace {

// One whole line with its CR LF, so lines can be joined into an expected header or searched for
// without matching a longer word.
std::string set(const std::string& line) { return "@PJL SET " + line + "\r\n"; }

class ModelPjl : public PjlFixture {
 protected:
  void SetUp() override {
    PjlFixture::SetUp();
    model_.reset(BuildCorvane9100DataFile());
    MPersistentObject* tree = model_->FindByKey(keys::datafile::kPeripheralTree);
    // A model without the tree leaves printer_ null instead of dereferencing it; the assertion
    // below then stops the test.
    printer_ = tree ? DynCast<GPrinter>(tree->FindByKey(keys::peripherals::kPrinter)) : nullptr;
    ASSERT_NE(printer_, nullptr);
    ASSERT_NE(printer_->GetPJLWriter(), nullptr);
  }

  // Hands the document start straight to the writer, without going through the printer, and
  // returns what the channel holds afterwards. The writer is expected to answer with the very
  // command it was given. Changes to the document state must be made before this call to show in
  // the header.
  std::string Header() {
    GCountedHandle start(new GDocumentStart(RWWString(u"Doc"), RWWString(u"LPT1:"), nullptr));
    static_cast<GDocumentStart*>(start.Get())->SetChannel(channel_.get());
    GCountedHandle answer(printer_->GetPJLWriter()->ProcessCommand(static_cast<GCommand*>(start.Get())));
    EXPECT_EQ(answer.Get(), start.Get());
    return channel_->Bytes();
  }
  GState* Document() { return printer_->GetPJLWriter()->GetStateFor(keys::peripheral::kDocumentState); }

  std::unique_ptr<MPersistentComposite> model_;
  GPrinter* printer_ = nullptr;
};

const std::string kJobStart = std::string(PjlUel()) + PjlJobLine("Doc") + PjlNoContext() + PjlClockLine();

// The whole string is compared, so the order of the lines counts as much as their words.
TEST_F(ModelPjl, DefaultsGiveTheHeader) {
  EXPECT_EQ(Header(), kJobStart + set("VELMAR=MEDIUM") + set("DUPLEX=OFF") + set("SPARNIX=OFF") + set("OUTBIN=UPPER") +
                          set("FINISH=NONE") + set("PAGEPROTECT=AUTO") + set("PAPER=LETTER") + set("TRAY1TEMP=NORMAL") +
                          set("HOLD=OFF") + set("RESOLUTION=600") + "@PJL ENTER LANGUAGE=PCL\r\n");
}

// Against the default header, four things change: OUTBIN, PAPER and TRAY1TEMP take other words,
// and a FUSERTEMP line appears before TRAY1TEMP.
TEST_F(ModelPjl, PaperTypeBinAndMediumChooseTheirWords) {
  Document()->AddChild(new GValueAttribute(4, keys::document::kPaperType));            // Transparency
  Document()->AddChild(new GValueAttribute(2, keys::document::kTemperatureSelector));  // both temperature variables
  Document()->AddChild(new GValueAttribute(2, keys::document::kOutputBin));            // the rear bin
  GMediaPool* pool = DynCast<GMediaPool>(printer_->GetConfiguration()->FindByKey(keys::printer::kMediaPool));
  ASSERT_NE(pool, nullptr);
  // A copy, because the pool's own medium must not be given another key. The arguments are paper
  // 23, unrotated, at 600 dpi.
  GMedia* a4 = new GMedia(*pool->FindByPaperId(23, 0, 600));
  // The document state is searched by key, so the copy has to carry the key of the chosen medium.
  a4->SetKey(keys::document::kMedium);
  Document()->AddChild(a4);
  EXPECT_EQ(Header(), kJobStart + set("VELMAR=MEDIUM") + set("DUPLEX=OFF") + set("SPARNIX=OFF") + set("OUTBIN=LOWER") +
                          set("FINISH=NONE") + set("PAGEPROTECT=AUTO") + set("PAPER=A4") + set("FUSERTEMP=LOW") +
                          set("TRAY1TEMP=LOW") + set("HOLD=OFF") + set("RESOLUTION=600") +
                          "@PJL ENTER LANGUAGE=PCL\r\n");
}

// The writer names the bins of an installed output accessory; the units lie with the device
// settings in the printer's configuration, not in the writer's own.
TEST_F(ModelPjl, InstalledOutputAccessoryNamesTheBins) {
  // Makes sure of the premise: if the writer's own configuration held the units, the test would
  // not show that they are found in the printer's.
  ASSERT_EQ(printer_->GetPJLWriter()->GetConfiguration()->FindByKey(keys::printer::kPaperHandlingDevices), nullptr);
  MPersistentObject* settings = printer_->GetConfiguration()->FindByKey(keys::printer::kDeviceSettings);
  ASSERT_NE(settings, nullptr);
  MPersistentObject* units = settings->FindByKey(keys::printer::kPaperHandlingDevices);
  ASSERT_NE(units, nullptr);
  // Finds a unit by its name among the direct children; null when no unit has it.
  auto unit = [&](const char* name) -> GPaperHandlingDevice* {
    std::unique_ptr<MPersistentIterator> it(units->CreateIterator());
    while (it->Next()) {
      GPaperHandlingDevice* device = DynCast<GPaperHandlingDevice>(it->Current());
      if (device && device->GetName() == name) return device;
    }
    return nullptr;
  };
  struct Case {
    const char* accessory;  // installed, or null for none
    int16_t bin;
    const char* word;
  } cases[] = {
      {nullptr, 2, "LOWER"},
      {nullptr, 3, "OPTIONALOUTBIN7"},
      {"2500SHEET OUTPUT TRAY", 2, "OPTIONALOUTBIN1"},  // configuration 2
      {"Z9005", 3, "OPTIONALOUTBIN2"},                  // configuration 1
      {"Z9006", 13, "OPTIONALOUTBIN2"},
  };
  for (const Case& c : cases) {
    // Sets the three accessories every time, not just the wanted one, so that the one installed by
    // the preceding case is switched off again. A null accessory switches off all three.
    for (const char* name : {"2500SHEET OUTPUT TRAY", "Z9005", "Z9006"}) {
      ASSERT_NE(unit(name), nullptr) << name;
      unit(name)->SetInstalled(c.accessory && std::string(c.accessory) == name ? 1 : 0);
    }
    // A new channel for each case, since Header returns everything written so far and would
    // otherwise include the earlier headers.
    channel_.reset(new GMemoryChannel);
    ASSERT_EQ(channel_->Open(RWWString(u"Doc")), kStatusOk);
    // The replacement carries key 248 itself, so the next case can find and replace it in turn.
    Document()->ReplaceDescendantByKey(248, std::make_unique<GValueAttribute>(c.bin, 248).get());
    std::string header = Header();
    // Just the OUTBIN line is looked for. It is matched up to its line end, so OPTIONALOUTBIN1
    // could not pass for a name that merely begins that way.
    EXPECT_NE(header.find(set(std::string("OUTBIN=") + c.word)), std::string::npos)
        << (c.accessory ? c.accessory : "none") << " bin " << c.bin << "\n"
        << header;
  }
}

}  // namespace
