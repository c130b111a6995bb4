// The media pool and its filtering iterator.
#include "engine/core/media_pool.h"

#include <new>

// Walks the children of a media pool to find media by orientation, resolution and paper size, and
// stores the pool itself. The iterator works on the live pool through a position and holds no list
// of matches, so the pool must outlive it. Next moves to a match and Current then gives the object
// there; FindByPaperId is built on the same pair. Once Next has answered 0, Current gives null and
// another Next starts again from the first child.
TRV_DEFINE_CLASS(GMediaPool, GEnumAttribute);

GMediaFilterIterator::GMediaFilterIterator(GMediaPool& pool, int32_t orientation, uint16_t resolutionX,
                                           uint16_t resolutionY, GPoint16 minimumSize, GPoint16 maximumSize)
    : pool_(pool),
      orientation_(orientation),
      resolutionX_(resolutionX),
      resolutionY_(resolutionY),
      minimumSize_(minimumSize),
      maximumSize_(maximumSize) {}

MPersistentObject* GMediaFilterIterator::Current() {
  const GChildVector& choices = pool_.Children();
  if (position_ < 0 || static_cast<uint32_t>(position_) >= choices.Count()) return nullptr;
  return choices.ObjectAt(static_cast<uint32_t>(position_));
}

// Replaces the child at the current position and adds none. Without an object or a valid position
// nothing happens.
void GMediaFilterIterator::Insert(MPersistentObject* object) {
  MPersistentObject* old = Current();
  if (!object || !old) return;
  RWClassID choiceClass = pool_.GetChoiceClass();
  // A choice class of 0 admits any object; otherwise the id must match exactly, so a derived class
  // is turned away.
  if (choiceClass != 0 && object->isA() != choiceClass) {
    // A refused object with a negative reference count is destroyed here, so the caller must not
    // touch it afterwards; with a count of 0 or more it is left alone.
    if (object->GetReferenceCount() < 0) delete object;
    return;
  }
  // The pool's current choice is a plain pointer into its children: replacing that child
  // must move it to the newcomer before the old one can be destroyed.
  bool wasCurrent = pool_.GetCurrent() == old;
  // Holds the old child until the function returns, which is after SetCurrent has moved the pool's
  // pointer away from it.
  GCountedHandle keepAlive(old);
  pool_.Children().At(static_cast<uint32_t>(position_)).Set(object);
  if (wasCurrent) pool_.SetCurrent(object);
}

// Both limits are inclusive and each axis is tested separately, with no swapping of width and
// height: a maximum of 5100 by 6600 refuses a medium of 6600 by 5100.
bool GMediaFilterIterator::Accepts(const GMedia& media) const {
  if (media.GetOrientation() != orientation_) return false;
  if (media.GetResolutionX() != resolutionX_ || media.GetResolutionY() != resolutionY_) return false;
  const GPoint16& size = media.GetPaperSize();
  return minimumSize_.x <= size.x && minimumSize_.y <= size.y && size.x <= maximumSize_.x && size.y <= maximumSize_.y;
}

int GMediaFilterIterator::Next() {
  const GChildVector& choices = pool_.Children();
  // Advancing first makes the search begin behind the last match, or at child 0 from position -1.
  // Children that are not GMedia are skipped, which is what lets FindByPaperId use a plain
  // static_cast.
  for (++position_; static_cast<uint32_t>(position_) < choices.Count(); ++position_) {
    const GMedia* media = DynCast<GMedia>(choices.ObjectAt(static_cast<uint32_t>(position_)));
    if (media && Accepts(*media)) return 1;
  }
  position_ = -1;
  return 0;
}

GMediaFilterIterator* GMediaPool::CreateFilteredIterator(int32_t orientation, uint16_t resolutionX,
                                                         uint16_t resolutionY, GPoint16 minimumSize,
                                                         GPoint16 maximumSize) {
  // The caller owns the iterator and must expect null when memory runs out.
  return new (std::nothrow)
      GMediaFilterIterator(*this, orientation, resolutionX, resolutionY, minimumSize, maximumSize);
}

GMediaFilterIterator* GMediaPool::CreateFilteredIterator(int32_t orientation, uint16_t resolution, GPoint16 minimumSize,
                                                         GPoint16 maximumSize) {
  return CreateFilteredIterator(orientation, resolution, resolution, minimumSize, maximumSize);
}

// The limits 0 and 0x7FFF let through every paper size that is not negative, leaving orientation
// and resolution as the filter. With several matches the first in pool order wins; the answer is
// the pool's own child, not a copy.
GMedia* GMediaPool::FindByPaperId(int16_t paperId, int32_t orientation, uint16_t resolutionX, uint16_t resolutionY) {
  GMediaFilterIterator iterator(*this, orientation, resolutionX, resolutionY, GPoint16{0, 0}, GPoint16{0x7FFF, 0x7FFF});
  while (iterator.Next()) {
    GMedia* media = static_cast<GMedia*>(iterator.Current());
    if (media->GetPaperId() == paperId) return media;
  }
  return nullptr;
}

GMedia* GMediaPool::FindByPaperId(int16_t paperId, int32_t orientation, uint16_t resolution) {
  return FindByPaperId(paperId, orientation, resolution, resolution);
}

// The pool adds no compared fields of its own, so beyond the exact class the base class decides.
bool GMediaPool::IsEqualTo(const MPersistentObject* other) const {
  return other && other->isA() == isA() && GEnumAttribute::IsEqualTo(other);
}

// The 4 bytes are the version number, all that SaveFields writes.
RWspace GMediaPool::binaryStoreSize() const { return GEnumAttribute::binaryStoreSize() + 4; }

template <class Stream>
void GMediaPool::SaveFields(Stream& stream) const {
  stream << int32_t(1);
}

void GMediaPool::saveGuts(RWvostream& stream) const {
  GEnumAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GMediaPool::saveGuts(RWFile& file) const {
  GEnumAttribute::saveGuts(file);
  SaveFields(file);
}

// The version has to be read even though its result is not used: otherwise its 4 bytes would be
// taken for the start of whatever comes next in the stream.
void GMediaPool::restoreGuts(RWvistream& stream) {
  GEnumAttribute::restoreGuts(stream);
  ReadVersion(stream, 1);  // nothing follows, whatever the version
}

void GMediaPool::restoreGuts(RWFile& file) {
  GEnumAttribute::restoreGuts(file);
  ReadVersion(file, 1);  // nothing follows, whatever the version
}
