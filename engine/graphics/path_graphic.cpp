// Path graphics.
#include "engine/graphics/path_graphic.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/shape.h"

// Treats a group of shapes and nested paths as one drawable path, handing itself whole to the
// peripheral. Bounds are gathered by recursing through the members. The stored form is the
// composite's part followed by a version and the closed flag, so saving and restoring must both do
// the base part first.
TRV_DEFINE_CLASS(GPathGraphic, GGraphicComposite);

GStatus GPathGraphic::Execute(GPeripheral* peripheral) { return peripheral->DrawPath(this); }

GRect GPathGraphic::GetBounds() const {
  GRect bounds;
  bool any = false;
  for (uint32_t i = 0; i < Members().Children().Count(); ++i) {
    MPersistentObject* member = Members().Children().ObjectAt(i);
    GRect next;
    if (GShapeGraphic* shape = DynCast<GShapeGraphic>(member)) {
      next = shape->GetBounds();
    } else if (const GPathGraphic* path = DynCast<GPathGraphic>(member)) {
      // A path that directly contains itself would otherwise recurse without end.
      if (path == this) continue;
      next = path->GetBounds();
    } else {
      continue;
    }
    // The first member replaces the empty rectangle instead of joining it: uniting (10, 10, 20,
    // 20) with (0, 0, 0, 0) would stretch the bounds to the origin.
    bounds = any ? UniteRects(bounds, next) : next;
    any = true;
  }
  return bounds;
}

bool GPathGraphic::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  if (static_cast<const GPathGraphic*>(other)->closed_ != closed_) return false;
  return GGraphicComposite::IsEqualTo(other);
}

// Version and closed flag, 4 bytes each.
RWspace GPathGraphic::binaryStoreSize() const { return GGraphicComposite::binaryStoreSize() + 8; }

template <class Stream>
void GPathGraphic::SaveFields(Stream& stream) const {
  stream << int32_t(1) << closed_;
}

template <class Stream>
void GPathGraphic::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t closed = 0;
  stream >> closed;
  // A failed read leaves closed_ as it was.
  if (rwFailed(stream)) return;
  closed_ = closed;
}

void GPathGraphic::saveGuts(RWvostream& stream) const {
  GGraphicComposite::saveGuts(stream);
  SaveFields(stream);
}

void GPathGraphic::saveGuts(RWFile& file) const {
  GGraphicComposite::saveGuts(file);
  SaveFields(file);
}

void GPathGraphic::restoreGuts(RWvistream& stream) {
  GGraphicComposite::restoreGuts(stream);
  RestoreFields(stream);
}

void GPathGraphic::restoreGuts(RWFile& file) {
  GGraphicComposite::restoreGuts(file);
  RestoreFields(file);
}
