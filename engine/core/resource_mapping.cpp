// Resource mappings and their list.
#include "engine/core/resource_mapping.h"

// Stores resource mappings, each tying a datum to a source id and a target id, and keeps them in a
// list searched by any of the three. Saving writes the base class's part, then a version number,
// then any fields of its own; restoring reads in the same order, for streams and files alike. The
// list's finders and removers share one search, which hands a field and a value to the composite's
// traversal. AddMapping runs the same search first to refuse duplicates.
TRV_DEFINE_CLASS(GResourceMapping, MPersistentObject);
TRV_DEFINE_CLASS(GResourceMappingList, MPersistentComposite);

// The 12 bytes are what SaveFields writes: 4 for the version, 4 for the datum and 2 for each id. A
// field added there must be counted here too.
RWspace GResourceMapping::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 12; }

template <class Stream>
void GResourceMapping::SaveFields(Stream& stream) const {
  stream << int32_t(1) << datum_ << sourceId_ << targetId_;
}

template <class Stream>
void GResourceMapping::RestoreFields(Stream& stream) {
  // When the version is refused, the three fields keep the values they had before the call.
  if (!ReadVersion(stream, 1)) return;
  stream >> datum_ >> sourceId_ >> targetId_;
}

void GResourceMapping::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GResourceMapping::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GResourceMapping::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GResourceMapping::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GResourceMapping::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class is compared before the cast below, which does no check of its own.
  if (!other || other->isA() != isA() || other->GetKey() != GetKey()) return false;
  const GResourceMapping* mapping = static_cast<const GResourceMapping*>(other);
  return mapping->datum_ == datum_ && mapping->sourceId_ == sourceId_ && mapping->targetId_ == targetId_;
}

RWspace GResourceMappingList::binaryStoreSize() const { return MPersistentComposite::binaryStoreSize() + 4; }

void GResourceMappingList::saveGuts(RWvostream& stream) const {
  MPersistentComposite::saveGuts(stream);
  stream << int32_t(1);
}

void GResourceMappingList::saveGuts(RWFile& file) const {
  MPersistentComposite::saveGuts(file);
  file << int32_t(1);
}

void GResourceMappingList::restoreGuts(RWvistream& stream) {
  MPersistentComposite::restoreGuts(stream);
  ReadVersion(stream, 1);  // nothing follows the version
}

void GResourceMappingList::restoreGuts(RWFile& file) {
  MPersistentComposite::restoreGuts(file);
  ReadVersion(file, 1);  // nothing follows the version
}

bool GResourceMappingList::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  return other && other->isA() == isA() && MPersistentComposite::IsEqualTo(other);
}

void GResourceMappingList::AddChild(MPersistentObject* object) {
  // AddChild owns what it is given: an object nobody else holds would otherwise leak (a deep
  // copy of a list hands every mapping's copy here).
  if (object && object->GetReferenceCount() < 0) delete object;
}

namespace {

// The value is wide enough for a datum; a 16-bit id widens into it and narrows back unchanged in
// matches, so -1 stays -1.
struct FieldMatch {
  enum Field { source, target, datum } field;
  int32_t value;
};

int matches(GCountedPtr& element, void* data) {
  const FieldMatch* match = static_cast<const FieldMatch*>(data);
  const GResourceMapping* mapping = DynCast<GResourceMapping>(element.Get());
  // An element of another class never matches, which is what lets findIn cast its result without a
  // check.
  if (!mapping) return 0;
  switch (match->field) {
    case FieldMatch::source:
      return mapping->GetSourceId() == static_cast<int16_t>(match->value);
    case FieldMatch::target:
      return mapping->GetTargetId() == static_cast<int16_t>(match->value);
    case FieldMatch::datum:
      return mapping->GetDatum() == match->value;
  }
  return 0;
}

GResourceMapping* findIn(const GResourceMappingList& list, FieldMatch match) {
  GResourceMappingList& self = const_cast<GResourceMappingList&>(list);
  return static_cast<GResourceMapping*>(self.FirstThat(matches, &match));
}

GResourceMapping* removeFrom(GResourceMappingList& list, FieldMatch match) {
  GResourceMapping* found = findIn(list, match);
  if (!found) return nullptr;
  // The result of RemoveDescendant is passed on, not found, since the two can be different
  // objects.
  return static_cast<GResourceMapping*>(list.RemoveDescendant(found));
}

}  // namespace

int GResourceMappingList::AddMapping(GResourceMapping* mapping) {
  if (!mapping) return 0;
  // Source ids may repeat. With datum 5, source 1, target 10 present, 6/1/11 is accepted but
  // 5/2/12 is refused. Two mappings left at kNoDatum also collide.
  if (FindByTargetId(mapping->GetTargetId()) || FindByDatum(mapping->GetDatum())) return 0;
  AppendDirect(mapping);
  return 1;
}

GResourceMapping* GResourceMappingList::FindBySourceId(int16_t id) const {
  return findIn(*this, FieldMatch{FieldMatch::source, id});
}

GResourceMapping* GResourceMappingList::FindByTargetId(int16_t id) const {
  return findIn(*this, FieldMatch{FieldMatch::target, id});
}

GResourceMapping* GResourceMappingList::FindByDatum(int32_t datum) const {
  return findIn(*this, FieldMatch{FieldMatch::datum, datum});
}

// Detaches at most one mapping per call, so others with the same source id stay in the list.
GResourceMapping* GResourceMappingList::RemoveBySourceId(int16_t id) {
  return removeFrom(*this, FieldMatch{FieldMatch::source, id});
}

GResourceMapping* GResourceMappingList::RemoveByTargetId(int16_t id) {
  return removeFrom(*this, FieldMatch{FieldMatch::target, id});
}

GResourceMapping* GResourceMappingList::RemoveByDatum(int32_t datum) {
  return removeFrom(*this, FieldMatch{FieldMatch::datum, datum});
}
