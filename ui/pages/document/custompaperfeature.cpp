// Custom paper sizes: lookup of a saved size.
#include "ui/pages/document/custompaperfeature.h"

#include "engine/core/custom_size.h"
#include "engine/core/attribute_composite.h"
#include "engine/devices/device_help.h"
#include "ui/pages/framework/uicontext.h"

// Walks the settings' list of custom sizes, passing over children of other types, and asks to go
// on only until an id matches. Null means no match; a size found still belongs to the list, so
// callers must not delete it.
GCustomMediaSize* GCustomPaperSizeFeature::FindById(int16_t id) const {
  GAttributeComposite* settings = GetContext()->GetSettings();
  MPersistentObject* list = settings ? DynCast<GAttributeComposite>(settings->FindByKey(kCustomPaperListKey)) : nullptr;
  GCustomMediaSize* found = nullptr;
  deviceutil::ForEachChild(list, [&](MPersistentObject* child) {
    GCustomMediaSize* size = DynCast<GCustomMediaSize>(child);
    if (size && size->GetId() == id) found = size;
    return found == nullptr;
  });
  return found;
}
