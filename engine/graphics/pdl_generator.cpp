// The generator base: document start on the job's channel, font-memory budget, device fonts,
// dither-matrix choice and the base answers of the generator operations.
#include "engine/graphics/pdl_generator.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/attribute_keys.h"
#include "engine/core/configuration.h"
#include "engine/core/device_font_list_composite.h"
#include "engine/core/document_channel.h"
#include "engine/core/document_command.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/error_command.h"
#include "engine/core/page_command.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/dither.h"
#include "engine/graphics/indexed_attribute.h"
#include "engine/graphics/transform.h"
#include "engine/services/output_channel.h"

#include <new>

// Supplies what generators share whatever printer language they write. StartDocument takes the
// command's channel or creates one, then sets the font budget; WriteAndPoll sends bytes down that
// channel and polls it on a byte schedule. StartPageGraphics flags the whole graphics state as
// changed, and the base attribute setters clear the flag of each attribute they are handed.
// Commands pass between the generator and its children in an order that depends on whether they
// end something. The font cache and code map belong to one job and are neither saved nor copied.
TRV_DEFINE_ABSTRACT(GPdlGenerator, GPeripheralComposite);

namespace {
// Below this many bytes the channel is polled after every write; above it, once per this many.
constexpr uint32_t kPollInterval = 100000;
// GetGrayLevel masks its index with 15, so the table must keep exactly 16 entries.
constexpr uint16_t kGrayLevels[16] = {0, 5, 10, 15, 80, 85, 90, 95, 160, 165, 170, 175, 240, 245, 252, 255};

// A selection setting of the document; absent counts 0, which matches any matrix.
uint16_t selectionValue(GState* settings, int32_t key) {
  if (!settings) return 0;
  GValueAttribute* value = DynCast<GValueAttribute>(settings->FindChild(GValueAttributeId, key));
  return value ? uint16_t(value->GetValue()) : 0;
}
}  // namespace

GPdlGenerator::GPdlGenerator(int32_t key) : GPeripheralComposite(key) {}

GPdlGenerator::GPdlGenerator(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPeripheralComposite(name, defaultState, configuration, key) {}

// The font cache, code map, counters and document device are not taken from the source.
GPdlGenerator::GPdlGenerator(const GPdlGenerator& other)
    : GPeripheralComposite(other),
      documentStarted_(other.documentStarted_),
      documentOption_(other.documentOption_),
      pathDepth_(other.pathDepth_),
      definingClipPath_(other.definingClipPath_),
      lastPollCount_(other.lastPollCount_) {}

GPdlGenerator& GPdlGenerator::operator=(const GPdlGenerator& other) {
  if (this == &other) return *this;
  GPeripheralComposite::operator=(other);
  documentStarted_ = other.documentStarted_;
  documentOption_ = other.documentOption_;
  pathDepth_ = other.pathDepth_;
  definingClipPath_ = other.definingClipPath_;
  lastPollCount_ = other.lastPollCount_;
  // What this generator cached belongs to its own earlier job, not to the state just copied in, so
  // the cached objects go, the counters restart and the device pointer is cleared.
  DeleteJobObjects();
  softFontCounter_ = 0;
  useCounter_ = 0;
  documentDevice_ = nullptr;
  return *this;
}

GPdlGenerator::~GPdlGenerator() = default;

int GPdlGenerator::GetProcSetName(RWCString*) const { return 0; }

void GPdlGenerator::DeleteJobObjects() {
  fontCache_.reset();
  codeMap_.reset();
}

RWspace GPdlGenerator::binaryStoreSize() const { return GPeripheralComposite::binaryStoreSize() + 18; }

bool GPdlGenerator::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!GPeripheralComposite::IsEqualTo(other)) return false;
  const GPdlGenerator* generator = DynCast<GPdlGenerator>(other);
  // The poll position is left out: two generators that differ only in when they last polled are
  // equal.
  return generator && documentStarted_ == generator->documentStarted_ &&
         documentOption_ == generator->documentOption_ && pathDepth_ == generator->pathDepth_ &&
         definingClipPath_ == generator->definingClipPath_;
}

template <class Stream>
void GPdlGenerator::SaveFields(Stream& stream) const {
  // RestoreFields reads these in the same order. The poll position, font budget and device are not
  // stored.
  stream << int32_t(1) << documentStarted_ << documentOption_ << pathDepth_ << definingClipPath_;
}

template <class Stream>
void GPdlGenerator::RestoreFields(Stream& stream) {
  if (!ReadVersion(stream, 1)) return;
  stream >> documentStarted_ >> documentOption_ >> pathDepth_ >> definingClipPath_;
  // The cached objects were built under the state that has just been overwritten. A refused
  // version returns earlier and keeps them.
  DeleteJobObjects();
}

