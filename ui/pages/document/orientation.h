// The orientation on the Basics tab: Portrait, Landscape and "Rotated" (the page turned by
// a further 180 degrees), as setting 265 in degrees.
#pragma once

#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/wrapper.h"

constexpr int16_t kPortrait = 0;
constexpr int16_t kLandscape = 90;
constexpr int16_t kRotatedPortrait = 180;
constexpr int16_t kRotatedLandscape = 270;

class GOrientationFeature : public GSettingFeature {
 public:
  explicit GOrientationFeature(GUIContext* context) : GSettingFeature(context, keys::document::kOrientation) {}

  // The printer's binding edge of a duplex job swaps with the page's class: 1 and 2 trade
  // places, other modes stay.
  void FlipDuplexMode();
  // Whether the printer has a medium of the chosen paper size (260) at the angle and the
  // default resolution.
  int IsAvailableAt(int32_t angle);
};

// Control list positions: Portrait, Landscape, "Rotated".
class GOrientationWrapper : public GWrapper {
 public:
  GOrientationWrapper(GOrientationFeature* feature, const GControlEntry* controls)
      : GWrapper(feature, controls), orientation_(feature) {}

  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  void Check(int landscape, int rotated);

  GOrientationFeature* orientation_;
};
