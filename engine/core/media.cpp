// Media.
#include "engine/core/media.h"

#include "engine/core/peripheral.h"

// Holds the measurements and names of one medium, works out its printable rectangle and margins,
// compares it with others and stores it. The derived values are computed from the stored origin
// and sizes on each call, so there is nothing to keep in step. Saving and restoring run the base
// class first and then a shared field template, which gives streams and files the same fields in
// the same order. A new field has to go into SaveFields, RestoreFields, binaryStoreSize and
// IsEqualTo together.
TRV_DEFINE_CLASS(GMedia, GAttribute);

namespace {

// Device coordinates are 16-bit and wrap as the device's arithmetic does.
int16_t add16(int16_t a, int16_t b) {
  // The sum is formed from unsigned values and then cut to 16 bits: 32767 plus 1 gives -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}
int16_t sub16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b));
}

bool samePoint(const GPoint16& a, const GPoint16& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// The paper code stands before the resolutions here although its field comes last. These integer
// types convert silently, so swapped arguments would still compile.
GMedia::GMedia(const RWCString& name, GPoint16 paperSize, GPoint16 printableSize, GPoint16 printableOrigin,
               int32_t orientation, int16_t paperId, uint16_t resolutionX, uint16_t resolutionY, int32_t key,
               uint16_t auxId, const char* auxText, const char* mediaType)
    : GAttribute(key),
      name_(name),
      paperSize_(paperSize),
      printableSize_(printableSize),
      printableOrigin_(printableOrigin),
      orientation_(orientation),
      resolutionX_(resolutionX),
      resolutionY_(resolutionY),
      auxId_(auxId),
      auxText_(auxText ? auxText : ""),
      mediaType_(mediaType ? mediaType : ""),
      paperId_(paperId) {}

GRect GMedia::GetPrintableRect() const {
  GPoint16 end = GetPrintableEnd();
  return GRect{printableOrigin_.x, printableOrigin_.y, end.x, end.y};
}

GPoint16 GMedia::GetPrintableEnd() const {
  return GPoint16{add16(printableOrigin_.x, printableSize_.x), add16(printableOrigin_.y, printableSize_.y)};
}

// A paper 5100 dots wide with 4900 printable and an origin of 100 leaves 100 on the right. The
// result is negative when origin and printable size together exceed the paper.
GPoint16 GMedia::GetRightBottomMargins() const {
  return GPoint16{sub16(sub16(paperSize_.x, printableSize_.x), printableOrigin_.x),
                  sub16(sub16(paperSize_.y, printableSize_.y), printableOrigin_.y)};
}

bool GMedia::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class ids must match exactly before the cast below is valid.
  if (!other || other->isA() != isA() || !GAttribute::IsEqualTo(other)) return false;
  const GMedia* media = static_cast<const GMedia*>(other);
  return media->name_ == name_ && samePoint(media->paperSize_, paperSize_) &&
         samePoint(media->printableSize_, printableSize_) && samePoint(media->printableOrigin_, printableOrigin_) &&
         media->orientation_ == orientation_ && media->resolutionX_ == resolutionX_ &&
         media->resolutionY_ == resolutionY_ && media->auxId_ == auxId_ && media->auxText_ == auxText_ &&
         media->mediaType_ == mediaType_ && media->paperId_ == paperId_;
}

GStatus GMedia::SendToHandler(GPeripheral* handler) {
  if (!handler) return 0;
  return handler->SetMedia(this);
}

RWspace GMedia::binaryStoreSize() const {
  // Beside the strings and the base part: 4 bytes for the version, 12 for the six coordinates, 4
  // for the orientation, 6 for the resolutions and auxiliary id, 2 for the paper code. These must
  // match what SaveFields writes.
  return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 6 * 2 + 4 + 3 * 2 + auxText_.binaryStoreSize() +
         mediaType_.binaryStoreSize() + 2;
}

template <class Stream>
void GMedia::SaveFields(Stream& stream) const {
  stream << int32_t(1) << name_ << paperSize_.x << paperSize_.y << printableSize_.x << printableSize_.y
         << printableOrigin_.x << printableOrigin_.y << orientation_ << resolutionX_ << resolutionY_ << auxId_
         << auxText_ << mediaType_ << paperId_;
}

template <class Stream>
void GMedia::RestoreFields(Stream& stream) {
  // When the version is refused, the fields keep their earlier values although the base part has
  // already been restored.
  if (!ReadVersion(stream, 1)) return;
  stream >> name_ >> paperSize_.x >> paperSize_.y >> printableSize_.x >> printableSize_.y >> printableOrigin_.x >>
      printableOrigin_.y >> orientation_ >> resolutionX_ >> resolutionY_ >> auxId_ >> auxText_ >> mediaType_ >>
      paperId_;
}

void GMedia::saveGuts(RWvostream& stream) const {
  GAttribute::saveGuts(stream);
  SaveFields(stream);
}

void GMedia::saveGuts(RWFile& file) const {
  GAttribute::saveGuts(file);
  SaveFields(file);
}

void GMedia::restoreGuts(RWvistream& stream) {
  GAttribute::restoreGuts(stream);
  RestoreFields(stream);
}

void GMedia::restoreGuts(RWFile& file) {
  GAttribute::restoreGuts(file);
  RestoreFields(file);
}
