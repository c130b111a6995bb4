// The PCL XL generator: construction, copies, the stored form, the output path into the channel,
// the protocol level and the stream header.
#include "engine/pclxl/tamsel.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/build_stamp.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"
#include "engine/pclxl/tamsel_fonts.h"

// Implements the generator's life cycle and its way out to the job's channel. The writer buffers
// the stream and empties it through ChannelSink::Write, which calls back into WriteToChannel on
// the owning generator. Copying, assigning, restoring and resetting all build a new code map and
// font cache, because downloaded fonts belong to one session and not to the generator's settings.
// Failures collect in the writer until TakeWriteError fetches them, so a method can write several
// operators and check once at the end.
TRV_DEFINE_CLASS(GTamsel, GPdlGenerator);

namespace {

constexpr char kRightsNotice[] = " Copyright Tallowmere Systems. All rights reserved.";

}  // namespace

void GTamsel::MakeFontObjects() {
  SetCodeMap(new GTamselCharCodeMap);
  SetFontCache(new GTamselDownloadedFontCache);
}

// Only the cache is replaced; the code map stays, so codes already assigned keep their meaning.
void GTamsel::ResetFontCache() { SetFontCache(new GTamselDownloadedFontCache); }

// The unchecked cast relies on MakeFontObjects and ResetFontCache installing no other cache type;
// a different one set through the base class would break it.
GTamselDownloadedFontCache* GTamsel::GetTamselFontCache() const {
  return static_cast<GTamselDownloadedFontCache*>(GetFontCache());
}

GTamselCharCodeMap* GTamsel::GetTamselCodeMap() const { return static_cast<GTamselCharCodeMap*>(GetCodeMap()); }

GStatus GTamsel::ChannelSink::Write(const uint8_t* data, int32_t length) {
  return owner_->WriteToChannel(data, length);
}

// MakeFontObjects is not called here; an object made this way gets its font objects from
// RestoreFields, assignment or Reset.
GTamsel::GTamsel() : GPdlGenerator(keys::peripherals::kGenerator) {}

GTamsel::GTamsel(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPdlGenerator(name, defaultState, configuration, key) {
  MakeFontObjects();
}

// The sink and writer are not copied: their member initialisers run, so the new writer empties
// into this object and not into the source.
GTamsel::GTamsel(const GTamsel& other) : GPdlGenerator(other) {
  CopyFields(other);
  MakeFontObjects();
  (void)GetDeviceFonts();
}

GTamsel& GTamsel::operator=(const GTamsel& other) {
  // Without this test a self-assignment would release the generator's own channel and drop its
  // fonts.
  if (this == &other) return *this;
  if (OwnsOutputChannel()) ReleaseOwnedChannel();
  GPdlGenerator::operator=(other);
  CopyFields(other);
  writer_.NewStream();
  MakeFontObjects();
  (void)GetDeviceFonts();
  return *this;
}

// The writer's stream goes without flushing: what is buffered belongs to a job nobody finished.
GTamsel::~GTamsel() = default;

// The matrix is the configuration's: a copy finds its own at the next document start rather
// than pointing into a configuration it does not hold.
void GTamsel::CopyFields(const GTamsel& other) {
  transparency_ = other.transparency_;
  penSourceKind_ = other.penSourceKind_;
  brushSourceKind_ = other.brushSourceKind_;
  storedFlag_ = other.storedFlag_;
  pageMedia_ = nullptr;
  resolutionX_ = other.resolutionX_;
  resolutionY_ = other.resolutionY_;
  colourOutput_ = other.colourOutput_;
  scalePatterns_ = other.scalePatterns_;
  enhancement_ = other.enhancement_;
  imageCompression_ = other.imageCompression_;
  compressionMode_ = other.compressionMode_;
  ditherMatrix_ = nullptr;
  printableOrigin_ = other.printableOrigin_;
  currentX_ = other.currentX_;
  currentY_ = other.currentY_;
  lastMediaSource_ = other.lastMediaSource_;
  lastMediaType_ = other.lastMediaType_;
  // A channel that failed stays failed for the copy as well.
  writer_.RestoreState(other.writer_.PeekError(), other.writer_.IsWritingEnabled());
}

// Version, stored flag, channel error, channel usable, resolutions, colour output.
RWspace GTamsel::binaryStoreSize() const { return GPdlGenerator::binaryStoreSize() + 20; }

bool GTamsel::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  // The class id must match exactly before the cast below is valid, so an object with another id
  // is unequal even if it derives from this class.
  if (!other || other->isA() != GTamselId || !GPdlGenerator::IsEqualTo(other)) return false;
  const GTamsel* generator = static_cast<const GTamsel*>(other);
  return storedFlag_ == generator->storedFlag_ && colourOutput_ == generator->colourOutput_ &&
         currentX_ == generator->currentX_ && currentY_ == generator->currentY_;
}

