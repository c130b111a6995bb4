// The settings logic of the Print Quality Details dialog: halftone, TrueType as bitmaps,
// complex graphics, scale patterns, rendering mode, edge smoothing, text as black and the
// resolution list.
#pragma once

#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"

#include <vector>

// Values of the halftone setting 910.
constexpr int16_t kHalftoneLighter = 18;
constexpr int16_t kHalftoneNormal = 22;
// Values of edge smoothing 250.
constexpr int16_t kEdgeSmoothingOff = 0;
constexpr int16_t kEdgeSmoothingOn = 4;
constexpr int16_t kEdgeSmoothingByResolution = -1;

// Resolution indices: the item data of the resolution list.
constexpr int16_t kResolutionSwiftdot = 0;  // 600 x 600 at depth 2
constexpr int16_t kResolutionTruedot = 1;   // 1200 x 1200
constexpr int16_t kResolution600 = 2;
constexpr int16_t kResolution300 = 3;
constexpr int16_t kResolutionTruedot141 = 4;  // with a screen of 141 lines per inch
constexpr int16_t kResolutionTruedot180 = 5;
constexpr int16_t kResolutionTruedot212 = 6;

// "Print Images Lighter".
class GImagesLighterFeature : public GSettingFeature {
 public:
  explicit GImagesLighterFeature(GUIContext* context);
  // Disabled when setting 953 is 1 and the resolution has no screen frequency.
  int16_t GetState() override;
};

class GTrueTypeAsBitmapFeature : public GSettingFeature {
 public:
  explicit GTrueTypeAsBitmapFeature(GUIContext* context);
  int16_t GetState() override;
};

class GComplexGraphicsFeature : public GSettingFeature {
 public:
  explicit GComplexGraphicsFeature(GUIContext* context);
  // Hidden when the printer does not offer the choice (capability 610 is 0 or missing).
  int16_t GetState() override;
};

class GScalePatternsFeature : public GSettingFeature {
 public:
  explicit GScalePatternsFeature(GUIContext* context);
};

class GRenderingModeFeature : public GSettingFeature {
 public:
  explicit GRenderingModeFeature(GUIContext* context);
  // Whether the printer offers the choice (capability 566 is not 0).
  bool IsOffered();
};

// Edge smoothing ("Sheravel (Velmar)").
class GVelmarFeature : public GSettingFeature {
 public:
  explicit GVelmarFeature(GUIContext* context);
  int16_t GetState() override;
  // 250 or the resolution changed.
  int IsChanged() override;
  // The resolution's class from 249 alone: 3 for 300 x 300 x 1, 0 for 600 x 600 x 2, 1 for
  // 1200 x 1200, else 2.
  int16_t GetResolutionClass();
};

class GTextAsBlackFeature : public GSettingFeature {
 public:
  explicit GTextAsBlackFeature(GUIContext* context);
};

// The resolution (323, 324, 325 and, on printers with screen choices, 911 inside 249) as one
// index.
class GResolutionFeature : public GFeature {
 public:
  // Notes whether the settings hold 910, which marks printers with screen choices.
  explicit GResolutionFeature(GUIContext* context);

  int16_t GetResolution();
  // Writes the index's triple (and screen frequency), and edge smoothing as the index asks.
  void SetResolution(int16_t index);
  // The indices of the printer's resolutions (capability 206), in its order.
  void FillList(std::vector<int16_t>& indices);
  static uint16_t GetResolutionName(int16_t index);
  // A value of the resolution changed in this propagation pass.
  int IsChanged();

  // 323, 324 and 325 of 249, in that order; 1 when all three exist.  A missing value is
  // answered as 0 and the reading stops there, leaving the later outputs as they were.
  int GetResolutionValues(int16_t* x, int16_t* y, int16_t* depth);
  // The same, with the screen frequency 911 read after 324.
  int GetResolutionValues(int16_t* x, int16_t* y, int16_t* screen, int16_t* depth);

  bool HasScreenChoices() const { return screenChoices_; }

 private:
  bool screenChoices_;
};

// The index of a triple with its screen frequency.  Missing values are 0, so an empty
// resolution gives 2 ("600 dpi").
int16_t ResolutionIndexOf(int16_t x, int16_t y, int16_t depth, int16_t screen, bool screenChoices);
