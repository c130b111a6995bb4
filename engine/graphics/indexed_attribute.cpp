// Halftone and colour-map attributes.
#include "engine/graphics/indexed_attribute.h"

#include "engine/core/attribute_entry.h"
#include "engine/core/peripheral.h"

// Stores a numbered choice of halftone or colour map, passes it to a peripheral and looks its
// number up in a settings composite. The shared base compares entries and reads and writes the
// versioned number through templates serving both streams and files. Each subclass calls its
// graphic base's guts first and those templates second, and adds its own handler call and lookup.
TRV_DEFINE_CLASS(GHalftone, GIndexedAttribute);
TRV_DEFINE_CLASS(GColorMap, GIndexedAttribute);

// The class test makes the cast valid and keeps a halftone from equalling a colour map of the same
// number. All 32 bits count: 40 and 65576 differ here, though GetEntry gives 40 for both.
bool GIndexedAttribute::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA()) return false;
  return static_cast<const GIndexedAttribute*>(other)->entry_ == entry_;
}

// The base writes nothing of its own: the version and the number belong to each subclass.
RWspace GIndexedAttribute::binaryStoreSize() const { return GGraphicAttribute::binaryStoreSize() + 8; }

template <class Stream>
void GIndexedAttribute::SaveFields(Stream& stream) const {
  // These two int32 values are the 8 bytes binaryStoreSize adds; change them together, along with
  // the reads in RestoreFields.
  stream << int32_t(1) << entry_;
}

template <class Stream>
void GIndexedAttribute::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  int32_t entry = 0;
  // Read into a local so that a failed read leaves the old entry in place.
  stream >> entry;
  if (rwFailed(stream)) return;
  entry_ = entry;
}

// Without a handler nothing is sent, and that counts as success.
GStatus GHalftone::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetHalftone(this);
}

uint16_t GHalftone::ResolveEntry(const GCountedHandle& settings) const {
  return GetHalftoneEntry(settings, GetEntry());
}

void GHalftone::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GHalftone::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

void GHalftone::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GHalftone::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}

GStatus GColorMap::SendToHandler(GPeripheral* handler) {
  if (!handler) return kStatusOk;
  return handler->SetColorMap(this);
}

uint16_t GColorMap::ResolveEntry(const GCountedHandle& settings) const {
  return GetColorMapEntry(settings, GetEntry());
}

void GColorMap::saveGuts(RWvostream& stream) const {
  GGraphicAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GColorMap::saveGuts(RWFile& file) const {
  GGraphicAttribute::saveGuts(file);
  SaveFields(file);
}

// Must read in the order saveGuts wrote: the graphic attribute's part, then version and entry.
void GColorMap::restoreGuts(RWvistream& stream) {
  GGraphicAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GColorMap::restoreGuts(RWFile& file) {
  GGraphicAttribute::restoreGuts(file);
  RestoreFields(file);
}
