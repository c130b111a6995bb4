// The record index of the on-disk store: a record per stored object (class id, serial, key
// and the number under which the file keeps it), a proxy record for an on-disk composite
// nested in the store, and a composite record holding its children's records in order.
//
// The file keys an object by a number unique in the file, not by its serial alone: copies
// keep their serial, and two objects under one key would lose the second.  The number is the
// serial whenever that is free, so the usual record is the 14-byte version 1 form; a record
// whose number differs is written as version 2 with the number after the key.
#pragma once

#include "engine/core/counted.h"
#include "engine/core/persistent.h"

#include <string>
#include <vector>

constexpr RWClassID GRecordId = 783;
constexpr RWClassID GRecordProxyId = 784;
constexpr RWClassID GRecordCompositeId = 785;

class GRecord;
class GRecordComposite;

// The B-tree key of a stored object: its number as lower-case hexadecimal without leading
// zeros, made without the C library's formatting (every object stored or read makes one).
struct GRecordKey {
  explicit GRecordKey(uint32_t number);
  const char* c_str() const { return text; }
  char text[9];
};
class MPersistentCompositeOnDiskImp;

// A counted reference to a record.
class GRecordRef {
 public:
  GRecordRef() = default;
  explicit GRecordRef(GRecord* record);
  GRecordRef(const GRecordRef& other);
  GRecordRef& operator=(const GRecordRef& other);
  ~GRecordRef();
  GRecord* Get() const { return record_; }
  GRecord* operator->() const { return record_; }
  bool IsNull() const { return record_ == nullptr; }

 private:
  GRecord* record_ = nullptr;
};

// What a walk of the index looks for.
struct GRecordQuery {
  enum Field { classId, key, serial } field;
  int32_t value;
  // The object whose serial is looked for (serial queries), asked of nested stores.
  const MPersistentObject* object;
  bool Matches(const GRecord& record) const;
};

class GRecord : public RWCollectable {
 public:
  static constexpr RWClassID kClassId = GRecordId;
  GRecord() = default;
  GRecord(const MPersistentObject& object, uint32_t number);
  // A fresh count and the same fields.
  GRecord(const GRecord& other);
  GRecord& operator=(const GRecord&) = delete;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return GRecordId; }
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  virtual GRecordComposite* AsComposite();
  virtual void AddChild(const GRecordRef& record);
  GCountedHandle TakeByClassId(RWClassID id, MPersistentCompositeOnDiskImp& store);
  GCountedHandle TakeByKey(int32_t key, MPersistentCompositeOnDiskImp& store);
  GCountedHandle TakeEqual(const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);
  int ReplaceByClassId(RWClassID id, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);
  int ReplaceByKey(int32_t key, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);
  int ReplaceEqual(const MPersistentObject& old, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);
  GCountedHandle ReadByClassId(RWClassID id, MPersistentCompositeOnDiskImp& store);
  GCountedHandle ReadByKey(int32_t key, MPersistentCompositeOnDiskImp& store);
  GCountedHandle ReadEqual(const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);
  // Leaf and proxy records at or below this one.
  virtual uint32_t GetCount() const;
  // The number under which the file keeps the object, in lower-case hexadecimal.
  std::string GetKeyText() const;
  GRecordKey GetTreeKey() const { return GRecordKey(number_); }

  RWClassID GetClassId() const { return classId_; }
  int32_t GetSerial() const { return serial_; }
  int32_t GetKey() const { return key_; }
  uint32_t GetNumber() const { return number_; }
  int32_t* ReferenceCountAddress() { return &referenceCount_; }

  // The walks behind the named operations; the own match comes first in each.
  virtual GCountedHandle Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store);
  virtual GCountedHandle Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store);
  virtual int Replace(const GRecordQuery& query, const MPersistentObject& object, MPersistentCompositeOnDiskImp& store);

 protected:
  template <class Stream>
  void SaveRecordPart(Stream& stream) const;
  template <class Stream>
  void RestoreRecordPart(Stream& stream);

 private:
  int32_t referenceCount_ = -1;
  RWClassID classId_ = 0;
  int32_t serial_ = 0;
  int32_t key_ = 0;
  uint32_t number_ = 0;
};

// Stands for an on-disk composite stored in the store: its objects live in its own file.
class GRecordProxy : public GRecord {
 public:
  static constexpr RWClassID kClassId = GRecordProxyId;
  GRecordProxy() = default;
  // Holds a copy of the nested store's handle.
  GRecordProxy(const MPersistentObject& store, uint32_t number);
  GRecordProxy(const GRecordProxy& other);
  ~GRecordProxy() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return GRecordProxyId; }
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GCountedHandle Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) override;
  GCountedHandle Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) override;
  int Replace(const GRecordQuery& query, const MPersistentObject& object,
              MPersistentCompositeOnDiskImp& store) override;

  // The nested store's handle (owned), or null.
  MPersistentObject* GetStore() const { return store_; }

 private:
  template <class Stream>
  void SaveProxy(Stream& stream) const;
  template <class Stream>
  void RestoreProxy(Stream& stream);
  MPersistentObject* store_ = nullptr;
};

class GRecordComposite : public GRecord {
 public:
  static constexpr RWClassID kClassId = GRecordCompositeId;
  GRecordComposite() = default;
  GRecordComposite(const MPersistentObject& object, uint32_t number) : GRecord(object, number) {}
  // Shares the children's records.
  GRecordComposite(const GRecordComposite& other) = default;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return GRecordCompositeId; }
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  GRecordComposite* AsComposite() override { return this; }
  void AddChild(const GRecordRef& record) override;
  uint32_t GetCount() const override;
  GCountedHandle Take(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) override;
  GCountedHandle Read(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store) override;
  int Replace(const GRecordQuery& query, const MPersistentObject& object,
              MPersistentCompositeOnDiskImp& store) override;

  // The walks over the children only: the store's index answers no query itself.
  GCountedHandle TakeFromChildren(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store);
  GCountedHandle ReadFromChildren(const GRecordQuery& query, MPersistentCompositeOnDiskImp& store);
  int ReplaceInChildren(const GRecordQuery& query, const MPersistentObject& object,
                        MPersistentCompositeOnDiskImp& store);

  void Clear();
  uint32_t GetChildCount() const { return static_cast<uint32_t>(children_.size() - (gapEnd_ - gapBegin_)); }
  const std::vector<GRecordRef>& Children() const;
  std::vector<GRecordRef>& Children();

  // Positional access for a walk that takes records as it goes: the child at an index, and its
  // removal.  Removing the records of a walk one after another costs nothing per record: they
  // leave a run of empty slots, closed up once when the children are next looked at whole.
  GRecordRef ChildAt(size_t index) const { return children_[SlotOf(index)]; }
  void SetChildAt(size_t index, const GRecordRef& record) { children_[SlotOf(index)] = record; }
  void RemoveChildAt(size_t index);
  // Removes and answers the last child (null when there is none).
  GRecordRef RemoveLastChild();

 private:
  template <class Stream>
  void SaveChildren(Stream& stream) const;
  template <class Stream>
  void RestoreChildren(Stream& stream);
  size_t SlotOf(size_t index) const { return index < gapBegin_ ? index : index + (gapEnd_ - gapBegin_); }
  void CloseGap() const;
  // The empty slots [gapBegin_, gapEnd_) of removed children; never at the end of the vector.
  mutable std::vector<GRecordRef> children_;
  mutable size_t gapBegin_ = 0;
  mutable size_t gapEnd_ = 0;
};
