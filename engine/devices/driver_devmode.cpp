// The driver instance's DEVMODE.
#include "engine/devices/driver_devmode.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/devices/devmode_attribute.h"
#include "engine/devices/devmode_owner.h"
#include "engine/services/osfactry.h"

#include <algorithm>

using namespace devmode;

// Gives one printer its DEVMODE, seeded from the printer's own default when that passes an exact
// header check and from built defaults otherwise. Construction adopts first and then runs Start,
// which picks the source of the settings by adopted_, so the two steps cannot change places. Later
// stores and loads run the base class first and then settle the paper's form name, which counts
// only while the form source is chosen.
GDriverDevMode::GDriverDevMode(GDevModeOwner* owner, HANDLE printer) : GDevMode(owner) {
  if (printer) AdoptPrinterDefault(printer);
  Start();
}

// Tries three sources in turn: the blob in the adopted buffer, the older blob layout, then the
// owner's defaults. With no owner and nothing readable, settings_ stays null.
void GDriverDevMode::Start() {
  if (adopted_) {
    settings_.reset(ReadSettings(buffer_.get(), 0));
    ApplyColorRule();
    if (!settings_) settings_.reset(ReadOlderBlob(buffer_.get()));
  } else {
    SetDefaults();
  }
  if (!settings_ && owner_) settings_.reset(owner_->CreateDefaultSettings());
}

int GDriverDevMode::AdoptPrinterDefault(HANDLE printer) {
  GOSFactory* factory = GOSFactory::Instance();
  GPrinterInfo info;
  if (!factory || !factory->GetPrinterInfo(printer, info) || info.devMode.empty()) return 0;
  return AdoptDevMode(info.devMode.data(), info.devMode.size());
}

int GDriverDevMode::AdoptDevMode(const void* devmode, size_t size) {
  if (!CheckHeader(devmode, size)) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(devmode);
  // Copies exactly kTotalSize bytes; CheckHeader accepts a larger input, whose tail is ignored.
  std::copy(in, in + kTotalSize, buffer_.get());
  adopted_ = true;
  ApplyColorRule();
  return 1;
}

int GDriverDevMode::CheckHeader(const void* devmode, size_t size) {
  if (!devmode || size < kTotalSize) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(devmode);
  return GetLittle16(b, kSpecVersion) == 0x401 && GetLittle16(b, kSize) == kPublicSize &&
                 GetLittle16(b, kDriverExtraAt) == kDriverExtra && GetLittle16(b, kPrivateTotal) == kTotalSize &&
                 GetLittle16(b, kPrivateHeader) == kPrivateHeaderSize &&
                 GetLittle16(b, kPrivateVersionAt) == kPrivateVersion &&
                 GetLittle16(b, kBlobCapacityAt) == kBlobCapacity
             ? 1
             : 0;
}

int GDriverDevMode::CopyTo(void* target, size_t size) const {
  // Either flag is enough, since 0x40100 is 0x40000 and 0x100 together. The public part is edited
  // in a local image so that the held buffer keeps its own driver-extra size.
  if (!owner_ || !(owner_->GetApplicationFlags() & 0x40100)) return GDevMode::CopyTo(target, size);
  if (!target) return 0;
  uint8_t image[kPublicSize];
  std::copy(buffer_.get(), buffer_.get() + kPublicSize, image);
  PutLittle16(image, kSize, kPublicSize);
  PutLittle16(image, kDriverExtraAt, 0);
  std::copy(image, image + std::min(size, kPublicSize), static_cast<uint8_t*>(target));
  return size >= kPublicSize ? 1 : 0;
}

void GDriverDevMode::StoreSettings(const GAttributeComposite& settings, uint8_t* b) const {
  GDevMode::StoreSettings(settings, b);
  if (GetLittleS16(b, kDefaultSource) != kFormSource || !(GetLittle32(b, kFields) & kDefaultSourceBit)) return;
  int16_t media = 0;
  RWWString name;
  uint32_t fields = GetLittle32(b, kFields);
  if (owner_ && GetSetting(&settings, keys::document::kPaperCode, media) && owner_->FormNameFromMedia(media, name)) {
    // Writes every unit of the field: a long name is cut to kNameUnits - 1 units, a short one is
    // padded with zeros, and the last unit is always zero.
    for (size_t i = 0; i < kNameUnits; ++i)
      PutLittle16(b, kFormName + 2 * i, i + 1 < kNameUnits && i < name.length() ? name.data()[i] : 0);
    fields |= kFormNameBit;
  } else {
    // Without this, LoadFormName would trust whatever name the field still holds.
    fields &= ~kFormNameBit;
  }
  PutLittle32(b, kFields, fields);
}

void GDriverDevMode::LoadSettings(const uint8_t* b, GAttributeComposite& settings) const {
  int16_t previousPaper = 0;
  // Must be read before the base class overwrites the paper code; FitLargePaper needs the earlier
  // value.
  GetSetting(&settings, keys::document::kPaperCode, previousPaper);
  GDevMode::LoadSettings(b, settings);
  LoadFormName(b, settings);
  // However the DEVMODE named a paper the printer cannot feed, the job is the one the sheet's
  // choice of it makes.
  FitLargePaper(settings, previousPaper);
}

void GDriverDevMode::LoadFormName(const uint8_t* b, GAttributeComposite& settings) const {
  uint32_t fields = GetLittle32(b, kFields);
  if (!owner_ || GetLittleS16(b, kDefaultSource) != kFormSource || !(fields & kDefaultSourceBit) ||
      !(fields & kFormNameBit))
    return;
  std::u16string name;
  for (size_t i = 0; i < kNameUnits; ++i) {
    char16_t unit = GetLittle16(b, kFormName + 2 * i);
    if (!unit) break;
    name += unit;
  }
  int16_t orientation = 0;
  GetSetting(&settings, keys::document::kOrientation, orientation);
  int32_t media = 0;
  // Orientation 270 asks for the landscape form and 180 for the portrait one. An unknown name
  // falls back to the locale's paper, replacing the code the base class loaded.
  if (!owner_->MediaFromFormName(RWWString(name), orientation == 90 || orientation == 270, media)) {
    media = owner_->GetLocaleDefaultMedia();
  }
  SetSetting(&settings, keys::document::kPaperCode, static_cast<int16_t>(media));
}
