// The PDL device's job set-up for a PostScript generator: tumble and second duplex modes, the
// font-download option and the font medium it turns off.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/composite.h"
#include "engine/core/configuration.h"
#include "engine/core/peripheral_composite.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/pdl_generator.h"
#include "tests/support/pdl_test_device.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr RWClassID PostScriptTestGeneratorId = 30993;
class PostScriptTestGenerator : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(PostScriptTestGenerator);
  PostScriptTestGenerator() = default;
  GStatus RemoveFont(const RWCString&) override { return kStatusOk; }
  GStatus SetPenRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetPenColorPaint(GColorPaint*) override { return kStatusOk; }
  GStatus SetBrushRasterPaint(GRasterPaint*) override { return kStatusOk; }
  GStatus SetBrushColorPaint(GColorPaint*) override { return kStatusOk; }
};
TRV_DEFINE_CLASS(PostScriptTestGenerator, GPdlGenerator);

// The same generator counting as the PostScript one.
class PostScriptKindGenerator : public PostScriptTestGenerator {
 public:
  // Answers yes for class 768 as well as for whatever the base accepts. This is what the tests
  // rely on for IsPostScript to be 1, although the class derives only from a test generator.
  bool IsKindOf(RWClassID id) const override { return id == 768 || PostScriptTestGenerator::IsKindOf(id); }
};

// A device whose printer holds the PostScript generator and printer attribute 958.
void BindPostScript(TestPdlDevice& device, int16_t tumbleDefault) {
  // The tree is built from the inside out: attribute 958 goes into the configuration, the
  // configuration and generator go into the printer, and the printer goes under the root handed to
  // the device.
  GPeripheralComposite* printer = new GPeripheralComposite(keys::peripherals::kPrinter);
  GConfiguration* attributes = new GConfiguration;
  attributes->AddChild(new GValueAttribute(tumbleDefault, keys::printer::kPrinterValue958));
  printer->SetConfiguration(attributes);
  printer->AddChild(new PostScriptKindGenerator);
  MPersistentComposite* configuration = new MPersistentComposite(0);
  configuration->AddChild(printer);
  device.SetConfiguration(configuration);
}

TEST(PdlPostScript, TumbleAndSecondDuplexModes) {
  struct Case {
    // A row with -1 stores no item at all, which differs from storing 0: with 958 at 0, an absent
    // item 570 expects tumble -1, while a stored 0 expects 0.
    int16_t tumble570;  // -1: absent
    int16_t printer958;
    int16_t text293;
    int16_t second571;  // -1: absent
    int16_t tumble;
    int text;
    int16_t second;
  } cases[] = {
      {-1, 0, 1, -1, -1, 1, 0}, {0, 0, 1, 1, 0, 0, 1},  {0, 1, 0, 2, 1, 0, 2},
      {1, 0, 0, 3, 1, 1, 0},    {2, 0, 1, -1, 2, 0, 0}, {7, 0, 1, -1, 2, 0, 0},
  };
  // A stored 0 gives way to the printer's value, so 570 = 0 with 958 = 1 expects tumble 1. Larger
  // values end at 2, as 7 does. Once item 570 is stored, text mode follows it and not item 293:
  // 570 = 1 expects text 1 though 293 is 0. A second duplex value of 3 falls back to 0.
  for (const Case& c : cases) {
    TestPdlDevice device;
    BindPostScript(device, c.printer958);
    device.SetJobValue(keys::document::kTrueTypeAsBitmaps, c.text293);
    if (c.tumble570 >= 0) device.SetJobValue(keys::job::kTumbleMode, c.tumble570);
    if (c.second571 >= 0) device.SetJobValue(keys::job::kSecondDuplex, c.second571);
    device.SetUpJob();
    ASSERT_EQ(device.IsPostScript(), 1);
    EXPECT_EQ(device.GetTumbleMode(), c.tumble) << c.tumble570 << " " << c.printer958;
    EXPECT_EQ(device.IsTextMode(), c.text) << c.tumble570;
    EXPECT_EQ(device.GetSecondDuplexMode(), c.second) << c.second571;
  }
}

TEST(PdlPostScript, TheFontDownloadOptionAndTheFontMediumItTurnsOff) {
  struct Case {
    uint32_t appFlags;
    int16_t booklet279;  // in the document settings, -1: absent
    int16_t layout266;   // in the job's item 329, -1: absent
    int32_t option;
  } cases[] = {{0x20000, 1, 4, 1}, {0x20000, 0, 4, 4}, {0x20000, -1, -1, 0}, {0, 1, 4, 0}};
  // With flag 0x20000, booklet 1 expects option 1, and booklet 0 lets the layout value 4 through.
  // Without the flag the same booklet and layout expect 0.
  for (const Case& c : cases) {
    TestPdlDevice device;
    BindPostScript(device, 0);
    device.SetAppFlags(c.appFlags);
    if (c.booklet279 >= 0) {
      device.SetDocumentSetting(new GValueAttribute(c.booklet279, keys::document::kBooklet));
      device.SetDocumentSetting(new GValueAttribute(1, keys::document::kBookletPaper));
    }
    if (c.layout266 >= 0) {
      GAttributeComposite* layout = new GAttributeComposite(keys::document::kPagesPerSheetGroup);
      layout->AddChild(new GValueAttribute(c.layout266, keys::document::kPagesPerSheet));
      device.GetJobSettings()->AddChild(layout);
    }
    device.SetUpJob();
    EXPECT_EQ(device.GetTumbleFlip(), c.option) << c.appFlags << " " << c.booklet279 << " " << c.layout266;
    if (c.booklet279 != 1) continue;
    // The font medium is not looked up while the option is set: the document turns it off.
    std::unique_ptr<GState> settings(device.MakeDocumentSettings());
    // The flag belongs to the settings object, so it may be used only while that object lives. The
    // row stored 1 under this key; 0 shows that the produced settings differ from the stored ones.
    const auto* flag = DynCast<GValueAttribute>(settings->FindByKey(keys::document::kBooklet));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetValue(), 0);
  }
}

}  // namespace
