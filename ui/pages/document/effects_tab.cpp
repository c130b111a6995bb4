// The Effects tab: "Print Document On" and "% of Normal Size" under their banner, the watermark
// choice, "First Page Only" and "Edit...", and what every document tab carries.
#include "ui/pages/document/tabs.h"

#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/scaling.h"
#include "ui/pages/document/watermark_wrappers.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// Assembles a property page from wrappers, most of them paired with a feature made for them from
// the same context. The tables tie wrappers to dialog controls and close with a zero entry, since
// no count is passed. Settings are reached through the features, while the tips are given UI-state
// keys for their level and message.
constexpr GControlEntry kBannerControls[] = {{kBannerControl, 0}, {0, 0}};
constexpr GControlEntry kFitTipControls[] = {{6026, -1}, {0, 0}};
constexpr GControlEntry kScaleControls[] = {
    {kScaleEditControl, 0}, {kScaleLabelControl, 0}, {kScaleScrollControl, 506}, {0, 0}};
constexpr GControlEntry kScaleTipControls[] = {{6025, -1}, {0, 0}};
constexpr GControlEntry kChoiceControls[] = {{kWatermarkChoiceControl, 501}, {0, 0}};
constexpr GControlEntry kFirstPageControls[] = {{kFirstPageOnlyControl, 503}, {0, 0}};
constexpr GControlEntry kEditControls[] = {{kWatermarkEditControl, 502}, {0, 0}};
// The access tip of this tab sits beside "Edit...", which stores printer-wide data.
constexpr GControlEntry kAccessTipControls[] = {{6014, -1}, {0, 0}};

}  // namespace

// Nothing made here is kept or freed here, so the wrappers are left to the page and the features
// to their wrappers.
void BuildEffectsTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GStaticBitmapWrapper(new GFeature(&context), kBannerControls));
  page.AddWrapper(new GFitToLetterWrapper(&context));
  // This pair of keys ties the tip to the fit choice; the scale tip below has its own pair, and
  // mixing them would show one control's message beside the other.
  page.AddWrapper(NewFeatureTip(&context, kFitTipControls, kUIStateFitLevel, kUIStateFitMessage));
  page.AddWrapper(new GScaleWrapper(new GScaleFeature(&context), kScaleControls));
  page.AddWrapper(NewFeatureTip(&context, kScaleTipControls, kUIStateScaleLevel, kUIStateScaleMessage));
  page.AddWrapper(new GWatermarkSelectWrapper(new GWatermarkSelectFeature(&context), kChoiceControls));
  page.AddWrapper(new GWatermarkFirstPageWrapper(new GWatermarkFirstPageFeature(&context), kFirstPageControls));
  page.AddWrapper(new GWatermarkEditButtonWrapper(new GWatermarkFeature(&context), kEditControls));
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(&context)));
  page.AddWrapper(NewPreviewWrapper(context));
  page.AddWrapper(NewQuickSetWrapper(context));
  page.AddWrapper(NewFeatureTip(&context, kAccessTipControls, kUIStateAccessLevel, kUIStateAccessMessage));
}
