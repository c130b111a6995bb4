// Attribute-entry lookups.
#include "engine/core/attribute_entry.h"

#include "engine/core/association.h"
#include "engine/core/string_attribute.h"
#include "engine/core/tintwise_attribute.h"
#include "engine/core/value_attribute.h"

namespace {

// The value object stored for the entry, or null.
const MPersistentObject* entryValue(int32_t key, const GCountedHandle& settings, int32_t entry) {
  // A null handle must be caught before the arrow is used on it.
  if (settings.IsNull()) return nullptr;
  const MAssociationList* list = DynCast<MAssociationList>(settings->FindByKey(key));
  if (!list) return nullptr;
  // The probe lives only for this search, as the key to compare with. The entry number is cut to
  // 16 bits, so 65537 finds entry 1.
  GValueAttribute probe(static_cast<int16_t>(entry), 0);
  return list->FindValue(&probe);
}

}  // namespace

GValueAttribute* SettingValue(const MPersistentObject* settings, int32_t key) {
  // An item of another class under the key reads as null too, just like a missing one.
  return settings ? DynCast<GValueAttribute>(settings->FindByKey(key)) : nullptr;
}

uint16_t GetTintwiseSetting(int position, int which, const MPersistentObject* settings) {
  if (!settings) return kNoTintwiseSetting;
  const GTintwiseAttribute* tintwise = DynCast<GTintwiseAttribute>(settings->FindByKey(keys::document::kTintwise));
  uint8_t setting = 0;
  if (!tintwise || !tintwise->GetSetting(position, which, setting)) return kNoTintwiseSetting;
  // A setting is one byte, 0 to 255, so a stored 255 comes back as 0x00FF and can't be mistaken
  // for kNoTintwiseSetting, 0xFFFF.
  return setting;
}

uint16_t GetTextColorMapSetting(const MPersistentObject* settings) {
  // This reader and the five after it only fix the position and the setting; the raster halftone,
  // for example, is position 2, setting 1.
  return GetTintwiseSetting(kTintwiseText, kTintwiseColorMap, settings);
}

uint16_t GetGraphicsColorMapSetting(const MPersistentObject* settings) {
  return GetTintwiseSetting(kTintwiseGraphics, kTintwiseColorMap, settings);
}

uint16_t GetRasterColorMapSetting(const MPersistentObject* settings) {
  return GetTintwiseSetting(kTintwiseRaster, kTintwiseColorMap, settings);
}

uint16_t GetTextHalftoneSetting(const MPersistentObject* settings) {
  return GetTintwiseSetting(kTintwiseText, kTintwiseHalftone, settings);
}

uint16_t GetGraphicsHalftoneSetting(const MPersistentObject* settings) {
  return GetTintwiseSetting(kTintwiseGraphics, kTintwiseHalftone, settings);
}

uint16_t GetRasterHalftoneSetting(const MPersistentObject* settings) {
  return GetTintwiseSetting(kTintwiseRaster, kTintwiseHalftone, settings);
}

uint16_t GetAttributeEntryValue(int32_t key, const GCountedHandle& settings, int32_t entry) {
  const GValueAttribute* value = DynCast<GValueAttribute>(entryValue(key, settings, entry));
  // A stored -1 comes back as 65535. A stored 0 can't be told from a missing entry.
  return value ? static_cast<uint16_t>(value->GetValue()) : 0;
}

RWCString GetAttributeEntryString(int32_t key, const GCountedHandle& settings, int32_t entry) {
  const GStringAttribute* value = DynCast<GStringAttribute>(entryValue(key, settings, entry));
  // A number stored for the entry is not turned into text; it gives the empty string.
  return value ? value->GetValue() : RWCString();
}

uint16_t GetHalftoneEntry(const GCountedHandle& settings, int32_t entry) {
  // The entry number can come from a halftone reader above, but kNoTintwiseSetting has to be
  // sorted out first: the probe would turn 0xFFFF into entry -1. The same holds for colour maps.
  return GetAttributeEntryValue(keys::generator::kHalftoneEntries, settings, entry);
}

uint16_t GetColorMapEntry(const GCountedHandle& settings, int32_t entry) {
  return GetAttributeEntryValue(keys::generator::kColorMapEntries, settings, entry);
}
