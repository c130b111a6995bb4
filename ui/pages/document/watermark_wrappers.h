// The watermark controls: the choice, "First Page Only" and "Edit..." on the Effects tab, and the
// list, font, size and angle controls of the Watermark Details dialog that "Edit..." opens.
#pragma once

#include "os/win32/gdi.h"
#include "ui/pages/document/watermark_features.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

#include <memory>

class GModalDialog;

// Controls of the Effects tab.
constexpr int32_t kWatermarkChoiceControl = 6011;
constexpr int32_t kFirstPageOnlyControl = 6012;
constexpr int32_t kWatermarkEditControl = 6013;
// The Watermark Details dialog and its controls.
constexpr uint16_t kWatermarkDialogId = 5000;
constexpr int32_t kWatermarkListControl = 5002;
constexpr int32_t kNewWatermarkControl = 5003;
constexpr int32_t kDeleteWatermarkControl = 5004;
constexpr int32_t kWatermarkMessageControl = 5006;
constexpr int32_t kDiagonalControl = 5008;
constexpr int32_t kHorizontalControl = 5009;
constexpr int32_t kFontNameControl = 5012;
constexpr int32_t kShadingControl = 5014;
constexpr int32_t kSizeEditControl = 5016;
constexpr int32_t kSizeUpDownControl = 5017;
constexpr int32_t kStyleControl = 5019;
constexpr int32_t kNewWatermarkTipControl = 5020;
constexpr int32_t kCustomAngleControl = 5021;
constexpr int32_t kAngleEditControl = 5022;
constexpr int32_t kColourControl = 5024;
constexpr int32_t kAngleUpDownControl = 5025;

// Messages of the dialog.
constexpr uint16_t kDeleteQuestionString = 13600;
constexpr uint16_t kWarningCaptionString = 13601;
constexpr uint16_t kReservedNameString = 13602;
constexpr uint16_t kBeyondCodePageString = 13603;

constexpr int16_t kMaximumAngle = 360;
// The longest message the dialog takes.
constexpr int kMessageCharacters = 256;

class GWatermarkSelectWrapper : public GWrapper {
 public:
  GWatermarkSelectWrapper(GWatermarkSelectFeature* feature, const GControlEntry* controls);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(GetFeature()->GetState()); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GWatermarkSelectFeature* Select() const { return static_cast<GWatermarkSelectFeature*>(GetFeature()); }
  void Fill();

  GComboBoxHelper list_;
};

class GWatermarkFirstPageFeature : public GSettingFeature {
 public:
  explicit GWatermarkFirstPageFeature(GUIContext* context) : GSettingFeature(context, keys::job::kPeripheralSource) {}
  // 382 or 383 changed.
  int IsChanged() override;
  int IsWatermarkChosen();
};

class GWatermarkFirstPageWrapper : public GWrapper {
 public:
  GWatermarkFirstPageWrapper(GWatermarkFirstPageFeature* feature, const GControlEntry* controls)
      : GWrapper(feature, controls) {}

  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GWatermarkFirstPageFeature* Pages() const { return static_cast<GWatermarkFirstPageFeature*>(GetFeature()); }
};

class GWatermarkEditButtonWrapper : public GWrapper {
 public:
  GWatermarkEditButtonWrapper(GWatermarkFeature* feature, const GControlEntry* controls);
  ~GWatermarkEditButtonWrapper() override;

  // A settings composite without a list gets the default watermarks before the tab shows it.
  void InitControls() override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GWatermarkFeature* Watermark() const { return static_cast<GWatermarkFeature*>(GetFeature()); }

  std::unique_ptr<GModalDialog> dialog_;
};

// The Watermark Details dialog with its wrappers.
GModalDialog* NewWatermarkDialog(GUIContext& context);

class GWatermarkListWrapper : public GWrapper {
 public:
  explicit GWatermarkListWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override {}
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GWatermarkFeature* Watermark() const { return static_cast<GWatermarkFeature*>(GetFeature()); }
  void Fill();
  void SelectWorking();
  // Makes the selected entry current and edits it.
  void EditSelected(const RWWString& text);
  void MessageChanged();
  void New();
  void Delete();

  GListBoxHelper list_;
};

class GWMFontWrapper : public GWrapper {
 public:
  explicit GWMFontWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override {}
  void UpdateState() override { SetState(GetFeature()->GetState()); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Adds each TrueType family of the screen to the font list of the wrapper in lParam.
  static INT EnumMethodWrapper(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);

 private:
  GWatermarkFeature* Watermark() const { return static_cast<GWatermarkFeature*>(GetFeature()); }
  void DrawColourItem(const DRAWITEMSTRUCT& item) const;

  GComboBoxHelper fonts_;
  GComboBoxHelper shadings_;
  GComboBoxHelper styles_;
  GComboBoxHelper colours_;
};

class GWatermarkSizeWrapper : public GWrapper {
 public:
  explicit GWatermarkSizeWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(GetFeature()->GetState()); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GWatermarkFeature* Watermark() const { return static_cast<GWatermarkFeature*>(GetFeature()); }
  void Step(int delta);
  void Show();

  int16_t minimum_;
  int16_t maximum_;
};

class GWatermarkAngleWrapper : public GWrapper {
 public:
  explicit GWatermarkAngleWrapper(GUIContext* context);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override { SetState(GetFeature()->GetState()); }
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The angle of the diagonal of the paper the preview shows (260 at the orientation 265, the
  // preview's Letter when the paper has no medium).
  int16_t PageDiagonal() const;

 private:
  GWatermarkFeature* Watermark() const { return static_cast<GWatermarkFeature*>(GetFeature()); }
};
