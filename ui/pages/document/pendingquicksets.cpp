// The Quick Sets box is not built yet: its combo box and button stay as the template shows them.
#include "ui/pages/document/commoncontrols.h"

GWrapper* NewQuickSetWrapper(GUIContext&) { return nullptr; }
