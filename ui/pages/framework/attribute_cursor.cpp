// Reads and recorded writes of attributes for the property pages.
#include "ui/pages/framework/attribute_cursor.h"

#include "engine/core/attribute_composite.h"
#include "engine/core/custom_size.h"
#include "engine/core/enum_attribute.h"
#include "engine/core/media.h"
#include "engine/core/media_pool.h"
#include "engine/core/range_attribute.h"
#include "engine/core/string_attribute.h"
#include "engine/core/value_attribute.h"
#include "os/win32/code_page.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <climits>
#include <memory>
#include <string>

namespace {

// FindMedia asks the pool for this paper when the UI context has no medium for a custom paper id.
constexpr int16_t kFallbackPaperId = 1;

// Converts in two passes: the call without a buffer only returns the byte count, the second fills
// a string of that size. The length is passed explicitly, so no terminator is counted or written.
// Empty text returns early because the API treats a length of 0 as an error.
std::string Narrow(const RWWString& text) {
  const std::u16string& wide = text.std();
  if (wide.empty() || wide.size() > INT_MAX) return std::string();
  int count = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(GetACP(), 0, wide.data(), count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(GetACP(), 0, wide.data(), count, &out[0], bytes, nullptr, nullptr);
  return out;
}

// The reverse of Narrow, with the same two passes. The unit count has to be asked for because it
// can differ from the byte count: in a double-byte code page, two bytes may make one unit.
RWWString Widen(const RWCString& text) {
  const std::string& narrow = text.std();
  if (narrow.empty() || narrow.size() > INT_MAX) return RWWString();
  int count = static_cast<int>(narrow.size());
  int units = MultiByteToWideChar(GetACP(), 0, narrow.data(), count, nullptr, 0);
  if (units <= 0) return RWWString();
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(GetACP(), 0, narrow.data(), count, &out[0], units);
  return RWWString(out);
}

}  // namespace

// The class must match exactly, so an attribute of a derived class is refused too. The
// static_casts on the result rely on this: each caller passes the id of the class it casts to.
MPersistentObject* GAttributeCursor::FindTyped(int32_t key, RWClassID classId) const {
  if (!composite_) return nullptr;
  MPersistentObject* found = composite_->FindByKey(key);
  return found && found->isA() == classId ? found : nullptr;
}

int GAttributeCursor::Exists(int32_t key) const { return composite_ && composite_->FindByKey(key) ? 1 : 0; }

// A failed read still writes 0 to the output, so only the result tells a stored 0 from a missing
// attribute.
int GAttributeCursor::GetValue(int32_t key, int16_t* value) const {
  auto* found = static_cast<GValueAttribute*>(FindTyped(key, GValueAttributeId));
  *value = found ? found->GetValue() : 0;
  return found ? 1 : 0;
}

// The change is recorded while the old attribute is still in the tree, since the replacement takes
// it out. The tree gets a deep copy, so callers can pass a local object. A cursor without a
// context writes without recording.
int GAttributeCursor::RecordAndReplace(MPersistentObject* old, int32_t key, const MPersistentObject* replacement) {
  if (context_) context_->RecordChange(old, nullptr);
  composite_->ReplaceDescendantByKey(key, replacement);
  return 1;
}

int GAttributeCursor::SetValue(int32_t key, int16_t value) {
  if (readOnly_ || !composite_) return 0;
  // Only the UI-state composite grows keys on demand: constraints write levels there that no
  // printer model lists.
  if (composite_->GetKey() == keys::settings::kSetAside && !composite_->FindByKey(key)) AddValue(value, key);
  // A key just added above already holds the value. Writing 3 to a missing key appends 3, finds it
  // here, sees it equal and returns 1 without a record.
  auto* found = static_cast<GValueAttribute*>(FindTyped(key, GValueAttributeId));
  if (!found) return 0;
  if (found->GetValue() == value) return 1;
  // Copying the found attribute keeps its key and changes only the value. The original stays
  // untouched, so RecordChange still sees the old value.
  GValueAttribute replacement(*found);
  replacement.SetValue(value);
  return RecordAndReplace(found, key, &replacement);
}

int GAttributeCursor::AddValue(int16_t value, int32_t key) {
  if (readOnly_ || !composite_) return 0;
  if (composite_->FindByKey(key)) return 1;
  composite_->AddChild(new GValueAttribute(value, key));
  return 1;
}

int GAttributeCursor::GetString(int32_t key, RWCString* text) const {
  auto* found = static_cast<GStringAttribute*>(FindTyped(key, GStringAttributeId));
  *text = found ? found->GetValue() : RWCString();
  return found ? 1 : 0;
}

// The result reports the lookup, not the conversion: a string that is found but can't be converted
// gives 1 and empty text.
int GAttributeCursor::GetString(int32_t key, RWWString* text) const {
  RWCString narrow;
  int result = GetString(key, &narrow);
  *text = Widen(narrow);
  return result;
}

// No check of the composite is needed, because FindTyped returns null without one. A missing key
// is not created, and equal text succeeds without a record.
int GAttributeCursor::SetString(int32_t key, const RWCString& text) {
  if (readOnly_) return 0;
  auto* found = static_cast<GStringAttribute*>(FindTyped(key, GStringAttributeId));
  if (!found) return 0;
  if (found->GetValue().std() == text.std()) return 1;
  GStringAttribute replacement(text, key);
  return RecordAndReplace(found, key, &replacement);
}

// The comparison with the stored text is made after narrowing, on the bytes of the ANSI code page.
int GAttributeCursor::SetString(int32_t key, const RWWString& text) { return SetString(key, RWCString(Narrow(text))); }

// Shares the lookup and the 0 on failure among the four range getters; `read` picks the field.
template <class Read>
int GAttributeCursor::ReadRange(int32_t key, int16_t* value, Read read) const {
  auto* found = static_cast<GRangeAttribute*>(FindTyped(key, GRangeAttributeId));
  *value = found ? read(*found) : 0;
  return found ? 1 : 0;
}

int GAttributeCursor::GetRangeMax(int32_t key, int16_t* value) const {
  return ReadRange(key, value, [](const GRangeAttribute& range) { return range.GetMax(); });
}

int GAttributeCursor::GetRangeMin(int32_t key, int16_t* value) const {
  return ReadRange(key, value, [](const GRangeAttribute& range) { return range.GetMin(); });
}

int GAttributeCursor::GetRangeStep(int32_t key, int16_t* value) const {
  return ReadRange(key, value, [](const GRangeAttribute& range) { return range.GetStep(); });
}

int GAttributeCursor::GetRangeValue(int32_t key, int16_t* value) const {
  return ReadRange(key, value, [](const GRangeAttribute& range) { return range.GetValue(); });
}

// Later lookups, and the key test in SetValue, then work on the child. When neither class matches,
// the cursor stays where it was.
int GAttributeCursor::EnterComposite(int32_t key) {
  MPersistentObject* found = FindTyped(key, GAttributeCompositeId);
  if (!found) found = FindTyped(key, GEnumAttributeId);
  if (!found) return 0;
  composite_ = found;
  return 1;
}

int GAttributeCursor::IsChanged(int32_t key) const { return context_ ? context_->WasChanged(key, nullptr) : 0; }

GMedia* GAttributeCursor::FindMedia(int16_t paperId, int32_t angle, uint16_t resolutionX, uint16_t resolutionY) {
  auto* pool = static_cast<GMediaPool*>(FindTyped(keys::printer::kMediaPool, GMediaPoolId));
  uint16_t code = static_cast<uint16_t>(paperId);
  // The id is compared unsigned, so a negative int16_t counts as a high code: -1 becomes 65535.
  // Both ends of the custom range are included.
  if (code < kJobCustomPaperCode || code > kLastUserCustomPaperCode)
    return pool ? pool->FindByPaperId(paperId, angle, resolutionX, resolutionY) : nullptr;
  GMedia* custom = context_ ? context_->GetCustomMedia(paperId, resolutionX, resolutionY) : nullptr;
  if (custom) return custom;
  // The fallback keeps the requested angle and resolution; without a pool the result is null.
  return pool ? pool->FindByPaperId(kFallbackPaperId, angle, resolutionX, resolutionY) : nullptr;
}

// The copy is independent of the tree, so it keeps the earlier state when the attribute is
// replaced later. Passing it to ReplaceAttribute copies it again, and the caller still has to
// delete its own.
MPersistentObject* GAttributeCursor::CopyAttribute(int32_t key) const {
  MPersistentObject* found = composite_ ? composite_->FindByKey(key) : nullptr;
  return found ? found->DeepCopy() : nullptr;
}

int GAttributeCursor::ReplaceAttribute(int32_t key, const MPersistentObject* attribute) {
  return composite_ ? composite_->ReplaceDescendantByKey(key, attribute) : 0;
}
