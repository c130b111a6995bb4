// The option constraints of the built-in module's sheet, in the order they run.
#include "ui/pages/constraints/option_constraints.h"

#include "ui/pages/constraints/layout_constraints.h"
#include "ui/pages/constraints/paper_constraints.h"
#include "ui/pages/framework/property_page.h"
#include "ui/pages/framework/ui_context.h"

void AddFinishingLayoutConstraint(GUIContext& context, GPropertyPage& finishingPage) {
  // The page lives until the module's UI_DESTROY, which ends the constraints right after it.
  GPropertyPage* page = &finishingPage;
  context.AddConstraint(new GFinishingLayoutConstraint(&context, [page] { return page->GetWindow(); }));
}

void AddOptionConstraints(GUIContext& context) {
  GUIContext* owner = &context;
  // Each one sees the corrections of those before it in the same pass.
  context.AddConstraint(new GPaperSizeConstraint(owner));
  context.AddConstraint(new GDestinationBinConstraint(owner));
  context.AddConstraint(new GTrayMediaConstraint(owner));
  context.AddConstraint(new GDuplexConstraint(owner));
  context.AddConstraint(new GBookletConstraint(owner));
  context.AddConstraint(new GStapleConstraint(owner));
  context.AddConstraint(new GResolutionConstraint(owner));
  context.AddConstraint(new GPermissionConstraint(owner));
  context.AddConstraint(new GJobRetentionConstraint(owner));
  context.AddConstraint(new GScaleConstraint(owner));
  context.AddConstraint(new GFitToPaperConstraint(owner));
  context.AddConstraint(new GAutoConfigConstraint(owner));
  context.AddConstraint(new GSourceMirrorConstraint(owner));
  context.AddConstraint(new GTrueTypeBitmapConstraint(owner));
  context.AddConstraint(new GMediaTypeConstraint(owner));
  context.AddConstraint(new GPrinterModelConstraint(owner));
}