void GPdlGenerator::saveGuts(RWvostream& stream) const {
  GPeripheralComposite::saveGuts(stream);
  SaveFields(stream);
}

void GPdlGenerator::saveGuts(RWFile& file) const {
  GPeripheralComposite::saveGuts(file);
  SaveFields(file);
}

void GPdlGenerator::restoreGuts(RWvistream& stream) {
  GPeripheralComposite::restoreGuts(stream);
  RestoreFields(stream);
}

void GPdlGenerator::restoreGuts(RWFile& file) {
  GPeripheralComposite::restoreGuts(file);
  RestoreFields(file);
}

// Handles a command itself and passes it through its children, each side receiving the command the
// other returned. A null command, or any command while the generator is inactive, comes back
// untouched.
GCommand* GPdlGenerator::ProcessCommand(GCommand* command) {
  if (!command || !IsActive()) return command;
  if (Children().GetCount() == 0) return GPeripheral::ProcessCommand(command);
  // A null answer, an error command or a no-command stops the walk, so the other side never sees
  // the command.
  auto endsTheWalk = [](GCommand* answer) {
    return !answer || answer->isA() == GErrorCommandId || answer->isA() == GNoCommandId;
  };
  // Ends go to the children first, the reverse of other commands, so a child can finish its work
  // before the generator closes the page or document around it.
  if (command->isA() == GDocumentEndId || command->isA() == GPageEndId) {
    command = GPeripheralComposite::ProcessCommand(command);
    return endsTheWalk(command) ? command : GPeripheral::ProcessCommand(command);
  }
  command = GPeripheral::ProcessCommand(command);
  return endsTheWalk(command) ? command : GPeripheralComposite::ProcessCommand(command);
}

// Looks in the generator's own configuration, then the merged one, then each direct parent's, and
// returns the first match. A nearer setting thus hides one from a parent.
MPersistentObject* GPdlGenerator::FindInConfiguration(int32_t key) const {
  if (GConfiguration* own = GetOwnConfiguration()) {
    if (MPersistentObject* found = own->FindByKey(key)) return found;
  }
  GConfiguration* merged = GetConfiguration();
  if (MPersistentObject* found = merged ? merged->FindByKey(key) : nullptr) return found;
  for (GPeripheral* parent : GetParents()) {
    GConfiguration* configuration = parent ? parent->GetConfiguration() : nullptr;
    if (MPersistentObject* found = configuration ? configuration->FindByKey(key) : nullptr) return found;
  }
  return nullptr;
}

GStatus GPdlGenerator::WriteAndPoll(const uint8_t* data, uint32_t length) {
  GOutputChannel* channel = GetOutputChannel();
  // Without a channel the bytes are dropped and the write counts as done.
  if (!channel) return kStatusOk;
  uint32_t written = 0;
  GStatus status = channel->WriteRaw(data, length, &written);
  // A short write counts as a failure even when the channel itself reported success.
  if (status == kStatusOk && written != length) status = kChannelWriteFailed;
  PollOnSchedule();
  return status;
}

void GPdlGenerator::PollOnSchedule() {
  GOutputChannel* channel = GetOutputChannel();
  if (!channel) return;
  const uint32_t count = channel->GetByteCount();
  // For example, with the last poll at 99,000 bytes, a count of 150,000 skips the poll, being only
  // 51,000 further on, while 199,001 polls, being 100,001 further on.
  if (count >= kPollInterval && count - lastPollCount_ <= kPollInterval) return;
  (void)channel->Poll();  // a failing spooler shows up in the next write instead
  lastPollCount_ = count;
}

GStatus GPdlGenerator::TakeWriteError() { return kStatusOk; }

// The base sends nothing: clearing the change flag marks the attribute as dealt with, and
// StateStatus gives the answer. The setters below work alike, and none of them accepts a null
// attribute.
GStatus GPdlGenerator::SetValueAttribute(GValueAttribute* attribute) {
  attribute->SetChanged(0);
  return StateStatus();
}

GStatus GPdlGenerator::SetStringAttribute(GStringAttribute* attribute) {
  attribute->SetChanged(0);
  return StateStatus();
}

GStatus GPdlGenerator::SetRangeAttribute(GRangeAttribute* attribute) {
  attribute->SetChanged(0);
  return StateStatus();
}

GStatus GPdlGenerator::SetEnumAttribute(GEnumAttribute* attribute) {
  // An enum attribute has its change marks cleared together through this call instead of
  // SetChanged(0).
  attribute->ClearAllChanged();
  return StateStatus();
}

GStatus GPdlGenerator::SetColorMap(GColorMap* attribute) {
  attribute->SetChanged(0);
  return StateStatus();
}

