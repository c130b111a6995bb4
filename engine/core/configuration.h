// A peripheral's configuration: the items the driver data file supplies, each kept once.
#pragma once

#include "engine/core/composite.h"

constexpr RWClassID GConfigurationId = 759;

class GConfiguration : public MPersistentComposite {
 public:
  TRV_DECLARE_CLASS(GConfiguration);
  GConfiguration() = default;
  explicit GConfiguration(int32_t key) : MPersistentComposite(key) {}
  // Shares the other's children.
  GConfiguration(const GConfiguration& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Destroys an item equal to one already held (nested configurations are always added);
  // an item that merely shares a key goes in beside the other.
  void AddChild(MPersistentObject* object) override;
};
