// Clip base.
#include "engine/graphics/clip.h"

// Compares, sizes, saves and restores the fill rule and clip region held in the clip base, after
// the base attribute's own part.
TRV_DEFINE_ABSTRACT(GClip, GGraphicAttribute);

bool GClip::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GClip* clip = static_cast<const GClip*>(other);
  return clip->fillRule_ == fillRule_ && clip->clipRegion_ == clipRegion_;
}

// The 12 bytes are three 4-byte values: version, fill rule and clip region.
RWspace GClip::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 12; }

template <class Stream>
void GClip::SaveFields(Stream& stream) const {
  stream << int32_t(1) << fillRule_ << clipRegion_;
}

template <class Stream>
void GClip::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Both values go into locals first and are assigned only if the read succeeded, so a record cut
  // off after the rule changes neither field.
  int32_t rule = 0;
  int32_t region = 0;
  stream >> rule >> region;
  if (rwFailed(stream)) return;
  fillRule_ = rule;
  clipRegion_ = region;
}

void GClip::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GClip::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GClip::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GClip::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}