GStatus GPdlGenerator::SetHalftone(GHalftone* attribute) {
  attribute->SetChanged(0);
  return StateStatus();
}

// Extensions hand their strings over in an attribute composite; a data file may hold a plain one.
GStatus GPdlGenerator::WriteRawJobStrings() {
  GState* document = GetStateFor(keys::peripheral::kDocumentState);
  const MPersistentObject* found = document ? document->FindByKey(keys::document::kRawJobStrings) : nullptr;
  if (!found) return kStatusOk;
  GStatus status = kStatusOk;
  // Children that are not strings are passed over. After the first failed write the remaining
  // strings are skipped, since status is shared by all the calls.
  auto writeOne = [this, &status](const MPersistentObject* child) {
    const GStringAttribute* text = DynCast<GStringAttribute>(child);
    if (text && status == kStatusOk)
      status = WriteRawJobBytes(reinterpret_cast<const uint8_t*>(text->GetValue().data()),
                                uint32_t(text->GetValue().length()));
  };
  // The two branches differ only in the composite type they walk; a found object of neither type
  // writes nothing.
  if (const GAttributeComposite* list = DynCast<GAttributeComposite>(found)) {
    for (uint32_t i = 0; i < list->GetCount(); ++i) writeOne(list->ChildAt(i));
  } else if (const MPersistentComposite* list = DynCast<MPersistentComposite>(found)) {
    for (uint32_t i = 0; i < list->GetCount(); ++i) writeOne(list->ChildAt(i));
  }
  // The flush runs even after a failed write, but the earlier failure is the one reported.
  const GStatus flushed = FlushWriter();
  return status != kStatusOk ? status : flushed;
}

// The base discards the bytes and reports success, so raw strings reach the printer only through a
// generator that overrides this.
GStatus GPdlGenerator::WriteRawJobBytes(const uint8_t*, uint32_t) { return kStatusOk; }

GStatus GPdlGenerator::FlushWriter() { return kStatusOk; }

int GPdlGenerator::IsInDocument() const { return documentStarted_; }

void GPdlGenerator::Reset() {
  ReleaseOwnedChannel();
  GPeripheralComposite::Reset();
}

GStatus GPdlGenerator::StartDocument(GDocumentStart* command) {
  if (!command) return kStatusNoChannel;
  ReleaseOwnedChannel();  // a channel of an earlier document
  // Set before the channel is acquired, so IsInDocument answers 1 even when this start then fails.
  documentStarted_ = 1;
  documentDevice_ = command->GetDevice();
  GStatus status = AcquireChannel(command);
  if (status != kStatusOk) return status;
  // Reached only with a working channel; after a failed start the font budget is still the
  // previous one.
  ResetPrinterMemory();
  return kStatusOk;
}

// The second argument of SetOutputChannel records ownership: 0 for a channel borrowed from the
// command, 1 for one created here. Only the created channel is attached and opened here.
GStatus GPdlGenerator::AcquireChannel(GDocumentStart* command) {
  GOutputChannel* channel = command->GetChannel();
  if (channel) {
    // Another stage opened it for the document and will close and delete it.
    SetOutputChannel(channel, 0);
    return kStatusOk;
  }
  channel = CreateDocumentChannel(command);
  // Stored before the check below, so that an unusable channel still has an owner to delete it.
  SetOutputChannel(channel, 1);
  // An ended channel stays ours to delete at reset, abort or destruction, but carries nothing.
  if (!channel || !channel->IsOpen()) return kStatusNoChannel;
  AttachOwnedChannel(command);
  return channel->Open(command->GetDocumentName());
}

// A negative setting is no memory at all rather than a wrapped, enormous budget.
void GPdlGenerator::ResetPrinterMemory() {
  GConfiguration* configuration = GetConfiguration();
  GRangeAttribute* memory =
      configuration ? DynCast<GRangeAttribute>(configuration->FindByKey(keys::printer::kMemoryRange)) : nullptr;
  // No memory setting clears the budget, which is a different case from a setting of 0 or less,
  // where the budget is reset to 0 bytes.
  if (!memory) {
    printerMemory_.Clear();
    return;
  }
  int16_t units = memory->GetValue();
  // The sign is tested before the cast, because -1 as a uint32_t would be 4,294,967,295 units.
  printerMemory_.Reset(units > 0 ? uint32_t(units) * kFontMemoryUnit : 0);
}

GStatus GPdlGenerator::StartPage(GPageStart*) { return kStatusOk; }

