// The Finishing tab: its wrappers in the order the page shows them, with the Print Quality
// Details dialog that its "Details..." button owns.
#include "ui/pages/document/tabs.h"

#include "engine/core/attribute.h"
#include "engine/core/peripheral.h"
#include "engine/devices/device.h"
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/finishing_features.h"
#include "ui/pages/document/finishing_wrappers.h"
#include "ui/pages/document/print_quality_feature.h"
#include "ui/pages/document/quality_details_dialog.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/modal_dialog.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

namespace {

constexpr GControlEntry kGroups[] = {{3010, -1}, {3030, -1}, {0, 0}};
constexpr GControlEntry kDuplex[] = {{3011, 302}, {3012, 303}, {3042, 353}, {3036, -1}, {0, 0}};
constexpr GControlEntry kBooklet[] = {{3024, 301}, {3025, 301}, {0, 0}};
constexpr GControlEntry kPagesPerSheet[] = {{3015, 323}, {3016, 323}, {3017, 323}, {3019, 324},
                                            {3040, -1},  {3041, 325}, {0, 0}};
constexpr GControlEntry kStaple[] = {{3027, 305}, {0, 0}};
constexpr GControlEntry kQuality[] = {{3031, 310}, {3032, 315}, {3033, 312}, {0, 0}};
constexpr GControlEntry kDetailsButton[] = {{3034, 321}, {0, 0}};
constexpr GControlEntry kSparnix[] = {{3035, 314}, {0, 0}};
constexpr GControlEntry kDuplexTip[] = {{3013, -1}, {0, 0}};
constexpr GControlEntry kBookletTip[] = {{3026, -1}, {0, 0}};
constexpr GControlEntry kStapleTip[] = {{3028, -1}, {0, 0}};
constexpr GControlEntry kPagesPerSheetTip[] = {{3018, -1}, {0, 0}};
constexpr GControlEntry kQuickSetsTip[] = {{1013, -1}, {0, 0}};

// A bulb tip showing the level and message of one constraint.

}  // namespace

void BuildFinishingTab(GPropertyPage& page, GUIContext& context, GAttribute* finishingItem) {
  GUIContext* shared = &context;
  page.AddWrapper(new GFinishingGroupsWrapper(new GFinishingGroupsFeature(shared), kGroups));
  page.AddWrapper(new GDuplexWrapper(new GDuplexFeature(shared), kDuplex));
  page.AddWrapper(NewFeatureTip(shared, kDuplexTip, kUIStateDuplexLevel, kUIStateDuplexMessage));
  page.AddWrapper(new GBookletWrapper(new GBookletFeature(shared), kBooklet));
  page.AddWrapper(NewFeatureTip(shared, kBookletTip, kUIStateBookletLevel, kUIStateBookletMessage));
  page.AddWrapper(NewFeatureTip(shared, kStapleTip, kUIStateStapleLevel, kUIStateStapleMessage));
  page.AddWrapper(new GPagesPerSheetWrapper(new GPagesPerSheetFeature(shared), kPagesPerSheet));
  page.AddWrapper(NewFeatureTip(shared, kPagesPerSheetTip, kUIStateLayoutLevel, kUIStateLayoutMessage));
  page.AddWrapper(new GStapleWrapper(new GStapleFeature(shared), kStaple));
  page.AddWrapper(new GPrintQualityWrapper(new GPrintQualityFeature(shared), kQuality));
  // A configuration without the page's item still has the printer's generator, whose language
  // picks the Details dialog.
  if (finishingItem == nullptr && context.GetDriverObject() != nullptr)
    finishingItem = context.GetDriverObject()->FindPdlGenerator();
  // The dialog is made with the page and lives as long as the button that runs it.
  GModalDialog* details = CreateQualityDetailsDialog(shared, finishingItem);
  page.AddWrapper(new GQualityDetailsButtonWrapper(new GPrintQualityFeature(shared), details, kDetailsButton));
  page.AddWrapper(new GSparnixWrapper(new GSparnixFeature(shared), kSparnix));
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(shared)));
  page.AddWrapper(NewPreviewWrapper(context));
  page.AddWrapper(NewQuickSetWrapper(context));
  page.AddWrapper(NewFeatureTip(shared, kQuickSetsTip, kUIStateAccessLevel, kUIStateAccessMessage));
}
