// A check box that shows one setting feature: checked for 1, and writes 1 or 0 back.
#pragma once

#include "ui/pages/framework/wrapper.h"

class GSettingFeature;

class GSettingCheckBoxWrapper : public GWrapper {
 public:
  // The check box is the list's first control.
  GSettingCheckBoxWrapper(GSettingFeature* feature, const GControlEntry* controls);

  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

 protected:
  GSettingFeature* SettingFeature() const { return setting_; }

 private:
  GSettingFeature* setting_;
};
