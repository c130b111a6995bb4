// The colour variants of the PCL XL and PostScript models: a printer that prints colour, whose
// jobs send colours as RGB, pictures as 24-bit colour and, in PCL XL, photographs as JPEG and
// other pictures as delta rows.  The shipped model and its other variants stay monochrome.
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "tools/lib/c9100_parts.h"

namespace corvane9100 {
namespace {

using O = Origin;

// The printer's colour capability (294 makes the DEVMODE's dmColor follow it): 1, a colour
// printer, so that dmColor 2 asks for colour (296 = 0) and dmColor 1 for grey (296 = 1).
constexpr int16_t kColourPrinter = 1;

struct JobRow {
  int32_t key;
  int16_t value;
  bool pclXlOnly;
  Origin origin;
};
const JobRow kColourJobValues[] = {
    // Colour: the device hands the generator 24-bit pictures and the generator sends RGB.
    {keys::document::kColorMode, 0, false, O::chosen},
    // PCL XL image compression: JPEG for a colour photograph, delta rows for every other picture.
    // No 299 (compression mode), which would replace this value at the document start; a job
    // chooses another compression through this value (0 raw, 1 run-length, 4, 8 or 16 delta rows).
    {keys::document::kImageCompression, 512, true, O::chosen},
};

}  // namespace

void AddColourValues(GConfiguration& printerAttributes, bool pclXl) {
  if (GValueAttribute* capability =
          DynCast<GValueAttribute>(printerAttributes.FindByKey(keys::printer::kColorCapability))) {
    capability->SetValue(kColourPrinter);
  }
  MPersistentObject* settings = printerAttributes.FindByKey(keys::settings::kPrinterDefaults);
  MPersistentObject* job = settings ? settings->FindByKey(keys::settings::kJobAttributes) : nullptr;
  if (!job) return;
  for (const JobRow& row : kColourJobValues) {
    if (row.pclXlOnly && !pclXl) continue;
    job->AddChild(new GValueAttribute(row.value, row.key));
  }
}

}  // namespace corvane9100
