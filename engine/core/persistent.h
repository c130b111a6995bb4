// The root of every engine class: reference count, key and serial, the engine's forty
// operations on top of the kit's twelve, and the persistence convention of every class.
#pragma once

#include "engine/core/counted.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwfactory.h"

#include <atomic>

class GChildVector;
class MPersistentComposite;
class MPersistentObject;

constexpr RWClassID MPersistentObjectId = 751;

// Iterator over the children of a composite; a new iterator stands before the first child,
// so Next comes first.
class MPersistentIterator {
 public:
  virtual ~MPersistentIterator();
  virtual MPersistentObject* Current() = 0;
  // Replaces the object at the position (composites only).
  virtual void Insert(MPersistentObject* object) = 0;
  // Non-zero while a further object exists; 0 at the end, and the position goes back to
  // before the first object.
  virtual int Next() = 0;
  virtual void Reset() = 0;
  // What kept the walk from reaching every member (a member kept on disk that cannot be read):
  // a status, 0 when nothing was lost.
  virtual uint16_t GetFailure() const { return 0; }
};

// The iterator a leaf hands out: it has nothing to visit.
class GEmptyIterator : public MPersistentIterator {
 public:
  MPersistentObject* Current() override { return nullptr; }
  void Insert(MPersistentObject*) override {}
  int Next() override { return 0; }
  void Reset() override {}
};

class MPersistentObject : public RWCollectable {
 public:
  static constexpr RWClassID kClassId = MPersistentObjectId;
  MPersistentObject();
  explicit MPersistentObject(int32_t key);
  MPersistentObject(const MPersistentObject& other);
  MPersistentObject& operator=(const MPersistentObject& other);
  ~MPersistentObject() override;

  // The kit's operations.
  RWspace binaryStoreSize() const override;
  int compareTo(const RWCollectable* other) const override;
  unsigned hash() const override;
  bool isEqual(const RWCollectable* other) const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // The engine's operations; a leaf answers the child operations with nothing, null or 0.
  virtual bool IsKindOf(RWClassID id) const;
  virtual bool IsEqualTo(const MPersistentObject* other) const;
  virtual bool IsNotEqualTo(const MPersistentObject* other) const;
  // Takes ownership: a composite that refuses the object destroys it.
  virtual void AddChild(MPersistentObject* object);
  virtual void PrependChild(MPersistentObject* object);
  virtual MPersistentObject* RemoveDescendant(MPersistentObject* object);
  virtual MPersistentObject* RemoveDescendantByKey(int32_t key);
  virtual MPersistentObject* RemoveDescendantByClassId(RWClassID id);
  virtual int ReplaceDescendantByKey(int32_t key, const MPersistentObject* object);
  virtual int ReplaceDescendantByClassId(RWClassID id, const MPersistentObject* object);
  virtual int ReplaceDescendant(const MPersistentObject* old, const MPersistentObject* object);
  virtual int ReplaceDescendantByKindOf(RWClassID id, const MPersistentObject* object);
  virtual void AppendHandle(const GCountedHandle& handle);
  virtual void InsertHandle(const GCountedHandle& handle);
  virtual GCountedHandle RemoveHandle(const GCountedHandle& handle);
  virtual GCountedHandle RemoveHandleByKey(int32_t key);
  virtual GCountedHandle RemoveHandleByClassId(RWClassID id);
  virtual int ReplaceHandleByKey(int32_t key, const GCountedHandle& handle);
  virtual int ReplaceHandleByClassId(RWClassID id, const GCountedHandle& handle);
  virtual void Clear();
  virtual MPersistentObject* FindByKey(int32_t key) const;
  // How FindByKey looks below the object, for the key tables of the child lists that hold it:
  // kSelf, the object itself only; kList, the list in *list as a composite searches its
  // children; kOwn, a search of its own, which a table asks at each look-up.  A class that
  // answers FindByKey otherwise than its base answers this too.
  enum class KeyReach { kSelf, kList, kOwn };
  virtual KeyReach ReachForKeys(const GChildVector** list) const;
  virtual MPersistentObject* FindByClassId(RWClassID id) const;
  virtual MPersistentObject* FindEqual(const MPersistentObject* object) const;
  virtual MPersistentObject* FindKindOf(RWClassID id) const;
  // Collect operations add the object itself (one more reference), not a copy.
  // The list is any composite (an MPersistentComposite, or a GAttributeComposite for lists of
  // attributes); the answer is the list.
  virtual MPersistentObject* CollectIfClassId(RWClassID id, MPersistentObject* list);
  virtual MPersistentObject* CollectIfKey(int32_t key, MPersistentObject* list);
  // A new list (owned by the caller) holding the matches, or null when nothing matches.
  virtual MPersistentObject* NewListIfKey(int32_t key);
  virtual MPersistentObject* NewListIfClassId(RWClassID id);
  virtual MPersistentObject* CollectIfKindOf(RWClassID id, MPersistentObject* list);
  virtual MPersistentObject* NewListIfKindOf(RWClassID id);
  virtual GCountedHandle HandleIfKey(int32_t key);
  virtual GCountedHandle HandleIfClassId(RWClassID id);
  virtual GCountedHandle HandleIfEqual(const MPersistentObject* object);
  // The object itself when it is a composite, else null.
  virtual MPersistentObject* IsComposite() const;
  virtual int32_t GetSerial() const;
  virtual uint32_t GetCount() const;
  virtual uint32_t GetTreeCount() const;
  // A new iterator owned by the caller.
  virtual MPersistentIterator* CreateIterator() const;
  // The type under which a peripheral handles the object: the class id unless a class
  // answers its family's id.
  virtual RWClassID GetAttributeType() const;
  // A new object owned by the caller: a leaf's copy, or a composite rebuilt from deep copies
  // of its children.
  virtual MPersistentObject* DeepCopy() const;

