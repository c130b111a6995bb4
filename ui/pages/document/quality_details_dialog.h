// The Print Quality Details dialog that the Finishing tab's "Details..." button runs, and the
// button's wrapper, which owns it.
#pragma once

#include "ui/pages/framework/wrapper.h"

#include <cstdint>

class GModalDialog;
class GPrintQualityFeature;
class GUIContext;
class MPersistentObject;

constexpr uint16_t kQualityDetailsTemplate = 9000;
// The same dialog without the edge-smoothing controls, for printers whose generator is the
// PCL XL generator.
constexpr uint16_t kQualityDetailsTemplateWithoutSmoothing = 13000;
constexpr uint16_t kQualityDetailsHelpId = 332;

// The template for the printer's page-description generator (may be null).
uint16_t QualityDetailsTemplate(const MPersistentObject* generator);

// A new dialog, owned by the caller, with its wrappers in the order it shows them.
GModalDialog* CreateQualityDetailsDialog(GUIContext* context, const MPersistentObject* generator);

// "Details...": runs the dialog in a settings transaction; OK with "Custom" current keeps the
// settings as the custom preset.
class GQualityDetailsButtonWrapper : public GWrapper {
 public:
  // Owns the feature and the dialog.
  GQualityDetailsButtonWrapper(GPrintQualityFeature* feature, GModalDialog* dialog, const GControlEntry* controls);
  ~GQualityDetailsButtonWrapper() override;

  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int) override {}
  void Store() override {}
  void UpdateState() override;

  GModalDialog* GetDialog() const { return dialog_; }

 private:
  GPrintQualityFeature* quality_;
  GModalDialog* dialog_;
};
