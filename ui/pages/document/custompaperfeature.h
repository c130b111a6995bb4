// Custom paper sizes (setting 260, the list in 276).  For now only what the UI context needs to
// make the medium of a custom paper: finding a saved size by its id.  The dialog's logic comes
// with the custom paper size dialog.
#pragma once

#include "ui/pages/framework/feature.h"

class GCustomMediaSize;

constexpr int32_t kPaperSizeKey = 260;
constexpr int32_t kCustomPaperListKey = 276;

class GCustomPaperSizeFeature : public GSettingFeature {
 public:
  explicit GCustomPaperSizeFeature(GUIContext* context) : GSettingFeature(context, kPaperSizeKey) {}

  // The saved custom size with the id (the list keeps it), or null.
  GCustomMediaSize* FindById(int16_t id) const;
};
