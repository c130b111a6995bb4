// Print Quality Details: the features behind its controls and the resolution index.
#include "ui/pages/document/quality_details_features.h"

#include "engine/core/attribute_keys.h"
#include "engine/devices/device_help.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

namespace {

using namespace keys;

// Reads and writes the settings behind the quality controls, and turns a resolution, kept as
// separate x, y, depth and sometimes screen values inside one composite, into a single list index
// and back. ResolutionIndexOf is the shared mapping from values to index, used for the current
// setting, the capability list and the smoothing class; SetResolution holds the reverse mapping,
// so the two must be changed together. Whether the settings held a halftone when the resolution
// feature was built decides if screens take part. Control states come from settings, capabilities
// or UI state, depending on the feature.
constexpr int32_t kHalftoneKey = document::kGreyConversion;   // 910
constexpr int32_t kScreenFrequencyKey = document::kDitherId;  // 911, inside the resolution

constexpr int16_t kScreen141 = 141;
constexpr int16_t kScreen180 = 180;
constexpr int16_t kScreen212 = 212;

struct Triple {
  int16_t x;
  int16_t y;
  int16_t depth;
};

constexpr Triple kSwiftdot{600, 600, 2};
constexpr Triple kTruedot{1200, 1200, 1};
constexpr Triple k600{600, 600, 1};
constexpr Triple k300{300, 300, 1};

// The caller must test found before using the cursor, because the cursor comes back whether or not
// the composite was entered.
GAttributeCursor ResolutionCursor(GUIContext* context, bool* found) {
  GAttributeCursor cursor = context->GetSettingsCursor();
  *found = cursor.EnterComposite(document::kResolution) != 0;
  return cursor;
}

// Without the composite the answer is 0. Three zeros match no known triple, so ResolutionIndexOf
// then falls back to the 600 dpi index.
int16_t ResolutionValue(GUIContext* context, int32_t key) {
  bool found = false;
  GAttributeCursor cursor = ResolutionCursor(context, &found);
  int16_t value = 0;
  if (found) cursor.GetValue(key, &value);
  return value;
}

}  // namespace

// The depth counts only at 300 and 600 dpi, and the screen only at 1200 with screen choices. For
// example, 1200, 1200, 1 with screen 141 gives index 4 when screenChoices is true and 1 when it is
// false.
int16_t ResolutionIndexOf(int16_t x, int16_t y, int16_t depth, int16_t screen, bool screenChoices) {
  if (x == 300 && y == 300 && depth == 1) return kResolution300;
  if (x == 600 && y == 600 && depth == 1) return kResolution600;
  if (x == 600 && y == 600 && depth == 2) return kResolutionSwiftdot;
  if (x != 1200 || y != 1200) return kResolution600;
  if (!screenChoices) return kResolutionTruedot;
  switch (screen) {
    case 0:
      return kResolutionTruedot;
    case kScreen141:
      return kResolutionTruedot141;
    case kScreen180:
      return kResolutionTruedot180;
    case kScreen212:
      return kResolutionTruedot212;
    // A screen that is none of the known values, say 150, gives index 2 even though the values are
    // 1200 x 1200.
    default:
      return kResolution600;
  }
}

GImagesLighterFeature::GImagesLighterFeature(GUIContext* context) : GSettingFeature(context, kHalftoneKey) {}

int16_t GImagesLighterFeature::GetState() {
  // A printer whose settings hold no halftone has nowhere to keep the choice: a tick would be
  // lost, so the box is not offered.
  int16_t halftone = 0;
  if (!GetContext()->GetSettingsCursor().GetValue(kHalftoneKey, &halftone)) return kControlHidden;
  int16_t needsScreen = 0;
  // Only a value of exactly 1 ties the box to a screen; a missing or different value leaves it
  // available at every resolution.
  if (!GetContext()->GetSettingsCursor().GetValue(keys::pages::kLighterNeedsScreen, &needsScreen) || needsScreen != 1) {
    return kControlShown;
  }
  return ResolutionValue(GetContext(), kScreenFrequencyKey) == 0 ? kControlDisabled : kControlShown;
}

