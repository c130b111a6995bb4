// The controls of the Finishing tab: the group placement, two-sided printing, booklet, pages per
// sheet, staple, the print-quality presets and toner saving.
#pragma once

#include "ui/pages/document/setting_check_box.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

#include <cstdint>

class GBookletFeature;
class GDuplexFeature;
class GFinishingGroupsFeature;
class GPagesPerSheetFeature;
class GPrintQualityFeature;
class GSparnixFeature;
class GStapleFeature;

// Moves the "Document Options" group (its first control) to the top its feature computes.
class GFinishingGroupsWrapper : public GWrapper {
 public:
  GFinishingGroupsWrapper(GFinishingGroupsFeature* feature, const GControlEntry* controls);
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;

 private:
  GFinishingGroupsFeature* groups_;
};

// "Print on Both Sides", "Flip Pages Up", "Straight Paper Path" and the "(Manually)" note.
class GDuplexWrapper : public GWrapper {
 public:
  GDuplexWrapper(GDuplexFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GDuplexFeature* duplex_;
};

// The booklet list (the list is the second control).
class GBookletWrapper : public GWrapper {
 public:
  GBookletWrapper(GBookletFeature* feature, const GControlEntry* controls);
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  void FillList();

  GBookletFeature* booklet_;
  GComboBoxHelper list_;
};

// Pages per sheet: edit, up-down control and label, "Print Page Borders", and the page order.
class GPagesPerSheetWrapper : public GWrapper {
 public:
  GPagesPerSheetWrapper(GPagesPerSheetFeature* feature, const GControlEntry* controls);
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

  void FillPageOrder();
  // The nearest count the printer lays out: 1, 2, 4, 6, 9 or 16.
  static int16_t Snap(int64_t value);
  // Stores the edit, then moves to the next count up or down, round the cycle.
  void Step(int up);

 private:
  GPagesPerSheetFeature* pages_;
  GComboBoxHelper orderList_;
  int16_t maximum_ = 16;
  int16_t minimum_ = 1;
};

class GStapleWrapper : public GSettingCheckBoxWrapper {
 public:
  GStapleWrapper(GStapleFeature* feature, const GControlEntry* controls);
};

class GSparnixWrapper : public GSettingCheckBoxWrapper {
 public:
  GSparnixWrapper(GSparnixFeature* feature, const GControlEntry* controls);
};

// The three preset radios "Best Quality", the printer's second preset and "Custom".
class GPrintQualityWrapper : public GWrapper {
 public:
  GPrintQualityWrapper(GPrintQualityFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GPrintQualityFeature* quality_;
};

// Loads the string into the control, at most 128 characters of it.
void SetControlString(HWND dialog, int32_t control, uint16_t stringId);
