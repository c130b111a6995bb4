// The Configure tab's builder: the model, the paper-handling equipment, the memory, the font
// DIMMs, the printer's picture and the logo, in the order the tab shows them.  The tab has no
// Quick Sets, preview or tips.
#include "ui/pages/device/configure_features.h"
#include "ui/pages/device/font_dimm.h"
#include "ui/pages/document/about_feature.h"
#include "ui/pages/document/printer_illustration.h"
#include "ui/pages/document/tabs.h"
#include "ui/pages/framework/logo_button.h"
#include "ui/pages/framework/property_page.h"

namespace {
const GControlEntry kIllustrationControls[] = {{kIllustrationControl, 606}, {0, 0}};
}  // namespace

void BuildConfigureTab(GPropertyPage& page, GUIContext& context) {
  page.AddWrapper(new GPrinterModelWrapper(&context));
  page.AddWrapper(new GDuplexUnitWrapper(&context));
  page.AddWrapper(new GManualDuplexWrapper(&context));
  page.AddWrapper(new GLargePaperScalingWrapper(&context));
  page.AddWrapper(new GOptionalSourcesWrapper(&context));
  page.AddWrapper(new GPrinterMemoryWrapper(&context));
  page.AddWrapper(new GFontDimmWrapper(&context));
  // The picture shows the installed equipment only: no source is chosen here.
  page.AddWrapper(new GPrinterIllustrationWrapper(new GInputPicture(&context), kIllustrationControls, 0));
  page.AddWrapper(new GLogoButtonWrapper(new GAboutFeature(&context)));
}
