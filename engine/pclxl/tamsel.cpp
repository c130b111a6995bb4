// The PCL XL generator: construction, copies, the stored form, the output path into the channel,
// the protocol level and the stream header.
#include "engine/pclxl/tamsel.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/build_stamp.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/pdl_device.h"

#include <cstdio>

TRV_DEFINE_CLASS(GTamsel, GPdlGenerator);

namespace {

constexpr int32_t kXLStreamSize = 8192;
constexpr char kRightsNotice[] = " Copyright Tallowmere Systems. All rights reserved.";

}  // namespace

void GTamsel::ChannelFlush::Flush(PdlStream* stream, void*, const uint8_t* data, int32_t length) {
  owner_->FlushToChannel(stream, data, length);
}

GTamsel::GTamsel() : GPdlGenerator(keys::peripherals::kGenerator) { MakeStream(); }

GTamsel::GTamsel(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPdlGenerator(name, defaultState, configuration, key) {
  MakeStream();
}

GTamsel::GTamsel(const GTamsel& other) : GPdlGenerator(other) {
  CopyFields(other);
  MakeStream();
  (void)GetDeviceFonts();
}

GTamsel& GTamsel::operator=(const GTamsel& other) {
  if (this == &other) return *this;
  XLDestroyStream(stream_);
  stream_ = nullptr;
  if (OwnsOutputChannel()) ReleaseOwnedChannel();
  GPdlGenerator::operator=(other);
  CopyFields(other);
  MakeStream();
  (void)GetDeviceFonts();
  return *this;
}

// Without flushing: what is buffered belongs to a job nobody finished.
GTamsel::~GTamsel() {
  if (stream_) XLDestroyStream(stream_);
}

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
}

void GTamsel::MakeStream() {
  if (stream_) XLDestroyStream(stream_);
  stream_ = XLCreateStream(kXLStreamSize, &flushCallback_, nullptr);
}

// Version, stored flag, channel error, channel usable, resolutions, colour output.
RWspace GTamsel::binaryStoreSize() const { return GPdlGenerator::binaryStoreSize() + 20; }

bool GTamsel::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != GTamselId || !GPdlGenerator::IsEqualTo(other)) return false;
  const GTamsel* generator = static_cast<const GTamsel*>(other);
  return storedFlag_ == generator->storedFlag_ && colourOutput_ == generator->colourOutput_ &&
         currentX_ == generator->currentX_ && currentY_ == generator->currentY_;
}

template <class Archive>
void GTamsel::SaveFields(Archive& stream) const {
  stream << int32_t(1) << storedFlag_ << uint16_t(PeekChannelError()) << IsChannelUsable() << resolutionX_
         << resolutionY_ << colourOutput_;
}

template <class Archive>
void GTamsel::RestoreFields(Archive& stream) {
  if (!ReadVersion(stream, 1)) return;
  MakeStream();
  (void)GetDeviceFonts();
  uint16_t error = 0;
  int32_t usable = 1;
  stream >> storedFlag_ >> error >> usable >> resolutionX_ >> resolutionY_ >> colourOutput_;
  RestoreChannelState(error, usable);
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

GStatus GTamsel::SendToHandler(GPeripheral* handler) { return handler ? handler->SetTamsel(this) : kStatusOk; }

void GTamsel::Reset() {
  GPdlGenerator::Reset();
  ResetChannelState();
  pageMedia_ = nullptr;
  lastMediaSource_ = -1;
  lastMediaType_ = RWCString();
  MakeStream();
}

void GTamsel::FlushToChannel(XLStream*, const uint8_t* data, int32_t length) {
  if (length > 0) SendToChannel(data, uint32_t(length));
}

void GTamsel::Flush() {
  if (stream_) XLFlushStream(stream_);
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
  return current > protocolClass || (current == protocolClass && revision >= protocolRevision);
}

void GTamsel::WriteStreamHeader(int emptyComment) {
  if (!stream_) return;
  char comment[128] = "";
  if (!emptyComment) {
    uint32_t high = 0;
    uint32_t low = 0;
    GetBuildStamp(&high, &low);
    std::snprintf(comment, sizeof comment, "%s Version %u.%u.%u.%u", kRightsNotice, unsigned(high >> 16),
                  unsigned(high & 0xFFFF), unsigned(low >> 16), unsigned(low & 0xFFFF));
  }
  uint16_t protocolClass = 0;
  uint16_t protocolRevision = 0;
  GetProtocolLevel(&protocolClass, &protocolRevision);
  XLWriteStreamHeader(stream_, protocolClass, protocolRevision, comment, XLStringLength(comment));
}

// Fonts are downloaded by the text part of the generator; until a job uses them there is nothing
// to remove.
GStatus GTamsel::RemoveFont(const RWCString&) { return TakeChannelError(); }
