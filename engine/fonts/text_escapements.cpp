// Text escapements: advances from lists or from widths and an angle, equality, persistence.
#include "engine/fonts/text_escapements.h"

#include "engine/core/byte_io.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Holds the x and y advances of a run of characters in up to two lists that the object owns and
// deletes. A missing list reads as advances of 0, so text along one axis needs just one. Lists are
// handed in, worked out from widths and an angle, or restored; MakePrivate comes before any change
// to values in a list that was handed in.
TRV_DEFINE_CLASS(GTextEscapements, MPersistentObject);

namespace {

constexpr size_t kAdvanceWidth = sizeof(int16_t);

// A list of signed advances.  One value at a time from an object stream: a damaged count reads
// no further than the stream holds.
bool ReadAdvances(RWvistream& stream, uint16_t count, std::vector<int16_t>& values) {
  // The stream is checked before each value, so the list grows with what was really read and not
  // with the stored count. A value pushed by a failing read does no harm, as the answer is then
  // false and the callers drop the list.
  for (uint32_t i = 0; i < count && !rwFailed(stream); ++i) {
    int16_t value = 0;
    stream >> value;
    values.push_back(value);
  }
  return !rwFailed(stream);
}

// A kit file holds them as 16-bit words side by side: one run.
bool ReadAdvances(RWFile& file, uint16_t count, std::vector<int16_t>& values) {
  std::vector<uint16_t> words;
  if (!ReadWordRun(file, count, words)) return false;
  values.resize(words.size());
  for (size_t i = 0; i < words.size(); ++i) values[i] = static_cast<int16_t>(words[i]);
  return true;
}

// The advances of a kit file as a buffer of their own, read straight into it: a held text line
// restores two such lists, and reading them through lists of bytes and words first made three
// blocks for each.
GValueBuffer* ReadAdvanceBuffer(RWFile& file, uint16_t count) {
  bool taken = false;
  GValueBuffer* buffer = GValueBuffer::ReadFrom(file, count, kAdvanceWidth, taken);
  // Once ReadFrom reports the run as taken, its answer is final, null included; the route through
  // words is for the case where it did not take it.
  if (taken) return buffer;
  std::vector<int16_t> values;
  if (!ReadAdvances(file, count, values)) return nullptr;
  return GValueBuffer::CreateCopy(values.data(), count, kAdvanceWidth);
}

GValueBuffer* ReadAdvanceBuffer(RWvistream& stream, uint16_t count) {
  std::vector<int16_t> values;
  if (!ReadAdvances(stream, count, values)) return nullptr;
  return GValueBuffer::CreateCopy(values.data(), count, kAdvanceWidth);
}

uint16_t CountOf(const GValueBuffer* buffer) {
  // The count is kept in 16 bits: without the cap a list of 70000 would be counted as 4464.
  return buffer ? static_cast<uint16_t>(std::min<uint32_t>(buffer->count, UINT16_MAX)) : 0;
}

// Makes the widths private and negates them; false when no memory was left for the copy.
bool Negate(GValueBuffer* widths) {
  if (!widths->MakePrivate(kAdvanceWidth)) return false;
  for (uint32_t i = 0; i < widths->count; ++i) {
    widths->SignedWords()[i] = static_cast<int16_t>(-widths->SignedWords()[i]);
  }
  return true;
}

GValueBuffer* CopyOf(const GValueBuffer* buffer) {
  // A missing list stays missing in the copy, so it still reads as 0.
  return buffer ? GValueBuffer::CreateCopy(buffer->data, buffer->count, kAdvanceWidth) : nullptr;
}

}  // namespace

// Both lists belong to this object from now on, and either may be null.
GTextEscapements::GTextEscapements(GValueBuffer* xAdvances, GValueBuffer* yAdvances, uint16_t count)
    : xAdvances_(xAdvances), yAdvances_(yAdvances), count_(count) {}