GDeviceFontListComposite* GPdlGenerator::GetDeviceFonts() {
  // The printer's lists sit in the printer's configuration, which the generator reaches through
  // its parent; a list of the generator's own comes first.
  GDeviceFontListComposite* configured =
      DynCast<GDeviceFontListComposite>(FindInConfiguration(keys::generator::kDeviceFontLists));
  if (configured) {
    deviceFonts_ = GCountedHandle(configured);
    // Marks the held list as the configuration's. If that list is later gone from the
    // configuration, the 0 makes the next call build an empty one instead of returning the stale
    // list.
    ownDeviceFonts_ = 0;
  } else if (!deviceFonts_.Get() || !ownDeviceFonts_) {
    deviceFonts_ = GCountedHandle(new (std::nothrow) GDeviceFontListComposite);
    // After a failed allocation the flag stays 0 and the next call tries again.
    ownDeviceFonts_ = deviceFonts_.Get() ? 1 : 0;
  }
  return static_cast<GDeviceFontListComposite*>(deviceFonts_.Get());
}

// Passes both resolutions and the document's three selection settings to the matrix search, along
// with the printer's own list, which is null when none is configured. On failure *matrix is null.
GStatus GPdlGenerator::FindDitherMatrix(uint16_t xResolution, uint16_t yResolution, GDitherMatrix** matrix) {
  if (!matrix) return kStatusNoDitherMatrix;
  *matrix = nullptr;
  GConfiguration* configuration = GetConfiguration();
  const MPersistentComposite* list =
      configuration ? DynCast<MPersistentComposite>(configuration->FindByKey(keys::printer::kDitherMatrices)) : nullptr;
  GState* settings = GetStateFor(keys::peripheral::kDocumentState);
  GDitherMatrix* found =
      GDitherMatrix::Find(xResolution, yResolution, selectionValue(settings, keys::document::kDitherType),
                          selectionValue(settings, keys::document::kGreyConversion),
                          selectionValue(settings, keys::document::kDitherId), list);
  // A matrix that is found but empty is reported as no matrix, so a caller with kStatusOk has one
  // with content.
  if (!found || found->IsEmpty()) return kStatusNoDitherMatrix;
  *matrix = found;
  return kStatusOk;
}

uint32_t GPdlGenerator::ReleaseFontMemory(uint32_t bytes) { return printerMemory_.Release(bytes); }

uint32_t GPdlGenerator::ReserveFontMemory(uint32_t bytes) { return printerMemory_.Reserve(bytes); }

uint8_t GPdlGenerator::QueryFontSupport(GFont*) { return 1; }

bool GPdlGenerator::MayDrawGlyphImages(const GFont&, const GPdlDevice&) const { return true; }

uint8_t GPdlGenerator::QueryDeviceFontSupport(const GFontInfo*, int32_t, int32_t, const RWCString** value, int32_t,
                                              int32_t, GDeviceFontDescription**) {
  // Clears the caller's string pointer, so no stale value survives. The description pointer is not
  // touched.
  if (value) *value = nullptr;
  return 1;
}

// Levels count from 1: level 1 reads index 0 and gives 0, level 16 reads index 15 and gives 255.
// The mask keeps other input in the table: 17 wraps to index 0, and 0 becomes -1 and then index
// 15.
uint16_t GPdlGenerator::GetGrayLevel(uint16_t level) { return kGrayLevels[(level - 1) & 15]; }

int GPdlGenerator::ContainsControlChar(const RWCString&) { return 0; }

// Prepares the graphics state for a new page in three steps: defaults, change flags, then the
// page's transform. Without a graphics state nothing happens, and a null page just means no
// transform.
void GPdlGenerator::StartPageGraphics(GState* page) {
  GState* graphics = GetStateFor(keys::peripheral::kGraphicsState);
  if (!graphics) return;
  GState* defaults = GetDefaultState();
  if (GState* bundle = defaults ? DynCast<GState>(defaults->FindByKey(keys::peripheral::kGraphicsState)) : nullptr)
    graphics->AssignFrom(bundle);
  // Every page starts from the printer's default graphics state (PCL's GL/2 set-up resets pen
  // width, window and line type), so every graphics attribute goes out again before the first
  // mark of the page, even one equal to what the last page used.
  graphics->SetAllChanged();
  // A page filter's placement of the page reaches the shapes through the graphics state: it is
  // sent, and everything after it, before the first mark of the page.
  if (const GTransformAttribute* transform =
          page ? DynCast<GTransformAttribute>(page->FindByClassId(GTransformAttributeId)) : nullptr) {
    // The graphics state gets a copy so that setting the change flag here, and clearing it once
    // sent, leaves the page's own attribute alone.
    GTransformAttribute* copy = new GTransformAttribute(*transform);
    copy->SetChanged(1);
    graphics->AddChild(copy);
  }
}

// Only the exact values 90, 180 and 270 are turned into 1, 2 and 3. Angles are not normalised, so
// -90 and 450 give 0, just as 0 and 360 do.
int PageOrientationCode(int32_t degrees) {
  switch (degrees) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}
