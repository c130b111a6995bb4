// The controls of the Print Quality Details dialog.
#pragma once

#include "ui/pages/document/setting_check_box.h"
#include "ui/pages/framework/list_helpers.h"
#include "ui/pages/framework/wrapper.h"

// Declares the classes that tie the dialog's controls to the objects holding the settings logic.
// Each wrapper passes its feature and control table to its base; those that call methods specific
// to their feature also keep a typed pointer to it. The three check-box classes add only a
// constructor and take their behaviour from GSettingCheckBoxWrapper. The others implement Update
// for setting to control, Store for the way back and UpdateState for the control's state. Forward
// declarations are enough because the header uses the features only through pointers.
class GComplexGraphicsFeature;
class GImagesLighterFeature;
class GPrintQualityFeature;
class GRenderingModeFeature;
class GResolutionFeature;
class GScalePatternsFeature;
class GTextAsBlackFeature;
class GTrueTypeAsBitmapFeature;
class GVelmarFeature;

// "Current Setting": which preset the settings are.
class GQualityDescriptionWrapper : public GWrapper {
 public:
  GQualityDescriptionWrapper(GPrintQualityFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  // The description is output only, so there is nothing to read back.
  void Store() override {}
  void UpdateState() override;

 private:
  GPrintQualityFeature* quality_;
};

class GImagesLighterWrapper : public GWrapper {
 public:
  GImagesLighterWrapper(GImagesLighterFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  // A disabled "Print Images Lighter" also prints images normally.
  void UpdateState() override;

 private:
  GImagesLighterFeature* lighter_;
};

class GTrueTypeAsBitmapWrapper : public GSettingCheckBoxWrapper {
 public:
  GTrueTypeAsBitmapWrapper(GTrueTypeAsBitmapFeature* feature, const GControlEntry* controls);
};

class GScalePatternsWrapper : public GSettingCheckBoxWrapper {
 public:
  GScalePatternsWrapper(GScalePatternsFeature* feature, const GControlEntry* controls);
};

class GTextAsBlackWrapper : public GSettingCheckBoxWrapper {
 public:
  GTextAsBlackWrapper(GTextAsBlackFeature* feature, const GControlEntry* controls);
};

// "Use QX Vorlix" and "Use More Memory" with their label.
class GComplexGraphicsWrapper : public GWrapper {
 public:
  GComplexGraphicsWrapper(GComplexGraphicsFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GComplexGraphicsFeature* graphics_;
};

// The label and the four rendering-mode radios.
class GRenderingModeWrapper : public GWrapper {
 public:
  GRenderingModeWrapper(GRenderingModeFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GRenderingModeFeature* mode_;
};

// Edge smoothing "On" and "Off".
class GVelmarWrapper : public GWrapper {
 public:
  GVelmarWrapper(GVelmarFeature* feature, const GControlEntry* controls);
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  GVelmarFeature* velmar_;
};

// The label and the resolution list.
class GResolutionWrapper : public GWrapper {
 public:
  GResolutionWrapper(GResolutionFeature* feature, const GControlEntry* controls);
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Must run before Update, Store or OnMessage, since it binds list_ to the combo box.
  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 private:
  // Runs from InitControls and again whenever Update goes ahead, so it has to start from an empty
  // list each time.
  void FillList();

  GResolutionFeature* resolution_;
  // Each entry carries a resolution index as its data; selection goes by that index, not by
  // position.
  GComboBoxHelper list_;
};
