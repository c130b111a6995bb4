// The root of the engine's classes.
#include "engine/core/persistent.h"

#include "engine/core/composite.h"
#include "engine/core/key_table.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace {

// Module-wide serial counter.  Objects are made on every thread that draws a job, so the
// counter moves atomically: two objects made at once never share a serial.
std::atomic<int32_t> serialCounter{0};

}  // namespace

MPersistentIterator::~MPersistentIterator() = default;

// A restore meets the same few classes again and again (every held text line brings a bundle, a
// pen, a brush, a clip, a font...), and a cast by the language's rules compares class names
// along the chain each time.  Where a class's engine part lies within its objects is fixed, so
// each thread learns it once per class, keyed by the class's type; a class that is no engine
// class is learnt as such.  A type may sit in any of four neighbouring places: where the type
// records happen to lie in the library decides which classes share a place, and two classes a
// restore meets by turns in one place would be cast again at every object.
MPersistentObject* EngineObjectOf(RWCollectable* object) {
  if (!object) return nullptr;
  struct Learnt {
    const std::type_info* type = nullptr;
    ptrdiff_t offset = 0;  // from the whole object to its engine part
    bool engine = false;
  };
  constexpr size_t kPlaces = 64;
  constexpr size_t kWays = 4;
  static thread_local Learnt learnt[kPlaces];
  Learnt* const places = learnt;
  const std::type_info* type = &typeid(*object);
  char* whole = static_cast<char*>(dynamic_cast<void*>(object));
  const size_t home = (reinterpret_cast<uintptr_t>(type) >> 4) % kPlaces;
  Learnt* free = nullptr;
  for (size_t way = 0; way < kWays; ++way) {
    Learnt& slot = places[(home + way) % kPlaces];
    if (slot.type == type) return slot.engine ? reinterpret_cast<MPersistentObject*>(whole + slot.offset) : nullptr;
    if (!slot.type && !free) free = &slot;
  }
  MPersistentObject* engineObject = dynamic_cast<MPersistentObject*>(object);
  // With all four places taken, the type takes its home place from whoever held it.
  Learnt& slot = free ? *free : places[home];
  slot.type = type;
  slot.engine = engineObject != nullptr;
  slot.offset = engineObject ? reinterpret_cast<char*>(engineObject) - whole : 0;
  return engineObject;
}

MPersistentObject::MPersistentObject() { AssignSerial(); }

MPersistentObject::MPersistentObject(int32_t key) : key_(key) { AssignSerial(); }

MPersistentObject::MPersistentObject(const MPersistentObject& other)
    : RWCollectable(other), key_(other.key_), serial_(other.serial_) {}

MPersistentObject& MPersistentObject::operator=(const MPersistentObject& other) {
  if (this == &other) return *this;
  SetKey(other.key_);
  serial_ = other.serial_;
  return *this;
}

MPersistentObject::~MPersistentObject() = default;

int32_t MPersistentObject::SerialCounter() { return serialCounter.load(std::memory_order_relaxed); }
void MPersistentObject::SetSerialCounter(int32_t value) { serialCounter.store(value, std::memory_order_relaxed); }

void MPersistentObject::AssignSerial() {
  int32_t current = serialCounter.load(std::memory_order_relaxed);
  int32_t serial = 0;
  int32_t next = 0;
  do {
    // 0 is skipped; the counter wraps from the largest value to the smallest.
    serial = current == 0 ? 1 : current;
    next = static_cast<int32_t>(static_cast<uint32_t>(serial) + 1u);
  } while (!serialCounter.compare_exchange_weak(current, next, std::memory_order_relaxed));
  serial_ = serial;
}

void MPersistentObject::ClearSerials() {
  serial_ = 0;
  if (!IsComposite()) return;
  MPersistentIterator* it = CreateIterator();
  while (it->Next()) {
    MPersistentObject* child = it->Current();
    if (child) child->ClearSerials();
  }
  delete it;
}

RWspace MPersistentObject::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 12; }

int MPersistentObject::compareTo(const RWCollectable* other) const {
  if (this == other) return 0;
  return this < other ? -1 : 1;
}

unsigned MPersistentObject::hash() const {
  uintptr_t address = reinterpret_cast<uintptr_t>(this);
  return static_cast<unsigned>(address ^ (address >> 3));
}

bool MPersistentObject::isEqual(const RWCollectable* other) const {
  const MPersistentObject* object = dynamic_cast<const MPersistentObject*>(other);
  return object && isA() == object->isA() && IsEqualTo(object);
}

void MPersistentObject::restoreGuts(RWvistream& stream) { RestoreRootPart(stream); }
void MPersistentObject::restoreGuts(RWFile& file) { RestoreRootPart(file); }
void MPersistentObject::saveGuts(RWvostream& stream) const { SaveRootPart(stream); }
void MPersistentObject::saveGuts(RWFile& file) const { SaveRootPart(file); }

bool MPersistentObject::IsKindOf(RWClassID id) const { return id == MPersistentObjectId; }

bool MPersistentObject::IsEqualTo(const MPersistentObject* other) const { return other && key_ == other->key_; }

bool MPersistentObject::IsNotEqualTo(const MPersistentObject* other) const { return !IsEqualTo(other); }

