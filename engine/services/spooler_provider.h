// The provider of spooler channels, registered by the rendering library as "Basic Spooler".
#pragma once

#include "engine/services/provider.h"

constexpr RWClassID GSpoolerProviderId = 953;
constexpr const char16_t* kBasicSpoolerName = u"Basic Spooler";
constexpr uint32_t kSpoolerProviderMask = 3;

class GSpoolerProvider : public GProvider {
 public:
  TRV_DECLARE_CLASS(GSpoolerProvider);
  GSpoolerProvider() = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Only the same object.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // The OS-services factory's spooler channel for the device.
  GOutputChannel* CreateChannel(GPlatformDevice* device, const RWWString& name, uint32_t requested,
                                const RWWString& extra) override;
  uint32_t GetCapabilityMask() const override;
};
