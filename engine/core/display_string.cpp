// Display strings, their attribute, and selection strings.
#include "engine/core/display_string.h"

// Streams and compares two kinds of choice text and the attribute that owns one of them. Each
// class writes its base part, a version and then its fields, and one restore template per class
// reads them back from either kind of stream, so both save methods must keep the same field order.
// The two text classes take over restored fields only after all of them were read. The attribute
// has a display string from construction on, and changes either its value or, on a restore, the
// object itself.
TRV_DEFINE_CLASS(GDisplayString, MPersistentObject);
TRV_DEFINE_CLASS(GDisplayStringAttribute, GAttribute);
TRV_DEFINE_CLASS(GSelectionString, MPersistentObject);

RWspace GDisplayString::binaryStoreSize() const {
  // The 4 is the version and the 2 the 16-bit string id; both strings report their own stored
  // size.
  return MPersistentObject::binaryStoreSize() + 4 + module_.binaryStoreSize() + text_.binaryStoreSize() + 2;
}

// The module first, then the text, then the id.
void GDisplayString::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << module_ << text_ << stringId_;
}

void GDisplayString::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << module_ << text_ << stringId_;
}

template <class Stream>
void GDisplayString::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Reads into locals so that a stream failing halfway cannot leave a new module beside an old
  // text or id. The base part has already been restored by then.
  RWCString module;
  RWCString text;
  uint16_t stringId = 0;
  stream >> module >> text >> stringId;
  if (rwFailed(stream)) return;
  module_ = module;
  text_ = text;
  stringId_ = stringId;
}

void GDisplayString::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDisplayString::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GDisplayString::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GDisplayString* s = static_cast<const GDisplayString*>(other);
  // The id is compared first, so the strings are looked at only when the ids match.
  return s->stringId_ == stringId_ && s->text_ == text_ && s->module_ == module_;
}

// Even the default attribute gets an empty display string, because the accessors dereference the
// pointer without a check.
GDisplayStringAttribute::GDisplayStringAttribute() { Hold(new GDisplayString); }

GDisplayStringAttribute::GDisplayStringAttribute(int32_t key, uint16_t stringId, const char* text, const char* module)
    : GAttribute(key) {
  Hold(new GDisplayString(stringId, text, module));
}

GDisplayStringAttribute::GDisplayStringAttribute(uint16_t stringId, const char* text, const char* module) {
  Hold(new GDisplayString(stringId, text, module));
}

GDisplayStringAttribute::GDisplayStringAttribute(const GDisplayStringAttribute& other) : GAttribute(other) {
  // Copies the value into a new object; sharing the other's would let SetDisplayString on one
  // attribute change both.
  Hold(new GDisplayString(*other.displayString_));
}

// Assigns the value into the object already held, so references obtained from GetDisplayString
// stay valid and the two attributes remain independent.
GDisplayStringAttribute& GDisplayStringAttribute::operator=(const GDisplayStringAttribute& other) {
  if (this == &other) return *this;
  GAttribute::operator=(other);
  *displayString_ = *other.displayString_;
  return *this;
}

GDisplayStringAttribute::~GDisplayStringAttribute() = default;

// The handle keeps the reference and the plain pointer gives typed access to the same object. Set
// both together: replacing the handle can free the former object, which the pointer would
// otherwise still name.
void GDisplayStringAttribute::Hold(GDisplayString* displayString) {
  holder_ = GCountedHandle(displayString);
  displayString_ = displayString;
}

RWspace GDisplayStringAttribute::binaryStoreSize() const {
  // The 4 is the version written before the display string, which is stored as an object of its
  // own.
  return GAttribute::binaryStoreSize() + 4 + rwStoreSize(displayString_);
}

void GDisplayStringAttribute::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  stream << int32_t(1);
  rwSaveObject(stream, displayString_);
}

void GDisplayStringAttribute::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  file << int32_t(1);
  rwSaveObject(file, displayString_);
}

// A new display string from the stream becomes the held one; a back-reference (which the
// writer never produces here) only lends its value.
template <class Stream>
void GDisplayStringAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  bool created = false;
  RWCollectable* object = rwRestoreObject(stream, created);
  // The cast also gives null when no object was read, so a missing object and one of another class
  // both fail the stream and leave the held string as it was.
  GDisplayString* restored = dynamic_cast<GDisplayString*>(object);
  if (!restored) {
    // Only an object this call created may be deleted; a back-referenced one was restored earlier
    // and can have another holder.
    if (created) delete object;
    rwMarkFailed(stream);
    return;
  }
  if (created) {
    // This swaps the object, not just its value, so a reference taken from GetDisplayString before
    // the restore must not be used afterwards.
    Hold(restored);
    return;
  }
  *displayString_ = *restored;
}

void GDisplayStringAttribute::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GDisplayStringAttribute::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}

bool GDisplayStringAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  // Compares the held strings by value, since each attribute has its own object and the pointers
  // differ even between equal attributes.
  return displayString_->IsEqualTo(static_cast<const GDisplayStringAttribute*>(other)->displayString_);
}

GStatus GDisplayStringAttribute::SendToHandler(GPeripheral*) { return kStatusOk; }

RWspace GSelectionString::binaryStoreSize() const {
  // As for the display string: 4 for the version and 2 for the 16-bit index.
  return MPersistentObject::binaryStoreSize() + 4 + text_.binaryStoreSize() + 2;
}

void GSelectionString::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << int32_t(1) << text_ << index_;
}

void GSelectionString::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << int32_t(1) << text_ << index_;
}

template <class Stream>
void GSelectionString::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  // Locals again, so that text and index are replaced together or not at all.
  RWCString text;
  int16_t index = 0;
  stream >> text >> index;
  if (rwFailed(stream)) return;
  text_ = text;
  index_ = index;
}

void GSelectionString::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GSelectionString::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GSelectionString::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GSelectionString* s = static_cast<const GSelectionString*>(other);
  return s->index_ == index_ && s->text_ == text_;
}
