// Level writes of the constraint base.
#include "ui/pages/framework/constraint.h"

#include "ui/pages/framework/ui_context.h"

GConstraint::~GConstraint() = default;

void GConstraint::RaiseLevel(int32_t key, int16_t level) {
  GAttributeCursor state = context_->GetUIStateCursor();
  int16_t current = 0;
  if (!state.Exists(key)) {
    state.AddValue(level, key);
    return;
  }
  // Several constraints may share a level id: the highest level of the pass wins.
  if (state.GetValue(key, &current) && current < level) state.SetValue(key, level);
}

void GConstraint::ClearLevel(int32_t key) {
  GAttributeCursor state = context_->GetUIStateCursor();
  if (!state.Exists(key)) {
    state.AddValue(0, key);
    return;
  }
  state.SetValue(key, 0);
}
