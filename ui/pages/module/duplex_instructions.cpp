// The manual-duplex instructions: the setting behind the first picture, and the pictures.
#include "ui/pages/module/duplex_instructions.h"

#include "engine/core/attribute_keys.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"

// Paints the dialog's three owner-drawn pictures on request, reading the paper path setting anew
// at each draw of the first to choose its bitmap.
int16_t GDuplexInstructionsFeature::GetStraightPaperPath() const {
  int16_t straight = 0;
  GetContext()->GetSettingsCursor().GetValue(keys::pages::kStraightPaperPath, &straight);
  return straight;
}

int GDuplexInstructionsWrapper::OnMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Focus and selection changes arrive with other action codes and are skipped, since the pictures
  // look the same in either state.
  if (item == nullptr || item->itemAction != ODA_DRAWENTIRE) return 0;
  UINT bitmap = 0;
  switch (INT(item->CtlID)) {
    case kTakeSheetsPictureId:
      // Only 0 shows the top bin; 1 or any other value shows the rear one.
      bitmap = instructions_->GetStraightPaperPath() == 0 ? kTakeFromTopBitmapId : kTakeFromRearBitmapId;
      break;
    case kLoadTrayPictureId:
      bitmap = kLoadTrayBitmapId;
      break;
    case kPressKeyPictureId:
      bitmap = kPressKeyBitmapId;
      break;
    default:
      // Leaving here keeps an unknown control from reaching the draw call with bitmap still 0.
      return 0;
  }
  DrawControlBitmap(item->hwndItem, bitmap, 0, kAlignCentre, kDrawPlain);
  return 0;
}
