// The print-quality presets of the Finishing tab: "Best Quality" (capability 326), a second
// preset whose label and description the printer names (capability 327) and "Custom" (settings
// 328).  A preset holds, under its own keys, the values of the quality settings it stands for.
#pragma once

#include "ui/pages/framework/feature.h"

constexpr int16_t kBestQualityPreset = 0;
constexpr int16_t kSecondQualityPreset = 1;
constexpr int16_t kCustomQualityPreset = 2;

class GPrintQualityFeature : public GFeature {
 public:
  // Notes whether the settings hold the halftone setting 910: only then do 910 and the screen
  // frequency take part in the presets.
  explicit GPrintQualityFeature(GUIContext* context);

  // Copies the preset's rows into the settings (an index other than 0-2 copies nothing).
  void ApplyPreset(int16_t index);
  // 0 or 1 for the first of the two printer presets that the settings match, else 2.
  int16_t GetCurrentPreset();
  // Copies the settings into "Custom".
  void SaveCustomPreset();
  // A setting that a preset covers changed in this propagation pass.
  int IsChanged();

  // String ids (0 when the printer names none).
  int16_t GetSecondPresetLabel();
  int16_t GetSecondPresetDescription();

 private:
  bool holdsHalftone_;
};
