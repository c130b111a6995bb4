// The watermark filter: the job's watermark choice, the description handed to the device, the
// tint rule, and the composite {watermark, page end} on the pages that get one.
#include "engine/filters/watermark_filter.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/command.h"
#include "engine/core/command_composite.h"
#include "engine/core/document_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/mark_command.h"
#include "engine/services/string_convert.h"

// Adds a watermark graphic in front of the page end of the pages a job wants marked, and passes
// other commands on as they came. The document start reads the job's settings into a mode and a
// description, and with no watermark chosen the filter deactivates itself. A page start then
// counts the page and copies its medium, and the page end builds the graphic from that copy and
// the description. The counter, mode and media copies carry this from one command to the next, so
// the document start has to come first and page starts and ends have to alternate.
TRV_DEFINE_CLASS(GWatermarkFilter, GPeripheral);

namespace {

// The level a full tint of one or two channels stops at: a level of 255 would wash the other
// channels out to white.
constexpr uint16_t kPalestTint = 232;

const GValueAttribute* ValueAt(const MPersistentObject* settings, int32_t key) {
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

// The value sign-extended, or the fallback when the setting is missing.
int32_t ReadValue(const MPersistentObject* settings, int32_t key, int32_t fallback) {
  const GValueAttribute* value = ValueAt(settings, key);
  return value ? value->GetValue() : fallback;
}

// A missing setting, or one that is not a string, gives an empty text.
RWWString ReadText(const MPersistentObject* settings, int32_t key) {
  const GStringAttribute* text = settings ? DynCast<GStringAttribute>(settings->FindByKey(key)) : nullptr;
  RWWString wide;
  if (text) static_cast<void>(NarrowToWide(text->GetValue(), wide));  // always converts
  return wide;
}

}  // namespace

GWatermarkFilter::GWatermarkFilter() : GWatermarkFilter(RWCString("GWatermarkFilter"), nullptr, nullptr, 0) {}

GWatermarkFilter::GWatermarkFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                   int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

GWatermarkFilter::GWatermarkFilter(const GWatermarkFilter& other) : GPeripheral(other) {}

// The 4 extra bytes are the int32_t version number that saveGuts writes after the base part; the
// two must change together.
RWspace GWatermarkFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

void GWatermarkFilter::ClearJobState() {
  pageCounter_ = 0;
  mode_ = kWatermarkNone;
  enabled_ = 0;
  graphic_.Reset();
  deviceFont_ = nullptr;
}

template <class Stream>
void GWatermarkFilter::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Nothing of a job is stored, so a restored filter begins without a mode, page count or graphic.
  ClearJobState();
}

void GWatermarkFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(1);
}

void GWatermarkFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(1);
}

void GWatermarkFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GWatermarkFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GCountedHandle GWatermarkFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
    case GDocumentEndId:
    case GManualDuplexFirstHalfId:
    // An aborted job lets go of its media copies and graphic as a finished one does.
    case GJobAbortId:
      return GPeripheral::ExecuteCommand(handle);
    case GPageStartId:
      StartPage(*command);
      return handle;
    case GPageEndId:
      // The one case that may answer something other than the handle it was given.
      return EndPage(handle);
    default:
      return handle;
  }
}

GStatus GWatermarkFilter::StartDocument(GDocumentStart* command) {
  pageCounter_ = 0;
  // The device must be set before ReadSettings, which chooses no watermark without one, and
  // TintColor asks it about black text.
  device_ = command ? command->GetDevice() : nullptr;
  const MPersistentObject* attributes = command ? command->GetAttributesPointer() : nullptr;
  // Whether the description was read decides nothing here: the mode does.
  static_cast<void>(ReadSettings(attributes ? attributes->FindByKey(keys::job::kPeripheralSet) : nullptr));
  if (mode_ == kWatermarkNone) Deactivate();
  return 0;
}

GStatus GWatermarkFilter::EndDocument(GDocumentEnd*) { return EndJob(); }

GStatus GWatermarkFilter::AbortJob(GJobAbort*) { return EndJob(); }

// The page start raises the counter before asking, so the first page is 1 here, and its page end
// gets the same answer.
bool GWatermarkFilter::MarksCurrentPage() const {
  return mode_ == kWatermarkEveryPage || (mode_ == kWatermarkFirstPage && pageCounter_ == 1);
}

void GWatermarkFilter::StartPage(GCommand& command) {
  ++pageCounter_;
  const MPersistentObject* attributes = command.GetAttributesPointer();
  if (!MarksCurrentPage() || !attributes) return;
  // Cleared before the medium is looked up, so a page start without one leaves nothing from an
  // earlier page, and that page ends unmarked.
  nextMedia_.Reset();
  const GMedia* media = DynCast<GMedia>(attributes->FindByKey(keys::document::kMedium));
  if (!media) return;
  // A copy of its own, because the page end needs the medium after the page start command has
  // passed.
  nextMedia_ = GCountedHandle(new GMedia(*media));
  if (!pageMedia_.Get()) pageMedia_ = GCountedHandle(new GMedia(*media));
}

GCountedHandle GWatermarkFilter::EndPage(GCountedHandle& handle) {
  if (!MarksCurrentPage()) return handle;
  GCountedHandle finished = pageMedia_;
  // The current page's medium moves up before the build, since BuildGraphic reads pageMedia_. With
  // media A then B, pageMedia_ still holds A during page 2 and becomes B here.
  pageMedia_ = nextMedia_;
  nextMedia_.Reset();
  if (!graphic_.Get()) BuildGraphic();
  finished.Reset();
  // Without a graphic the page end goes on alone and the page prints unmarked.
  if (!graphic_.Get()) return handle;
  GCommandComposite* composite = new GCommandComposite;
  GCountedHandle answer(composite);
  // The graphic goes in ahead of the page end, so that it is drawn while the page is still open.
  composite->AddChild(graphic_.Get());
  composite->AddChild(handle.Get());
  // Letting go here makes the next marked page build a graphic for its own medium.
  graphic_.Reset();
  return answer;
}

