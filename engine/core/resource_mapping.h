// Correspondences between Windows forms and the driver's own media ids, and the device's list
// of them (item 194 of the driver data file).
#pragma once

#include "engine/core/composite.h"

constexpr RWClassID GResourceMappingId = 1004;
constexpr RWClassID GResourceMappingListId = 1005;

class GResourceMapping : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GResourceMapping);
  static constexpr int32_t kNoDatum = 0x0FFFFFFF;
  GResourceMapping() = default;
  GResourceMapping(int32_t datum, int16_t sourceId, int16_t targetId, int32_t key = 0)
      : MPersistentObject(key), datum_(datum), sourceId_(sourceId), targetId_(targetId) {}

  // The 1-based index of a form in the system's forms list.
  int16_t GetSourceId() const { return sourceId_; }
  // The driver's media id for that form.
  int16_t GetTargetId() const { return targetId_; }
  int32_t GetDatum() const { return datum_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  template <class Stream>
  void RestoreFields(Stream& stream);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  int32_t datum_ = kNoDatum;
  int16_t sourceId_ = 0;
  int16_t targetId_ = 0;
};

class GResourceMappingList : public MPersistentComposite {
 public:
  TRV_DECLARE_CLASS(GResourceMappingList);
  GResourceMappingList() = default;
  explicit GResourceMappingList(int32_t key) : MPersistentComposite(key) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  // Mappings enter only through AddMapping or a restore; anything handed here is not added
  // (and destroyed when nobody holds it).
  void AddChild(MPersistentObject* object) override;

  // 1 when appended; 0, with nothing added, when a mapping with the same target id or datum is
  // present (the caller then keeps the mapping).
  int AddMapping(GResourceMapping* mapping);
  GResourceMapping* FindBySourceId(int16_t id) const;
  GResourceMapping* FindByTargetId(int16_t id) const;
  GResourceMapping* FindByDatum(int32_t datum) const;
  // The detached mapping (or a copy when it is held elsewhere), owned by the caller; or null.
  GResourceMapping* RemoveBySourceId(int16_t id);
  GResourceMapping* RemoveByTargetId(int16_t id);
  GResourceMapping* RemoveByDatum(int32_t datum);
};
