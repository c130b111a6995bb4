// Settings access, conflict boxes, layout tests and paper tables of the option constraints.
#include "ui/pages/constraints/constraint_support.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/capabilities.h"
#include "engine/core/custom_size.h"
#include "engine/core/media.h"
#include "engine/devices/device_help.h"
#include "os/kit/rwwstring.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>

namespace {

constexpr uint16_t kConflictCaption = 5100;
constexpr int16_t kDefaultResolution = 600;

// Tenths of an inch a medium must reach on its short and long side.
constexpr int32_t kTrayShortSide = 58;
constexpr int32_t kTrayLongSide = 82;
constexpr int32_t kDuplexShortSide = 39;
constexpr int32_t kDuplexLongSide = 58;

// Sources 1 and 3 (the cassettes): sizes known to fit, and known not to; the rest are measured.
constexpr int16_t kCassetteSizes[] = {1, 6, 17, 23, 27, 40, 56, 58};
constexpr int16_t kNotCassetteSizes[] = {8, 13, 14, 15, 16, 21, 22, 39, 41, 43, 55, 57};

template <size_t N>
bool Holds(const int16_t (&codes)[N], int16_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The resolution the constraints measure media at: the smaller of the two of item 249.
uint16_t MeasuringResolution(GUIContext* context) {
  GAttributeCursor settings = context->GetSettingsCursor();
  int16_t x = kDefaultResolution;
  int16_t y = kDefaultResolution;
  if (settings.EnterComposite(keys::document::kResolution)) {
    if (!settings.GetValue(keys::resolution::kX, &x)) x = kDefaultResolution;
    if (!settings.GetValue(keys::resolution::kY, &y)) y = kDefaultResolution;
  }
  int16_t smaller = std::min(x, y);
  return smaller > 0 ? uint16_t(smaller) : uint16_t(kDefaultResolution);
}

struct MediumSize {
  bool found = false;
  int32_t width = 0;  // dots across, at resolutionX
  int32_t height = 0;
  int32_t resolutionX = 0;
  int32_t resolutionY = 0;
};

// The measures are copied out at once: a custom size's medium lives in the UI state and is
// replaced by the next custom lookup.
MediumSize MediumOf(GUIContext* context, int16_t code, int32_t orientation) {
  MediumSize size;
  GMedia* medium = context->GetCapabilitiesCursor().FindMedia(code, orientation, MeasuringResolution(context));
  if (!medium || medium->GetResolutionX() == 0 || medium->GetResolutionY() == 0) return size;
  size.found = true;
  size.width = medium->GetPaperSize().x;
  size.height = medium->GetPaperSize().y;
  size.resolutionX = medium->GetResolutionX();
  size.resolutionY = medium->GetResolutionY();
  return size;
}

bool DuplexUnitTakes(GUIContext* context, int16_t code) {
  MPersistentObject* capabilities = context->GetCapabilities();
  MPersistentObject* list = capabilities ? capabilities->FindByKey(keys::printer::kDuplexPaperIds) : nullptr;
  bool found = false;
  deviceutil::ForEachChild(list, [&](MPersistentObject* child) {
    const GValueAttribute* value = DynCast<GValueAttribute>(child);
    found = value && value->GetValue() == code;
    return !found;
  });
  return found;
}

}  // namespace

void GLevelConstraint::Reset() {
  WriteMessage(0);
  ClearLevel(UIStateKey(levelId_));
}

void GLevelConstraint::Raise(int16_t level, int16_t message) {
  RaiseLevel(UIStateKey(levelId_), level);
  WriteMessage(message);
}

void GLevelConstraint::WriteMessage(int16_t message) {
  constraintsupport::SetUIState(GetContext(), messageId_, message);
}

namespace constraintsupport {

bool Changed(const GChangedKeys& changed, int initial, int32_t key) {
  return initial || std::find(changed.begin(), changed.end(), key) != changed.end();
}

bool AnyChanged(const GChangedKeys& changed, int initial, std::initializer_list<int32_t> keys) {
  for (int32_t key : keys) {
    if (Changed(changed, initial, key)) return true;
  }
  return false;
}

int16_t Value(GUIContext* context, int32_t key, int16_t fallback) {
  int16_t value = fallback;
  if (!context->GetSettingsCursor().GetValue(key, &value)) return fallback;
  return value;
}

RWCString Text(GUIContext* context, int32_t key) {
  RWCString text;
  context->GetSettingsCursor().GetString(key, &text);
  return text;
}

void SetValue(GUIContext* context, int32_t key, int16_t value) {
  // A setting the printer model does not carry stays absent: nothing reads it.
  context->GetSettingsCursor().SetValue(key, value);
}

void SetText(GUIContext* context, int32_t key, const RWCString& text) {
  context->GetSettingsCursor().SetString(key, text);
}

int16_t ConfigurationValue(GUIContext* context, int32_t key, int16_t fallback) {
  int16_t value = fallback;
  if (!context->GetCapabilitiesCursor().GetValue(key, &value)) return fallback;
  return value;
}

void SetUIState(GUIContext* context, uint16_t id, int16_t value) {
  context->GetUIStateCursor().SetValue(UIStateKey(id), value);
}

int16_t UIState(GUIContext* context, uint16_t id) {
  int16_t value = 0;
  if (!context->GetUIStateCursor().GetValue(UIStateKey(id), &value)) return 0;
  return value;
}

bool ConfirmConflict(GUIContext* context, uint16_t textId) {
  int answer = ShowMessageBox(context->GetUpdateWindow(), ResourceString(textId), ResourceString(kConflictCaption),
                              MB_OKCANCEL | MB_ICONINFORMATION);
  if (answer == IDOK) return true;
  // A box that could not be shown counts as Cancel: no correction is forced on the user unseen.
  context->RevertChanges();
  return false;
}

void NoticeConflict(GUIContext* context, uint16_t textId) {
  // The answer does not matter: the change is undone either way.
  ShowMessageBox(context->GetUpdateWindow(), ResourceString(textId), ResourceString(kConflictCaption),
                 MB_OK | MB_ICONINFORMATION);
  context->RevertChanges();
}

bool IsHeavyPaperType(const RWCString& type) {
  const std::string& name = type.std();
  return name == "Transparency" || name == "Labels" || name == "Card Stock";
}

int16_t PrintedSize(GUIContext* context) {
  if (Value(context, keys::document::kFitToSize) == 1) return Value(context, keys::document::kFitPaperCode);
  return Value(context, keys::document::kPaperCode);
}

bool IsScaled(GUIContext* context) { return Value(context, keys::document::kScalePercent, 100) != 100; }

bool IsMultiPage(GUIContext* context) { return Value(context, keys::document::kPagesPerSheet, 1) != 1; }

bool IsTrueTypeBitmap(GUIContext* context) {
  return Value(context, keys::document::kTrueTypeAsBitmaps) != 0 && !TrueTypeBitmapsWithLayout(context);
}

bool IsBooklet(GUIContext* context) { return Value(context, keys::document::kBooklet) != 0; }

bool IsFitted(GUIContext* context) { return Value(context, keys::document::kFitToSize) == 1; }

bool TrueTypeBitmapsWithLayout(GUIContext* context) {
  MPersistentObject* capabilities = context->GetCapabilities();
  MPersistentObject* sets = capabilities ? capabilities->FindByKey(keys::printer::kCapabilitySets) : nullptr;
  const GCapabilities* flags =
      sets ? DynCast<GCapabilities>(sets->FindByKey(keys::printer::kPageCapabilities)) : nullptr;
  return flags && flags->TestBit(0);
}

bool MediumAtLeast(GUIContext* context, int16_t code, int32_t shortTenths, int32_t longTenths) {
  MediumSize size = MediumOf(context, code, 0);
  if (!size.found) return false;
  // Compared in tenths of an inch without rounding: dots * 10 against tenths * resolution.
  int64_t across = int64_t(size.width) * 10 * size.resolutionY;
  int64_t down = int64_t(size.height) * 10 * size.resolutionX;
  int64_t scale = int64_t(size.resolutionX) * size.resolutionY;
  int64_t shorter = std::min(across, down);
  int64_t longer = std::max(across, down);
  return shorter >= shortTenths * scale && longer >= longTenths * scale;
}

bool SizeFitsSource(GUIContext* context, int16_t code, int16_t source) {
  switch (source) {
    case 1:
    case 3:
      if (Holds(kCassetteSizes, code)) return true;
      if (Holds(kNotCassetteSizes, code)) return false;
      return MediumAtLeast(context, code, kTrayShortSide, kTrayLongSide);
    case 4:
      return code == kLetterCode || code == kA4Code;
    case kTray1:
    case 18:
    case kSourceByPaperType:
      return true;
    default:
      return false;
  }
}

bool IsDuplexable(GUIContext* context, int16_t code, int16_t source, bool strict) {
  if (IsSimplexOnlySize(code)) return false;
  if (DuplexUnitTakes(context, MapCustomSizeToCode(context, code))) return true;
  if (strict) return false;
  if (source == 3 || source == 4) return true;
  if (source == 20 && Text(context, keys::options::kOptionalSource).std() == "Z9003") return true;
  // A size without a medium is not duplexable, as the tray check counts it as not fitting.
  return MediumAtLeast(context, code, kDuplexShortSide, kDuplexLongSide);
}

}  // namespace constraintsupport
