// The Paper tab's "Use different paper for first page" check box and the back-cover radio
// buttons: a first page of its own paper, and a blank back cover from the first page's source or
// from an alternate one.
#pragma once

#include "engine/core/attribute_keys.h"
#include "ui/pages/document/setting_check_box.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

constexpr int32_t kDifferentFirstPageControl = 2022;
constexpr int32_t kDifferentFirstPageNote = 2023;
constexpr int32_t kNoBackCoverRadio = 2056;
constexpr int32_t kBackCoverFirstSourceRadio = 2057;
constexpr int32_t kBackCoverAlternateRadio = 2058;
constexpr int32_t kOtherPagesNote = 2059;
constexpr int32_t kBackCoverNote = 2060;

// Back-cover modes (setting 920).
constexpr int16_t kNoBackCover = 0;
constexpr int16_t kBackCoverFromFirstPageSource = 1;
constexpr int16_t kBackCoverFromAlternateSource = 2;

// Setting 264.  While it is off the other pages follow the first page's source and type.
class GDiffFirstPageFeature : public GSettingFeature {
 public:
  explicit GDiffFirstPageFeature(GUIContext* context);

  // Only the first page's page of the selector shows the check box.
  int16_t GetState() override;
  int IsChanged() override;
  int16_t GetValue() override;
  int SetValue(int16_t value) override;

 private:
  void CopyFirstPageToOthers();
};

class GDiffFirstPageWrapper : public GSettingCheckBoxWrapper {
 public:
  explicit GDiffFirstPageWrapper(GUIContext* context);

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The note beside the check box stays hidden as the template has it.
  void ShowControl(int index, int show) override;
};

// Setting 920.
class GBackCoverFeature : public GSettingFeature {
 public:
  explicit GBackCoverFeature(GUIContext* context);

  // Hidden except on the back cover's page of the selector.
  int16_t GetState() override;
  int IsChanged() override;
  int SetValue(int16_t value) override;
  // With the back cover from the first page's source (or when forced) the back cover takes the
  // first page's source and paper type.
  void CopyFirstPage(int force);
  int HasAssignments();
};

class GBackCoverWrapper : public GWrapper {
 public:
  explicit GBackCoverWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GBackCoverFeature* Feature() const;
  // The note of the page and the alternate source's availability.
  void UpdateTexts();
};
