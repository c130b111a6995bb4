// The font handle: counting, forwarding with neutral answers when no implementation is held,
// and the preparation guard.
#include "engine/fonts/font.h"

#include "engine/fonts/font_download_record.h"

namespace {

// Built on the first call and kept until the program ends, so GetInfo and GetFaceName can hand out
// a reference that stays valid even when the handle holds nothing. The one object is shared by the
// empty handles, hence const.
const GFontInfo& EmptyInfo() {
  static const GFontInfo info;
  return info;
}

// The same arrangement for GetInstanceSpec, which also answers by reference and so cannot return a
// temporary.
const GFontInstanceSpec& EmptySpec() {
  static const GFontInstanceSpec spec;
  return spec;
}

}  // namespace

// implementation_ already has its null default when the body runs, so the Release inside
// SetImplementation finds nothing to drop.
GFont::GFont(GFontImp* implementation, GPdlDevice* device) : device_(device) { SetImplementation(implementation); }

// The copy shares the implementation and adds its own count: one handle copied once gives a count
// of 2, and either may go first. The device pointer is copied without any hold, and no code here
// deletes a device.
GFont::GFont(const GFont& other) : MPersistentObject(other), device_(other.device_) {
  SetImplementation(other.implementation_);
}

GFont::~GFont() { Release(); }

// Null is accepted and leaves the handle empty, after which the getters fall back to their neutral
// answers.
void GFont::SetImplementation(GFontImp* implementation) {
  Release();
  implementation_ = implementation;
  if (implementation_) implementation_->AddHandle();
}

void GFont::Release() {
  if (!implementation_) return;
  // The member is cleared before the count falls, so the handle never points at an implementation
  // that may be gone, and a second Release returns at the top.
  GFontImp* implementation = implementation_;
  implementation_ = nullptr;
  // DropHandle answers the count after this drop: from 2 it gives 1 and the object stays, from 1
  // it gives 0 and this handle deletes it.
  if (implementation->DropHandle() <= 0) delete implementation;
}

bool GFont::IsKindOf(RWClassID id) const { return id == GFontId || MPersistentObject::IsKindOf(id); }

bool GFont::IsEqualTo(const MPersistentObject* other) const {
  if (!MPersistentObject::IsEqualTo(other)) return false;
  const GFont* font = DynCast<GFont>(other);
  // With an implementation missing on either side there is nothing further to compare, so the base
  // class's answer stands.
  if (!font || !implementation_ || !font->implementation_) return true;
  // The pointer test settles handles that share one implementation without comparing fields; fonts
  // realised separately are compared by content. The device takes no part in it.
  return implementation_ == font->implementation_ || implementation_->IsEqualTo(font->implementation_);
}

// The forwarding getters keep no copy in the handle. They ask the shared implementation at each
// call, so a value set through one handle, such as the font number, shows in the others too.
const GFontInfo& GFont::GetInfo() const { return implementation_ ? implementation_->GetInfo() : EmptyInfo(); }
const GFontInstanceSpec& GFont::GetInstanceSpec() const {
  return implementation_ ? implementation_->GetInstanceSpec() : EmptySpec();
}
const RWCString& GFont::GetFaceName() const {
  return implementation_ ? implementation_->GetFaceName() : EmptyInfo().faceName;
}
// Null does not prove that the handle is empty: destroying another handle on the same
// implementation, even a temporary copy, clears the shared source while counts remain.
GFontSource GFont::GetFontSource() const { return implementation_ ? implementation_->GetFontSource() : nullptr; }
int16_t GFont::GetXResolution() const { return implementation_ ? implementation_->GetXResolution() : 0; }
int16_t GFont::GetResolution() const { return implementation_ ? implementation_->GetResolution() : 0; }
int16_t GFont::GetAscent() const { return implementation_ ? implementation_->GetAscent() : 0; }
int16_t GFont::GetInternalLeading() const { return implementation_ ? implementation_->GetInternalLeading() : 0; }
int16_t GFont::GetExternalLeading() const { return implementation_ ? implementation_->GetExternalLeading() : 0; }
int32_t GFont::IsItalic() const { return implementation_ ? implementation_->IsItalic() : 0; }
int32_t GFont::IsUnderline() const { return implementation_ ? implementation_->IsUnderline() : 0; }
int32_t GFont::IsStrikeOut() const { return implementation_ ? implementation_->IsStrikeOut() : 0; }
uint16_t GFont::GetWeight() const { return implementation_ ? implementation_->GetWeight() : 0; }
int32_t GFont::GetEncoding() const { return implementation_ ? implementation_->GetEncoding() : 0; }
GReal GFont::GetScaleX() const { return implementation_ ? implementation_->GetScaleX() : GReal(); }
GReal GFont::GetScaleY() const { return implementation_ ? implementation_->GetScaleY() : GReal(); }
int16_t GFont::GetHeight() const { return implementation_ ? implementation_->GetHeight() : 0; }
int32_t GFont::IsFixedPitch() const { return implementation_ ? implementation_->IsFixedPitch() : 0; }
int32_t GFont::GetFamily() const { return implementation_ ? implementation_->GetFamily() : 0; }
int16_t GFont::GetAverageWidth() const { return implementation_ ? implementation_->GetAverageWidth() : 0; }
int16_t GFont::GetMaxWidth() const { return implementation_ ? implementation_->GetMaxWidth() : 0; }
uint16_t GFont::GetFirstChar() const { return implementation_ ? implementation_->GetFirstChar() : 0; }
uint16_t GFont::GetLastChar() const { return implementation_ ? implementation_->GetLastChar() : 0; }
uint16_t GFont::GetDefaultChar() const { return implementation_ ? implementation_->GetDefaultChar() : 0; }
uint16_t GFont::GetBreakChar() const { return implementation_ ? implementation_->GetBreakChar() : 0; }
int32_t GFont::IsVertical() const { return implementation_ ? implementation_->IsVertical() : 0; }
GAngle GFont::GetEscapement() const { return implementation_ ? implementation_->GetEscapement() : GAngle(); }
GAngle GFont::GetOrientation() const { return implementation_ ? implementation_->GetOrientation() : GAngle(); }
GAngle GFont::GetBaselineAngle() const { return implementation_ ? implementation_->GetBaselineAngle() : GAngle(); }
// The GetSpec calls read the instance spec, while IsItalic and its neighbours read the GFontInfo,
// so the two can differ for one font.
int32_t GFont::GetSpecItalic() const { return implementation_ ? implementation_->GetSpecItalic() : 0; }
int32_t GFont::GetSpecUnderline() const { return implementation_ ? implementation_->GetSpecUnderline() : 0; }
int32_t GFont::GetSpecStrikeOut() const { return implementation_ ? implementation_->GetSpecStrikeOut() : 0; }
uint16_t GFont::GetSpecWeight() const { return implementation_ ? implementation_->GetSpecWeight() : 0; }
uint32_t GFont::GetRenderFlags() const { return implementation_ ? implementation_->GetRenderFlags() : 0; }
uint16_t GFont::GetFontNumber() const { return implementation_ ? implementation_->GetFontNumber() : 0; }
int32_t GFont::GetFaceSent() const { return implementation_ ? implementation_->GetFaceSent() : 0; }