// The widths are taken over as well: they become one of the lists, or are deleted when memory runs
// out.
GTextEscapements::GTextEscapements(const GAngle& escapement, GValueBuffer* widths) : count_(CountOf(widths)) {
  if (!widths) return;
  const GReal degrees = escapement.GetDegrees();
  // Right angles need no rounding and leave the other list null. The y advances grow downwards, so
  // a width of 10 becomes x 10 at 0 degrees, y -10 at 90, x -10 at 180 and y 10 at 270.
  if (degrees == GReal(0)) {
    xAdvances_ = widths;
  } else if (degrees == GReal(270)) {
    yAdvances_ = widths;
  } else if (degrees == GReal(90) || degrees == GReal(180)) {
    if (!Negate(widths)) {
      // Nothing else refers to the widths yet, so they are deleted here, and the count goes to 0
      // to match an object without lists.
      delete widths;
      count_ = 0;
      return;
    }
    (degrees == GReal(90) ? yAdvances_ : xAdvances_) = widths;
  } else {
    BuildAlongAngle(escapement, widths);
  }
}

void GTextEscapements::BuildAlongAngle(const GAngle& escapement, GValueBuffer* widths) {
  GValueBuffer* yAdvances = GValueBuffer::CreateOwned(widths->count, kAdvanceWidth);
  // Both needs are met before any value changes: a list for y, and widths that may be overwritten
  // in place. If either fails, both buffers go and the object stays empty.
  if (!yAdvances || !widths->MakePrivate(kAdvanceWidth)) {
    delete yAdvances;
    delete widths;
    count_ = 0;
    return;
  }
  const GReal cosine = escapement.Cos();
  const GReal sine = escapement.Sin();
  const GReal half(0.5);
  int32_t sum = 0;
  int32_t previousX = 0;
  int32_t previousY = 0;
  // The pen positions are rounded from the running sum, so rounding errors never add up; the
  // x advances replace the widths as they are used.
  for (uint32_t i = 0; i < widths->count; ++i) {
    // The width has to be read before the x advance overwrites the same element below.
    sum += widths->SignedWords()[i];
    const GReal run(sum);
    const int32_t x = (cosine * run + half).ToLong();
    // The minus sign makes text with a positive sine climb, as in the 90 degree case.
    const int32_t y = (-(sine * run + half)).ToLong();
    // Each advance is the step between two rounded positions: positions 9, 17 and 26 give 9, 8 and
    // 9, which add up to 26 again.
    widths->SignedWords()[i] = static_cast<int16_t>(x - previousX);
    yAdvances->SignedWords()[i] = static_cast<int16_t>(y - previousY);
    previousX = x;
    previousY = y;
  }
  xAdvances_ = widths;
  yAdvances_ = yAdvances;
}

GTextEscapements::GTextEscapements(const GTextEscapements& other)
    : MPersistentObject(other),
      xAdvances_(CopyOf(other.xAdvances_)),
      yAdvances_(CopyOf(other.yAdvances_)),
      count_(other.count_) {}

GTextEscapements::~GTextEscapements() { Clear(); }

void GTextEscapements::Clear() {
  delete xAdvances_;
  delete yAdvances_;
  // RestoreFields clears an object that lives on, so the pointers must not keep their deleted
  // targets.
  xAdvances_ = yAdvances_ = nullptr;
  count_ = 0;
}

int16_t GTextEscapements::AdvanceAt(const GValueBuffer* buffer, uint32_t index) {
  // A list may be shorter than the count of characters; those beyond its end advance by 0.
  if (!buffer || index >= buffer->count) return 0;
  return buffer->SignedWords()[index];
}

const int16_t* GTextEscapements::ValuesOf(const GValueBuffer* buffer) {
  // An empty list answers null just as a missing one does.
  return buffer && buffer->count ? buffer->SignedWords() : nullptr;
}

uint32_t GTextEscapements::SetAdvance(GValueBuffer*& buffer, uint32_t index, int16_t value) {
  if (!buffer) {
    // A missing list already reads as 0, so storing a 0 needs no memory.
    if (value == 0) return index;
    buffer = GValueBuffer::CreateOwned(count_, kAdvanceWidth);
    if (!buffer) return index;
  }
  // The values are made private first, so that the write does not reach data shared with others.
  // An index past the list is ignored, and the index is returned whether or not the value was
  // stored.
  if (buffer->MakePrivate(kAdvanceWidth) && index < buffer->count) buffer->SignedWords()[index] = value;
  return index;
}

