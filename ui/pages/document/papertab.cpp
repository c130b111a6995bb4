// The Paper tab's builder: the paper size with its description, tips and "Custom..." button,
// the paper source, the paper type and the printer picture; the logo, the preview and the Quick Sets close the list as
// on every document tab.
#include "ui/pages/document/aboutfeature.h"
#include "ui/pages/document/commoncontrols.h"
#include "ui/pages/document/papersizefeature.h"
#include "ui/pages/document/papersourcefeature.h"
#include "ui/pages/document/papertypefeature.h"
#include "ui/pages/document/printerillustration.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/featuretip.h"
#include "ui/pages/framework/logobutton.h"
#include "ui/pages/framework/propertypage.h"
#include "ui/pages/framework/uiresources.h"
#include "ui/pages/framework/uistate.h"

namespace {

// The tips beside the size list (the paper-size constraint) and beside "Custom..." (the
// permission constraint), each with its UI-state level and message.
const GControlEntry kSizeTipControls[] = {{2024, -1}, {0, 0}};
const GControlEntry kPermissionTipControls[] = {{2025, -1}, {0, 0}};
constexpr uint16_t kPaperSizeLevel = 70;
constexpr uint16_t kPaperSizeMessage = 71;
constexpr uint16_t kPermissionLevel = 73;
constexpr uint16_t kPermissionMessage = 74;
const GControlEntry kIllustrationControls[] = {{kIllustrationControl, 0}, {0, 0}};

GWrapper* NewTip(GUIContext& context, const GControlEntry* controls, uint16_t level, uint16_t message) {
  return new GFeatureTipWrapper(new GFeatureTipFeature(&context, UIStateKey(level), UIStateKey(message)), controls,
                                kTipIconBulb);
}

}  // namespace

void BuildPaperTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GPaperSizeWrapper(&context));
  page.AddWrapper(NewTip(context, kSizeTipControls, kPaperSizeLevel, kPaperSizeMessage));
  page.AddWrapper(new GCustomSizeButtonWrapper(&context));
  page.AddWrapper(NewTip(context, kPermissionTipControls, kPermissionLevel, kPermissionMessage));
  page.AddWrapper(new GPaperSourceWrapper(&context));
  page.AddWrapper(new GPaperTypeWrapper(&context));
  // Trays choose the source only while no form is assigned to a tray: the assignments choose then.
  page.AddWrapper(new GPrinterIllustrationWrapper(new GInputPicture(&context), kIllustrationControls,
                                                  IsFormToTrayTableEmpty(&context)));
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(&context)));
  page.AddWrapper(NewPreviewWrapper(context));
  page.AddWrapper(NewQuickSetWrapper(context));
}