  int32_t GetKey() const { return key_; }
  void SetKey(int32_t key) {
    if (key != key_ && keyWatched_.load(std::memory_order_relaxed)) NoteKeyChange();
    key_ = key;
  }
  // A key table holds the object by its key: its key's changes are told from now on.
  void WatchKey() const { keyWatched_.store(true, std::memory_order_relaxed); }
  void SetSerial(int32_t serial) { serial_ = serial; }
  void AssignSerial();
  void ClearSerials();
  int32_t GetReferenceCount() const { return referenceCount_; }
  // The count lives in the object; only the counted holders change it.
  int32_t* ReferenceCountAddress() { return &referenceCount_; }

  // The module-wide serial counter (0 at load; the next AssignSerial starts it at 1).
  static int32_t SerialCounter();
  static void SetSerialCounter(int32_t value);

 protected:
  template <class Stream>
  void SaveRootPart(Stream& stream) const;
  template <class Stream>
  void RestoreRootPart(Stream& stream);

 private:
  // The key tables hold objects by key: every change of a key is told to them.
  static void NoteKeyChange();

  int32_t referenceCount_ = -1;
  int32_t key_ = 0;
  int32_t serial_ = 0;
  // Set by the tables of any thread; never copied.
  mutable std::atomic<bool> keyWatched_{false};
};

// The module-wide handle that holds nothing; searches that find nothing answer a copy.
const GCountedHandle& NullHandle();

// Reads a class's version; answers whether it is the class's own (then its fields follow).
template <class Stream>
bool ReadVersion(Stream& stream, int32_t expected) {
  int32_t version = 0;
  stream >> version;
  return version == expected;
}

// Kind tests over class ids, in the style of isa/dyn_cast: every engine class declares its id
// as kClassId.
template <class T>
bool IsA(const MPersistentObject* object) {
  return object && object->IsKindOf(T::kClassId);
}

template <class T>
T* DynCast(MPersistentObject* object) {
  return IsA<T>(object) ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* DynCast(const MPersistentObject* object) {
  return IsA<T>(object) ? static_cast<const T*>(object) : nullptr;
}

// The engine object that a kit object is, or null for a kit object of another family: the cast
// of every restored object, which otherwise walks the class chain by name each time.
MPersistentObject* EngineObjectOf(RWCollectable* object);

// Restores an engine object polymorphically and answers it only when it is a kind of T;
// anything else fails the stream.
template <class T, class Stream>
T* RestoreObjectAs(Stream& stream) {
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  if (!object) return nullptr;
  MPersistentObject* engineObject = EngineObjectOf(object);
  if (engineObject && engineObject->IsKindOf(T::kClassId)) return static_cast<T*>(engineObject);
  if (created) delete object;
  rwMarkFailed(stream);
  return nullptr;
}

// Declares the kit operations that every concrete engine class answers.
#define TRV_DECLARE_CLASS(Class)                                    \
  [[maybe_unused]] static constexpr RWClassID kClassId = Class##Id; \
  RWCollectable* newSpecies() const override;                       \
  RWCollectable* copy() const override;                             \
  RWClassID isA() const override;                                   \
  bool IsKindOf(RWClassID id) const override

// Defines them and registers the class with the factory under its id and name.
#define TRV_DEFINE_CLASS(Class, Base)                                                        \
  RWCollectable* Class::newSpecies() const { return new Class; }                             \
  RWCollectable* Class::copy() const { return new Class(*this); }                            \
  RWClassID Class::isA() const { return Class##Id; }                                         \
  bool Class::IsKindOf(RWClassID id) const { return id == Class##Id || Base::IsKindOf(id); } \
  static RWCollectable* Create##Class() { return new Class; }                                \
  static RWClassRegistration Class##Registration(Create##Class, Class##Id, #Class)

// For abstract bases: the kind test only; they are not registered.
#define TRV_DECLARE_ABSTRACT(Class)                \
  static constexpr RWClassID kClassId = Class##Id; \
  bool IsKindOf(RWClassID id) const override

#define TRV_DEFINE_ABSTRACT(Class, Base) \
  bool Class::IsKindOf(RWClassID id) const { return id == Class##Id || Base::IsKindOf(id); }

template <class Stream>
void MPersistentObject::SaveRootPart(Stream& stream) const {
  stream << int32_t(1) << key_ << serial_;
}

template <class Stream>
void MPersistentObject::RestoreRootPart(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t key = 0;
  int32_t serial = 0;
  stream >> key;
  stream >> serial;
  SetKey(key);
  if (serial != 0) serial_ = serial;
}
