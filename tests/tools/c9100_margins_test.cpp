// The model's printable media: Letter at 600 dpi from the printer's own margins, in every
// orientation.
#include "engine/core/configuration.h"
#include "engine/core/custom_size.h"
#include "engine/core/media_unit.h"
#include "engine/core/printer.h"
#include "engine/graphics/print_area.h"
#include "tools/lib/corvane9100.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Corvane9100Margins, LetterAt600GivesThePrintableMediumInEveryOrientation) {
  std::unique_ptr<MPersistentComposite> model(BuildCorvane9100DataFile());
  // The printer and its attributes are reached through the model and must not be used after it is
  // gone.
  GPrinter* printer = DynCast<GPrinter>(model->FindByKey(keys::peripherals::kPrinter));
  ASSERT_NE(printer, nullptr);
  MPersistentObject* attributes = printer->GetConfiguration();
  ASSERT_NE(attributes->FindByKey(keys::printer::kSingleMargins), nullptr);
  // 8.5 by 11 inches in ten-thousandths; at 600 dpi that is 8.5 * 600 = 5100 by 11 * 600 = 6600
  // dots.
  GCustomMediaSize letter(1, RWCString("Letter"), kMediaUnitTenThousandthInch, 85000, 110000);
  struct Case {
    int32_t orientation;
    int16_t width, height;
  };
  // A quarter turn swaps width and height, while a half turn leaves them as they are.
  for (Case c : {Case{0, 5100, 6600}, Case{90, 6600, 5100}, Case{180, 5100, 6600}, Case{270, 6600, 5100}}) {
    std::unique_ptr<GMedia> media(MakePrintableMedia(letter, attributes, 600, 600, c.orientation));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetPaperSize().x, c.width) << c.orientation;
    EXPECT_EQ(media->GetPaperSize().y, c.height) << c.orientation;
    EXPECT_EQ(media->GetPrintableOrigin().x, 100) << c.orientation;
    EXPECT_EQ(media->GetPrintableOrigin().y, 100) << c.orientation;
    // The margin of 100 dots (1/6 inch) is taken off both sides: 5100 - 200 = 4900 across in
    // portrait.
    EXPECT_EQ(media->GetPrintableSize().x, c.width - 200) << c.orientation;
    EXPECT_EQ(media->GetPrintableSize().y, c.height - 200) << c.orientation;
  }
}

}  // namespace
