// Layout, quality, access, configuration and printer-model constraints, and the Finishing
// page's layout constraint.
#include "ui/pages/constraints/layout_constraints.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_state.h"

#include <utility>

using namespace constraintsupport;

namespace {

constexpr int16_t kNotScaledMessage = 5108;
constexpr int16_t kOnePageMessage = 5109;
constexpr int16_t kNoTrueTypeBitmapsMessage = 5110;
constexpr int16_t kNoBookletMessage = 5115;
constexpr int16_t kLetterOrA4Message = 5116;
constexpr int16_t kNoStapleMessage = 5117;
constexpr int16_t kNoPrintDocumentOnMessage = 5135;
constexpr int16_t kAutoConfiguredMessage = 5136;
constexpr int16_t kNoPermissionMessage = 5137;
constexpr int16_t kDiscoveryUnavailableMessage = 5144;
constexpr int16_t kTruedotMessage = 5152;
constexpr int16_t kNoRasterPageMessage = 5153;
constexpr int16_t kOversizeMessage = 11013;
// The booklet needs two-sided printing; the tip shows no text for it.
constexpr int16_t kNeedsDuplexMessage = 11902;

constexpr int16_t kPageAsRaster = 3;
constexpr int16_t kBookletFlip = 2;
constexpr int16_t kTruedotResolution = 1200;
constexpr int16_t kDefaultResolution = 600;
constexpr int16_t kModelWithoutDuplexUnit = 8000;
constexpr int16_t kDefaultModel = 8001;
constexpr int16_t kDiscoveryUnavailable = 0;
constexpr int16_t kConfiguredFromPrinter = 2;

// Controls of the Finishing page.
constexpr int kPagesPerSheetEdit = 3015;
constexpr int kPagesPerSheetUpDown = 3016;
constexpr int kPagesPerSheetLabel = 3017;
constexpr int kPagesPerSheetTip = 3018;
constexpr int kPageBorders = 3019;
constexpr int kStapleBox = 3027;
constexpr int kPageOrderLabel = 3040;
constexpr int kPageOrderList = 3041;
// Dialog units between the "Staple" box and the pages-per-sheet block.
constexpr int kBelowStaple = 18;
constexpr int kBelowHiddenStaple = 12;

// One row of the placement table: the control's top edge goes to the reference's top edge plus the
// offset. A reference that is moved itself must stand earlier in the table, or the control is
// placed against its old position.
struct ControlMove {
  int control;
  int reference;
  int offset;  // dialog units below the reference's top edge
};

// For a child window the normal position is in the parent's client coordinates, the ones
// MoveWindow takes, so both can be used together without conversion. A window that cannot be read
// gives an all-zero rectangle.
RECT PlacementOf(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(window, &placement)) return RECT{0, 0, 0, 0};
  return placement.rcNormalPosition;
}

const char kBinProcessor[] = "DBM-80";

}  // namespace

// ---------------------------------------------------------------------------------------------

GFinishingLayoutConstraint::GFinishingLayoutConstraint(GUIContext* context, std::function<HWND()> pageWindow)
    : GLevelConstraint(context, kUIStateLayoutLevel, kUIStateLayoutMessage), pageWindow_(std::move(pageWindow)) {}

// Runs on every pass without looking at the changed keys, and places the controls even when
// nothing conflicts, because the stapler option may have changed since the last pass. Multi-page
// is not among the tests, as it is what these controls set.
void GFinishingLayoutConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  // The first test that holds supplies the message: a scaled booklet shows 5108, not 5115.
  int16_t message = IsScaled(context)           ? kNotScaledMessage
                    : IsTrueTypeBitmap(context) ? kNoTrueTypeBitmapsMessage
                    : IsBooklet(context)        ? kNoBookletMessage
                    : IsFitted(context)         ? kNoPrintDocumentOnMessage
                                                : 0;
  if (message) Raise(kLevelDisabled, message);
  // An empty function or a page without a window skips only the placement; the level and the
  // message are already written by then.
  HWND page = pageWindow_ ? pageWindow_() : nullptr;
  if (page) ArrangeControls(page);
}

void GFinishingLayoutConstraint::ArrangeControls(HWND page) {
  // Measured in dialog units from the top of the "Staple" box, a stapler value of 1 puts the edit
  // at 18, the borders at 18 + 16 = 34, the order label at 46 and the order list at 56. Otherwise
  // they stand at 12, 28, 40 and 50.
  int belowStaple = Value(GetContext(), keys::options::kStapler) == 1 ? kBelowStaple : kBelowHiddenStaple;
  // In this order: each control after the one it is placed against.
  const ControlMove moves[] = {
      {kPagesPerSheetEdit, kStapleBox, belowStaple}, {kPagesPerSheetUpDown, kPagesPerSheetEdit, 0},
      {kPagesPerSheetTip, kPagesPerSheetEdit, 0},    {kPagesPerSheetLabel, kPagesPerSheetEdit, 1},
      {kPageBorders, kPagesPerSheetEdit, 16},        {kPageOrderLabel, kPageBorders, 12},
      {kPageOrderList, kPageOrderLabel, 10},
  };
  // Each top is computed from the reference and not from the control's own last position, so
  // repeating the pass does not push the block further down.
  for (const ControlMove& move : moves) {
    HWND control = GetDlgItem(page, move.control);
    HWND reference = GetDlgItem(page, move.reference);
    if (!control || !reference) continue;
    // MapDialogRect scales the bottom member by the vertical dialog units, so the offset goes in
    // there and comes back in pixels. The other members are 0 and stay 0.
    RECT offset{0, 0, 0, move.offset};
    MapDialogRect(page, &offset);
    RECT place = PlacementOf(control);
    int top = PlacementOf(reference).top + offset.bottom;
    MoveWindow(control, place.left, top, place.right - place.left, place.bottom - place.top, FALSE);
  }
}

