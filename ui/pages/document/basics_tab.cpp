// The Basics tab: copies, orientation, the About button, and what every document tab carries
// (the logo and the tip of the access level).
#include "ui/pages/document/tabs.h"

#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/copies.h"
#include "ui/pages/document/orientation.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// Fills the Basics tab by handing the page its wrappers one after another. A control list ends
// with {0, 0}, and a wrapper finds its controls by position in that list, so the copies entries
// must stay in the order edit, up-down control, "Copy", "Copies".
constexpr GControlEntry kCopiesControls[] = {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}, {0, 0}};
constexpr GControlEntry kOrientationControls[] = {{1031, 102}, {1032, 103}, {1033, 104}, {0, 0}};
constexpr GControlEntry kAboutButtonControls[] = {{1050, 105}, {0, 0}};
constexpr GControlEntry kAccessTipControls[] = {{1013, -1}, {0, 0}};

}  // namespace

void BuildBasicsTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GCopiesWrapper(new GCopiesFeature(&context), kCopiesControls));
  page.AddWrapper(new GOrientationWrapper(new GOrientationFeature(&context), kOrientationControls));
  page.AddWrapper(new GAboutButtonWrapper(new GAboutFeature(&context), kAboutButtonControls));
  // The logo gets a GAboutFeature of its own instead of sharing the button's, so the extension
  // lines collected for one box are not held by the other.
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(&context)));
  page.AddWrapper(NewPreviewWrapper(context));
  page.AddWrapper(NewQuickSetWrapper(context));
  page.AddWrapper(NewFeatureTip(&context, kAccessTipControls, kUIStateAccessLevel, kUIStateAccessMessage));
}
