// The Paper tab's builder: the paper size with its description, tips and "Custom..." button,
// the paper source, the paper type, the page selector with the first-page and back-cover
// controls, and the printer picture; the logo, the preview and the Quick Sets close the list as
// on every document tab.
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/first_page_features.h"
#include "ui/pages/document/page_selector.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/document/paper_type_feature.h"
#include "ui/pages/document/printer_illustration.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/feature_tip.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// The tips beside the size list (the paper-size constraint) and beside "Custom..." (the
// permission constraint), each with its UI-state level and message.
const GControlEntry kSizeTipControls[] = {{2024, -1}, {0, 0}};
const GControlEntry kPermissionTipControls[] = {{2025, -1}, {0, 0}};
const GControlEntry kIllustrationControls[] = {{kIllustrationControl, 0}, {0, 0}};

}  // namespace

void BuildPaperTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GPaperSizeWrapper(&context));
  page.AddWrapper(NewFeatureTip(&context, kSizeTipControls, kUIStatePaperSizeLevel, kUIStatePaperSizeMessage));
  page.AddWrapper(new GCustomSizeButtonWrapper(&context));
  page.AddWrapper(NewFeatureTip(&context, kPermissionTipControls, kUIStateAccessLevel, kUIStateAccessMessage));
  page.AddWrapper(new GPaperSourceWrapper(&context));
  page.AddWrapper(new GPaperTypeWrapper(&context));
  page.AddWrapper(NewPageSelectorWrapper(context));
  page.AddWrapper(new GDiffFirstPageWrapper(&context));
  page.AddWrapper(new GBackCoverWrapper(&context));
  // Trays choose the source only while no form is assigned to a tray: the assignments choose then.
  page.AddWrapper(new GPrinterIllustrationWrapper(new GInputPicture(&context), kIllustrationControls,
                                                  IsFormToTrayTableEmpty(&context)));
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(&context)));
  page.AddWrapper(NewPreviewWrapper(context));
  page.AddWrapper(NewQuickSetWrapper(context));
}
