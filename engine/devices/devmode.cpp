// The DEVMODE buffer, its private header and the settings blob.
#include "engine/devices/devmode.h"

#include "engine/core/settings_store.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "engine/devices/devmode_owner.h"
#include "engine/graphics/lzw.h"
#include "engine/services/error_report.h"
#include "engine/services/stream_wrapper.h"
#include "engine/services/zlib_codec.h"
#include "os/kit/rwcollect.h"
#include "os/kit/rwmembuf.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

using namespace devmode;

// Keeps a print job's DEVMODE bytes and its settings tree in step. Incoming memory is first staged
// into a zeroed, full-size image; if the private part is accepted, its blob is expanded into a
// settings tree, the image's public fields are merged over it, and the buffer is rewritten from
// the result. Storing runs the other way: settings to public fields, then to a compressed blob.
// The owner supplies names, printer attributes and default settings, and its stream flag decides
// both how blobs are written and how strictly a private header is compared.
GDevModeOwner::~GDevModeOwner() = default;

// The base answer ignores the sizes: a form counts as usable when MediaFromForm can map it to a
// medium, and the medium itself is dropped.
int GDevModeOwner::IsPaperUsable(int16_t form, int32_t, int16_t, int16_t, int) const {
  int32_t media = 0;
  return MediaFromForm(form, media);
}

