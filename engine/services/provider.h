// Providers of output channels and device objects, and the registry that asks them in turn.
#pragma once

#include "engine/core/persistent.h"
#include "os/kit/rwwstring.h"

#include <utility>
#include <vector>

class GOutputChannel;
class GPlatformDevice;

constexpr RWClassID GProviderId = 952;

// Capability bits of the low half select channel providers, of the high half device-object
// providers.
constexpr uint32_t kProviderChannelMask = 0x0000FFFF;
constexpr uint32_t kProviderDeviceMask = 0xFFFF0000;

class GProvider : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GProvider);
  GProvider() = default;
  RWClassID isA() const override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // Providers are never equal by value.
  bool IsEqualTo(const MPersistentObject* other) const override;

  // A device object for the device (owned by the caller); the base has none.
  virtual MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString& name, uint32_t requested,
                                             const RWWString& extra);
  // A channel for the device (owned by the caller); the base has none.
  virtual GOutputChannel* CreateChannel(GPlatformDevice* device, const RWWString& name, uint32_t requested,
                                        const RWWString& extra);
  virtual uint32_t GetCapabilityMask() const;
  // True when the mask has every requested bit.
  bool CoversCapabilities(uint32_t requested) const;
  // 1 when the provider can serve the capability now; the base: when its mask covers it.  A
  // provider that depends on something outside (a program that must be running) asks it here.
  virtual int Supports(uint32_t capability);
};

// The one registry of (name, provider) pairs; it does not own the providers.
class GProviderRegistry {
 public:
  static GProviderRegistry& Instance();

  // 0 when added; 1 when the name is taken (nothing changes).
  int Register(GProvider* provider, const RWWString& name);
  void Unregister(const RWWString& name);
  // The first channel a covering channel provider makes, asked in registration order with
  // the name it was registered under and `name` as the extra argument; null when none.
  GOutputChannel* CreateChannel(GPlatformDevice* device, const RWWString& name, uint32_t requested);
  // The same over the device-object providers.
  MPersistentObject* CreateForDevice(GPlatformDevice* device, const RWWString& name, uint32_t requested);
  uint32_t CountProviders(uint32_t mask) const;
  // The device-object providers that answer Supports(capability) with 1 now.
  uint32_t CountSupporting(uint32_t capability) const;
  // Channel providers first.
  GProvider* Find(const RWWString& name) const;
  // Empties both lists (the runtime's exit).
  void Clear();

 private:
  typedef std::vector<std::pair<RWWString, GProvider*>> ProviderList;
  static GProvider* FindIn(const ProviderList& list, const RWWString& name);
  ProviderList channelProviders_;
  ProviderList deviceProviders_;
};

// Kinds of port name.
constexpr int kPortOther = 0;
constexpr int kPortNamedColon = 1;
constexpr int kPortFile = 2;
constexpr int kPortParallel = 3;
constexpr int kPortSerial = 4;
constexpr int kPortNetwork = 5;

// 5 "\\server\printer", 3 "lptN" and 4 "comN" (one digit, optional ':', any case), 2 "file:"
// (any case), 1 any other name ending in ':', else 0.
int ClassifyPortName(const RWWString& portName);
