// The preview control is not built yet: its button stays as the template draws it.
#include "ui/pages/document/commoncontrols.h"

GWrapper* NewPreviewWrapper(GUIContext&) { return nullptr; }