bool GTextEscapements::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !MPersistentObject::IsEqualTo(other)) return false;
  const GTextEscapements& escapements = *static_cast<const GTextEscapements*>(other);
  if (escapements.count_ != count_) return false;
  auto sameList = [](const GValueBuffer* a, const GValueBuffer* b) {
    if (a == b) return true;
    // A missing list equals only another missing list, not one filled with zeros, although both
    // read the same through AdvanceAt.
    if (!a || !b || a->count != b->count) return false;
    return a->count == 0 || std::memcmp(a->data, b->data, a->count * kAdvanceWidth) == 0;
  };
  return sameList(xAdvances_, escapements.xAdvances_) && sameList(yAdvances_, escapements.yAdvances_);
}

RWspace GTextEscapements::binaryStoreSize() const {
  // Two bytes for each of count_ characters, whatever the list's own length, because SaveList
  // writes exactly that many.
  RWspace lists = (xAdvances_ ? 2u * count_ : 0u) + (yAdvances_ ? 2u * count_ : 0u);
  // The 14 bytes are the version (4), the count (2) and a 4-byte presence flag for each list. Five
  // characters with x advances alone thus add 24 to the base size.
  return MPersistentObject::binaryStoreSize() + 14 + lists;
}

template <class Stream>
void GTextEscapements::SaveList(Stream& stream, const GValueBuffer* buffer) const {
  // The flag lets a restore bring a missing list back as null instead of as zeros.
  stream << int32_t(buffer ? 1 : 0);
  if (!buffer) return;
  // Advances held for every character are written as they stand.
  if (buffer->count >= count_ && (count_ == 0 || buffer->data)) {
    WriteWordRun(stream, buffer->SignedWords(), count_);
    return;
  }
  // A shorter list is filled up with zeros: with a count of 4, the values 7 and 8 are written as
  // 7, 8, 0, 0. The restore reads count values for each list and would lose its place otherwise.
  std::vector<int16_t> advances(count_);
  for (uint32_t i = 0; i < count_; ++i) advances[i] = AdvanceAt(buffer, i);
  WriteWordRun(stream, advances.data(), count_);
}

template <class Stream>
GValueBuffer* GTextEscapements::RestoreList(Stream& stream, uint16_t count) {
  int32_t present = 0;
  stream >> present;
  // Without the flag no values follow, so none are read.
  if (present != 1 || rwFailed(stream)) return nullptr;
  return ReadAdvanceBuffer(stream, count);
}

template <class Stream>
void GTextEscapements::SaveFields(Stream& stream) const {
  stream << kVersion << count_;
  SaveList(stream, xAdvances_);
  SaveList(stream, yAdvances_);
}

template <class Stream>
void GTextEscapements::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, kVersion)) return;
  uint16_t count = 0;
  stream >> count;
  if (rwFailed(stream)) return;
  // The version and count have been read by now, so a failure in them leaves the old lists in
  // place.
  Clear();
  GValueBuffer* xAdvances = RestoreList(stream, count);
  // The lists are read in the order SaveFields writes them, and the second is not tried once the
  // stream has failed.
  GValueBuffer* yAdvances = rwFailed(stream) ? nullptr : RestoreList(stream, count);
  // The lists stay in locals until both reads are through. A failure deletes them and leaves the
  // object empty with count 0, never with one list of a damaged pair.
  if (rwFailed(stream)) {
    delete xAdvances;
    delete yAdvances;
    return;
  }
  xAdvances_ = xAdvances;
  yAdvances_ = yAdvances;
  count_ = count;
}

void GTextEscapements::saveGuts(RWvostream& stream) const {
  // The base class part goes first; restoreGuts reads the two parts in the same order.
  MPersistentObject::saveGuts(stream);
  SaveFields(stream);
}

void GTextEscapements::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  SaveFields(file);
}

void GTextEscapements::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  RestoreFields(stream);
}

void GTextEscapements::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  RestoreFields(file);
}
