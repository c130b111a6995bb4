// Soft-font selection (bitmap and TrueType soft fonts, by PCL font ID), the text path, the GL/2
// label direction, and the deletion of a soft font, with the state that keeps an unchanged
// selection from being sent again within a page.
#include "engine/fonts/font.h"
#include "engine/pcl5e/gl2trig.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5edownloadedfont.h"

#include <string>

namespace {

// What the current select string holds while a soft font is selected.
const char kNoFont[] = "No Font";
// The symbol set TrueType soft fonts are selected with before their ID.
const char kTrueTypeSymbolSet[] = "\x1b(16A";
// The style commands of a simulated italic and bold, and their undoing.
const char kItalicOn[] = "\x1b(s1S";
const char kItalicOff[] = "\x1b(s0S";
const char kBoldHeavy[] = "\x1b(s4B";
const char kBoldOn[] = "\x1b(s3B";
const char kBoldOff[] = "\x1b(s0B";
// Above this spec weight the simulated bold asks for the heavier stroke.
constexpr uint16_t kHeavyBoldWeight = 700;

void Send(GPclWriter& writer, const char* bytes) {
  writer.Raw(reinterpret_cast<const uint8_t*>(bytes), int32_t(std::char_traits<char>::length(bytes)));
}

}  // namespace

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
  if (id == currentFontId_) {
    currentSelectString_ = RWCString(kNoFont);
    currentFontId_ = 0;
  }
  // The printer falls back to another font: the next selection must be sent.
  selectedFontId_ = -1;
}

void GPcl5e::ResetTextState() {
  selectedFontId_ = -1;
  textPath_ = 0;
  currentSelectString_ = RWCString();
  currentFontId_ = 0;
  currentSymbolSet_ = 0;
  simulatedItalic_ = 0;
  simulatedBold_ = 0;
}

void GPcl5e::SetLabelDirection(GReal angle) {
  if (angle == labelAngle_) return;
  EnterGL2(0);
  if (angle == GReal(0.0f)) {
    writer_.Template("DI");
    LeaveGL2(0);
  } else {
    const int32_t tenths = int32_t(angle.ToFloat() * 10.0f);
    // 32768 stands for 1.0 in the sine table; DI takes the direction at a quarter of it.
    writer_.Template("SB0");
    writer_.Template("DI%fA%A0,%fB%A0", {PclCosine(tenths) / 4, PclSine(tenths) / 4});
  }
  labelAngle_ = angle;
}

int32_t GPcl5e::HeightInCentipoints(int16_t height) {
  if (resolutionY_ == 0) return 0;
  const GReal scale = GetPageScale().GetY();
  return int32_t(float(height) * 7200.0f / float(resolutionY_) * scale.ToFloat());
}

void GPcl5e::UpdateSoftFontState(int32_t fontId, GReal height, uint16_t symbolSet, int16_t direction) {
  if (fontId == currentFontId_ && height == currentHeight_ && symbolSet == currentSymbolSet_ &&
      direction == currentDirection_) {
    return;
  }
  currentSelectString_ = RWCString(kNoFont);
  currentFontId_ = fontId;
  currentHeight_ = height;
  currentSymbolSet_ = symbolSet;
  currentDirection_ = direction;
}

void GPcl5e::SelectBitmapSoftFont(const GFont& font, GPcl5eDownloadedFontProxy& record, int32_t encoding) {
  const int32_t fontId = record.GetFontId();
  UpdateSoftFontState(fontId, GReal(float(font.GetHeight())), GetSymbolSetValue(encoding), currentDirection_);
  LeaveGL2(0);
  SelectFontById(fontId);
}

void GPcl5e::SelectTrueTypeSoftFont(const GFont& font, GPcl5eDownloadedFontProxy& record, int32_t encoding) {
  const int32_t fontId = record.GetFontId();
  const int16_t direction = font.IsVertical() == 1 ? -1 : 0;
  UpdateSoftFontState(fontId, GReal(float(font.GetHeight())), GetSymbolSetValue(encoding), direction);
  const bool bold = font.GetWeight() < font.GetSpecWeight();
  const bool italic = !font.IsItalic() && font.GetSpecItalic() != 0;
  const GReal angle = font.GetBaselineAngle().GetDegrees();
  const int32_t centipoints = HeightInCentipoints(font.GetHeight());
  if (angle == GReal(0.0f)) {
    LeaveGL2(0);
    Send(writer_, kTrueTypeSymbolSet);
    if (font.IsFixedPitch()) {
      const int32_t dots = int32_t(float(resolutionX_) * GetPageScale().GetX().ToFloat());
      // An average width of 0 gets the template interpreter's answer for a division by zero.
      writer_.Template("#1B(s0p%fAB/%F2h%f25 2/C+25/i25*100/%F2V", {dots, font.GetAverageWidth(), centipoints});
    } else {
      writer_.Template("#1B(s1p%f25 2/A+25/i25*100/%F2V", {centipoints});
    }
    SetTextPath(direction);
    SelectFontById(fontId);
    if (italic) {
      Send(writer_, kItalicOn);
      simulatedItalic_ = 1;
    } else if (simulatedItalic_) {
      Send(writer_, kItalicOff);
      simulatedItalic_ = 0;
    }
    if (bold) {
      Send(writer_, font.GetSpecWeight() > kHeavyBoldWeight ? kBoldHeavy : kBoldOn);
      simulatedBold_ = 1;
    } else if (simulatedBold_) {
      Send(writer_, kBoldOff);
      simulatedBold_ = 0;
    }
  } else {
    EnterGL2(0);
    writer_.Template("SD4,%f25 2/A+25/i25*100/%F2", {centipoints});
    writer_.Template("FI%fA%A0", {fontId});
  }
  SetLabelDirection(angle);
}
