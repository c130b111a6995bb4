// The command base.
#include "engine/core/command.h"

#include "engine/core/unit_lock.h"

namespace {

// Never destroyed: commands held in other units' statics may still be released at unload.
GUnitLock unitLock;

}  // namespace

// Gives commands their shared part: a counted handle to an attribute object and a modified flag,
// with storing, comparing and replacing of the attributes. A reference count below zero means that
// nobody holds an object, and the two free functions build on that to hand objects over without
// destroying them. The modified flag is neither stored nor compared.
TRV_DEFINE_ABSTRACT(GCommand, MPersistentObject);

// When this handle is the only holder, the count goes from 0 to 1, back to 0 at the reset and then
// to -1, with the object still alive. The handle is empty afterwards.
MPersistentObject* ReleaseWithoutDelete(GCountedHandle& handle) {
  MPersistentObject* object = handle.Get();
  if (!object) return nullptr;
  // One extra reference keeps the handle's release from destroying the object; giving that
  // one back never destroys.
  AddReference(object->ReferenceCountAddress(), unitLock);
  handle.Reset();
  ReleaseReference(object->ReferenceCountAddress(), unitLock);
  return object;
}

// A count of 0 or more means that someone holds the object, so it is left alone. The caller must
// not use the pointer afterwards unless it knows of such a holder.
void DestroyIfUnreferenced(MPersistentObject* object) {
  if (object && object->GetReferenceCount() < 0) delete object;
}

GCommand::GCommand(int32_t key) : MPersistentObject(key) {}

GCommand::GCommand(MPersistentObject* attributes, int32_t key) : MPersistentObject(key), attributes_(attributes) {}

// modified_ is left out of the list on purpose of its default: the copy gets 0 whatever the
// other's flag says.
GCommand::GCommand(const GCommand& other) : MPersistentObject(other), attributes_(other.attributes_) {}

GCommand& GCommand::operator=(const GCommand& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  attributes_ = other.attributes_;
  modified_ = 0;
  return *this;
}

GCommand::~GCommand() = default;

template <class Stream>
void GCommand::SaveFields(Stream& stream) const {
  stream << int32_t(1);
  rwSaveObject(stream, attributes_.Get());
}

template <class Stream>
void GCommand::RestoreFields(Stream& stream) {
  // With a version that ReadVersion refuses, the command keeps the attributes it had.
  if (!ReadVersion(stream, 1)) return;
  MPersistentObject* attributes = RestoreObjectAs<MPersistentObject>(stream);
  attributes_ = GCountedHandle(attributes);
}

RWspace GCommand::binaryStoreSize() const {
  return MPersistentObject::binaryStoreSize() + 4 + rwStoreSize(attributes_.Get());
}

void GCommand::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GCommand::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GCommand::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GCommand::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GCommand::CommandEquals(const MPersistentObject* other) const {
  if (other == this) return true;
  // The base version is named explicitly: a plain IsEqualTo call would go to the override, which
  // comes back here.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GCommand* command = static_cast<const GCommand*>(other);
  MPersistentObject* mine = attributes_.Get();
  MPersistentObject* theirs = command->attributes_.Get();
  if (mine == theirs) return true;
  // Two commands without attributes were already equal above; here one null alone makes them
  // differ.
  return mine && theirs && mine->IsEqualTo(theirs);
}

bool GCommand::IsEqualTo(const MPersistentObject* other) const { return CommandEquals(other); }

uint32_t GCommand::GetTreeCount() const { return 1; }

MPersistentIterator* GCommand::CreateIterator() const { return new GEmptyIterator; }

int GCommand::IsCommand() const { return 1; }

void GCommand::HoldAttributes(MPersistentObject* object) {
  if (object == attributes_.Get()) return;
  attributes_ = GCountedHandle(object);
}

void GCommand::SetAttributes(MPersistentObject* object) { HoldAttributes(object); }

void GCommand::SetAttributesHandle(GCountedHandle& handle) {
  if (handle.Get() == attributes_.Get()) return;
  attributes_ = handle;
}

// Leaves this command without attributes and does not touch the modified flag.
MPersistentObject* GCommand::DetachAttributes() { return ReleaseWithoutDelete(attributes_); }

GCountedHandle GCommand::GetAttributes() const { return attributes_; }

void GCommand::Prepare() {}
