// The graphic base.
#include "engine/graphics/graphic.h"

#include "engine/core/peripheral.h"

// Keeps a drawing command's attributes under the graphics-state key and adds a version number of
// its own to the stored form. The constructor and SetAttributes both set the key on the object
// they are given, so the caller's object itself changes. Saving and restoring each run the base
// command first, and that order must match.
TRV_DEFINE_ABSTRACT(GGraphic, GCommand);

GGraphic::GGraphic(MPersistentObject* attributes, int32_t key) : GCommand(attributes, key) {
  if (attributes) attributes->SetKey(keys::peripheral::kGraphicsState);
}

void GGraphic::SetAttributes(MPersistentObject* object) {
  if (!object) return;
  if (!object->IsKindOf(GGraphicBundleId)) {
    DestroyIfUnreferenced(object);
    return;
  }
  object->SetKey(keys::peripheral::kGraphicsState);
  GCommand::SetAttributes(object);
}

// The 4 bytes are the version number that saveGuts writes after the base data.
RWspace GGraphic::binaryStoreSize() const { return GCommand::binaryStoreSize() + 4; }

void GGraphic::saveGuts(RWvostream& stream) const {
  GCommand::saveGuts(stream);
  stream << int32_t(1);
}

void GGraphic::saveGuts(RWFile& file) const {
  GCommand::saveGuts(file);
  file << int32_t(1);
}

void GGraphic::restoreGuts(RWvistream& stream) {
  GCommand::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GGraphic::restoreGuts(RWFile& file) {
  GCommand::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}
