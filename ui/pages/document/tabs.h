// Builders of the driver's own tabs: each adds its tab's features and wrappers to the page, in the
// order the tab shows them.
#pragma once

class GAttribute;
class GPropertyPage;
class GUIContext;

// `finishingItem` is the configuration's item that the Finishing page reads (may be null).
void BuildFinishingTab(GPropertyPage& page, GUIContext& context, GAttribute* finishingItem);
void BuildEffectsTab(GPropertyPage& page, GUIContext& context);
void BuildPaperTab(GPropertyPage& page, GUIContext& context);
void BuildBasicsTab(GPropertyPage& page, GUIContext& context);
void BuildConfigureTab(GPropertyPage& page, GUIContext& context);
