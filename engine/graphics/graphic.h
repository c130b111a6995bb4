// The base of the drawing commands: a command whose attributes are a graphics bundle held
// under the graphics-state key.
#pragma once

#include "engine/core/command.h"

constexpr RWClassID GGraphicId = 602;
// The graphics bundle: the only attribute composite a graphic keeps.
constexpr RWClassID GGraphicBundleId = 101;

class GGraphic : public GCommand {
 public:
  TRV_DECLARE_ABSTRACT(GGraphic);
  explicit GGraphic(int32_t key = 0) : GCommand(key) {}
  // Holds the bundle (counted; may be null) under key 244.
  GGraphic(MPersistentObject* attributes, int32_t key);
  GGraphic(const GGraphic& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // Keeps only a graphics bundle (its key becomes 244); anything else is destroyed and the
  // previous bundle stays.  Null changes nothing.
  void SetAttributes(MPersistentObject* object) override;
};