void MPersistentObject::AddChild(MPersistentObject*) {}
void MPersistentObject::PrependChild(MPersistentObject*) {}
MPersistentObject* MPersistentObject::RemoveDescendant(MPersistentObject*) { return nullptr; }
MPersistentObject* MPersistentObject::RemoveDescendantByKey(int32_t) { return nullptr; }
MPersistentObject* MPersistentObject::RemoveDescendantByClassId(RWClassID) { return nullptr; }
int MPersistentObject::ReplaceDescendantByKey(int32_t, const MPersistentObject*) { return 0; }
int MPersistentObject::ReplaceDescendantByClassId(RWClassID, const MPersistentObject*) { return 0; }
int MPersistentObject::ReplaceDescendant(const MPersistentObject*, const MPersistentObject*) { return 0; }
int MPersistentObject::ReplaceDescendantByKindOf(RWClassID, const MPersistentObject*) { return 0; }
void MPersistentObject::AppendHandle(const GCountedHandle&) {}
void MPersistentObject::InsertHandle(const GCountedHandle&) {}
GCountedHandle MPersistentObject::RemoveHandle(const GCountedHandle&) { return NullHandle(); }
GCountedHandle MPersistentObject::RemoveHandleByKey(int32_t) { return NullHandle(); }
GCountedHandle MPersistentObject::RemoveHandleByClassId(RWClassID) { return NullHandle(); }
int MPersistentObject::ReplaceHandleByKey(int32_t, const GCountedHandle&) { return 0; }
int MPersistentObject::ReplaceHandleByClassId(RWClassID, const GCountedHandle&) { return 0; }
void MPersistentObject::Clear() {}

MPersistentObject* MPersistentObject::FindByKey(int32_t key) const {
  return key_ == key ? const_cast<MPersistentObject*>(this) : nullptr;
}

MPersistentObject::KeyReach MPersistentObject::ReachForKeys(const GChildVector**) const {
  // A composite that keeps the root's FindByKey still answers for itself alone; asking it is
  // right either way.
  return IsComposite() ? KeyReach::kOwn : KeyReach::kSelf;
}

void MPersistentObject::NoteKeyChange() { keytable::NoteKeyChange(); }

MPersistentObject* MPersistentObject::FindByClassId(RWClassID id) const {
  return isA() == id ? const_cast<MPersistentObject*>(this) : nullptr;
}

MPersistentObject* MPersistentObject::FindEqual(const MPersistentObject* object) const {
  return IsEqualTo(object) ? const_cast<MPersistentObject*>(this) : nullptr;
}

MPersistentObject* MPersistentObject::FindKindOf(RWClassID id) const {
  return IsKindOf(id) ? const_cast<MPersistentObject*>(this) : nullptr;
}

MPersistentObject* MPersistentObject::CollectIfClassId(RWClassID id, MPersistentObject* list) {
  if (list && isA() == id) list->AddChild(this);
  return list;
}

MPersistentObject* MPersistentObject::CollectIfKey(int32_t key, MPersistentObject* list) {
  if (list && key_ == key) list->AddChild(this);
  return list;
}

MPersistentObject* MPersistentObject::CollectIfKindOf(RWClassID id, MPersistentObject* list) {
  if (list && IsKindOf(id)) list->AddChild(this);
  return list;
}

namespace {

MPersistentObject* listOf(MPersistentObject* object, bool matches) {
  if (!matches) return nullptr;
  MPersistentComposite* list = new MPersistentComposite;
  list->AddChild(object);
  return list;
}

}  // namespace

MPersistentObject* MPersistentObject::NewListIfKey(int32_t key) { return listOf(this, key_ == key); }
MPersistentObject* MPersistentObject::NewListIfClassId(RWClassID id) { return listOf(this, isA() == id); }
MPersistentObject* MPersistentObject::NewListIfKindOf(RWClassID id) { return listOf(this, IsKindOf(id)); }

GCountedHandle MPersistentObject::HandleIfKey(int32_t key) { return key_ == key ? GCountedHandle(this) : NullHandle(); }

GCountedHandle MPersistentObject::HandleIfClassId(RWClassID id) {
  return isA() == id ? GCountedHandle(this) : NullHandle();
}

GCountedHandle MPersistentObject::HandleIfEqual(const MPersistentObject* object) {
  return IsEqualTo(object) ? GCountedHandle(this) : NullHandle();
}

MPersistentObject* MPersistentObject::IsComposite() const { return nullptr; }
int32_t MPersistentObject::GetSerial() const { return serial_; }
uint32_t MPersistentObject::GetCount() const { return 1; }
uint32_t MPersistentObject::GetTreeCount() const { return 1; }
MPersistentIterator* MPersistentObject::CreateIterator() const { return new GEmptyIterator; }
RWClassID MPersistentObject::GetAttributeType() const { return isA(); }

MPersistentObject* MPersistentObject::DeepCopy() const {
  if (!IsComposite()) return static_cast<MPersistentObject*>(copy());
  MPersistentObject* result = static_cast<MPersistentObject*>(newSpecies());
  if (!result) return nullptr;
  result->SetKey(key_);
  MPersistentIterator* it = CreateIterator();
  while (it->Next()) {
    MPersistentObject* child = it->Current();
    if (child) result->AddChild(child->DeepCopy());
  }
  delete it;
  return result;
}

const GCountedHandle& NullHandle() {
  static const GCountedHandle* handle = new GCountedHandle;
  return *handle;
}
