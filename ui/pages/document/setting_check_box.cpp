// Check boxes bound to one setting.
#include "ui/pages/document/setting_check_box.h"

#include "ui/pages/framework/feature.h"

// Keeps one check box and one setting in step: only the value 1 shows as checked, and storing
// writes 1 or 0, so a stored 2 shows unchecked and is then saved as 0.
GSettingCheckBoxWrapper::GSettingCheckBoxWrapper(GSettingFeature* feature, const GControlEntry* controls)
    : GWrapper(feature, controls), setting_(feature) {}

void GSettingCheckBoxWrapper::Update(int force) {
  if (!force && !setting_->IsChanged()) return;
  CheckDlgButton(GetWindow(), GetControlId(0), setting_->GetValue() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GSettingCheckBoxWrapper::Store() {
  setting_->SetValue(IsDlgButtonChecked(GetWindow(), GetControlId(0)) == BST_CHECKED ? 1 : 0);
}

void GSettingCheckBoxWrapper::UpdateState() { SetState(setting_->GetState()); }
