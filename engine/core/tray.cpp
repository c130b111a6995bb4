// Input trays.
#include "engine/core/tray.h"

#include "engine/core/peripheral.h"

// Describes an input tray: its name, id, sheet capacity and level, a display string and an
// optional medium that the tray owns through a raw pointer. The constructors and SetMedia take
// ownership of the medium they are given, copies clone it, TakeMedia hands it out and the
// destructor deletes what is left. Saving writes a version and a flag for the medium ahead of the
// optional object, and restoring follows the same order.
TRV_DEFINE_CLASS(GTray, GAttribute);

// Writes the level only on success. As a percentage the result is rounded down: a capacity of 250
// at 33 gives 8250 / 100 = 82 sheets.
bool ComputeSheetLevel(int32_t capacity, int32_t value, int asPercentage, int32_t& level) {
  if (!asPercentage) {
    if (value >= capacity) return false;
    level = value;
    return true;
  }
  // A negative percentage would make a negative level, which reads as "unknown" or worse.
  if (capacity <= 0 || value < 0 || value > 100) return false;
  // In 64 bits: a large capacity times 100 overflows 32.
  level = static_cast<int32_t>(static_cast<int64_t>(capacity) * value / 100);
  return true;
}

GTray::GTray(const RWCString& name, int16_t trayId, int32_t key) : GAttribute(key), name_(name), trayId_(trayId) {}

GTray::GTray(const RWCString& name, int16_t trayId, int32_t firstAuxValue, int32_t secondAuxValue, int32_t capacity,
             int32_t level, GMedia* media, int32_t key)
    : GAttribute(key),
      name_(name),
      trayId_(trayId),
      firstAuxValue_(firstAuxValue),
      secondAuxValue_(secondAuxValue),
      capacity_(capacity),
      level_(level),
      media_(media) {}

GTray::GTray(uint16_t displayId, const RWCString& name, int16_t trayId, int32_t firstAuxValue, int32_t secondAuxValue,
             int32_t capacity, int32_t level, GMedia* media, const char* text, const char* module, int32_t key)
    : GTray(name, trayId, firstAuxValue, secondAuxValue, capacity, level, media, key) {
  displayString_ = GDisplayString(displayId, text, module);
}

// Clones the medium, since two trays sharing one pointer would both delete it.
GTray::GTray(const GTray& other)
    : GAttribute(other),
      name_(other.name_),
      trayId_(other.trayId_),
      firstAuxValue_(other.firstAuxValue_),
      secondAuxValue_(other.secondAuxValue_),
      capacity_(other.capacity_),
      level_(other.level_),
      media_(other.media_ ? new GMedia(*other.media_) : nullptr),
      displayString_(other.displayString_) {}

GTray& GTray::operator=(const GTray& other) {
  if (this == &other) return *this;
  GAttribute::operator=(other);
  name_ = other.name_;
  trayId_ = other.trayId_;
  firstAuxValue_ = other.firstAuxValue_;
  secondAuxValue_ = other.secondAuxValue_;
  capacity_ = other.capacity_;
  level_ = other.level_;
  // The clone is made before SetMedia deletes the medium held so far.
  SetMedia(other.media_ ? new GMedia(*other.media_) : nullptr);
  displayString_ = other.displayString_;
  return *this;
}

GTray::~GTray() { delete media_; }

// Passes the level itself as the output, which is sound because a refused value leaves it
// unwritten; answers 1 when the level was set, else 0.
int GTray::SetLevel(int32_t value, int asPercentage) {
  return ComputeSheetLevel(capacity_, value, asPercentage, level_) ? 1 : 0;
}

// Takes ownership and deletes the previous medium. Setting the pointer already held must do
// nothing, or the tray would keep a deleted object.
void GTray::SetMedia(GMedia* media) {
  if (media == media_) return;
  delete media_;
  media_ = media;
}

// The caller becomes the owner; clearing the pointer keeps the destructor from deleting the medium
// as well.
GMedia* GTray::TakeMedia() {
  GMedia* media = media_;
  media_ = nullptr;
  return media;
}

bool GTray::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GTray* tray = static_cast<const GTray*>(other);
  // Once both trays are known to have a medium or both to have none, the next line can compare
  // them without meeting a null on one side.
  if ((tray->media_ == nullptr) != (media_ == nullptr)) return false;
  if (media_ && !media_->IsEqualTo(tray->media_)) return false;
  return tray->name_ == name_ && tray->trayId_ == trayId_ && tray->firstAuxValue_ == firstAuxValue_ &&
         tray->secondAuxValue_ == secondAuxValue_ && tray->capacity_ == capacity_ && tray->level_ == level_ &&
         tray->displayString_.IsEqualTo(&displayString_);
}

GStatus GTray::SendToHandler(GPeripheral* handler) {
  if (!handler) return 0;
  return handler->SetTray(this);
}

RWspace GTray::binaryStoreSize() const {
  // In stream order: version, name, 16-bit tray id, four 32-bit numbers and the medium flag. This
  // must match what SaveFields writes.
  RWspace size = GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 2 + 4 * 4 + 4;
  if (media_) size += rwStoreSize(media_);
  return size + rwStoreSize(&displayString_);
}

template <class Stream>
void GTray::SaveFields(Stream& stream) const {
  stream << int32_t(2) << name_ << trayId_ << firstAuxValue_ << secondAuxValue_ << capacity_ << level_
         << int32_t(media_ ? 1 : 0);
  if (media_) rwSaveObject(stream, media_);
  rwSaveObject(stream, &displayString_);
}

template <class Stream>
void GTray::RestoreFields(Stream& stream) {
  int32_t version = 0;
  stream >> version;
  // Any other version leaves the tray's own fields untouched.
  if (version != 1 && version != 2) return;
  int32_t hasMedia = 0;
  stream >> name_ >> trayId_ >> firstAuxValue_ >> secondAuxValue_ >> capacity_ >> level_ >> hasMedia;
  // Drops the old medium first, so a stream without one leaves the tray without one, and the
  // assignment below overwrites only a null pointer.
  SetMedia(nullptr);
  if (hasMedia && !rwFailed(stream)) {
    // Read in place into a medium of our own: the stream can then never hand the tray an
    // object that something else owns.
    GMedia* media = new GMedia;
    if (rwRestoreInto(stream, *media)) {
      media_ = media;
    } else {
      delete media;
    }
  }
  // Version 1 has no display string to read, so the tray keeps the one it has.
  if (version == 2) rwRestoreInto(stream, displayString_);
}

void GTray::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GTray::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GTray::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GTray::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
