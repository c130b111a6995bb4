// The feature tip's state from the constraint's level and message, and its button: drawing,
// the explanation box and the cursor.
#include "ui/pages/framework/feature_tip.h"

#include "os/win32/resources.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

// Decides from a constraint's level and message whether a tip button shows, and serves that
// button's messages. The feature reads both values afresh from the UI state, the wrapper passes
// the resulting state to its control, and a click looks up the current message as a string id for
// the explanation box. The wrapper keeps just the icon kind and a cursor, which InitControls has
// to load before the cursor can be claimed.
int16_t GFeatureTipFeature::GetMessage() const {
  GUIContext* context = GetContext();
  if (context == nullptr) return 0;
  int16_t message = 0;
  context->GetUIStateCursor().GetValue(messageKey_, &message);
  return message;
}

int16_t GFeatureTipFeature::GetState() {
  if ((GetAccess() & 1) != 0) return kControlHidden;
  int16_t level = GetUIStateValue(levelKey_);
  int16_t message = GetMessage();
  // At the disabled level the message matters just for the hidden marker; the note range is
  // checked at the other levels, where a message outside it hides the tip.
  if (level == kLevelDisabled) return message == kHiddenTipMessage ? kControlHidden : kControlShown;
  bool note = message >= kFirstNoteMessage && message <= kLastNoteMessage;
  return note ? kControlShown : kControlHidden;
}

// The base class and tip_ refer to the same feature; the typed pointer is kept to reach
// GetMessage.
GFeatureTipWrapper::GFeatureTipWrapper(GFeatureTipFeature* feature, const GControlEntry* controls, int iconKind)
    : GWrapper(feature, controls), tip_(feature), iconKind_(iconKind) {}

GFeatureTipWrapper::~GFeatureTipWrapper() {
  if (cursor_ != nullptr) DestroyCursor(cursor_);
}

void GFeatureTipWrapper::InitControls() {
  // A page attached again keeps the cursor it loaded the first time.
  if (cursor_ == nullptr) cursor_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kTipCursorId));
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void GFeatureTipWrapper::UpdateState() { SetState(tip_->GetState()); }

int GFeatureTipWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && wParam == WPARAM(uint16_t(GetControlId(0)))) DrawButton(*item);
      return 0;
    }
    case WM_COMMAND:
      // Control ids arrive as 16 bits in the low word, so the wrapper's id is cut to the same
      // width before comparing.
      if (LOWORD(wParam) == uint16_t(GetControlId(0)) && HIWORD(wParam) == BN_CLICKED) ShowExplanation();
      ClaimCursor();
      return 0;
    case WM_SETCURSOR:
      // There is no control check here, so the caller has to route this message by control;
      // otherwise the tip's cursor would appear elsewhere too.
      ClaimCursor();
      return 0;
    default:
      return 0;
  }
}

void GFeatureTipWrapper::DrawButton(const DRAWITEMSTRUCT& item) const {
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  UINT bitmap = iconKind_ == kTipIconBulb ? (pressed ? kTipBulbPressedBitmapId : kTipBulbBitmapId)
                                          : (pressed ? kTipWarningPressedBitmapId : kTipWarningBitmapId);
  DrawControlBitmap(item.hwndItem, bitmap, 0, kAlignCentre, kDrawOnButtonFace);
  // The focus frame comes after the bitmap, which would otherwise paint over it.
  if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(item.hDC, &item.rcItem);
}

void GFeatureTipWrapper::ShowExplanation() const {
  RWWString text;
  RWWString caption;
  // A message without a string (0 among them) shows an empty text rather than no box.
  LoadResourceString(UINT(uint16_t(tip_->GetMessage())), text);
  LoadResourceString(kTipCaptionStringId, caption);
  ShowMessageBox(GetWindow(), text, caption, MB_ICONINFORMATION);
}

void GFeatureTipWrapper::ClaimCursor() const {
  if (cursor_ != nullptr) SetCursor(cursor_);
  // The page answers the cursor as set, so the system does not put its own back.
  if (GetWindow() != nullptr) SetWindowLongW(GetWindow(), DWL_MSGRESULT, 1);
}

// The wrapper owns the new feature, and the caller receives the wrapper to hand to a dialog.
GFeatureTipWrapper* NewFeatureTip(GUIContext* context, const GControlEntry* controls, uint16_t levelId,
                                  uint16_t messageId, int iconKind) {
  return new GFeatureTipWrapper(new GFeatureTipFeature(context, UIStateKey(levelId), UIStateKey(messageId)), controls,
                                iconKind);
}
