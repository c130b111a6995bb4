// The printer's list of media: an enumerated attribute whose choices are media, with an
// iterator that filters them by orientation, resolution and size, and a lookup by paper code.
#pragma once

#include "engine/core/enum_attribute.h"
#include "engine/core/media.h"

constexpr RWClassID GMediaPoolId = 1006;

class GMediaPool;

// Visits the pool's media that have the iterator's orientation and resolution and whose paper
// size lies within the bounds (inclusive), in pool order.  It belongs to its creator; the pool
// must outlive it.
class GMediaFilterIterator : public MPersistentIterator {
 public:
  GMediaFilterIterator(GMediaPool& pool, int32_t orientation, uint16_t resolutionX, uint16_t resolutionY,
                       GPoint16 minimumSize, GPoint16 maximumSize);
  // The medium at the position, without a new reference; null before the first.
  MPersistentObject* Current() override;
  // Puts the object in place of the medium at the position, keeping the pool's current choice
  // on it when the replaced medium was current.  An object of another class than the pool's
  // choices is refused (and destroyed when nobody holds it).
  void Insert(MPersistentObject* object) override;
  // Moves to the next matching medium; 0, and back to before the first, at the end.
  int Next() override;
  void Reset() override { position_ = -1; }

  // Whether the medium passes the filter (the same test Next applies).
  bool Accepts(const GMedia& media) const;

 private:
  GMediaPool& pool_;
  int32_t position_ = -1;
  int32_t orientation_;
  uint16_t resolutionX_;
  uint16_t resolutionY_;
  GPoint16 minimumSize_;
  GPoint16 maximumSize_;
};

class GMediaPool : public GEnumAttribute {
 public:
  TRV_DECLARE_CLASS(GMediaPool);
  explicit GMediaPool(int32_t key = 0) : GEnumAttribute(key) {}
  // Shares the media.
  GMediaPool(const GMediaPool& other) = default;
  GMediaPool& operator=(const GMediaPool& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // A new iterator before the first medium, owned by the caller; null when out of memory.
  // Orientations are compared as they are: callers normalise them first (NormalizeAngle).
  GMediaFilterIterator* CreateFilteredIterator(int32_t orientation, uint16_t resolutionX, uint16_t resolutionY,
                                               GPoint16 minimumSize, GPoint16 maximumSize);
  GMediaFilterIterator* CreateFilteredIterator(int32_t orientation, uint16_t resolution, GPoint16 minimumSize,
                                               GPoint16 maximumSize);
  // The first medium in pool order with the paper code, orientation and resolution and a paper
  // size from (0, 0) to (0x7FFF, 0x7FFF); null when none.  The pool keeps it.
  GMedia* FindByPaperId(int16_t paperId, int32_t orientation, uint16_t resolutionX, uint16_t resolutionY);
  GMedia* FindByPaperId(int16_t paperId, int32_t orientation, uint16_t resolution);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
};
