// Printer-resident font descriptions.
#include "engine/fonts/device_font_description.h"

#include <algorithm>
#include <string>

TRV_DEFINE_CLASS(GDeviceFontDescription, MPersistentObject);

GDeviceFontDescription::GDeviceFontDescription() { symbolSets_.reserve(kSymbolSetCapacity); }

GDeviceFontDescription::GDeviceFontDescription(const RWCString& name, const RWCString& selectString, int32_t symbolSet,
                                               const std::vector<int32_t>& symbolSets, uint16_t typeface, int32_t style,
                                               int32_t family, int32_t fixedPitch, int32_t scalableKind, int16_t height,
                                               uint16_t alternateSymbolSet, int32_t storageKind)
    : name_(name),
      selectString_(selectString),
      symbolSet_(symbolSet),
      typeface_(typeface),
      style_(style),
      family_(family),
      fixedPitch_(fixedPitch),
      scalableKind_(scalableKind),
      height_(height),
      alternateSymbolSet_(alternateSymbolSet),
      storageKind_(storageKind) {
  // Reserving first carries over the capacity, which copying a vector does not promise to do.
  symbolSets_.reserve(symbolSets.capacity());
  symbolSets_.assign(symbolSets.begin(), symbolSets.end());
}

GDeviceFontDescription::GDeviceFontDescription(const GDeviceFontDescription& other) : MPersistentObject(other) {
  // The fields start from their defaults in the header and are then overwritten, so construction
  // and assignment share one list of fields.
  CopyFields(other);
}

GDeviceFontDescription& GDeviceFontDescription::operator=(const GDeviceFontDescription& other) {
  if (this == &other) return *this;
  MPersistentObject::operator=(other);
  CopyFields(other);
  return *this;
}

GDeviceFontDescription::~GDeviceFontDescription() = default;

void GDeviceFontDescription::Assign(const GDeviceFontDescription& other) { *this = other; }

bool GDeviceFontDescription::NamesFace(const RWCString& face) const {
  // An empty string is found at position 0 of any text, so without this test it would count as a
  // name of an empty list.
  if (face.length() == 0) return false;
  const std::string names = name_.std();
  const std::string wanted = face.std();
  // A hit inside a longer name is passed over and the search resumes one character on. In "Foo
  // Bold,Foo," the face "Foo" is first found at 0, where a space follows, and then at 9, between
  // two commas, which counts. The comparison is case-sensitive.
  for (size_t at = names.find(wanted); at != std::string::npos; at = names.find(wanted, at + 1)) {
    const size_t end = at + wanted.size();
    if ((at == 0 || names[at - 1] == ',') && (end == names.size() || names[end] == ',')) return true;
  }
  return false;
}

// A new field has to be added here and also in binaryStoreSize, SaveFields, RestoreFields and
// IsEqualTo.
void GDeviceFontDescription::CopyFields(const GDeviceFontDescription& other) {
  name_ = other.name_;
  selectString_ = other.selectString_;
  symbolSet_ = other.symbolSet_;
  // Back to the standard room, whatever the vector had grown to before.
  std::vector<int32_t> symbolSets;
  // A source with 10 symbol sets gives room for 64, one with 100 gives room for 100.
  symbolSets.reserve(std::max(kSymbolSetCapacity, other.symbolSets_.size()));
  symbolSets.assign(other.symbolSets_.begin(), other.symbolSets_.end());
  symbolSets_.swap(symbolSets);
  typeface_ = other.typeface_;
  style_ = other.style_;
  family_ = other.family_;
  fixedPitch_ = other.fixedPitch_;
  scalableKind_ = other.scalableKind_;
  height_ = other.height_;
  alternateSymbolSet_ = other.alternateSymbolSet_;
  storageKind_ = other.storageKind_;
}

RWspace GDeviceFontDescription::binaryStoreSize() const {
  // The numeric fields, with version and count, take 38 of the 46 bytes, which leaves 4 for each
  // string besides its characters. A name of 5, a select string of 3 and two symbol sets add 46 +
  // 5 + 3 + 8 = 62 to the base size.
  return MPersistentObject::binaryStoreSize() + 46 + name_.length() + selectString_.length() + 4 * symbolSets_.size();
}

template <class Stream>
void GDeviceFontDescription::SaveFields(Stream& stream) const {
  // The count goes ahead of the values because RestoreFields needs it to know where they end. Both
  // functions must keep the same order and widths.
  stream << kVersion << name_ << selectString_ << symbolSet_ << static_cast<uint32_t>(symbolSets_.size());
  for (int32_t symbolSet : symbolSets_) stream << symbolSet;
  stream << typeface_ << style_ << family_ << fixedPitch_ << scalableKind_ << height_ << alternateSymbolSet_
         << storageKind_;
}

template <class Stream>
void GDeviceFontDescription::RestoreFields(Stream& stream) {
  uint32_t version = 0;
  stream >> version;
  // A failed read or version 0 leaves the fields of this class as they were.
  if (version == 0 || rwFailed(stream)) return;
  uint32_t count = 0;
  stream >> name_ >> selectString_ >> symbolSet_ >> count;
  symbolSets_.clear();
  // The count is only believed as far as the stream really holds values, so a damaged count
  // costs neither memory nor time.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    int32_t symbolSet = 0;
    stream >> symbolSet;
    // The stream is tested again after the read, so a read that fails adds no stray 0 to the list.
    if (!rwFailed(stream)) symbolSets_.push_back(symbolSet);
  }
  stream >> typeface_ >> style_ >> family_ >> fixedPitch_ >> scalableKind_ >> height_;
  // Version 1 does not hold these two fields. They are cleared before the version test so that an
  // object restored a second time does not keep its old values.
  alternateSymbolSet_ = 0;
  storageKind_ = 0;
  if (version < 2) return;
  stream >> alternateSymbolSet_ >> storageKind_;
}

void GDeviceFontDescription::saveGuts(RWvostream& stream) const {
  // The base class part comes first in the stream, and restoreGuts reads in the same order.
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GDeviceFontDescription::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GDeviceFontDescription::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GDeviceFontDescription::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}

bool GDeviceFontDescription::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class ids must match before the cast below is valid.
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GDeviceFontDescription& font = *static_cast<const GDeviceFontDescription*>(other);
  // The symbol sets are compared in order, so {1, 2} and {2, 1} differ; the room a vector has
  // reserved plays no part.
  return font.name_ == name_ && font.selectString_ == selectString_ && font.symbolSet_ == symbolSet_ &&
         font.typeface_ == typeface_ && font.style_ == style_ && font.family_ == family_ &&
         font.fixedPitch_ == fixedPitch_ && font.scalableKind_ == scalableKind_ && font.height_ == height_ &&
         font.storageKind_ == storageKind_ && font.alternateSymbolSet_ == alternateSymbolSet_ &&
         font.symbolSets_ == symbolSets_;
}
