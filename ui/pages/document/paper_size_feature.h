// The paper size of the Paper tab (setting 260): the size list of the printer's forms, the
// size description under it, the way an oversize paper turns "Print Document On" on, and the
// "Custom..." button that opens the Custom Paper Size dialog.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

class GResourceMapping;
class GUIContext;

// Controls of the Paper tab's size part.
constexpr int32_t kSizeListControl = 2015;
constexpr int32_t kSizeDescriptionControl = 2014;
constexpr int32_t kCustomSizeButtonControl = 2016;
constexpr uint16_t kCustomSizeDialogId = 8000;
constexpr uint16_t kCustomSizeDialogHelpId = 219;
// The hand shown over the clickable size description.
constexpr uint16_t kHandCursorId = 11270;

class GPaperSizeFeature : public GSettingFeature {
 public:
  explicit GPaperSizeFeature(GUIContext* context) : GSettingFeature(context, keys::document::kPaperCode) {}

  // Hidden unless the tab shows all pages or the first page.
  int16_t GetState() override;
  // 260, 265, 285 or 264 changed.
  int IsChanged() override;
  // Chooses a paper size; an oversize paper turns "Print Document On" on (after asking the
  // user when scaling, N-up, TrueType bitmaps or booklet printing stand in the way) and a size
  // within the limits gives back what it replaced.  0 when the user cancelled.
  int SetValue(int16_t code) override;

  // Lists the printer's forms (only those within the limits unless 915 allows larger ones).
  int Enumerate(int (*callback)(GResourceMapping*, int32_t, int16_t, const RWWString&, void*), void* user);
  // "8.5 by 11 inches": the size of the paper (with forOutput 1, of the paper printed on) in the
  // units the user chose; empty for a code the printer has no medium for.
  RWWString Describe(int forOutput);
  // Whether the paper of the code (0: the current size) is larger than the printer's largest
  // or smaller than its smallest size; a code without a medium counts as within the limits.
  int IsOutOfRange(int16_t code);
  // The "Print Document On" size an oversize paper of the (mapped) code is printed on.
  int16_t PrintOnSizeFor(int16_t mappedCode);

 private:
  int16_t printOnSize_ = 0;
  int16_t printOnState_ = 0;
  int16_t printOnScale_ = 0;
};

class GPaperSizeWrapper : public GWrapper {
 public:
  explicit GPaperSizeWrapper(GUIContext* context);
  ~GPaperSizeWrapper() override;

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Forwards each form the feature enumerates to the wrapper in `user`.
  static int MediaNameCallback(GResourceMapping* mapping, int32_t index, int16_t code, const RWWString& name,
                               void* user);
  // Adds the form to the list when an installed tray may take it.
  void AddMedia(int16_t code, const RWWString& name);

  GPaperSizeFeature* GetSizeFeature() const;
  GCustomPaperSizeFeature* GetCustomFeature() const { return custom_; }

 private:
  void Fill();
  // Switches the description between inches and millimetres.
  void ToggleUnits();

  GCustomPaperSizeFeature* custom_;
  GUIContext* context_;
  GComboBoxHelper list_;
};

// "Custom...": loads the paper size into the edited custom size and runs the Custom Paper Size
// dialog; hidden with the size list, disabled while the permission constraint holds.
class GCustomSizeButtonWrapper : public GWrapper {
 public:
  explicit GCustomSizeButtonWrapper(GUIContext* context);

  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GCustomPaperSizeFeature* Feature() const { return static_cast<GCustomPaperSizeFeature*>(GetFeature()); }
};
