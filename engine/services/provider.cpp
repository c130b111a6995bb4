// The provider base, the registry and the port-name classes.
#include "engine/services/provider.h"

#include <algorithm>

// Keeps providers in two lists, one for channels and one for device objects, and answers a
// creation request by asking the providers of one list in turn. Registration reads a provider's
// capability mask and files it under each half that has a bit set. A request passes over providers
// whose mask lacks a requested bit and ends at the first non-null result. The base provider offers
// nothing, so a subclass overrides the mask and the matching create method. Port names are
// classified separately, by spelling alone.
TRV_DEFINE_ABSTRACT(GProvider, MPersistentObject);

RWClassID GProvider::isA() const { return GProviderId; }

RWspace GProvider::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void GProvider::saveGuts(RWvostream& stream) const {
  // The base part goes first and the version number after it; restoreGuts reads in the same order,
  // and binaryStoreSize counts the number as 4 bytes.
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1);
}

void GProvider::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1);
}

void GProvider::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  ReadVersion(stream, 1);
}

void GProvider::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  ReadVersion(file, 1);
}

bool GProvider::IsEqualTo(const MPersistentObject*) const { return false; }

MPersistentObject* GProvider::CreateForDevice(GPlatformDevice*, const RWWString&, uint32_t, const RWWString&) {
  return nullptr;
}

GOutputChannel* GProvider::CreateChannel(GPlatformDevice*, const RWWString&, uint32_t, const RWWString&) {
  return nullptr;
}

uint32_t GProvider::GetCapabilityMask() const { return 0; }

bool GProvider::CoversCapabilities(uint32_t requested) const {
  uint32_t mask = GetCapabilityMask();
  // Adding the requested bits must not change the mask. With mask 3, a request of 2 gives 3 and is
  // covered, while 4 gives 7 and is not; a request of 0 is covered by any mask.
  return (requested | mask) == mask;
}

int GProvider::Supports(uint32_t capability) { return CoversCapabilities(capability) ? 1 : 0; }

GProviderRegistry& GProviderRegistry::Instance() {
  static GProviderRegistry registry;
  return registry;
}

GProvider* GProviderRegistry::FindIn(const ProviderList& list, const RWWString& name) {
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
  return found == list.end() ? nullptr : found->second;
}

int GProviderRegistry::Register(GProvider* provider, const RWWString& name) {
  // The name is looked up in both lists, so it stays unique across them; a null provider is
  // refused the same way.
  if (!provider || Find(name)) return 1;
  uint32_t mask = provider->GetCapabilityMask();
  // The mask is read once here, so a later change of it does not move the provider between lists.
  // One with bits in both halves enters both.
  if (mask & kProviderChannelMask) channelProviders_.emplace_back(name, provider);
  if (mask & kProviderDeviceMask) deviceProviders_.emplace_back(name, provider);
  return 0;
}

void GProviderRegistry::Unregister(const RWWString& name) {
  auto named = [&](const auto& entry) { return entry.first == name; };
  // remove_if keeps the remaining entries in order, so the order of asking survives. An unknown
  // name changes nothing.
  channelProviders_.erase(std::remove_if(channelProviders_.begin(), channelProviders_.end(), named),
                          channelProviders_.end());
  deviceProviders_.erase(std::remove_if(deviceProviders_.begin(), deviceProviders_.end(), named),
                         deviceProviders_.end());
}

GOutputChannel* GProviderRegistry::CreateChannel(GPlatformDevice* device, const RWWString& name, uint32_t requested) {
  // The loop holds iterators into the list, so a provider must not register or unregister anything
  // while it is creating.
  for (const auto& [registeredName, provider] : channelProviders_) {
    if (!provider->CoversCapabilities(requested)) continue;
    GOutputChannel* channel = provider->CreateChannel(device, registeredName, requested, name);
    // A null result is no failure yet: the next covering provider is asked.
    if (channel) return channel;
  }
  return nullptr;
}

MPersistentObject* GProviderRegistry::CreateForDevice(GPlatformDevice* device, const RWWString& name,
                                                      uint32_t requested) {
  for (const auto& [registeredName, provider] : deviceProviders_) {
    if (!provider->CoversCapabilities(requested)) continue;
    MPersistentObject* object = provider->CreateForDevice(device, registeredName, requested, name);
    if (object) return object;
  }
  return nullptr;
}

uint32_t GProviderRegistry::CountProviders(uint32_t mask) const {
  auto covering = [&](const ProviderList& list) {
    return static_cast<uint32_t>(std::count_if(
        list.begin(), list.end(), [&](const auto& entry) { return entry.second->CoversCapabilities(mask); }));
  };
  uint32_t count = 0;
  // The half masks only choose the lists; the covering test takes the whole mask. With 0x00010001
  // a provider needs both bits, stands in both lists and counts twice.
  if (mask & kProviderChannelMask) count += covering(channelProviders_);
  if (mask & kProviderDeviceMask) count += covering(deviceProviders_);
  return count;
}

uint32_t GProviderRegistry::CountSupporting(uint32_t capability) const {
  return static_cast<uint32_t>(std::count_if(deviceProviders_.begin(), deviceProviders_.end(), [&](const auto& entry) {
    return entry.second->Supports(capability) == 1;
  }));
}

GProvider* GProviderRegistry::Find(const RWWString& name) const {
  GProvider* provider = FindIn(channelProviders_, name);
  return provider ? provider : FindIn(deviceProviders_, name);
}

void GProviderRegistry::Clear() {
  channelProviders_.clear();
  deviceProviders_.clear();
}

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithIgnoringCase(const std::u16string& text, const char16_t* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size() || Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// "lpt" or "com" (any case), one digit, then nothing or a colon.
bool IsDevicePort(const std::u16string& text, const char16_t* device) {
  // Only the text is lowered, so the prefix must be given in lower case.
  if (!StartsWithIgnoringCase(text, device)) return false;
  // The length test comes first because it guards text[3], the unit after the three-letter prefix.
  if (text.size() < 4 || text[3] < u'0' || text[3] > u'9') return false;
  return text.size() == 4 || (text.size() == 5 && text[4] == u':');
}

}  // namespace

int ClassifyPortName(const RWWString& portName) {
  const std::u16string& text = portName.std();
  if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') return kPortNetwork;
  // Device names are tested before the trailing colon, which "LPT1:" has too. "COM10:" has two
  // digits, fails here and ends as kPortNamedColon.
  if (IsDevicePort(text, u"lpt")) return kPortParallel;
  if (IsDevicePort(text, u"com")) return kPortSerial;
  if (text.size() == 5 && StartsWithIgnoringCase(text, u"file:")) return kPortFile;
  if (!text.empty() && text.back() == u':') return kPortNamedColon;
  return kPortOther;
}