GTrueTypeAsBitmapFeature::GTrueTypeAsBitmapFeature(GUIContext* context)
    : GSettingFeature(context, document::kTrueTypeAsBitmaps) {}

// The state comes from a UI state level shared in the context, not from the setting's own value.
int16_t GTrueTypeAsBitmapFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateTrueTypeLevel)); }

GComplexGraphicsFeature::GComplexGraphicsFeature(GUIContext* context)
    : GSettingFeature(context, document::kPageProtection) {}

int16_t GComplexGraphicsFeature::GetState() {
  int16_t offered = 0;
  GetContext()->GetCapabilitiesCursor().GetValue(ui::kComplexGraphicsOffered, &offered);
  return offered == 0 ? kControlHidden : kControlShown;
}

GScalePatternsFeature::GScalePatternsFeature(GUIContext* context)
    : GSettingFeature(context, document::kScalePatterns) {}

GRenderingModeFeature::GRenderingModeFeature(GUIContext* context) : GSettingFeature(context, document::kRenderMode) {}

// Kept apart from GetState, which this class does not override: GRenderingModeWrapper::Update asks
// here and hides the controls itself.
bool GRenderingModeFeature::IsOffered() {
  int16_t offered = 0;
  GetContext()->GetCapabilitiesCursor().GetValue(ui::kRenderingModeOffered, &offered);
  return offered != 0;
}

GVelmarFeature::GVelmarFeature(GUIContext* context) : GSettingFeature(context, document::kEdgeSmoothing) {}

int16_t GVelmarFeature::GetState() { return GetUIStateValue(UIStateKey(kUIStateResolutionLevel)); }

// The resolution counts as a change because the smoothing radios show "Off" at 1200 x 1200
// whatever the setting holds. The screen is left out since GetResolutionClass ignores it.
int GVelmarFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  return settings.IsChanged(document::kEdgeSmoothing) || settings.IsChanged(resolution::kX) ||
                 settings.IsChanged(resolution::kY) || settings.IsChanged(resolution::kDepth)
             ? 1
             : 0;
}

int16_t GVelmarFeature::GetResolutionClass() {
  GUIContext* context = GetContext();
  int16_t x = ResolutionValue(context, resolution::kX);
  int16_t y = ResolutionValue(context, resolution::kY);
  int16_t depth = ResolutionValue(context, resolution::kDepth);
  // Passing no screen and no screen choices folds the screened variants together: 1200 x 1200 with
  // screen 212 gives 1 here, where GetResolution can give 6.
  return ResolutionIndexOf(x, y, depth, 0, false);
}

GTextAsBlackFeature::GTextAsBlackFeature(GUIContext* context) : GSettingFeature(context, document::kAllTextBlack) {}

// The flag is read once, so a halftone setting that appears or disappears later does not alter it.
// A null context counts as no screen choices.
GResolutionFeature::GResolutionFeature(GUIContext* context)
    : GFeature(context), screenChoices_(context && context->GetSettingsCursor().Exists(kHalftoneKey)) {}

int16_t GResolutionFeature::GetResolution() {
  GUIContext* context = GetContext();
  return ResolutionIndexOf(ResolutionValue(context, resolution::kX), ResolutionValue(context, resolution::kY),
                           ResolutionValue(context, resolution::kDepth), ResolutionValue(context, kScreenFrequencyKey),
                           screenChoices_);
}