template <class Archive>
void GTamsel::SaveFields(Archive& stream) const {
  // The fields take 4 + 2 + 2 + 4 + 2 + 2 + 4 = 20 bytes, the figure binaryStoreSize adds. A
  // change here must also be made there and in RestoreFields, which reads in the same order.
  stream << int32_t(1) << storedFlag_ << uint16_t(writer_.PeekError()) << int32_t(writer_.IsWritingEnabled())
         << resolutionX_ << resolutionY_ << colourOutput_;
}

template <class Archive>
void GTamsel::RestoreFields(Archive& stream) {
  // When the version is not accepted, the writer, font objects and fields stay as they were.
  if (!ReadVersion(stream, 1)) return;
  writer_.NewStream();
  MakeFontObjects();
  (void)GetDeviceFonts();
  uint16_t error = 0;
  int32_t usable = 1;
  stream >> storedFlag_ >> error >> usable >> resolutionX_ >> resolutionY_ >> colourOutput_;
  // Set after NewStream, so that the stored channel state is the one that stands.
  writer_.RestoreState(GStatus(error), usable != 0);
}

void GTamsel::saveGuts(RWvostream& stream) const {
  GPdlGenerator::saveGuts(stream);
  SaveFields(stream);
}

void GTamsel::saveGuts(RWFile& file) const {
  GPdlGenerator::saveGuts(file);
  SaveFields(file);
}

void GTamsel::restoreGuts(RWvistream& stream) {
  GPdlGenerator::restoreGuts(stream);
  RestoreFields(stream);
}

void GTamsel::restoreGuts(RWFile& file) {
  GPdlGenerator::restoreGuts(file);
  RestoreFields(file);
}

// The handler picks the action for this generator type; having no handler counts as success.
GStatus GTamsel::SendToHandler(GPeripheral* handler) { return handler ? handler->SetTamsel(this) : kStatusOk; }

void GTamsel::Reset() {
  GPdlGenerator::Reset();
  ResetPollSchedule();
  writer_.Reset();
  pageMedia_ = nullptr;
  // -1 and the empty type are a new generator's starting values, so no medium from the previous
  // job is remembered.
  lastMediaSource_ = -1;
  lastMediaType_ = RWCString();
  ResetTextState();
  MakeFontObjects();
}

GStatus GTamsel::WriteToChannel(const uint8_t* data, int32_t length) {
  // The test also guards the cast: a length of -1 would otherwise become 4294967295.
  return length > 0 ? WriteAndPoll(data, uint32_t(length)) : kStatusOk;
}

int GTamsel::ContainsControlChar(const RWCString& text) {
  for (size_t i = 0; i < text.length(); ++i) {
    if (text.data()[i] == '!') return 1;
  }
  return 0;
}

void GTamsel::GetProtocolLevel(uint16_t* protocolClass, uint16_t* protocolRevision) {
  *protocolClass = 2;
  *protocolRevision = 0;
  const GDevice* device = GetDocumentDevice();
  if (device && (device->GetAppFlags() & kAppFlagXLBaseProtocol)) return;
  int32_t level = 0;
  int32_t revision = 0;
  // Both values are read into locals first, so a class without a revision leaves the default pair
  // whole: class 3 alone still gives 2.0, not 3.0.
  if (NumberOfValueAttribute(FindInConfiguration(keys::generator::kXLProtocolClass), &level) &&
      NumberOfValueAttribute(FindInConfiguration(keys::generator::kXLProtocolRevision), &revision)) {
    *protocolClass = uint16_t(level);
    *protocolRevision = uint16_t(revision);
  }
}

bool GTamsel::IsProtocolAtLeast(uint16_t protocolClass, uint16_t protocolRevision) {
  uint16_t current = 0;
  uint16_t revision = 0;
  GetProtocolLevel(&current, &revision);
  // The revision counts only when the classes are equal: 3.0 satisfies a request for 2.1, while
  // 2.0 does not.
  return current > protocolClass || (current == protocolClass && revision >= protocolRevision);
}

void GTamsel::WriteStreamHeader(int emptyComment) {
  uint16_t protocolClass = 0;
  uint16_t protocolRevision = 0;
  GetProtocolLevel(&protocolClass, &protocolRevision);
  if (emptyComment) {
    writer_.StreamHeader(protocolClass, protocolRevision, "", uint16_t(0));
    return;
  }
  uint32_t high = 0;
  uint32_t low = 0;
  GetBuildStamp(&high, &low);
  // The two 32-bit halves become four 16-bit parts, highest first: 0x00020005 and 0x00070001 give
  // 2, 5, 7, 1.
  const uint16_t version[4] = {uint16_t(high >> 16), uint16_t(high & 0xFFFF), uint16_t(low >> 16),
                               uint16_t(low & 0xFFFF)};
  writer_.StreamHeader(protocolClass, protocolRevision, kRightsNotice, version);
}

// A font sent in this session leaves the printer; when it is the selected one, the next text
// selects its font again.
GStatus GTamsel::RemoveFont(const RWCString& name) {
  writer_.RemoveFont(reinterpret_cast<const uint8_t*>(name.data()), uint16_t(name.length()));
  if (name == textState_.fontName) textState_.fontName = kNoFontName;
  // This answers the writer's first untaken failure, which may come from output written before
  // this call.
  return TakeWriteError();
}
