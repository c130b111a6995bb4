// The PostScript generator: construction, copies, the stored form, the output path into the
// channel, the command walk, the reset, the coordinate spaces and the page transform.
#include "engine/postscript/postscript.h"

#include "engine/core/document_command.h"
#include "engine/core/error_command.h"
#include "engine/core/media.h"
#include "engine/core/page_command.h"
#include "engine/core/value_attribute.h"
#include "engine/graphics/transform.h"
#include "engine/postscript/postscript_char_code_map.h"
#include "engine/postscript/postscript_downloaded_font.h"
#include "engine/postscript/pslib_page_device.h"
#include "engine/postscript/pslib_procset.h"

TRV_DEFINE_CLASS(GPostScript, GPdlGenerator);

namespace {

// The page a job without a medium is laid on: Letter, in points, printable from its corner.
constexpr int32_t kLetterWidthPoints = 612;
constexpr int32_t kLetterHeightPoints = 792;

}  // namespace

// The font procedures every generator writes: Type 3, Type 42 and the glyph-name arrays.
const PsFontProcedures& PsDefaultFontProcedures() {
  static const PsFontProcedures procedures{
      kPsType3ProcSetText,
      kPsType42ProcSetText,
      {kPsMappings0Text, kPsMappings1Text, kPsMappings2Text, kPsMappings3Text, kPsMappings4Text, kPsMappings5Text}};
  return procedures;
}

GPostScript::GPostScript() : GPdlGenerator(keys::peripherals::kGenerator), writer_(new PslibWriter(this)) {
  MakeJobObjects();
  (void)GetDeviceFonts();
}

GPostScript::GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key)
    : GPdlGenerator(name, defaultState, configuration, key), writer_(new PslibWriter(this)) {
  MakeJobObjects();
  (void)GetDeviceFonts();
}

GPostScript::GPostScript(const GPostScript& other) : GPdlGenerator(other), writer_(new PslibWriter(this)) {
  MakeJobObjects();
  CopyJobValues(other);
  (void)GetDeviceFonts();
}

GPostScript& GPostScript::operator=(const GPostScript& other) {
  if (this == &other || IsEqualTo(&other)) return *this;
  if (OwnsOutputChannel()) ReleaseOwnedChannel();
  GPdlGenerator::operator=(other);
  writer_.reset(new PslibWriter(this));
  MakeJobObjects();
  CopyJobValues(other);
  (void)GetDeviceFonts();
  return *this;
}

// The job objects of a generator that starts afresh: an empty font cache and code map.
void GPostScript::MakeJobObjects() {
  SetCodeMap(new GPostScriptCharCodeMap);
  SetFontCache(new GPostScriptDownloadedFontCache);
}

GPostScriptDownloadedFontCache* GPostScript::GetDownloadedFontCache() const {
  return dynamic_cast<GPostScriptDownloadedFontCache*>(GetFontCache());
}

GPostScriptCharCodeMap* GPostScript::GetCharCodeMap() const {
  return dynamic_cast<GPostScriptCharCodeMap*>(GetCodeMap());
}

// Without flushing: what is buffered belongs to a job nobody finished.
GPostScript::~GPostScript() = default;

// The dither matrix is the configuration's: a copy finds its own at the next document start
// rather than pointing into a configuration it does not hold.
void GPostScript::CopyJobValues(const GPostScript& other) {
  fontProcedures_ = other.fontProcedures_;
  persistedValue_ = other.persistedValue_;
  resolutionX_ = other.resolutionX_;
  resolutionY_ = other.resolutionY_;
  colour_ = other.colour_;
  scalePatterns_ = other.scalePatterns_;
  preRenderingEnhance_ = other.preRenderingEnhance_;
  compressImages_ = other.compressImages_;
  ditherMatrix_ = nullptr;
  currentX_ = other.currentX_;
  currentY_ = other.currentY_;
  textDownloadMode_ = other.textDownloadMode_;
  currentMedium_ = nullptr;
  // A new writer has written nothing: no nested clip's level is open on it.
  ForgetKeptClipLayers();
  clipLevelOpen_ = false;
  // A channel that failed stays failed for the copy as well.
  writer_->error = other.writer_->error;
  writer_->writingEnabled = other.writer_->writingEnabled;
  coordinateMode_ = kPsSpaceIdle;
  deviceTransform_ = 0;
  isolatePassThrough_ = 0;
  alternateFontMode_ = 0;
  applicationMode_ = 0;
}

