// The Print Quality Details dialog: its template, its wrappers and the button that runs it.
#include "ui/pages/document/quality_details_dialog.h"

#include "engine/core/class_ids.h"
#include "engine/core/persistent.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_features.h"
#include "ui/pages/document/quality_details_wrappers.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// The tables reach the wrappers as bare pointers without a count, so each needs its closing {0, 0}
// row. Wrappers address controls by position, as GetControlId(0) does below, so the order of rows
// matters.
constexpr GControlEntry kDescription[] = {{9002, -1}, {0, 0}};
// The check box, then its heading, which goes with it where the check box is hidden.
constexpr GControlEntry kImagesLighter[] = {{9028, 352}, {9027, -1}, {0, 0}};
constexpr GControlEntry kTrueTypeAsBitmap[] = {{3021, 313}, {0, 0}};
constexpr GControlEntry kComplexGraphics[] = {{9005, 316}, {9006, 317}, {9025, -1}, {0, 0}};
constexpr GControlEntry kScalePatterns[] = {{9015, 331}, {0, 0}};
constexpr GControlEntry kResolution[] = {{9008, 326}, {9009, 326}, {0, 0}};
constexpr GControlEntry kRenderingMode[] = {{9020, -1}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}, {0, 0}};
// Used, like kEdgeSmoothingTip, only with the template that has the smoothing controls.
constexpr GControlEntry kEdgeSmoothing[] = {{9013, 329}, {9014, 330}, {0, 0}};
constexpr GControlEntry kTextAsBlack[] = {{9026, 346}, {0, 0}};
constexpr GControlEntry kTrueTypeTip[] = {{3023, -1}, {0, 0}};
constexpr GControlEntry kEdgeSmoothingTip[] = {{9018, -1}, {0, 0}};

}  // namespace

// A missing generator counts as one with edge smoothing and gets the full template.
uint16_t QualityDetailsTemplate(const MPersistentObject* generator) {
  return generator && generator->IsKindOf(GTamselId) ? kQualityDetailsTemplateWithoutSmoothing
                                                     : kQualityDetailsTemplate;
}

// Builds the dialog with new features on the given context, so its pages work on the same settings
// as the caller's. The caller owns the result; GQualityDetailsButtonWrapper deletes the one it is
// given.
GModalDialog* CreateQualityDetailsDialog(GUIContext* context, const MPersistentObject* generator) {
  uint16_t templateId = QualityDetailsTemplate(generator);
  auto* dialog = new GModalDialog(context, templateId, kQualityDetailsHelpId);
  dialog->AddWrapper(new GQualityDescriptionWrapper(new GPrintQualityFeature(context), kDescription));
  dialog->AddWrapper(new GImagesLighterWrapper(new GImagesLighterFeature(context), kImagesLighter));
  dialog->AddWrapper(new GTrueTypeAsBitmapWrapper(new GTrueTypeAsBitmapFeature(context), kTrueTypeAsBitmap));
  dialog->AddWrapper(
      NewFeatureTip(context, kTrueTypeTip, kUIStateTrueTypeLevel, kUIStateTrueTypeMessage, kTipIconWarning));
  dialog->AddWrapper(new GComplexGraphicsWrapper(new GComplexGraphicsFeature(context), kComplexGraphics));
  dialog->AddWrapper(new GScalePatternsWrapper(new GScalePatternsFeature(context), kScalePatterns));
  dialog->AddWrapper(new GResolutionWrapper(new GResolutionFeature(context), kResolution));
  dialog->AddWrapper(new GRenderingModeWrapper(new GRenderingModeFeature(context), kRenderingMode));
  // The smoothing wrappers are added only when the template holds their controls. The test uses
  // the template id rather than the generator, so the two cannot disagree.
  if (templateId == kQualityDetailsTemplate) {
    dialog->AddWrapper(new GVelmarWrapper(new GVelmarFeature(context), kEdgeSmoothing));
    dialog->AddWrapper(NewFeatureTip(context, kEdgeSmoothingTip, kUIStateResolutionLevel, kUIStateResolutionMessage));
  }
  dialog->AddWrapper(new GTextAsBlackWrapper(new GTextAsBlackFeature(context), kTextAsBlack));
  return dialog;
}

// Takes over the dialog but not a second feature: quality_ is a typed pointer to the same object
// the base receives.
GQualityDetailsButtonWrapper::GQualityDetailsButtonWrapper(GPrintQualityFeature* feature, GModalDialog* dialog,
                                                           const GControlEntry* controls)
    : GWrapper(feature, controls), quality_(feature), dialog_(dialog) {}

GQualityDetailsButtonWrapper::~GQualityDetailsButtonWrapper() { delete dialog_; }

int GQualityDetailsButtonWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  // Without a dialog the click is reported as not handled.
  if (message != WM_COMMAND || LOWORD(wParam) != WORD(GetControlId(0)) || HIWORD(wParam) != BN_CLICKED || !dialog_) {
    return 0;
  }
  // DoModal returns only once the dialog is closed, so the preset test below sees the settings as
  // the user left them.
  INT_PTR result = dialog_->DoModal(GetWindow(), 1);
  // Custom is overwritten only after OK and only if the settings match neither printer preset. If
  // the user's changes end up equal to preset 0 or 1, or the dialog is cancelled, the earlier
  // Custom values survive.
  if (result == IDOK && quality_->GetCurrentPreset() == kCustomQualityPreset) quality_->SaveCustomPreset();
  return 1;
}

void GQualityDetailsButtonWrapper::UpdateState() { SetState(quality_->GetState()); }