void GResolutionFeature::SetResolution(int16_t index) {
  // 600 x 600 x 1 is the starting value, so kResolution600 and any unknown index need no case of
  // their own.
  Triple triple = k600;
  int16_t screen = 0;
  switch (index) {
    case kResolutionSwiftdot:
      triple = kSwiftdot;
      break;
    case kResolutionTruedot:
      triple = kTruedot;
      break;
    case kResolution300:
      triple = k300;
      break;
    case kResolutionTruedot141:
    case kResolutionTruedot180:
    case kResolutionTruedot212:
      // Without screen choices these are no resolutions of the printer: 600 dpi as any other.
      if (screenChoices_) {
        triple = kTruedot;
        screen = index == kResolutionTruedot141 ? kScreen141 : index == kResolutionTruedot180 ? kScreen180 : kScreen212;
      }
      break;
    default:
      break;
  }
  GUIContext* context = GetContext();
  bool found = false;
  GAttributeCursor cursor = ResolutionCursor(context, &found);
  // If the settings hold no resolution composite, the triple is dropped, but the smoothing below
  // is still written.
  if (found) {
    cursor.SetValue(resolution::kX, triple.x);
    cursor.SetValue(resolution::kY, triple.y);
    cursor.SetValue(resolution::kDepth, triple.depth);
    // Zero is written too, to clear an earlier screen. Going from index 4 to 1 with 141 left in
    // place would read back as 4.
    if (screenChoices_) cursor.SetValue(kScreenFrequencyKey, screen);
  }
  GAttributeCursor settings = context->GetSettingsCursor();
  // Without screen choices only 1200 x 1200 touches smoothing, turning it off; the other indices
  // leave the user's level alone.
  if (!screenChoices_) {
    if (index == kResolutionTruedot) settings.SetValue(document::kEdgeSmoothing, kEdgeSmoothingOff);
    return;
  }
  // With screen choices every index sets smoothing: 0, 2 and 3 write 4, indices 1 and 6 write 0,
  // and 4 and 5 write -1.
  int16_t smoothing = kEdgeSmoothingOn;
  if (index == kResolutionTruedot || index == kResolutionTruedot212) smoothing = kEdgeSmoothingOff;
  if (index == kResolutionTruedot141 || index == kResolutionTruedot180) smoothing = kEdgeSmoothingByResolution;
  settings.SetValue(document::kEdgeSmoothing, smoothing);
}

// The indices follow the same screenChoices_ rule as GetResolution, so the current resolution can
// be found in the list by its index.
void GResolutionFeature::FillList(std::vector<int16_t>& indices) {
  indices.clear();
  MPersistentObject* capabilities = GetContext()->GetCapabilities();
  MPersistentObject* list = capabilities ? capabilities->FindByKey(printer::kResolutions) : nullptr;
  deviceutil::ForEachChild(list, [&](MPersistentObject* child) {
    indices.push_back(ResolutionIndexOf(deviceutil::ValueOf(child, resolution::kX, 0),
                                        deviceutil::ValueOf(child, resolution::kY, 0),
                                        deviceutil::ValueOf(child, resolution::kDepth, 0),
                                        deviceutil::ValueOf(child, kScreenFrequencyKey, 0), screenChoices_));
    return true;
  });
}

int GResolutionFeature::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  // The screen has to be among the keys, since it alone separates indices 1, 4, 5 and 6.
  for (int32_t key : {resolution::kX, resolution::kY, resolution::kDepth, kScreenFrequencyKey}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

uint16_t GResolutionFeature::GetResolutionName(int16_t index) {
  // Negative indices are caught before the cast, which would turn -1 into 65535.
  return index < 0 ? kNoStringId : ResolutionStringId(static_cast<uint16_t>(index));
}

int GResolutionFeature::GetResolutionValues(int16_t* x, int16_t* y, int16_t* depth) {
  bool found = false;
  GAttributeCursor cursor = ResolutionCursor(GetContext(), &found);
  // With no composite just x is zeroed; y and depth keep whatever the caller had, so the result
  // must be checked before they are used.
  if (!found) {
    *x = 0;
    return 0;
  }
  for (auto [key, out] :
       {std::pair<int32_t, int16_t*>{resolution::kX, x}, {resolution::kY, y}, {resolution::kDepth, depth}}) {
    if (!cursor.GetValue(key, out)) return 0;
  }
  return 1;
}

int GResolutionFeature::GetResolutionValues(int16_t* x, int16_t* y, int16_t* screen, int16_t* depth) {
  bool found = false;
  GAttributeCursor cursor = ResolutionCursor(GetContext(), &found);
  if (!found) {
    *x = 0;
    return 0;
  }
  // The screen is read before the depth, so a resolution without 911 answers 0 and leaves depth
  // untouched.
  for (auto [key, out] : {std::pair<int32_t, int16_t*>{resolution::kX, x},
                          {resolution::kY, y},
                          {kScreenFrequencyKey, screen},
                          {resolution::kDepth, depth}}) {
    if (!cursor.GetValue(key, out)) return 0;
  }
  return 1;
}
