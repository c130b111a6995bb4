// The margin-emulation filter: the device medium of each page medium and the emulation transform.
#include "engine/filters/margin_filter.h"
#include "engine/core/attribute_keys.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/command.h"
#include "engine/core/document_command.h"
#include "engine/core/media_pool.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"

#include <algorithm>
#include <memory>

// Rewrites page media and transforms in passing commands so that a layout made for other margins
// fits the printer. The document start picks the mode and clears the cached media; a page start
// computes scale and offset for its medium and swaps in the device's; in mode 0, later commands
// compose their own transform with that result. pageMedium_, deviceMedium_ and emulation_ form one
// cache keyed by pageMedium_. GetPageScale shares it, so a drawing takes the emulation of the
// latest computation, whether a page start or a scale query caused it.
TRV_DEFINE_CLASS(GEmulateMarginsFilter, GPeripheral);

namespace {

constexpr uint32_t kWorkingFlags = 42;
// Custom sizes take the margins of the pool's medium of this paper code.
constexpr int16_t kFirstCustomPaperId = 0x4000;
constexpr int16_t kCustomReferencePaperId = 17384;

// Null settings, a missing key and a value of another class count as not set.
bool IsOne(const MPersistentObject* settings, int32_t key) {
  const GValueAttribute* value = settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
  return value && value->GetValue() == 1;
}

int16_t Truncate(GReal value) { return static_cast<int16_t>(value.ToLong()); }

}  // namespace

GEmulateMarginsFilter::GEmulateMarginsFilter()
    : GEmulateMarginsFilter(RWCString("GEmulateMarginsFilter"), nullptr, nullptr, 0) {}

GEmulateMarginsFilter::GEmulateMarginsFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                                             int32_t key)
    : GPeripheral(name, defaultState, configuration, key) {}

// The 4 bytes are the version number that saveGuts writes after the base part.
RWspace GEmulateMarginsFilter::binaryStoreSize() const { return GPeripheral::binaryStoreSize() + 4; }

template <class Stream>
void GEmulateMarginsFilter::RestoreFields(Stream& stream) {
  // If the version is refused, the working fields keep their present values.
  if (!ReadVersion(stream, 1)) return;
  mode_ = 0;
  emulation_ = GTransformAttribute();
  pageMedium_ = GMedia();
  deviceMedium_ = GMedia();
}

void GEmulateMarginsFilter::saveGuts(RWvostream& stream) const {
  GPeripheral::saveGuts(stream);
  stream << int32_t(1);
}

void GEmulateMarginsFilter::saveGuts(RWFile& file) const {
  GPeripheral::saveGuts(file);
  file << int32_t(1);
}

void GEmulateMarginsFilter::restoreGuts(RWvistream& stream) {
  GPeripheral::restoreGuts(stream);
  RestoreFields(stream);
}

void GEmulateMarginsFilter::restoreGuts(RWFile& file) {
  GPeripheral::restoreGuts(file);
  RestoreFields(file);
}

GCountedHandle GEmulateMarginsFilter::ExecuteCommand(GCountedHandle& handle) {
  GCommand* command = DynCast<GCommand>(handle.Get());
  if (!command) return handle;
  switch (command->isA()) {
    case GDocumentStartId:
      StartDocument(*command);
      break;
    case GPageStartId:
      StartPage(*command);
      break;
    case GDocumentEndId:
      // GetPageFlags answers undecided again until the next document start chooses a mode.
      effectFlags_ = kMarginsUndecidedFlags;
      break;
    default:
      OtherCommand(*command);
      break;
  }
  return handle;
}

// Setting 712 beside 711 decides nothing here: the emulated margins are always made symmetric,
// whatever it holds.
void GEmulateMarginsFilter::StartDocument(GCommand& command) {
  device_ = static_cast<GDocumentStart&>(command).GetDevice();
  mode_ = 0;
  emulation_ = GTransformAttribute();
  // Clearing the cached medium forces a fresh lookup: the new document may come with another
  // device, whose margins differ for the same paper.
  pageMedium_ = GMedia();
  deviceMedium_ = GMedia();
  computations_ = 0;
  const MPersistentObject* settings = command.GetAttributesPointer();
  // Setting 711 is tested first, so it wins when 713 is set as well.
  if (IsOne(settings, keys::document::kEmulateMargins)) {
    effectFlags_ = kWorkingFlags;
    mode_ = 0;
    symmetricMargins_ = 1;
    Activate();
  } else if (IsOne(settings, keys::document::kSymmetricMargins)) {
    effectFlags_ = kWorkingFlags;
    // Mode 1 swaps the medium but leaves the transforms alone.
    mode_ = 1;
    Activate();
  } else {
    effectFlags_ = 0;
    Deactivate();
  }
}

