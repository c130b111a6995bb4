// Shared states of printer-like composites.
#include "engine/core/state_merge.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/peripheral_composite.h"

void ShareMergedStates(GPeripheralComposite& composite) {
  GCountedHandle currentHandle(new GState(keys::peripheral::kDefaultState));
  GCountedHandle defaultHandle(new GState(keys::peripheral::kDefaultState));
  GState* current = static_cast<GState*>(currentHandle.Get());
  GState* defaults = static_cast<GState*>(defaultHandle.Get());
  // The merged states stand for the own ones and carry their serials, so that a rebuilt tree
  // stores as the tree it was rebuilt from.
  if (GState* own = composite.GetOwnCurrentState()) {
    current->AssignFrom(own);
    current->SetSerial(own->GetSerial());
  }
  if (GState* own = composite.GetOwnDefaultState()) {
    defaults->AssignFrom(own);
    defaults->SetSerial(own->GetSerial());
  }
  uint32_t count = composite.Children().GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    GPeripheral* child = composite.ChildAt(i);
    if (!child) continue;
    if (GState* state = child->GetDefaultState()) defaults->AssignFrom(state);
    if (GState* state = child->GetCurrentState()) current->AssignFrom(state);
  }
  // The composite's effective states change; its own contribution stays what it was.
  composite.GPeripheral::SetCurrentState(current);
  composite.GPeripheral::SetDefaultState(defaults);
  for (uint32_t i = 0; i < count; ++i) {
    GPeripheral* child = composite.ChildAt(i);
    if (!child) continue;
    child->SetDefaultState(defaults);
    child->SetCurrentState(current);
  }
}
