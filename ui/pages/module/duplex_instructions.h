// The manual-duplex instructions dialog: three pictures of what the user does between the two
// passes of a manual-duplex job, the first one showing the output bin the printed sheets come
// out of.
#pragma once

#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/wrapper.h"

constexpr uint16_t kDuplexInstructionsDialogId = 7400;
constexpr INT kTakeSheetsPictureId = 2070;
constexpr INT kLoadTrayPictureId = 2071;
constexpr INT kPressKeyPictureId = 2072;
constexpr UINT kTakeFromTopBitmapId = 2210;
constexpr UINT kTakeFromRearBitmapId = 2211;
constexpr UINT kLoadTrayBitmapId = 2212;
constexpr UINT kPressKeyBitmapId = 2213;

class GDuplexInstructionsFeature : public GFeature {
 public:
  using GFeature::GFeature;

  // Setting 905: 1 when the sheets leave through the straight paper path (the rear bin).
  int16_t GetStraightPaperPath() const;
};

class GDuplexInstructionsWrapper : public GWrapper {
 public:
  // The wrapper owns the feature.
  GDuplexInstructionsWrapper(GDuplexInstructionsFeature* feature, const GControlEntry* controls)
      : GWrapper(feature, controls), instructions_(feature) {}

  // Draws the pictures; changes nothing, so it answers 0 to every message.
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override { SetState(instructions_->GetState()); }

 private:
  GDuplexInstructionsFeature* instructions_;
};
