// The option constraints of the driver's own sheet and the order they run in.
#pragma once

class GPropertyPage;
class GUIContext;

// The Finishing page's layout constraint, added right after that page is built.
void AddFinishingLayoutConstraint(GUIContext& context, GPropertyPage& finishingPage);
// The option constraints, in the order they run after every change.
void AddOptionConstraints(GUIContext& context);
