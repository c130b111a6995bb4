// The device base's settings kept apart from the data file: the provider update of the
// printer attributes, stored settings objects cleaned through the settings stream, and the
// device settings a job's layout copies.
#include "engine/devices/device.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/settings_stream.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/device_link.h"
#include "engine/services/osfactry.h"
#include "engine/services/provider.h"
#include "engine/services/stream_wrapper.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The capability a device-object provider needs to update a printer's configuration.
constexpr uint32_t kConfigurationProviderMask = 0x10000;
// The stored Quick Set pool comes back as the settings stream reads it (an enumeration); it is
// kept as a plain attribute composite.
// Both streams of the cleaning pass.
constexpr size_t kCleaningBufferSize = 4096;

struct DeviceSettingCopy {
  int32_t sourceItem;
  int32_t sourceKey;
  int32_t targetItem;
  int32_t targetKey;
};
constexpr DeviceSettingCopy kDeviceSettingCopies[] = {
    {keys::settings::kDocument, keys::document::kPagesPerSheet, keys::document::kPagesPerSheetGroup,
     keys::document::kPagesPerSheet},
    {keys::settings::kDocument, keys::document::kPageBorders, keys::document::kPagesPerSheetGroup,
     keys::document::kPageBorders},
    {keys::settings::kDocument, keys::document::kPageOrder, keys::document::kPagesPerSheetGroup,
     keys::document::kPageOrder}};

GValueAttribute* PlainValueAt(const MPersistentObject* root, int32_t item, int32_t key) {
  MPersistentObject* holder = root ? root->FindByKey(item) : nullptr;
  MPersistentObject* found = holder ? holder->FindByKey(key) : nullptr;
  return found && found->isA() == GValueAttributeId ? static_cast<GValueAttribute*>(found) : nullptr;
}

// The object's children under an attribute composite of its key.
MPersistentObject* AsAttributeComposite(const MPersistentObject& object) {
  GAttributeComposite* composite = new GAttributeComposite(object.GetKey());
  std::unique_ptr<MPersistentIterator> it(object.CreateIterator());
  while (it && it->Next()) {
    if (MPersistentObject* copy = it->Current()->DeepCopy()) composite->AddChild(copy);
  }
  return composite;
}

}  // namespace

GStatus GDevice::UpdateFromProviders(int) {
  std::unique_ptr<MPersistentObject> object(
      GProviderRegistry::Instance().CreateForDevice(this, portName_, kConfigurationProviderMask));
  GProviderLink* link = dynamic_cast<GProviderLink*>(object.get());
  if (!link) return kStatusNoProvider;
  MPersistentObject* attributes = GetPrinterAttributes();
  if (!attributes) return kStatusNoProvider;
  return link->Update(attributes, 1);
}

GAttributeComposite* GDevice::CopyDeviceSettings(GAttributeComposite* from, GAttributeComposite* to) {
  for (const DeviceSettingCopy& row : kDeviceSettingCopies) {
    const GValueAttribute* source = PlainValueAt(from, row.sourceItem, row.sourceKey);
    GValueAttribute* target = PlainValueAt(to, row.targetItem, row.targetKey);
    if (source && target) target->SetValue(source->GetValue());
  }
  return to;
}

MPersistentObject* GDevice::CleanThroughSettingsStream(const MPersistentObject& object) {
  GOSFactory* factory = GOSFactory::Instance();
  if (!factory) return nullptr;
  std::vector<uint8_t> bytes(kCleaningBufferSize);
  std::unique_ptr<GOutputStreamWrapper> out(
      factory->CreateMemoryOutputStream(bytes.data(), bytes.size(), kStreamBinary));
  if (!out || !out->GetStream()) return nullptr;
  GSettingsStreamer streamer;
  // A tree the stream cannot hold whole is not cleaned (and not stored back cut short).
  if (!streamer.Write(&object, *out->GetStream(), *out, kSettingsWide)) return nullptr;
  out->GetStream()->flush();
  const long size = out->Tell();
  if (!out->GetStream()->good() || size <= 0) return nullptr;
  std::unique_ptr<GInputStreamWrapper> in(
      factory->CreateMemoryInputStream(bytes.data(), static_cast<size_t>(size), kStreamBinary));
  if (!in || !in->GetStream()) return nullptr;
  return streamer.Read(*in->GetStream(), *in, this, kSettingsWide);
}

int GDevice::CleanStoredObject(const RWWString& name) {
  std::unique_ptr<MPersistentObject> stored(LoadPersistentObject(name));
  if (!stored) return 0;
  std::unique_ptr<MPersistentObject> cleaned(CleanThroughSettingsStream(*stored));
  if (!cleaned) return 0;
  if ((cleaned->GetKey() == keys::settings::kStoredQuickSets ||
       cleaned->isA() == static_cast<RWClassID>(keys::settings::kStoredQuickSets)) &&
      cleaned->isA() != GAttributeCompositeId) {
    cleaned.reset(AsAttributeComposite(*cleaned));
  }
  return StorePersistentObject(name, cleaned.get()) ? 1 : 0;
}

int GDevice::LoadObjectByNumber(int32_t key) {
  char name[16];
  std::snprintf(name, sizeof name, "%d", static_cast<int>(key));
  std::u16string wide;
  for (const char* c = name; *c; ++c) wide.push_back(static_cast<char16_t>(*c));
  return CleanStoredObject(RWWString(wide.c_str()));
}

int GDevice::LoadObjectByName(const RWWString& name) { return CleanStoredObject(name); }
