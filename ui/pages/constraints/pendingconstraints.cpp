// The option constraints in their order, each a stand-in until it is built.
#include "ui/pages/constraints/optionconstraints.h"

#include "ui/pages/constraints/pendingconstraint.h"
#include "ui/pages/framework/uicontext.h"

namespace {

constexpr const char* kOptionConstraintNames[] = {
    "GPaperSizeConstraint",     "GDestinationBinConstraint", "GTrayMediaConstraint",     "GDuplexConstraint",
    "GBookletConstraint",       "GStapleConstraint",         "GResolutionConstraint",    "GPermissionConstraint",
    "GJobRetentionConstraint",  "GScaleConstraint",          "GFitToPaperConstraint",    "GAutoConfigConstraint",
    "GSourceMirrorConstraint",  "GTrueTypeBitmapConstraint", "GMediaTypeConstraint",     "GPrinterModelConstraint",
};

}  // namespace

void AddFinishingLayoutConstraint(GUIContext& context, GPropertyPage&) {
  context.AddConstraint(new GPendingConstraint(&context, "GFinishingLayoutConstraint"));
}

void AddOptionConstraints(GUIContext& context) {
  for (const char* name : kOptionConstraintNames) context.AddConstraint(new GPendingConstraint(&context, name));
}