// ---------------------------------------------------------------------------------------------

GBookletConstraint::GBookletConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateBookletLevel, kUIStateBookletMessage) {}

// Ends in one of three ways: hidden when the printer has no way to print both sides, disabled with
// a message on a conflict, and cleared otherwise. The first two also switch off a booklet that is
// on.
void GBookletConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  // The bin process flag follows the bin whatever the booklet's state.
  bool binProcess = Text(context, keys::options::kSelectedOutputUnit).std() == kBinProcessor &&
                    Value(context, keys::document::kOutputBin) == 4;
  SetValue(context, keys::pages::kBinProcess, binProcess ? 1 : 0);

  if (Value(context, keys::options::kDuplexUnit) == 0 && Value(context, keys::options::kManualDuplex) == 0) {
    RaiseAndTurnOff(kLevelHidden);
    return;
  }
  int16_t message = 0;
  // The first conflict wins, from missing two-sided printing down to the paper size. Stapling
  // conflicts only without the "DBM-80"; with it, the chain goes on to the multi-page test.
  if (Value(context, keys::document::kDuplex) == 0) {
    message = kNeedsDuplexMessage;
  } else if (IsScaled(context)) {
    message = kNotScaledMessage;
  } else if (Value(context, keys::pages::kStaple) == 1 &&
             Text(context, keys::options::kSelectedOutputUnit).std() != kBinProcessor) {
    message = kNoStapleMessage;
  } else if (IsMultiPage(context)) {
    message = kOnePageMessage;
  } else if (IsTrueTypeBitmap(context)) {
    message = kNoTrueTypeBitmapsMessage;
  } else if (IsFitted(context)) {
    message = kNoPrintDocumentOnMessage;
  } else {
    // "Print Document On" has been ruled out above, so the paper code is tested directly: 1 and 23
    // pass, while Legal (6) gives message 5116.
    int16_t size = Value(context, keys::document::kPaperCode);
    if (size != kLetterCode && size != kA4Code) message = kLetterOrA4Message;
  }
  if (!message) {
    ClearLevel(UIStateKey(LevelId()));
    return;
  }
  RaiseAndTurnOff(kLevelDisabled);
  WriteMessage(message);
}

// The level goes up even when the booklet is already off, so the control stays unavailable as long
// as the conflict lasts. A booklet with duplex 1 ends as booklet 0 and duplex 2; with duplex 0 the
// duplex setting stays 0.
void GBookletConstraint::RaiseAndTurnOff(int16_t level) {
  GUIContext* context = GetContext();
  RaiseLevel(UIStateKey(LevelId()), level);
  if (Value(context, keys::document::kBooklet) == 0) return;
  SetValue(context, keys::document::kBooklet, 0);
  // Two-sided printing keeps the booklet's flip.  Only a booklet that goes off changes it: a
  // document that never was a booklet keeps the binding its user chose.
  if (Value(context, keys::document::kDuplex) != 0) SetValue(context, keys::document::kDuplex, kBookletFlip);
}

// ---------------------------------------------------------------------------------------------

GScaleConstraint::GScaleConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateScaleLevel, kUIStateScaleMessage) {}

// The booklet constraint runs earlier in the pass, so a scaled booklet has already lost its
// booklet setting and the scale survives. Against "Print Document On" it is the scale that gives
// way, before GFitToPaperConstraint tests it.
void GScaleConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  int16_t message = IsMultiPage(context)        ? kOnePageMessage
                    : IsTrueTypeBitmap(context) ? kNoTrueTypeBitmapsMessage
                    : IsBooklet(context)        ? kNoBookletMessage
                    : IsFitted(context)         ? kNoPrintDocumentOnMessage
                                                : 0;
  if (!message) return;
  Raise(kLevelDisabled, message);
  // A scale the pages grey out as conflicting must not print either; and the option it
  // conflicts with greys the scale out in turn, so that neither could be changed while both
  // stand.  Normal size is what the disabled controls read.
  if (IsScaled(context)) SetValue(context, keys::document::kScalePercent, 100);
}

GFitToPaperConstraint::GFitToPaperConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateFitLevel, kUIStateFitMessage) {}

void GFitToPaperConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  // Oversize is tested last, so another conflict hides it in the message, and the condition
  // further down asks for the range again. An oversize paper with several pages per sheet shows
  // 5109 and still keeps "Print Document On".
  int16_t message = IsMultiPage(context)                         ? kOnePageMessage
                    : IsTrueTypeBitmap(context)                  ? kNoTrueTypeBitmapsMessage
                    : IsBooklet(context)                         ? kNoBookletMessage
                    : IsScaled(context)                          ? kNotScaledMessage
                    : GPaperSizeFeature(context).IsOutOfRange(0) ? kOversizeMessage
                                                                 : 0;
  if (!message) return;
  Raise(kLevelDisabled, message);
  // Greyed out for a conflict, "Print Document On" is off, as the scale is at normal size; an
  // oversize paper keeps it on, as the paper needs it.
  if (message != kOversizeMessage && IsFitted(context) && !GPaperSizeFeature(context).IsOutOfRange(0))
    SetValue(context, keys::document::kFitToSize, 0);
}

GTrueTypeBitmapConstraint::GTrueTypeBitmapConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateTrueTypeLevel, kUIStateTrueTypeMessage) {}

void GTrueTypeBitmapConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  int16_t message = 0;
  // The printer's capability decides what conflicts. If it can combine bitmaps with the layout
  // options, only render mode 3 does; if not, each of the four layout options does.
  if (TrueTypeBitmapsWithLayout(context)) {
    if (Value(context, keys::document::kRenderMode) == kPageAsRaster) message = kNoRasterPageMessage;
  } else {
    message = IsScaled(context)      ? kNotScaledMessage
              : IsMultiPage(context) ? kOnePageMessage
              : IsFitted(context)    ? kNoPrintDocumentOnMessage
              : IsBooklet(context)   ? kNoBookletMessage
                                     : 0;
  }
  // Without a conflict the setting stays as the user left it; this constraint never turns it on.
  if (!message) return;
  Raise(kLevelDisabled, message);
  // The setting itself, not the print-quality preset's row of the same meaning (220), which
  // would leave the box checked.
  SetValue(context, keys::document::kTrueTypeAsBitmaps, 0);
}

GResolutionConstraint::GResolutionConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateResolutionLevel, kUIStateResolutionMessage) {}

void GResolutionConstraint::Evaluate(const GChangedKeys&, int) {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  int16_t x = kDefaultResolution;
  int16_t y = kDefaultResolution;
  // Each value falls back to 600 on its own, and without the composite both stay at 600, so
  // incomplete settings raise nothing.
  if (settings.EnterComposite(keys::document::kResolution)) {
    if (!settings.GetValue(keys::resolution::kX, &x)) x = kDefaultResolution;
    if (!settings.GetValue(keys::resolution::kY, &y)) y = kDefaultResolution;
  }
  // Both directions must be 1200: 1200 x 600 only gets its message cleared.
  if (x == kTruedotResolution && y == kTruedotResolution) {
    Raise(kLevelDisabled, kTruedotMessage);
    return;
  }
  WriteMessage(0);
}

GPermissionConstraint::GPermissionConstraint(GUIContext* context)
    : GLevelConstraint(context, kUIStateAccessLevel, kUIStateAccessMessage) {}

void GPermissionConstraint::Evaluate(const GChangedKeys&, int) {
  if (GetContext()->GetAccess() != 0) {
    Raise(kLevelDisabled, kNoPermissionMessage);
    return;
  }
  ClearLevel(UIStateKey(LevelId()));
}

// ---------------------------------------------------------------------------------------------

void GAutoConfigConstraint::Reset() {
  GUIContext* context = GetContext();
  SetUIState(context, kUIStateAutoConfigMessage, 0);
  ClearLevel(UIStateKey(kUIStateAutoConfigLevel));
  SetUIState(context, kUIStateNoDiscoveryMessage, 0);
  ClearLevel(UIStateKey(kUIStateNoDiscoveryLevel));
}

// A missing setting reads as 0 and so counts as discovery being unavailable. Values other than 0
// and 2 write nothing, leaving what Reset cleared.
void GAutoConfigConstraint::Evaluate(const GChangedKeys&, int) {
  GUIContext* context = GetContext();
  int16_t state = Value(context, keys::pages::kAutoConfiguration);
  if (state == kDiscoveryUnavailable) {
    RaiseLevel(UIStateKey(kUIStateNoDiscoveryLevel), kLevelDisabled);
    SetUIState(context, kUIStateNoDiscoveryMessage, kDiscoveryUnavailableMessage);
    return;
  }
  // A note beside the options discovery set; their controls stay enabled.
  if (state == kConfiguredFromPrinter) SetUIState(context, kUIStateAutoConfigMessage, kAutoConfiguredMessage);
}

// The level outlasts the pass: it is written only in the initial pass or when the model changes,
// and stands in between. A missing model reads as 8001, which clears it.
void GPrinterModelConstraint::Evaluate(const GChangedKeys& changed, int initial) {
  if (!Changed(changed, initial, keys::options::kPrinterModel)) return;
  if (Value(GetContext(), keys::options::kPrinterModel, kDefaultModel) == kModelWithoutDuplexUnit) {
    RaiseLevel(UIStateKey(kUIStatePrinterModelLevel), kLevelDisabled);
    return;
  }
  ClearLevel(UIStateKey(kUIStatePrinterModelLevel));
}