void GWatermarkFilter::TintColor(uint16_t level, uint16_t& red, uint16_t& green, uint16_t& blue) const {
  const bool hasRed = red != 0, hasGreen = green != 0, hasBlue = blue != 0;
  // Channels count only as zero or not. All zero or all non-zero is grey, so (10, 200, 30) becomes
  // the level in all three channels, as does any colour on a device with black text.
  const bool grey = (device_ && device_->IsTextBlack()) || (hasRed == hasGreen && hasGreen == hasBlue);
  if (grey) {
    red = green = blue = level;
    return;
  }
  // Red (128, 0, 0) at level 255 gives (255, 232, 232), and at level 100 gives (255, 100, 100).
  const uint16_t tint = level == 255 ? kPalestTint : level;
  red = hasRed ? 255 : tint;
  green = hasGreen ? 255 : tint;
  blue = hasBlue ? 255 : tint;
}

int GWatermarkFilter::ReadSettings(const MPersistentObject* settings) {
  mode_ = kWatermarkNone;
  enabled_ = 0;
  graphic_.Reset();
  if (!device_) return 0;
  // 0 marks every page and 1 the first; a missing setting or another value leaves the mode at
  // none.
  if (const GValueAttribute* pages = ValueAt(settings, keys::job::kPeripheralSource)) {
    if (pages->GetValue() == 0) mode_ = kWatermarkEveryPage;
    if (pages->GetValue() == 1) mode_ = kWatermarkFirstPage;
  }
  if (mode_ == kWatermarkNone) return 0;
  const GValueAttribute* kind = ValueAt(settings, keys::job::kPeripheralKind);
  // A kind that is missing or not 0 cancels the mode chosen above, which makes StartDocument
  // deactivate the filter.
  if (!kind || kind->GetValue() != 0) {
    mode_ = kWatermarkNone;
    return 0;
  }
  enabled_ = 1;
  return ReadDescription(settings);
}

int GWatermarkFilter::ReadDescription(const MPersistentObject* settings) {
  GWatermarkDescription& d = description_;
  // Starts from a fresh description so that no field of the previous job remains.
  d = GWatermarkDescription();
  d.text = ReadText(settings, keys::watermark::kText);
  d.textLength = static_cast<int32_t>(d.text.length());
  d.faceName = ReadText(settings, keys::watermark::kFaceName);
  d.characterSet = ReadValue(settings, keys::watermark::kCharacterSet, 1);
  const int32_t style = ReadValue(settings, keys::watermark::kStyle, 0);
  // The style is a set of bits: 5 gives weight 700 and underline, without italic or strike-out.
  d.weight = (style & 1) ? 700 : 400;
  d.italic = (style >> 1) & 1;
  d.underline = (style >> 2) & 1;
  d.strikeOut = (style >> 3) & 1;
  d.width = ReadValue(settings, keys::watermark::kWidth, 0);
  d.size = static_cast<int16_t>(ReadValue(settings, keys::watermark::kSize, 0));
  d.positionValues[0] = ReadValue(settings, keys::watermark::kAngleMode, 0);
  d.positionValues[1] = ReadValue(settings, keys::watermark::kCustomAngle, 0);
  d.orientationChoice = ReadValue(settings, keys::watermark::kOrientation, 0);
  d.angle = ReadValue(settings, keys::watermark::kAngle, 0);
  uint16_t red = static_cast<uint16_t>(ReadValue(settings, keys::watermark::kRed, 0));
  uint16_t green = static_cast<uint16_t>(ReadValue(settings, keys::watermark::kGreen, 0));
  uint16_t blue = static_cast<uint16_t>(ReadValue(settings, keys::watermark::kBlue, 0));
  d.level = static_cast<uint16_t>(ReadValue(settings, keys::watermark::kLevel, 0));
  // Must run before the colour is packed, as it replaces the chosen channels with the tinted ones.
  TintColor(d.level, red, green, blue);
  d.color = GRGBColor(uint8_t(red), uint8_t(green), uint8_t(blue), 255);
  return 1;
}

void GWatermarkFilter::BuildGraphic() {
  graphic_.Reset();
  if (enabled_ != 1 || !device_) return;
  const GMedia* media = DynCast<GMedia>(pageMedia_.Get());
  if (!media) return;
  if (!deviceFont_) {
    // The height waits until here because it needs the medium's resolution. It is negative and
    // rounds toward zero: size 48 at 600 gives 600 * 48 / -72 = -400, and size 10 gives -83.
    description_.height = int32_t(media->GetResolutionX()) * description_.size / -72;
    deviceFont_ = device_->CreateWatermarkFont(description_, media->GetPaperSize(), &fontValue_);
  }
  if (!deviceFont_) return;
  graphic_ = GCountedHandle(device_->MakeWatermarkGraphic(RWWString(description_.text), deviceFont_, fontValue_,
                                                          description_.color, *media, description_.characterSet));
  device_->ReleaseWatermarkFont(&deviceFont_);
}

void GWatermarkFilter::ReleaseGraphic() {
  graphic_.Reset();
  if (enabled_ == 1 && device_) device_->ReleaseWatermarkFont(&deviceFont_);
}

// Shared by a finished and an aborted job. The mode and description stay until the next document
// start reads them again.
GStatus GWatermarkFilter::EndJob() {
  ReleaseGraphic();
  pageMedia_.Reset();
  nextMedia_.Reset();
  return 0;
}
