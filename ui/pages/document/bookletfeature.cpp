// Booklet printing: state and change test.
#include "ui/pages/document/bookletfeature.h"

#include "ui/pages/framework/uicontext.h"
#include "ui/pages/framework/uistate.h"

// Reads the booklet level from the UI state, and counts booklet printing as changed when either of
// its two settings has changed.
int16_t GBookletFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateBooklet)); }

int GBookletFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(kBookletKey) || settings.IsChanged(kBookletBindingKey) ? 1 : 0;
}
