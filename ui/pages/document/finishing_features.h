// The settings logic of the Finishing tab's document options: where the options group starts,
// two-sided printing with its flip and straight paper path, pages per sheet with borders and
// order, stapling and toner saving.
#pragma once

#include "ui/pages/framework/attribute_cursor.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"

class GBookletFeature;

// The duplex value the tab works with.
constexpr int16_t kDuplexValueOff = 0;
constexpr int16_t kDuplexValuePlain = 1;  // no flip, no straight path
constexpr int16_t kDuplexValueFlip = 2;
constexpr int16_t kDuplexValueStraight = 3;
constexpr int16_t kDuplexValueFlipStraight = 4;

// Only computes the top edge of the "Document Options" group.
class GFinishingGroupsFeature : public GFeature {
 public:
  explicit GFinishingGroupsFeature(GUIContext* context) : GFeature(context) {}

  // In dialog units: 46 where the template puts it, lower when the duplex options above the
  // group's other controls are left out.
  int16_t GetGroupTop();
};

// Two-sided printing as one value 0-4 (off; plain; flip; straight path; flip and straight path).
// Duplex mode 253 holds the printer's binding edge, which for an upright page (265 is 0 or 180)
// is the other one than for a turned page.
class GDuplexFeature : public GSettingFeature {
 public:
  explicit GDuplexFeature(GUIContext* context);
  ~GDuplexFeature() override;

  int16_t GetState() override;
  // 253 or 279 changed.
  int IsChanged() override;
  int16_t GetValue() override;
  // Writes 905 (straight path), 248 (2 on the straight path, else 1) and 253; value 0 also
  // turns booklet printing off.  A value outside 0-4 writes nothing and answers 0.
  int SetValue(int16_t value) override;

  GBookletFeature* GetBookletFeature() const { return booklet_; }

 private:
  bool IsUpright() const;

  GBookletFeature* booklet_;
};

// Pages per sheet (266 inside 329) with page borders (267) and page order (268).
class GPagesPerSheetFeature : public GSettingFeature {
 public:
  explicit GPagesPerSheetFeature(GUIContext* context);

  int16_t GetState() override;
  // 266, 267 or 268 changed.
  int IsChanged() override;
  // 1 when the setting is missing.
  int16_t GetValue() override;
  int SetValue(int16_t value) override;

  // 267 is 1.
  int GetBorders();
  int SetBorders(int16_t value);
  int16_t GetPageOrder();
  int SetPageOrder(int16_t value);

 private:
  GAttributeCursor LayoutCursor();
};

class GStapleFeature : public GSettingFeature {
 public:
  explicit GStapleFeature(GUIContext* context);
  int16_t GetState() override;
};

// "Sparnix (Save Toner)".
class GSparnixFeature : public GSettingFeature {
 public:
  explicit GSparnixFeature(GUIContext* context);
  int16_t GetState() override;
};
