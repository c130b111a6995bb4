// The owner-drawn logo button in the lower left corner of every document tab: it draws the
// logo over the tab's background and opens the About box when clicked.
#pragma once

#include "ui/pages/framework/wrapper.h"

constexpr INT kLogoButtonId = 11525;
constexpr UINT kLogoBitmapId = 11251;
constexpr UINT kLogoMaskId = 11252;

class GLogoButtonWrapper : public GWrapper {
 public:
  // The wrapper owns the feature, the About box's (GAboutFeature).
  explicit GLogoButtonWrapper(GFeature* feature);

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}
};