// An empty handle answers 0 and leaves the buffer as it was, so the result has to be tested before
// the widths are used.
int32_t GFont::GetCharWidths(const GTextString& text, GValueBuffer& widths) {
  return implementation_ ? implementation_->GetCharWidths(text, widths) : 0;
}

int32_t GFont::GetCharWidthRange(uint16_t first, uint16_t last, GValueBuffer& widths) {
  return implementation_ ? implementation_->GetCharWidthRange(first, last, widths) : 0;
}

int32_t GFont::GetUnderlineMetrics(int16_t& position, int16_t& thickness) {
  return implementation_ ? implementation_->GetUnderlineMetrics(position, thickness) : 0;
}

int32_t GFont::GetStrikeoutMetrics(int16_t& position, int16_t& thickness) {
  return implementation_ ? implementation_->GetStrikeoutMetrics(position, thickness) : 0;
}

// Unlike SetDevice, which answers the old value, this passes on what the implementation answers,
// by default the number just stored: setting 5 gives 5.
uint16_t GFont::SetFontNumber(uint16_t number) { return implementation_ ? implementation_->SetFontNumber(number) : 0; }

int32_t GFont::SetFaceSent(int32_t sent) { return implementation_ ? implementation_->SetFaceSent(sent) : 0; }

// The device belongs to this handle alone; other handles on the same implementation keep theirs.
GPdlDevice* GFont::SetDevice(GPdlDevice* device) {
  GPdlDevice* previous = device_;
  device_ = device;
  return previous;
}

void GFont::SetFontSource(GFontSource source) {
  if (implementation_) implementation_->SetFontSource(source);
}

GFontDownloadRecord* GFont::GetDownloadRecord() const {
  return implementation_ ? implementation_->GetDownloadRecord() : nullptr;
}

void GFont::SetDownloadRecord(GFontDownloadRecord* record) {
  if (!implementation_) {
    // Deleting needs the record's complete type, which is why its header is included above; the
    // virtual destructor then reaches the generator's own type.
    delete record;
    return;
  }
  implementation_->SetDownloadRecord(record);
}

GFontDownloadRecord* GFont::TakeDownloadRecord() {
  return implementation_ ? implementation_->TakeDownloadRecord() : nullptr;
}

int32_t GFont::PrepareText(const GTextString& text, int32_t mode) {
  if (!implementation_) return 0;
  // A printer-resident font needs no glyph.
  if (implementation_->GetRenderFlags() & GFontInstanceSpec::kResidentFont) return 1;
  // Anything but exactly 1 counts as not ready. The resident test stands before this one, so a
  // resident font answers 1 whatever its ready state.
  if (implementation_->IsReady() != 1) return 0;
  return implementation_->PrepareText(text, mode);
}

// The same guard as in PrepareText, in the same order, before the implementation's PrepareCodes; a
// change to one guard belongs in both.
int32_t GFont::PrepareCode(int32_t mode, int32_t encoding) {
  if (!implementation_) return 0;
  if (implementation_->GetRenderFlags() & GFontInstanceSpec::kResidentFont) return 1;
  if (implementation_->IsReady() != 1) return 0;
  return implementation_->PrepareCodes(mode, encoding);
}

int16_t GFont::GetUserValue() const { return implementation_ ? implementation_->GetUnitsPerEm() : 0; }

// There is no separate field for this value: it overwrites unitsPerEm in the shared GFontInfo, so
// it shows through GetInfo, counts when fonts are compared and is written when the implementation
// is saved.
void GFont::SetUserValue(int16_t value) {
  if (implementation_) implementation_->SetUnitsPerEm(value);
}

// A 0 can mean an empty handle or an empty text; the result does not tell them apart.
uint16_t GFont::AddUsedCodes(const GTextString& text) {
  return implementation_ ? implementation_->AddUsedCodes(text) : 0;
}

// No resident shortcut here: the implementation prepares its recorded codes first and asks IsReady
// afterwards.
int32_t GFont::PrepareUsedCodes() { return implementation_ ? implementation_->PrepareUsedCodes() : 0; }
