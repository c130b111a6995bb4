// The spooler provider.
#include "engine/services/spooler_provider.h"

#include "engine/services/osfactry.h"

// Offers the OS-services factory's spooler channel as a provider, so that the registry can reach
// it by capability. It keeps no state of its own beyond the version number it stores after the
// base part.
TRV_DEFINE_CLASS(GSpoolerProvider, GProvider);

RWspace GSpoolerProvider::binaryStoreSize() const { return GProvider::binaryStoreSize() + 4; }

void GSpoolerProvider::saveGuts(RWvostream& stream) const {
  GProvider::saveGuts(stream);
  stream << int32_t(1);
}

void GSpoolerProvider::saveGuts(RWFile& file) const {
  GProvider::saveGuts(file);
  file << int32_t(1);
}

void GSpoolerProvider::restoreGuts(RWvistream& stream) {
  GProvider::restoreGuts(stream);
  ReadVersion(stream, 1);
}

void GSpoolerProvider::restoreGuts(RWFile& file) {
  GProvider::restoreGuts(file);
  ReadVersion(file, 1);
}

bool GSpoolerProvider::IsEqualTo(const MPersistentObject* other) const { return other == this; }

GOutputChannel* GSpoolerProvider::CreateChannel(GPlatformDevice* device, const RWWString&, uint32_t, const RWWString&) {
  GOSFactory* factory = GOSFactory::Instance();
  // Without a factory the result is null, and the registry goes on to its next provider.
  return factory ? factory->CreateSpoolerChannel(device) : nullptr;
}

// Both bits lie in the low half, so registration files it with the channel providers only.
uint32_t GSpoolerProvider::GetCapabilityMask() const { return kSpoolerProviderMask; }
