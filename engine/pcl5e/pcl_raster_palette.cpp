// The PCL 5e generator's colour modes: the colour setting, the nine print modes of the
// colour modes, the palettes raster rows index, and the print-mode command.
#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_entry.h"
#include "engine/core/configuration.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/palette.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl_pattern.h"
#include "engine/pcl5e/pcl_raster.h"

namespace {

// Print mode A with the rendering bytes B and the closing bytes of its kind.
constexpr const char* kPrintModeTemplates[9] = {
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#03#08#08#08#08", "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#03#08#08#08#08",
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#03#08#08#08#08", "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#01#08#08#08",
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#04#08#08#08", "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#08#08#08#08",
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#01#08#08#08", "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#04#08#08#08",
    "#1B&p%fA%A0i6c%fA%A0S#1B*v6W%fB%I1#01#08#08#08#08",
};
// Indexed by print mode less one, giving the object kind whose colour map and halftone the mode
// takes: mode 1 has kind 0, modes 2 and 7 to 9 kind 1, modes 3 to 6 kind 2.
constexpr int kPrintModeKinds[9] = {0, 1, 2, 2, 2, 2, 1, 1, 1};

// An index past the palette's end, or an entry that is no GRGBColor, gives 0, so a 4-bit palette
// of 10 colours has its entries 10 to 15 sent as black.
uint8_t component(const GPaletteTable& palette, uint32_t index, int which) {
  if (index >= palette.Count()) return 0;
  const GRGBColor* color = DynCast<GRGBColor>(palette.At(index));
  if (!color) return 0;
  return which == 0 ? color->GetRed() : which == 1 ? color->GetGreen() : color->GetBlue();
}

GPaletteTable* greyRamp() {
  RWTPtrOrderedVector<GColor> entries;
  std::vector<GRGBColor> storage;
  // `entries` takes pointers into `storage`; without the reserve a growing vector would move the
  // colours and leave those pointers dangling.
  storage.reserve(256);
  for (int i = 0; i < 256; ++i) {
    storage.emplace_back(uint8_t(i), uint8_t(i), uint8_t(i), 255);
    entries.append(&storage.back());
  }
  return new GPaletteTable(entries);
}

}  // namespace

void GPcl5e::MakePatternCache() { patternCache_.reset(new GPcl5ePatternCache(this)); }

void GPcl5e::ResetRasterPageState() {
  // SetRasterPalette asks for modes 4 to 9 with a palette, so a value of 10 makes the next
  // SendPalette send its colours even when they equal the kept ones.
  paletteMode_ = kPclPrintModeNone;
  sameRendering_ = 1;
  userPatternId_ = 1;
  ResetFillPageState();
}

// Returns nonzero when the rows hold palette indexes. A monochrome job gets that answer without
// any command being sent.
int GPcl5e::SetRasterPalette(const GPaletteTable* palette, uint8_t bitsPerPixel, int32_t asPattern) {
  std::unique_ptr<GPaletteTable> ramp;
  if (bitsPerPixel == 8 && !palette) {
    ramp.reset(greyRamp());
    palette = ramp.get();
  }
  const bool indexed = palette && (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8);
  if (colourMode_ == kPclColourMonochrome) return indexed;
  LeaveGL2(0);
  if (!indexed) {
    SetPrintMode(asPattern ? kPclPrintModeFill : kPclPrintModeImage);
    return 0;
  }
  // A 4-bit pattern gets mode 7 + 1 = 8, an 8-bit image 4 + 2 = 6.
  const uint8_t depthStep = bitsPerPixel == 1 ? 0 : bitsPerPixel == 4 ? 1 : 2;
  SendPalette(bitsPerPixel, uint8_t((asPattern ? 7 : 4) + depthStep), *palette);
  return 1;
}

