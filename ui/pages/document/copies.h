// The number of copies on the Basics tab: an edit field with an up-down control, and the
// "Copy" or "Copies" label behind it.
#pragma once

#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/wrapper.h"

// Setting 291 within the capability range 199 (minimum, maximum, step, default).
class GCopiesFeature : public GRangeSettingFeature {
 public:
  explicit GCopiesFeature(GUIContext* context)
      : GRangeSettingFeature(context, keys::job::kCopies, keys::printer::kMaxCopies) {}
};

// Control list positions: the edit, the up-down control, "Copy", "Copies".
class GCopiesWrapper : public GWrapper {
 public:
  // The range is read once, here.
  GCopiesWrapper(GCopiesFeature* feature, const GControlEntry* controls);

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitControls() override;
  void Update(int force) override;
  // The edit's number, kept inside the range; nothing when the edit holds no number.
  void Store() override;
  void UpdateState() override;
  // Stores the edit, then moves the number by delta within the range.
  virtual void Spin(int delta);

  uint16_t GetMaximum() const { return maximum_; }
  uint16_t GetMinimum() const { return minimum_; }
  uint16_t GetStep() const { return step_; }

 private:
  uint16_t Clamp(UINT value) const;

  GCopiesFeature* copies_;
  uint16_t maximum_;
  uint16_t minimum_;
  uint16_t step_;
};
