// Builders of the tabs whose controls are not built yet: such a tab shows its template and
// nothing of it reacts.  Each builder leaves this file when its tab is built.
#include "ui/pages/document/tabs.h"

void BuildEffectsTab(GPropertyPage&, GUIContext&) {}