void GPostScript::ResetFontState() {
  currentFontName_ = RWCString();
  for (GReal& value : currentFontState_) value = GReal(0);
  currentFontState_[1] = GReal(1);
  currentFontState_[2] = GReal(1);
  currentFontSizes_[0] = currentFontSizes_[1] = 0;
  currentFontFlags_[0] = currentFontFlags_[1] = 0;
}

// Version, persisted value, output status, output enabled, resolutions, colour.
RWspace GPostScript::binaryStoreSize() const { return GPdlGenerator::binaryStoreSize() + 20; }

bool GPostScript::IsEqualTo(const MPersistentObject* other) const {
  if (other == this) return true;
  if (!other || other->isA() != GPostScriptId || !GPdlGenerator::IsEqualTo(other)) return false;
  const GPostScript* generator = static_cast<const GPostScript*>(other);
  return persistedValue_ == generator->persistedValue_ && colour_ == generator->colour_ &&
         currentX_ == generator->currentX_ && currentY_ == generator->currentY_;
}

template <class Archive>
void GPostScript::SaveFields(Archive& stream) const {
  stream << int32_t(1) << persistedValue_ << uint16_t(writer_->error) << int32_t(writer_->writingEnabled)
         << resolutionX_ << resolutionY_ << colour_;
}

template <class Archive>
void GPostScript::RestoreFields(Archive& stream) {
  // The base's restore dropped the job objects; a generator always has them.
  MakeJobObjects();
  if (!ReadVersion(stream, 1)) return;
  (void)GetDeviceFonts();
  uint16_t error = 0;
  int32_t usable = 1;
  stream >> persistedValue_ >> error >> usable >> resolutionX_ >> resolutionY_ >> colour_;
  writer_->error = GStatus(error);
  writer_->writingEnabled = usable != 0;
}

void GPostScript::saveGuts(RWvostream& stream) const {
  GPdlGenerator::saveGuts(stream);
  SaveFields(stream);
}

void GPostScript::saveGuts(RWFile& file) const {
  GPdlGenerator::saveGuts(file);
  SaveFields(file);
}

void GPostScript::restoreGuts(RWvistream& stream) {
  GPdlGenerator::restoreGuts(stream);
  RestoreFields(stream);
}

void GPostScript::restoreGuts(RWFile& file) {
  GPdlGenerator::restoreGuts(file);
  RestoreFields(file);
}

GStatus GPostScript::SendToHandler(GPeripheral* handler) { return handler ? handler->SetPostScript(this) : kStatusOk; }

GCommand* GPostScript::ProcessCommand(GCommand* command) {
  if (!command || !IsActive()) return command;
  auto toChildren = [this](GCommand* passed) {
    // Each child is held while it works, and the list is read by index, never past its end.
    for (uint32_t i = 0; i < Children().GetCount(); ++i) {
      GCountedHandle hold(Children().ChildAt(i));
      GPeripheral* child = DynCast<GPeripheral>(hold.Get());
      if (child) passed = child->ProcessCommand(passed);
    }
    return passed;
  };
  if (command->isA() == GDocumentEndId || command->isA() == GPageEndId) {
    return GPeripheral::ProcessCommand(toChildren(command));
  }
  GCommand* executed = GPeripheral::ProcessCommand(command);
  // A failure here ends the walk; an error command that came in goes on to the children.
  if (executed != command && executed && executed->isA() == GErrorCommandId) return executed;
  return toChildren(executed);
}

// The device resets the tree before every document: a channel that failed in the last job does
// not silence this one.
void GPostScript::Reset() {
  GPdlGenerator::Reset();
  ResetPollSchedule();
  writer_->Reset();
  MakeJobObjects();
  isolatePassThrough_ = 0;
  alternateFontMode_ = 0;
  coordinateMode_ = kPsSpaceIdle;
  deviceTransform_ = 0;
  applicationMode_ = 0;
  currentMedium_ = nullptr;
}

