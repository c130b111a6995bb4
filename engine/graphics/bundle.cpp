// The graphics bundle's slots and its stored form.
#include "engine/graphics/bundle.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/brush.h"
#include "engine/graphics/cap_joint.h"
#include "engine/graphics/clip.h"
#include "engine/graphics/fill_mode.h"
#include "engine/graphics/pen.h"
#include "engine/graphics/raster_operation.h"

TRV_DEFINE_CLASS(GGraphicBundle, GState);

RWspace GGraphicBundle::binaryStoreSize() const { return GState::binaryStoreSize() + 4; }

void GGraphicBundle::saveGuts(RWvostream& stream) const {
  GState::saveGuts(stream);
  stream << int32_t(1);
}

void GGraphicBundle::saveGuts(RWFile& file) const {
  GState::saveGuts(file);
  file << int32_t(1);
}

void GGraphicBundle::restoreGuts(RWvistream& stream) {
  GState::restoreGuts(stream);
  ReadVersion(stream, 1);  // no fields follow
}

void GGraphicBundle::restoreGuts(RWFile& file) {
  GState::restoreGuts(file);
  ReadVersion(file, 1);  // no fields follow
}

void GGraphicBundle::Put(MPersistentObject* attribute, int32_t key) {
  if (!attribute) return;
  attribute->SetKey(key);
  AddChild(attribute);
}

// Only the bundle's own children are slots; attributes nested inside them are not.
MPersistentObject* GGraphicBundle::Slot(int32_t key) const {
  for (uint32_t i = 0; i < Children().Count(); ++i) {
    MPersistentObject* child = Children().ObjectAt(i);
    if (child->GetKey() == key) return child;
  }
  return nullptr;
}

// An object of another kind in the slot stays where it is.
template <class Attribute>
Attribute* GGraphicBundle::Take(int32_t key) {
  MPersistentObject* found = Slot(key);
  if (!DynCast<Attribute>(found)) return nullptr;
  return static_cast<Attribute*>(RemoveDescendant(found));
}

void GGraphicBundle::SetBrush(GBrush* brush) { Put(brush, keys::bundle::kBrush); }
void GGraphicBundle::SetCap(GCap* cap) { Put(cap, keys::bundle::kCap); }
void GGraphicBundle::SetClip(GClip* clip) { Put(clip, keys::bundle::kClip); }
void GGraphicBundle::SetFillMode(GFillMode* mode) { Put(mode, keys::bundle::kFillMode); }
void GGraphicBundle::SetJoint(GJoint* joint) { Put(joint, keys::bundle::kJoint); }
void GGraphicBundle::SetPen(GPen* pen) { Put(pen, keys::bundle::kPen); }
void GGraphicBundle::SetRasterOperation(GRasterOperation* operation) { Put(operation, keys::bundle::kRasterOperation); }

// What a slot holds is whatever was put there; a taker or getter answers it only when it is of
// the slot's kind, so a caller never receives an object of another class under the slot's type.
GBrush* GGraphicBundle::TakeBrush() { return Take<GBrush>(keys::bundle::kBrush); }
GCap* GGraphicBundle::TakeCap() { return Take<GCap>(keys::bundle::kCap); }
GClip* GGraphicBundle::TakeClip() { return Take<GClip>(keys::bundle::kClip); }
GFillMode* GGraphicBundle::TakeFillMode() { return Take<GFillMode>(keys::bundle::kFillMode); }
GJoint* GGraphicBundle::TakeJoint() { return Take<GJoint>(keys::bundle::kJoint); }
GPen* GGraphicBundle::TakePen() { return Take<GPen>(keys::bundle::kPen); }
GRasterOperation* GGraphicBundle::TakeRasterOperation() {
  return Take<GRasterOperation>(keys::bundle::kRasterOperation);
}

GBrush* GGraphicBundle::GetBrush() const { return DynCast<GBrush>(Slot(keys::bundle::kBrush)); }
GCap* GGraphicBundle::GetCap() const { return DynCast<GCap>(Slot(keys::bundle::kCap)); }
GClip* GGraphicBundle::GetClip() const { return DynCast<GClip>(Slot(keys::bundle::kClip)); }
GFillMode* GGraphicBundle::GetFillMode() const { return DynCast<GFillMode>(Slot(keys::bundle::kFillMode)); }
GJoint* GGraphicBundle::GetJoint() const { return DynCast<GJoint>(Slot(keys::bundle::kJoint)); }
GPen* GGraphicBundle::GetPen() const { return DynCast<GPen>(Slot(keys::bundle::kPen)); }
GRasterOperation* GGraphicBundle::GetRasterOperation() const {
  return DynCast<GRasterOperation>(Slot(keys::bundle::kRasterOperation));
}