namespace {

// A direct child of a composite by key.
void PutName(uint8_t* buffer, size_t at, const RWWString& name) {
  // The whole field is zeroed first, so a short name leaves nothing of a longer one behind it. At
  // most kNameUnits - 1 units are then written, which keeps the last unit as a terminator.
  std::fill(buffer + at, buffer + at + 2 * kNameUnits, 0);
  size_t units = std::min(name.length(), kNameUnits - 1);
  for (size_t i = 0; i < units; ++i) PutLittle16(buffer, at + 2 * i, name.data()[i]);
}

bool SameName(const uint8_t* buffer, size_t at, const RWWString& name) {
  // Cut exactly as PutName cuts, so a name too long for the field still matches its own stored
  // form. Units behind the terminator are not compared.
  size_t units = std::min(name.length(), kNameUnits - 1);
  for (size_t i = 0; i < kNameUnits; ++i) {
    uint16_t want = i < units ? name.data()[i] : 0;
    if (GetLittle16(buffer, at + 2 * i) != want) return false;
    if (!want) return true;
  }
  return true;
}

// Byte by byte up to the first NUL, at most 32 bytes.
bool SameNarrowName(const uint8_t* a, const uint8_t* b) {
  for (size_t i = 0; i < kNarrowNameBytes; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

// The public fields and the dmFields bit of each, for cutting off the ones a short dmSize
// leaves out.
struct FieldExtent {
  uint32_t bit;
  size_t end;
};
// Each end is the offset just past the field. A public part that stops one byte short of kFormName
// + 64 therefore loses kFormNameBit in Stage, since a partly copied name must not count as set.
constexpr FieldExtent kFieldExtents[] = {
    {kOrientationBit, kOrientation + 2},   {kPaperSizeBit, kPaperSize + 2}, {kPaperLengthBit, kPaperLength + 2},
    {kPaperWidthBit, kPaperWidth + 2},     {kCopiesBit, kCopies + 2},       {kDefaultSourceBit, kDefaultSource + 2},
    {kPrintQualityBit, kPrintQuality + 2}, {kColorBit, kColor + 2},         {kDuplexBit, kDuplex + 2},
    {kYResolutionBit, kYResolution + 2},   {kCollateBit, kCollate + 2},     {kFormNameBit, kFormName + 64},
    {kICMMethodBit, kICMMethod + 4},       {kICMIntentBit, kICMIntent + 4},
};

// Where the fixed header ends: dmFields included.
constexpr size_t kHeaderEnd = kFields + 4;
// Where the private header ends: blob length and capacity included.
constexpr size_t kPrivateFixed = kBlob - kPrivateTotal;  // 50

constexpr const char* kDevModeSource = "devmode";

}  // namespace

// The trailing parentheses zero the buffer. That matters because WritePrivateHeader sets no blob
// capacity: it stays 0, which ReadSettings takes as having no blob.
GDevMode::GDevMode(GDevModeOwner* owner) : owner_(owner), buffer_(new uint8_t[kTotalSize]()) { WritePrivateHeader(); }

GDevMode::GDevMode(const GDevMode& other)
    : owner_(other.owner_),
      buffer_(new uint8_t[kTotalSize]()),
      adopted_(other.adopted_),
      blobStreamFlag_(other.blobStreamFlag_) {
  std::copy(other.buffer_.get(), other.buffer_.get() + kTotalSize, buffer_.get());
  // The tree is cloned because each GDevMode deletes the settings it holds; sharing the pointer
  // would delete them twice.
  if (other.settings_) settings_.reset(DynCast<GAttributeComposite>(other.settings_->DeepCopy()));
}

GDevMode::~GDevMode() = default;

void GDevMode::WritePrivateHeader() {
  uint8_t* b = buffer_.get();
  PutLittle16(b, kPrivateTotal, kTotalSize);
  PutLittle16(b, kPrivateHeader, kPrivateHeaderSize);
  PutLittle32(b, kAppFlags, 0);
  PutLittle16(b, kTimeZoneBias, 0);
  PutLittle16(b, kPrivateVersionAt, kPrivateVersion);
  PutLittle16(b, kPrivateConstantAt, kPrivateConstant);
  PutLittle16(b, kBlobLength, 0);
}

// Only the held tree changes here. The buffer keeps its old fields and blob until StoreToDevMode
// runs.
void GDevMode::SetSettings(GAttributeComposite* settings) { settings_.reset(settings); }

int GDevMode::AttachToDevice(GDevModeOwner* owner) {
  owner_ = owner;
  // Detaching is allowed and succeeds; the names already in the buffer stay.
  if (!owner) return 1;
  uint8_t* b = buffer_.get();
  RWWString driver = owner->GetDriverName();
  uint8_t narrow[kNarrowNameBytes] = {};
  size_t units = std::min(driver.length(), kNarrowNameBytes);
  for (size_t i = 0; i < units; ++i) narrow[i] = static_cast<uint8_t>(driver.data()[i]);
  if (!SameNarrowName(b + kNarrowName, narrow)) std::copy(narrow, narrow + units, b + kNarrowName);
  RWWString printer = owner->GetPrinterName();
  // Written only on a difference, so a matching name leaves the buffer as it is, including any
  // bytes behind the terminator, which IsEqual would compare.
  if (!SameName(b, kDeviceName, printer)) PutName(b, kDeviceName, printer);
  return 1;
}

RWWString GDevMode::GetDeviceName() const {
  std::u16string name;
  for (size_t i = 0; i < kNameUnits; ++i) {
    char16_t unit = GetLittle16(buffer_.get(), kDeviceName + 2 * i);
    if (!unit) break;
    name += unit;
  }
  return RWWString(name);
}

RWCString GDevMode::GetNarrowName() const {
  const char* narrow = reinterpret_cast<const char*>(buffer_.get() + kNarrowName);
  // The search is bounded by the field, because a driver name of kNarrowNameBytes or more
  // characters fills it without a terminator.
  return RWCString(narrow, static_cast<size_t>(std::find(narrow, narrow + kNarrowNameBytes, 0) - narrow));
}

// The printer's attributes are a configuration of nested composites: searched by key, depth
// first, whatever composite class holds them.
MPersistentObject* GDevMode::PrinterAttribute(int32_t key) const {
  MPersistentObject* attributes = owner_ ? owner_->GetPrinterAttributes() : nullptr;
  return attributes ? attributes->FindByKey(key) : nullptr;
}

int16_t GDevMode::GetBlobStreamFlag() {
  // -1 means not asked yet. Later calls return the first answer, so writing and reading blobs go
  // by the same form for the life of the object.
  if (blobStreamFlag_ != -1) return blobStreamFlag_;
  blobStreamFlag_ = 0;
  blobStreamFlag_ = owner_ ? static_cast<int16_t>(SettingsStreamFlag(owner_->GetPrinterAttributes())) : 0;
  return blobStreamFlag_;
}

// The value is touched only on success, so callers can preset a fallback, as SetDefaults does with
// -1 for the ICM method and intent.
int GDevMode::PrinterValue(int32_t key, int16_t& value) const {
  GValueAttribute* found = DynCast<GValueAttribute>(PrinterAttribute(key));
  if (!found) return 0;
  value = found->GetValue();
  return 1;
}

void GDevMode::SetDefaults() {
  uint8_t* b = buffer_.get();
  PutName(b, kDeviceName, owner_ ? owner_->GetPrinterName() : RWWString());
  PutLittle16(b, kSpecVersion, GetSpecVersion());
  PutLittle16(b, kDriverVersionAt, kDriverVersion);
  PutLittle16(b, kSize, kPublicSize);
  PutLittle16(b, kDriverExtraAt, kDriverExtra);
  // The bits are collected here and written once after the last public field. Paper size, length
  // and width get values but no bit, so they are not marked as set.
  uint32_t fields = 0;
  PutLittle16(b, kPaperSize, 1);
  PutLittle16(b, kPaperLength, 0);
  PutLittle16(b, kPaperWidth, 0);
  PutName(b, kFormName, RWWString(u"Letter"));
  fields |= kFormNameBit;
  PutLittle16(b, kCollate, 0);
  PutLittle16(b, kScale, 100);
  PutLittle16(b, kTTOption, 0);
  PutLittle16(b, kLogPixels, 0);
  // This has to precede the ICM writes below: in the DEVMODE layout the ICM fields lie between
  // dmBitsPerPel and dmPanningHeight, and a later fill would wipe them.
  std::fill(b + kBitsPerPel, b + kPanningHeight + 4, 0);
  int16_t icm = 0;
  if (PrinterValue(keys::printer::kIcm, icm) && icm == 1) {
    int16_t method = -1;
    int16_t intent = -1;
    PrinterValue(keys::document::kIcmMethod, method);
    PrinterValue(keys::document::kIcmIntent, intent);
    static constexpr uint32_t kMethods[] = {1, 2, 3, 4};
    static constexpr uint32_t kIntents[] = {2, 1, 3, 4};
    // The printer's numbers index the tables. Method 2 gives 3 and intent 0 gives 2; a missing
    // attribute stays -1, fails the range check and falls back to method 1 and intent 2.
    PutLittle32(b, kICMMethod, method >= 0 && method <= 3 ? kMethods[method] : 1);
    PutLittle32(b, kICMIntent, intent >= 0 && intent <= 3 ? kIntents[intent] : 2);
    fields |= kICMMethodBit | kICMIntentBit;
  }
  int16_t follows = 0;
  int capability = owner_ ? owner_->GetColorCapability() : 0;
  // Colour 1 is stored without its dmFields bit, so it stands as a value nobody asked for. In the
  // other branch colour 2 is stored and marked as set.
  if (PrinterValue(keys::printer::kColorFollowsCapability, follows) && follows != 0 && capability != 1) {
    PutLittle16(b, kColor, 1);
  } else {
    fields |= kColorBit;
    PutLittle16(b, kColor, 2);
  }
  fields |= kDuplexBit;
  PutLittle16(b, kDuplex, 1);
  PutLittle32(b, kFields, fields);

  PutLittle16(b, kPrivateTotal, kTotalSize);
  PutLittle16(b, kPrivateHeader, kPrivateHeaderSize);
  PutLittle32(b, kAppFlags, 0);
  PutLittle16(b, kTimeZoneBias, 0);
  std::fill(b + kNarrowName, b + kNarrowName + kNarrowNameBytes, 0);
  RWWString driver = owner_ ? owner_->GetDriverName() : RWWString();
  size_t units = std::min(driver.length(), kNarrowNameBytes);
  // Each UTF-16 unit is cut to its low byte, so 0x0141 is stored as 0x41. AttachToDevice narrows
  // the same way, which lets the two results be compared.
  for (size_t i = 0; i < units; ++i) b[kNarrowName + i] = static_cast<uint8_t>(driver.data()[i]);
  PutLittle16(b, kPrivateVersionAt, kPrivateVersion);
  PutLittle16(b, kPrivateConstantAt, kPrivateConstant);
  PutLittle16(b, kBlobCapacityAt, kBlobCapacity);
  // A zero first byte marks the blob as empty, and ReadSettings then returns null whatever the
  // length field says.
  b[kBlob] = 0;
  // Comes last because it reads the colour and the dmFields word written above and may change
  // both.
  ApplyColorRule();
}

// Turns colour 2 into 1 when the application flag 0x80 is set and the colour capability is 0 or 2.
// The bit is set as well, so the changed value counts as a chosen one. Without an owner nothing
// happens.
void GDevMode::ApplyColorRule() {
  if (!owner_) return;
  int capability = owner_->GetColorCapability();
  uint8_t* b = buffer_.get();
  if ((owner_->GetApplicationFlags() & 0x80) && GetLittle16(b, kColor) == 2 && (capability == 0 || capability == 2)) {
    PutLittle16(b, kColor, 1);
    PutLittle32(b, kFields, GetLittle32(b, kFields) | kColorBit);
  }
}

void GDevMode::FixCollate() {
  uint8_t* b = buffer_.get();
  uint16_t spec = GetLittle16(b, kSpecVersion);
  uint16_t size = GetLittle16(b, kSize);
  // Buffers of another specification version, or with a public part under 220 bytes, are left
  // untouched.
  if (spec < kOldestSpecVersion || size < 220 || (spec != 0x400 && spec != 0x401)) return;
  int16_t collation = 0;
  uint32_t fields = GetLittle32(b, kFields);
  if (PrinterValue(keys::printer::kCollationSupported, collation) && collation != 0) {
    PutLittle32(b, kFields, fields | kCollateBit);
    // Any value besides 0 and 1 becomes 1, so 5 and -1 both end up as 1. Without collation support
    // the field is forced to 0 and its bit cleared.
    if (GetLittleS16(b, kCollate) != 0 && GetLittleS16(b, kCollate) != 1) PutLittle16(b, kCollate, 1);
  } else {
    PutLittle32(b, kFields, fields & ~kCollateBit);
    PutLittle16(b, kCollate, 0);
  }
}

int GDevMode::CopyTo(void* target, size_t size) const {
  if (!target) return 0;
  // Works on a local copy so that the narrow name can be terminated without changing this object.
  // A smaller target still receives its first `size` bytes, but the result is then 0.
  uint8_t image[kTotalSize];
  std::copy(buffer_.get(), buffer_.get() + kTotalSize, image);
  image[kNarrowName + kNarrowNameBytes - 1] = 0;
  std::copy(image, image + std::min(size, kTotalSize), static_cast<uint8_t*>(target));
  return size >= kTotalSize ? 1 : 0;
}

// Copies bytes only. The held settings and the owner stay, so the buffer and the settings tree can
// differ until one is loaded or stored again.
int GDevMode::CopyFrom(const GDevMode& other) {
  std::copy(other.buffer_.get(), other.buffer_.get() + kTotalSize, buffer_.get());
  buffer_[kNarrowName + kNarrowNameBytes - 1] = 0;
  return 1;
}

int GDevMode::IsEqual(const void* other, size_t size) const {
  // The two size fields are read from the other memory next, so it must reach at least the end of
  // the fixed header.
  if (!other || size < kHeaderEnd) return 0;
  const uint8_t* o = static_cast<const uint8_t*>(other);
  const uint8_t* b = buffer_.get();
  if (GetLittle16(o, kSize) != GetLittle16(b, kSize) ||
      GetLittle16(o, kDriverExtraAt) != GetLittle16(b, kDriverExtraAt))
    return 0;
  size_t total = static_cast<size_t>(GetLittle16(b, kSize)) + GetLittle16(b, kDriverExtraAt);
  // The compared length comes from the buffer's own fields and has to fit both the caller's memory
  // and this buffer before any byte is compared.
  if (total > size || total > kTotalSize) return 0;
  return std::equal(b, b + total, o) ? 1 : 0;
}

// Expects an image made by Stage, since the fixed private offsets are read directly. The driver
// name must match in every case; the sizes, version and constant must match too unless the stream
// flag is 1. The const_cast is there because asking for the flag caches it.
int GDevMode::AcceptsPrivatePart(const uint8_t* incoming) const {
  const uint8_t* b = buffer_.get();
  if (GetLittle16(incoming, kDriverExtraAt) < kPrivateHeaderSize) return 0;
  if (!SameNarrowName(incoming + kNarrowName, b + kNarrowName)) return 0;
  if (const_cast<GDevMode*>(this)->GetBlobStreamFlag() != 1) {
    for (size_t at : {kPrivateTotal, kPrivateHeader, kPrivateVersionAt, kPrivateConstantAt}) {
      if (GetLittle16(incoming, at) != GetLittle16(b, at)) return 0;
    }
  }
  return 1;
}

int GDevMode::Stage(const void* incoming, size_t size, uint8_t* image, size_t& privateBytes) {
  std::fill(image, image + kTotalSize, 0);
  privateBytes = 0;
  if (!incoming || size < kHeaderEnd) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(incoming);
  size_t declared = GetLittle16(in, kSize);
  size_t extra = GetLittle16(in, kDriverExtraAt);
  size_t publicBytes = std::min({declared, kPublicSize, size});
  // The fixed header is copied even when dmSize claims less, which the size check above has made
  // possible. The fields behind a short dmSize stay zero.
  std::copy(in, in + std::max(publicBytes, kHeaderEnd), image);
  uint32_t fields = GetLittle32(image, kFields);
  for (const FieldExtent& field : kFieldExtents) {
    if (field.end > publicBytes) fields &= ~field.bit;
  }
  PutLittle32(image, kFields, fields);
  // The private part starts where the public part says it ends.
  if (declared < size) privateBytes = std::min({extra, size - declared, kDriverExtra});
  // A private part that does not hold its whole fixed header is dropped entirely, yet the call
  // succeeds, so the public fields can still be merged.
  if (privateBytes < kPrivateFixed) {
    privateBytes = 0;
    return 1;
  }
  // The source offset is the sender's dmSize, the target offset is ours, so a DEVMODE with a
  // longer or shorter public part still lands on the offsets used here.
  std::copy(in + declared, in + declared + privateBytes, image + kPrivateTotal);
  // With 60 private bytes present and 50 for the header, 10 remain for the blob, and a stated
  // length of 400 is cut to 10.
  size_t blobRoom = privateBytes - kPrivateFixed;
  PutLittle16(image, kBlobLength, std::min<size_t>(GetLittle16(image, kBlobLength), blobRoom));
  PutLittle16(image, kBlobCapacityAt, std::min<size_t>(GetLittle16(image, kBlobCapacityAt), blobRoom));
  return 1;
}

// Serialises into scratch memory of kSettingsRoom bytes, then compresses into the blob area. The
// length is only returned; the caller records it, which lets StoreToDevMode keep the old length on
// failure.
size_t GDevMode::WriteSettings(uint8_t* buffer, const GAttributeComposite& settings) {
  int16_t flag = GetBlobStreamFlag();
  std::vector<char> memory(kSettingsRoom);
  GOutputStreamWrapper wrapper(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()),
                               flag == 1 ? kStreamBinary : kStreamPortable);
  RWvostream* stream = wrapper.GetStream();
  if (!stream) return 0;
  if (flag == 1) {
    if (streamer_.Write(&settings, *stream, wrapper, kSettingsCompact) != 1) return 0;
  } else {
    rwSaveObject(*stream, &settings);
  }
  // Flushed before the high-water mark is read, so that the count covers everything written and a
  // late failure shows in the stream state.
  stream->flush();
  GMemoryOutBuf* out = static_cast<GMemoryOutBuf*>(wrapper.Buffer());
  if (rwFailed(*stream) || out->overflowed()) return 0;
  size_t written = 0;
  GZlibCodec zlib;
  if (!zlib.Compress(memory.data(), out->highWater(), buffer + kBlob, kBlobCapacity, written)) return 0;
  // A shorter blob would leave the end of a longer one behind it, so that the same settings
  // saved twice would not give the same bytes.
  std::fill(buffer + kBlob + written, buffer + kBlob + kBlobCapacity, 0);
  return written;
}

GAttributeComposite* GDevMode::ReadSettings(const uint8_t* buffer, int flags) {
  if (GetLittle16(buffer, kBlobCapacityAt) == 0 || buffer[kBlob] == 0) return nullptr;
  // The stated length is capped at the blob area, as this buffer may not have come through Stage.
  size_t length = std::min<size_t>(GetLittle16(buffer, kBlobLength), kBlobCapacity);
  std::vector<char> memory(kSettingsRoom);
  size_t expanded = 0;
  if (flags & kBlobLzw) {
    RWMemInBuf blob(buffer + kBlob, length);
    std::istream input(&blob);
    GMemoryOutBuf room(memory.data(), memory.size());
    std::ostream output(&room);
    GLzwCodec lzw;
    // The room refuses what does not fit, which fails the output and ends the decoding.
    if (!lzw.Decompress(input, output) || room.overflowed()) return nullptr;
    expanded = room.highWater();
  } else {
    GZlibCodec zlib;
    if (!zlib.Uncompress(buffer + kBlob, length, memory.data(), memory.size(), expanded)) return nullptr;
  }
  // The tagged form is read only when the printer's flag asks for it and the caller has not forced
  // the old form; this matches the choice WriteSettings makes.
  bool tagged = GetBlobStreamFlag() == 1 && !(flags & kBlobOldForm);
  GInputStreamWrapper wrapper(memory.data(), expanded, tagged ? kStreamBinary : kStreamPortable);
  RWvistream* stream = wrapper.GetStream();
  if (!stream) return nullptr;
  if (tagged) {
    MPersistentObject* tree = streamer_.Read(*stream, wrapper, owner_, kSettingsCompact);
    GAttributeComposite* settings = DynCast<GAttributeComposite>(tree);
    // A tree whose root is not a composite cannot be handed out, so it is freed here; otherwise
    // nobody would own it.
    if (!settings) delete tree;
    return settings;
  }
  RWCollectable* restored = rwRestoreObject(*stream);
  GAttributeComposite* settings = rwFailed(*stream) ? nullptr : dynamic_cast<GAttributeComposite*>(restored);
  // Also covers a stream that failed partway: whatever was restored by then is deleted and the
  // caller gets null.
  if (!settings) delete restored;
  return settings;
}

GAttributeComposite* GDevMode::ReadOlderBlob(const uint8_t* buffer) {
  // zlib is tried before LZW. The first form that yields a tree decides the result; if its
  // rewriting then fails, the other form is not tried.
  for (int flags : {kBlobOldForm, kBlobOldForm | kBlobLzw}) {
    std::unique_ptr<GAttributeComposite> old(ReadSettings(buffer, flags));
    if (!old) continue;
    // Through the tagged stream and back, so that only what the device's defaults know
    // survives, whatever classes the old persistence brought along.
    std::vector<char> memory(kSettingsRoom);
    GOutputStreamWrapper out(std::make_unique<GMemoryOutBuf>(memory.data(), memory.size()), kStreamBinary);
    if (!out.GetStream() || streamer_.Write(old.get(), *out.GetStream(), out, kSettingsCompact) != 1) return nullptr;
    size_t written = static_cast<GMemoryOutBuf*>(out.Buffer())->highWater();
    GInputStreamWrapper in(memory.data(), written, kStreamBinary);
    if (!in.GetStream()) return nullptr;
    MPersistentObject* tree = streamer_.Read(*in.GetStream(), in, owner_, kSettingsCompact);
    GAttributeComposite* settings = DynCast<GAttributeComposite>(tree);
    if (!settings) delete tree;
    return settings;
  }
  return nullptr;
}

int GDevMode::LoadFromDevMode(const void* incoming, size_t size) {
  uint8_t image[kTotalSize];
  size_t privateBytes = 0;
  // A DEVMODE that declares itself shorter than its fields (dmSize 0) keeps none of them: the
  // application's paper, orientation and copies would give way to the defaults without a word.
  const size_t declared =
      incoming && size >= kHeaderEnd ? GetLittle16(static_cast<const uint8_t*>(incoming), kSize) : size;
  if (incoming && declared < kHeaderEnd) {
    const std::string text = "the DEVMODE declares a public part of " + std::to_string(declared) +
                             " bytes (dmSize), too few for its fields; the printer's default settings stand in for "
                             "them";
    ReportError(kSeverityWarning, kErrorUnreadableSettings, kDevModeSource, __LINE__, text.c_str());
  }
  // From here on only the image is used, so the checks below never touch the caller's memory
  // again.
  if (!Stage(incoming, size, image, privateBytes)) return 0;
  std::unique_ptr<GAttributeComposite> fresh;
  if (privateBytes && AcceptsPrivatePart(image)) {
    // The application flags and time zone bias are taken over once the private part is accepted,
    // even if its blob then proves unreadable.
    PutLittle32(buffer_.get(), kAppFlags, GetLittle32(image, kAppFlags));
    PutLittle16(buffer_.get(), kTimeZoneBias, GetLittle16(image, kTimeZoneBias));
    fresh.reset(ReadSettings(image, 0));
    // The current form goes first; the older forms are a fallback for blobs it cannot read.
    if (!fresh) fresh.reset(ReadOlderBlob(image));
    // A blob that is there but reads in neither form gives way to the defaults below: the host
    // hears of it, or a job would print other settings than its DEVMODE's without a word.
    if (!fresh && GetLittle16(image, kBlobCapacityAt) != 0 && image[kBlob] != 0) {
      ReportError(kSeverityWarning, kErrorUnreadableSettings, kDevModeSource, __LINE__,
                  "the DEVMODE's settings blob cannot be read; the printer's default settings stand in for it");
    }
  }
  if (fresh) {
    // Public fields are merged after the blob is read, because an application may have changed
    // them without touching the blob.
    LoadSettings(image, *fresh);
    settings_ = std::move(fresh);
  } else {
    // Settings already held are kept as the base for the merge; the owner's defaults are created
    // only when there are none.
    if (!settings_ && owner_) settings_.reset(owner_->CreateDefaultSettings());
    if (settings_) LoadSettings(image, *settings_);
  }
  // Rewrites the buffer from the merged settings, so its public fields and blob describe the same
  // job. The result is not passed on: 1 means the incoming memory could be staged.
  StoreToDevMode(nullptr);
  return 1;
}

int GDevMode::StoreToDevMode(GAttributeComposite* settings) {
  // Settings passed in are only read, not kept; the held tree stays as it is.
  GAttributeComposite* source = settings ? settings : settings_.get();
  if (!source) return 0;
  uint8_t* b = buffer_.get();
  StoreSettings(*source, b);
  PutLittle16(b, kPrivateVersionAt, kPrivateVersion);
  PutLittle16(b, kPrivateConstantAt, kPrivateConstant);
  size_t length = WriteSettings(b, *source);
  // Public fields and version are already rewritten at this point; only the blob's length and
  // capacity wait for a successful write.
  if (!length) return 0;
  PutLittle16(b, kBlobLength, length);
  PutLittle16(b, kBlobCapacityAt, kBlobCapacity);
  return 1;
}
