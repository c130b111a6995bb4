// Clip to a path.
#include "engine/graphics/clip_path.h"

#include "engine/core/peripheral.h"
#include "engine/graphics/owned_object.h"
#include "engine/graphics/path_graphic.h"

TRV_DEFINE_CLASS(GClipToPath, GClip);

GClipToPath::GClipToPath(GPathGraphic* path, int32_t region, int32_t rule, int32_t key)
    : GClip(region, rule, key), path_(path) {}

GClipToPath::GClipToPath(const GClipToPath& other) : GClip(other) {
  if (GPathGraphic* path = other.GetPath()) path_ = GCountedHandle(static_cast<GPathGraphic*>(path->copy()));
}

GClipToPath::~GClipToPath() = default;

GPathGraphic* GClipToPath::GetPath() const { return static_cast<GPathGraphic*>(path_.Get()); }

GStatus GClipToPath::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetClipToPath(this);
}

bool GClipToPath::GetBounds(GRect& bounds) const {
  GPathGraphic* path = GetPath();
  if (!path) return false;
  bounds = path->GetBounds();
  return true;
}

bool GClipToPath::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GClip::IsEqualTo(other)) return false;
  const GPathGraphic* mine = GetPath();
  const GPathGraphic* theirs = static_cast<const GClipToPath*>(other)->GetPath();
  if (!mine || !theirs) return mine == theirs;
  return mine->IsEqualTo(theirs);
}

RWspace GClipToPath::binaryStoreSize() const { return GClip::binaryStoreSize() + 4 + rwStoreSize(GetPath()); }

template <class Stream>
void GClipToPath::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, GetPath());
}

// The stored path must be new to this restore: a path named by a back-reference belongs to
// another object.
template <class Stream>
void GClipToPath::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  path_.Reset();
  path_ = GCountedHandle(RestoreOwnedAs<GPathGraphic>(stream));
}

void GClipToPath::saveGuts(RWvostream& stream) const {
  GClip::saveGuts(stream);
  SaveFields(stream);
}

void GClipToPath::saveGuts(RWFile& file) const {
  GClip::saveGuts(file);
  SaveFields(file);
}

void GClipToPath::restoreGuts(RWvistream& stream) {
  GClip::restoreGuts(stream);
  RestoreFields(stream);
}

void GClipToPath::restoreGuts(RWFile& file) {
  GClip::restoreGuts(file);
  RestoreFields(file);
}