void GPcl5e::SendPalette(uint8_t bitsPerPixel, uint8_t printMode, const GPaletteTable& palette) {
  if (printMode != gl2_.printModeSent) SetPrintMode(printMode);
  // This must follow the mode change above: the colours count as sent only for the mode they went
  // out under, so an equal palette under another mode is sent again.
  if (keptPalette_ && keptPalette_->IsEqualTo(&palette) && paletteMode_ == gl2_.printModeSent) return;
  paletteMode_ = gl2_.printModeSent;
  LeaveGL2(0);
  // A copy is kept because the caller's palette may be the grey ramp, which is deleted when
  // SetRasterPalette returns.
  keptPalette_.reset(new GPaletteTable(palette));
  const uint32_t entries = 1u << (bitsPerPixel > 8 ? 8 : bitsPerPixel);
  const GGreyConverter grey = GetGreyConverter();
  for (uint32_t i = 0; i < entries; ++i) {
    int32_t red = component(palette, i, 0);
    int32_t green = component(palette, i, 1);
    int32_t blue = component(palette, i, 2);
    if (colourMode_ == kPclColourGrey) red = green = blue = grey(uint8_t(red), uint8_t(green), uint8_t(blue));
    writer_.Template("#1B*v%fA%A0a%fB%A0b%fC%A0c%fD%A0I", {red, green, blue, int32_t(i)});
  }
}

void GPcl5e::SetUpColourMode() {
  if (GPdlDevice* device = GetDocumentDevice()) colourCapability_ = device->GetColorCapability();
  GState* document = GetStateFor(keys::peripheral::kDocumentState);
  int32_t setting = 0;
  // With no setting, or a value other than 0, 1 and 3, colourMode_ stays as it was.
  if (NumberSetting(document, keys::document::kColorMode, &setting)) {
    if (setting == 0) {
      colourMode_ = kPclColourColour;
    } else if (setting == 1) {
      colourMode_ = colourCapability_ == 0 || colourCapability_ == 1 ? kPclColourGrey : kPclColourMonochrome;
      if (colourCapability_ == 1) writer_.Template("#1B&b1M");
    } else if (setting == 3) {
      colourMode_ = kPclColourMonochrome;
    }
  }
  if (colourMode_ == kPclColourMonochrome) return;

  // The rendering pair (colour map, halftone) of each object kind, from the tint settings.
  bool pairs = false;
  int32_t colourMaps[3] = {};
  int32_t halftones[3] = {};
  int32_t selector = 0;
  if (NumberSetting(document, keys::document::kTintSelector, &selector)) {
    int32_t key = keys::document::kTintwise;
    // Selector 9 switches the key while pageCounter_ is above 0, selector 10 while it is 0 or
    // less; other selectors keep kTintwise.
    if ((selector == 9 && pageCounter_ > 0) || (selector == 10 && pageCounter_ <= 0))
      key = keys::document::kFirstPageTint;
    const GTintwiseAttribute* tint = document ? DynCast<GTintwiseAttribute>(document->FindByKey(key)) : nullptr;
    if (tint) {
      pairs = true;
      GCountedHandle configuration(GetConfiguration());
      for (int kind = 0; kind < 3; ++kind) {
        uint8_t map = 0;
        uint8_t halftone = 0;
        (void)tint->GetSetting(kind, 0, map);  // kinds 0-2 always exist
        (void)tint->GetSetting(kind, 1, halftone);
        colourMaps[kind] = GetAttributeEntryValue(keys::generator::kColorMapEntries, configuration, map);
        halftones[kind] = GetAttributeEntryValue(keys::generator::kHalftoneEntries, configuration, halftone);
      }
    }
  }
  // Compares kinds 0 and 1; kind 2, the images, has no say. Without tint settings the kinds count
  // as alike.
  sameRendering_ = !pairs || (colourMaps[1] == colourMaps[0] && halftones[1] == halftones[0]);
  for (int mode = 1; mode <= 9; ++mode) {
    // Copies the active palette to the id `mode` and selects it, so the rendering commands that
    // follow apply to that mode's palette and must come after it.
    writer_.Template(kPrintModeTemplates[mode - 1], {mode, 2});
    if (!pairs) continue;
    const int kind = kPrintModeKinds[mode - 1];
    writer_.Template("#1B*o3W#06#04%fC%I1#1B*t%fD%A0J", {mode, 2, colourMaps[kind], halftones[kind]});
  }
}