// The result is a new object that the caller owns, also when the pool has the medium, so deleting
// it leaves the pool intact. Null means no pool or no match.
GMedia* GEmulateMarginsFilter::FindDeviceMedium(const GMedia& medium) const {
  GMediaPool* pool = device_ ? DynCast<GMediaPool>(device_->GetPrinterMediaPool()) : nullptr;
  if (!pool) return nullptr;
  if (medium.GetPaperId() < kFirstCustomPaperId) {
    GMedia* found = pool->FindByPaperId(medium.GetPaperId(), medium.GetOrientation(), medium.GetResolutionX(),
                                        medium.GetResolutionY());
    return found ? new GMedia(*found) : nullptr;
  }
  const GMedia* reference = pool->FindByPaperId(kCustomReferencePaperId, medium.GetOrientation(),
                                                medium.GetResolutionX(), medium.GetResolutionY());
  if (!reference) return nullptr;
  const GPoint16 paper = medium.GetPaperSize();
  // The custom size keeps the reference's total margins: with a reference paper 5000 wide and 4800
  // printable, a custom paper 3000 wide gets 3000 - 5000 + 4800 = 2800.
  const GPoint16 printable{
      static_cast<int16_t>(paper.x - reference->GetPaperSize().x + reference->GetPrintableSize().x),
      static_cast<int16_t>(paper.y - reference->GetPaperSize().y + reference->GetPrintableSize().y)};
  GMedia* custom =
      new GMedia(medium.GetName(), paper, printable, reference->GetPrintableOrigin(), medium.GetOrientation(),
                 medium.GetPaperId(), medium.GetResolutionX(), medium.GetResolutionY(), medium.GetKey(),
                 medium.GetAuxId(), medium.GetAuxText().data(), medium.GetMediaType().data());
  return custom;
}

// Scales the page's printable area evenly into the device's and centres it as far as the margins
// allow. Media are compared by value, so pages of the same medium reuse the result.
void GEmulateMarginsFilter::ComputeEmulation(const GMedia& medium) {
  if (!medium.IsNotEqualTo(&pageMedium_)) return;
  pageMedium_ = medium;
  ++computations_;
  std::unique_ptr<GMedia> found(FindDeviceMedium(medium));
  if (!found) {
    // With no device medium the page keeps its own, and the transform is reset so that the
    // previous medium's scale does not carry over.
    deviceMedium_ = medium;
    emulation_ = GTransformAttribute();
    return;
  }
  deviceMedium_ = *found;
  // emulation_ still holds the default from the document start, so GetScale reports no shrinking
  // from this medium.
  if (mode_ == 1) return;

  const int32_t paperW = medium.GetPaperSize().x;
  const int32_t paperH = medium.GetPaperSize().y;
  const int32_t printableW = medium.GetPrintableSize().x;
  const int32_t printableH = medium.GetPrintableSize().y;
  int32_t left = deviceMedium_.GetPrintableOrigin().x;
  int32_t top = deviceMedium_.GetPrintableOrigin().y;
  int32_t right = deviceMedium_.GetRightBottomMargins().x;
  int32_t bottom = deviceMedium_.GetRightBottomMargins().y;
  if (symmetricMargins_) {
    // Both sides take the larger margin: 100 left and 150 right become 150 each, which keeps the
    // area centred on the paper.
    left = right = std::max(left, right);
    top = bottom = std::max(top, bottom);
  }
  const int16_t availW = static_cast<int16_t>(paperW - left - right);
  const int16_t availH = static_cast<int16_t>(paperH - top - bottom);
  // A page without a printable area (a custom size from a DEVMODE), or a device medium whose
  // margins leave nothing, would divide by zero or mirror the page: it prints as it is.
  if (printableW <= 0 || printableH <= 0 || availW <= 0 || availH <= 0) {
    emulation_ = GTransformAttribute();
    return;
  }
  GReal s;
  int32_t shiftX = 0;
  int32_t shiftY = 0;
  // Compares availW / printableW with availH / printableH by cross-multiplying, which avoids
  // division; products of 16-bit extents fit in 32 bits. The smaller ratio becomes the scale, so
  // neither direction overflows the area.
  if (int32_t(availW) * printableH > int32_t(availH) * printableW) {
    s = GReal(int32_t(availH)) / GReal(printableH);
    shiftX = std::min<int32_t>(availW - Truncate(GReal(printableW) * s), (paperW - Truncate(GReal(paperW) * s)) >> 1);
  } else {
    s = GReal(int32_t(availW)) / GReal(printableW);
    // Paper 1000 x 2000, printable 960 x 1920 and margins of 50 leave 900 x 1900, so s = 900 / 960
    // = 0.9375. The shift is the smaller of the free height, 1900 - 1800 = 100, and half the
    // paper's shrinkage, 125 >> 1 = 62. Thus the page is centred on the paper without leaving the
    // area.
    shiftY = std::min<int32_t>(availH - Truncate(GReal(printableH) * s), (paperH - Truncate(GReal(paperH) * s)) >> 1);
  }
  const GPoint16 origin = medium.GetPrintableOrigin();
  // Subtracting the scaled origin puts the page's printable corner at left + shiftX, top + shiftY.
  // In the example above, an origin of (16, 32) scales to (15, 30), giving the offset (50 - 15, 50
  // + 62 - 30) = (35, 82).
  const GPoint16 offset{static_cast<int16_t>(left + shiftX - Truncate(GReal(int32_t(origin.x)) * s)),
                        static_cast<int16_t>(top + shiftY - Truncate(GReal(int32_t(origin.y)) * s))};
  emulation_ = GTransformAttribute(0, offset, GRealPoint(s, s));
}

