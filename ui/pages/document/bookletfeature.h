// Booklet printing (setting 279, with its binding in 280).  For now only what the duplex
// features need: the value, its state and whether it changed; the choice list comes with the
// Finishing tab.
#pragma once

#include "ui/pages/framework/feature.h"

constexpr int32_t kBookletBindingKey = 280;

class GBookletFeature : public GSettingFeature {
 public:
  explicit GBookletFeature(GUIContext* context) : GSettingFeature(context, kBookletKey) {}

  // The level of the booklet constraint.
  int16_t GetState() override;
  // 279 or 280 changed.
  int IsChanged() override;
};