GStatus GPostScript::Write(const uint8_t* bytes, int32_t length) {
  if (length > 0) return WriteAndPoll(bytes, uint32_t(length));
  PollOnSchedule();
  return kStatusOk;
}

int GPostScript::GetProcSetName(RWCString* name) const {
  return name && PslibGetProcSetName(kPslibStandardProcSet, name) == kStatusOk ? 1 : 0;
}

void GPostScript::PageGeometry(GPoint16* paper, GPoint16* origin) const {
  if (currentMedium_) {
    *paper = currentMedium_->GetPaperSize();
    *origin = currentMedium_->GetPrintableOrigin();
    return;
  }
  *paper = GPoint16{int16_t(kLetterWidthPoints * resolutionX_ / 72), int16_t(kLetterHeightPoints * resolutionY_ / 72)};
  *origin = GPoint16{0, 0};
}

// The procset indices here are the table's own, which are never refused.
void GPostScript::SelectCoordinateSpace(int32_t mode) {
  if (mode == coordinateMode_) return;
  const int32_t previous = coordinateMode_;
  coordinateMode_ = mode;
  GPoint16 paper{0, 0};
  GPoint16 origin{0, 0};
  PageGeometry(&paper, &origin);
  PslibWriter& writer = *writer_;
  const bool transform = applicationMode_ != 2 && deviceTransform_;
  if (mode == kPsSpaceDriver) {
    if (previous != kPsSpacePassThrough) return;
    if (applicationMode_) (void)PslibBeginProcSet(writer, kPslibStandardProcSet);
    if (isolatePassThrough_) {
      PslibGrestore(writer);
      return;
    }
    if (!transform) return;
    PslibRealRealOp(writer, GReal(72) / resolutionX_, GReal(-72) / resolutionY_, PsPackOperator("AC"));
    PslibIntIntOp(writer, origin.x, origin.y - paper.y, PsPackOperator("AE"));
    return;
  }
  if (mode != kPsSpacePassThrough) return;
  if (previous == kPsSpaceIdle) {
    deviceTransform_ = 1;
    return;
  }
  if (isolatePassThrough_) {
    PslibGsave(writer);
    PslibEndOperator(writer, PsPackOperator("Y"));
  }
  if (transform) {
    PslibIntIntOp(writer, -origin.x, paper.y - origin.y, PsPackOperator("AE"));
    PslibRealRealOp(writer, GReal(resolutionX_) / 72, GReal(resolutionY_) / -72, PsPackOperator("AC"));
  }
  if (applicationMode_) (void)PslibEndProcSet(writer, kPslibStandardProcSet);
}

void GPostScript::WriteTransform(const GTransformAttribute& attribute) {
  PslibWriter& writer = *writer_;
  SelectCoordinateSpace(kPsSpaceDriver);
  PslibSetPageMatrix(writer);
  PslibIntIntOp(writer, attribute.GetOffset().x, attribute.GetOffset().y, 0);
  PslibEndOperator(writer, PsPackOperator("AE"));
  PslibRealOp(writer, GReal(-attribute.GetRotation()), 0);
  PslibEndOperator(writer, PsPackOperator("AD"));
  PslibRealRealOp(writer, attribute.GetScale().GetX(), attribute.GetScale().GetY(), 0);
  PslibEndOperator(writer, PsPackOperator("AC"));
}

GStatus GPostScript::SetTransform(GTransformAttribute* attribute) {
  if (!attribute || !IsInPage()) return TakeOutputStatus();
  // A grestore would take the placement back: a nested clip's level ends first.
  CloseClipLevel();
  WriteTransform(*attribute);
  attribute->SetChanged(0);
  return TakeOutputStatus();
}

GStatus GPostScript::SetValueAttribute(GValueAttribute* attribute) {
  if (attribute && attribute->GetKey() == keys::document::kDeviceTransform)
    deviceTransform_ = attribute->GetValue() != 0;
  if (attribute) attribute->SetChanged(0);
  return TakeOutputStatus();
}

// Fonts are taken off the printer by their blocks (a release only gives the memory back), never
// by name.
GStatus GPostScript::RemoveFont(const RWCString&) { return TakeOutputStatus(); }
