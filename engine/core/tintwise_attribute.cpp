// Colour-optimisation settings.
#include "engine/core/tintwise_attribute.h"

#include "engine/core/attribute_keys.h"

#include <cstring>

// Keeps six one-byte settings, two for each of three kinds, in one flat array that the accessors,
// comparison, copying and storage all share. The array groups the bytes by setting, while the
// constructor arguments and the stored form group them by kind, so code that crosses between the
// two has to reorder them. Saving and restoring handle the base attribute first and then the
// versioned settings.
TRV_DEFINE_CLASS(GTintwiseAttribute, GAttribute);

namespace {

bool validIndex(int kind, int which) {
  return kind >= 0 && kind < GTintwiseAttribute::kKinds && (which == 0 || which == 1);
}

}  // namespace

GTintwiseAttribute::GTintwiseAttribute(int32_t key) : GAttribute(key) {
  // Only the first settings depend on the key: kRaisedTintwise gives 16, 22 and 32 instead of 15,
  // 21 and 31, while the second settings stay 40, 50 and 62.
  const uint8_t raised = key == keys::document::kRaisedTintwise ? 1 : 0;
  const uint8_t first[kKinds] = {15, 21, 31};
  const uint8_t second[kKinds] = {40, 50, 62};
  for (int kind = 0; kind < kKinds; ++kind) {
    settings_[kind] = static_cast<uint8_t>(first[kind] + raised);
    settings_[kKinds + kind] = second[kind];
  }
}

GTintwiseAttribute::GTintwiseAttribute(int32_t key, uint8_t k0first, uint8_t k0second, uint8_t k1first,
                                       uint8_t k1second, uint8_t k2first, uint8_t k2second)
    : GAttribute(key), settings_{k0first, k1first, k2first, k0second, k1second, k2second} {}

int GTintwiseAttribute::GetSetting(int kind, int which, uint8_t& out) const {
  if (!validIndex(kind, which)) return 0;
  // Kind 1 with which 1 reads index 1 * 3 + 1 = 4, the middle one of the second settings.
  out = settings_[which * kKinds + kind];
  return 1;
}

int GTintwiseAttribute::SetSetting(int kind, int which, uint8_t value) {
  if (!validIndex(kind, which)) return 0;
  settings_[which * kKinds + kind] = value;
  return 1;
}

bool GTintwiseAttribute::SameSettings(const GTintwiseAttribute* other) const {
  return other && other->isA() == isA() && std::memcmp(settings_, other->settings_, sizeof settings_) == 0;
}

// Copies the six bytes but not the key; a null source or the object itself changes nothing.
void GTintwiseAttribute::CopySettings(const GTintwiseAttribute* other) {
  if (!other || other == this) return;
  std::memcpy(settings_, other->settings_, sizeof settings_);
}

bool GTintwiseAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  return SameSettings(static_cast<const GTintwiseAttribute*>(other));
}

GStatus GTintwiseAttribute::SendToHandler(GPeripheral*) { return kStatusOk; }

// The 4 is the version number; the six settings take 12 bytes because each is stored 16 bits wide.
RWspace GTintwiseAttribute::binaryStoreSize() const { return GAttribute::binaryStoreSize() + 4 + 2 * 2 * kKinds; }

// Kind by kind, first setting then second, each byte as a 16-bit value.
template <class Stream>
void GTintwiseAttribute::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  for (int kind = 0; kind < kKinds; ++kind) {
    stream << static_cast<uint16_t>(settings_[kind]) << static_cast<uint16_t>(settings_[kKinds + kind]);
  }
}

template <class Stream>
void GTintwiseAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Collects the values aside, so that a stream failing part way leaves all six current settings
  // as they were.
  uint8_t read[2 * kKinds];
  for (int kind = 0; kind < kKinds; ++kind) {
    uint16_t first = 0;
    uint16_t second = 0;
    stream >> first >> second;
    // Only the low byte was ever a setting.
    read[kind] = static_cast<uint8_t>(first);
    read[kKinds + kind] = static_cast<uint8_t>(second);
  }
  if (!rwFailed(stream)) std::memcpy(settings_, read, sizeof settings_);
}

void GTintwiseAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GTintwiseAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GTintwiseAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GTintwiseAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