GRealPoint GEmulateMarginsFilter::GetPageScale(GAttributeComposite* jobSettings, GAttributeComposite* pageSettings,
                                               uint32_t, int32_t& queryState) {
  // In this query state the answer is (0, 0), and the cached emulation stays untouched.
  if (queryState == 3) return GRealPoint(GReal(0), GReal(0));
  if (!IsOne(jobSettings, keys::document::kEmulateMargins)) return GRealPoint(GReal(1), GReal(1));
  const GMedia* medium = pageSettings ? DynCast<GMedia>(pageSettings->FindByKey(keys::document::kMedium)) : nullptr;
  // Without a medium in the page settings, the scale of the last computed medium is returned.
  if (medium) ComputeEmulation(*medium);
  return emulation_.GetScale();
}

void GEmulateMarginsFilter::StartPage(GCommand& command) {
  GCountedHandle held(command.DetachAttributes());
  GAttributeComposite* settings = DynCast<GAttributeComposite>(held.Get());
  if (!settings) return;
  MPersistentObject* removed = settings->RemoveDescendantByKey(keys::document::kMedium);
  // Must run before the removed medium is destroyed and before deviceMedium_ and pageMedium_ are
  // read below. A page start without a medium reuses the previous page's.
  if (const GMedia* medium = DynCast<GMedia>(removed)) ComputeEmulation(*medium);
  DestroyIfUnreferenced(removed);
  GMedia* device = new GMedia(deviceMedium_);
  // The copy carries whatever key the pool's medium had; under this key later lookups find it as
  // the page's medium.
  device->SetKey(keys::document::kMedium);
  settings->AddChild(device);
  // A page without its own transform starts at its printable origin, the corner that the emulation
  // offset is worked out against.
  GTransformAttribute page(0, pageMedium_.GetPrintableOrigin(), GRealPoint(GReal(1), GReal(1)));
  if (const GTransformAttribute* own = DynCast<GTransformAttribute>(settings->FindByClassId(GTransformAttributeId))) {
    page = *own;
  }
  GTransformAttribute* placed = new GTransformAttribute(page);
  if (mode_ == 0) GTransformAttribute::Compose(*placed, emulation_, page);
  placed->SetKey(page.GetKey());
  settings->AddChild(placed);
  command.SetAttributes(settings);
}

void GEmulateMarginsFilter::OtherCommand(GCommand& command) {
  // Commands without attributes have no transform to adapt, and mode 1 needs none.
  if (mode_ != 0 || !command.GetAttributesPointer()) return;
  GCountedHandle held(command.DetachAttributes());
  MPersistentObject* attributes = held.Get();
  MPersistentObject* own = attributes->RemoveDescendantByClassId(GTransformAttributeId);
  // Attributes without a transform go back without one; the emulation is not added on its own.
  if (const GTransformAttribute* transform = DynCast<GTransformAttribute>(own)) {
    GTransformAttribute* composed = new GTransformAttribute;
    GTransformAttribute::Compose(*composed, emulation_, *transform);
    // The key is copied while the old transform still exists; it may be destroyed just below.
    composed->SetKey(transform->GetKey());
    attributes->AddChild(composed);
  }
  DestroyIfUnreferenced(own);
  command.SetAttributes(attributes);
}
