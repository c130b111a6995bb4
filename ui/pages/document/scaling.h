// The Effects tab's resizing of the page: "% of Normal Size" with its edit and scroll bar, and
// "Print Document On", which prints a document formatted for one paper size on another size,
// optionally scaled to fit; and the banner above them.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

class GCustomPaperSizeFeature;
class GResourceMapping;

// Controls of the Effects tab's scaling part.
constexpr int32_t kScaleEditControl = 6021;
constexpr int32_t kScaleLabelControl = 6022;
constexpr int32_t kScaleScrollControl = 6023;
constexpr int32_t kFitCheckControl = 6024;
constexpr int32_t kFitListControl = 6033;
constexpr int32_t kScaleToFitControl = 6034;
constexpr int32_t kBannerControl = 6019;
constexpr UINT kBannerBitmapId = 11253;
constexpr UINT kBannerMaskId = 11254;
constexpr UINT kPrintDocumentOnString = 11617;

// A scale percentage above this, reached by a page step or the thumb, becomes the maximum: the
// last positions of the scroll bar would otherwise never reach it.
constexpr int kScaleSnapToMaximum = 390;

class GScaleFeature : public GRangeSettingFeature {
 public:
  explicit GScaleFeature(GUIContext* context)
      : GRangeSettingFeature(context, keys::document::kScalePercent, keys::ui::kScaleRange) {}

  int16_t GetState() override;
  // 269, 270, 271 or 272 changed.
  int IsChanged() override;
  int IsFitOn();
  // The percentage that "Print Document On" prints at: 100 without "Scale to Fit", else the
  // smaller of the two ratios of the target paper to the document's paper.
  int16_t FitScale();
};

class GScaleWrapper : public GWrapper {
 public:
  // Controls: the edit, the label and the scroll bar, in this order.  The range is read once.
  GScaleWrapper(GScaleFeature* feature, const GControlEntry* controls);

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GScaleFeature* Scale() const { return static_cast<GScaleFeature*>(GetFeature()); }
  // Writes the value brought within the range and shows it.
  void Write(int value);

  uint16_t maximum_;
  uint16_t minimum_;
  uint16_t step_;
  uint16_t pageStep_;
  int16_t defaultValue_;
};

class GFitToPaperFeature : public GSettingFeature {
 public:
  explicit GFitToPaperFeature(GUIContext* context) : GSettingFeature(context, keys::document::kFitToSize) {}

  int16_t GetState() override;
  // 270, 272 or 260 changed.
  int IsChanged() override;

  int16_t GetFitSize();
  void SetFitSize(int16_t code);
  int IsScaleToFit();
  void SetScaleToFit(int on);
  int16_t GetPaperSize();
  int AllowsLargePaper();
  // 1 while an oversize paper the printer cannot feed holds "Print Document On" on: its check
  // box cannot be cleared then.
  int IsForcedOn();
  // Every usable form within the printer's limits.
  int Enumerate(int (*callback)(GResourceMapping*, int32_t, int16_t, const RWWString&, void*), void* user);
};

class GFitToLetterWrapper : public GWrapper {
 public:
  explicit GFitToLetterWrapper(GUIContext* context);
  ~GFitToLetterWrapper() override;

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Forwards each enumerated form to the wrapper in `user`.
  static int MediaNameCallback(GResourceMapping* mapping, int32_t index, int16_t code, const RWWString& name,
                               void* user);
  void AddMedia(int16_t code, const RWWString& name);

 private:
  GFitToPaperFeature* Fit() const { return static_cast<GFitToPaperFeature*>(GetFeature()); }
  void Fill();

  GCustomPaperSizeFeature* custom_;
  GComboBoxHelper list_;
};

// The banner above "Print Document On": a bitmap drawn with its mask.
class GStaticBitmapWrapper : public GWrapper {
 public:
  GStaticBitmapWrapper(GFeature* feature, const GControlEntry* controls) : GWrapper(feature, controls) {}

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override {}
};
