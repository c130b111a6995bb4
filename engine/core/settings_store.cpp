// Objects kept in printer data go through the tagged settings stream (wide form) when the
// printer asks for it with attribute 940; installed into the OS-services factory at load.
#include "engine/core/settings_store.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/settings_source.h"
#include "engine/core/settings_stream.h"
#include "engine/core/value_attribute.h"
#include "engine/services/osfactry.h"
#include "engine/services/platform_device.h"
#include "engine/services/stream_wrapper.h"

namespace {

int16_t StoredStreamFlag(GPlatformDevice* device) {
  return device ? SettingsStreamFlag(device->GetDevicePrinterAttributes()) : 0;
}

bool WriteStored(GOutputStreamWrapper& wrapper, const MPersistentObject* object) {
  RWvostream* stream = wrapper.GetStream();
  if (!stream) return false;
  GSettingsStreamer streamer;
  // A tree the stream cannot hold whole must not be stored as if it were complete.
  if (!streamer.Write(object, *stream, wrapper, kSettingsWide)) stream->setFail();
  return stream->good();
}

// A streamer per load: its defaults are those of the device asking, never those of a device
// that loaded earlier.
MPersistentObject* ReadStored(GInputStreamWrapper& wrapper, GPlatformDevice* device) {
  RWvistream* stream = wrapper.GetStream();
  GSettingsSource* source = dynamic_cast<GSettingsSource*>(device);
  if (!stream || !source) return nullptr;
  GSettingsStreamer streamer;
  return streamer.Read(*stream, wrapper, source, kSettingsWide);
}

const GStoredObjectStreamer kStoredObjectStreamer{&StoredStreamFlag, &WriteStored, &ReadStored};

const bool kInstalled = (InstallStoredObjectStreamer(), true);

}  // namespace

int16_t SettingsStreamFlag(const MPersistentObject* printerAttributes) {
  if (!printerAttributes) return 0;
  const MPersistentObject* item = printerAttributes->FindByKey(keys::settings::kPrinterDefaults);
  item = item ? item->FindByKey(keys::settings::kStreamOptions) : nullptr;
  item = item ? item->FindByKey(keys::streamoptions::kTaggedStream) : nullptr;
  const GValueAttribute* flag = DynCast<GValueAttribute>(item);
  return flag ? flag->GetValue() : 0;
}

void InstallStoredObjectStreamer() { GOSFactory::SetStoredObjectStreamer(&kStoredObjectStreamer); }
