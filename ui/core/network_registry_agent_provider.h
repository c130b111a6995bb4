// The provider of the network registry agent, registered by the UI library as "RIZUD 1.0": a
// provider of device objects.  It makes none yet: until the agent's discovery is built it
// answers with the base's null.
#pragma once

#include "engine/services/provider.h"

constexpr RWClassID GNRAProviderId = 957;
constexpr const char16_t* kNRAProviderName = u"RIZUD 1.0";
constexpr uint32_t kNRAProviderMask = 0x10000;

class GNRAProvider : public GProvider {
 public:
  TRV_DECLARE_CLASS(GNRAProvider);
  GNRAProvider() = default;
  // Only the same object.
  bool IsEqualTo(const MPersistentObject* other) const override;
  uint32_t GetCapabilityMask() const override;
};
