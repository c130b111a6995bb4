// Soft-font selection by PCL font ID, the text path, and the deletion of a soft font, with the
// state that keeps an unchanged selection from being sent again within a page.
#include "engine/pcl5e/pcl5e.h"

void GPcl5e::SelectFontById(int32_t id) {
  if (selectedFontId_ >= 0 && id == selectedFontId_) return;
  writer_.Template("#1B(%fA%A0X", {id});
  selectedFontId_ = int16_t(id);
}

void GPcl5e::SetTextPath(int32_t direction) {
  if (direction == textPath_) return;
  writer_.Template("#1B&c%fA%A0T", {direction});
  textPath_ = int8_t(direction);
}

void GPcl5e::DeleteFontById(int32_t id) {
  LeaveGL2(0);
  // The font ID, then "delete the soft font with that ID".
  writer_.Template("#1B*c%fA%A0d2F", {id});
  // The printer falls back to another font: the next selection must be sent.
  selectedFontId_ = -1;
}

void GPcl5e::ResetTextState() {
  selectedFontId_ = -1;
  textPath_ = 0;
}
