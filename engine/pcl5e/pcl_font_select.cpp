// Font selection for PCL text: printer-resident fonts by their select strings or disk IDs, bitmap
// and TrueType soft fonts by PCL font ID, the text path, the GL/2 label direction, and the
// deletion of a soft font, with the state that keeps an unchanged selection from being sent
// again within a page.
#include "engine/fonts/device_font_description.h"
#include "engine/fonts/font.h"
#include "engine/fonts/scaled_font.h"
#include "engine/fonts/text_string.h"
#include "engine/pcl5e/gl2_trigonometry.h"
#include "engine/pcl5e/pcl5e.h"
#include "engine/pcl5e/pcl5e_downloaded_font.h"
#include "engine/pcl5e/pcl_printer_advance.h"
#include "engine/pcl5e/pcl_select_command.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// What the current select string holds while a soft font is selected.
const char kNoFont[] = "No Font";
// The symbol set TrueType soft fonts are selected with before their ID (after ESC).
const char kTrueTypeSymbolSet[] = "(16A";
// The style commands of a simulated italic and bold, and their undoing (each after ESC).
const char kItalicOn[] = "(s1S";
const char kItalicOff[] = "(s0S";
const char kBoldHeavy[] = "(s4B";
const char kBoldOn[] = "(s3B";
const char kBoldOff[] = "(s0B";
// Above this font weight (of the instance asked for) the simulated bold asks for the heavier stroke.
constexpr uint16_t kHeavyBoldWeight = 700;

// The placeholders of a resident font's select string and what stands in their place: the
// height in points rounded to the quarter point, and the pitch 12000 / (A rounded to 25).
const char kHeightTemplate[] = "%f25 2/A+25/i25*100/%F2";
const char kPitchTemplate[] = "%f12000 25 2/A+25/i25*/%F2";
// A disk font: its height and pitch, then its alphanumeric ID (D = its length) given to the
// current font ID (operation 0), associated with the font (1) and selected as primary (2).
const char kDiskFontSize[] = "#1B(s%f12000 25 2/A+25/i25*/%F2h%f25 2/A+25/i25*100/%F2V";
const char kDiskFontIdOperations[][20] = {"#1B&n%fD1+%A0W%0", "#1B&n%fD1+%A0W#01", "#1B&n%fD1+%A0W#02"};
// Rotated disk fonts: the printer's font ID 999 for the disk font, made a GL/2 font by ID (each
// after ESC).
const char kDiskFontId999[] = "*c999D";
const char kDiskFontToGL2[] = "*c6F";
constexpr int32_t kDiskStorage = 2;
constexpr int16_t kDefaultAverageWidth = 50;

// Fonts of the flash and DIMM font lists: their select strings come from the font files the
// user imported, so they are data, not templates of the model's own.
constexpr int32_t kFlashStorage = 3;
constexpr int32_t kDimmStorage = 4;

bool IsImportedListFont(const GDeviceFontDescription& description) {
  const int32_t kind = description.GetStorageKind();
  return kind == kFlashStorage || kind == kDimmStorage;
}

// The height an imported font is selected at when its select string names none: without one
// the printer keeps the height the text before it left.  A fixed-size font goes at its list
// height (counted at 300 dpi, the resolution of the metrics files the lists come from), the one
// it was matched at; a scalable one at the text's height.
RWCString ImportedHeight(const GDeviceFontDescription& description) {
  if (description.GetScalableKind() != 0 || description.GetHeight() <= 0)
    return RWCString("#1B(s") + kHeightTemplate + "V";
  const int32_t centipoints = (int32_t(description.GetHeight()) * 7200 + 150) / 300;
  char text[32];
  std::snprintf(text, sizeof text, "#1B(s%d.%02dV", centipoints / 100, centipoints % 100);
  return RWCString(text);
}

// An imported font's select string as a template that writes its bytes as they stand: "%" and
// "#" become the byte escapes of the template language; only the placeholders keep their meaning.
RWCString ImportedSelectTemplate(const RWCString& select) {
  const std::string& text = select.std();
  std::string result;
  result.reserve(text.size() + 8);
  for (size_t at = 0; at < text.size();) {
    if (const char* placeholder = SelectPlaceholderAt(text, at)) {
      result += placeholder;
      at += std::char_traits<char>::length(placeholder);
      continue;
    }
    const char c = text[at++];
    if (c == '%') {
      result += "#25";
    } else if (c == '#') {
      result += "#23";
    } else {
      result += c;
    }
  }
  return RWCString(result.data(), result.size());
}

// What an imported font's PCL select string asks for, as the rest of a GL/2 SD command after its
// symbol set (kind 1): the spacing (2), pitch (3), height (4), posture (5), stroke weight (6) and
// typeface (7) of its ESC ( s command, then the terminator.  In a label the PCL escape itself
// would designate nothing; the attributes select the same font in GL/2.
RWCString LabelDefinitionOf(const RWCString& select) {
  const std::string& text = select.std();
  std::string result;
  const size_t at = text.find("\x1b(s");
  if (at != std::string::npos) {
    for (const SelectParameter& parameter : SelectCommandParameters(text, at)) {
      std::string value = parameter.value;
      if (value == kHeightPlaceholder) {
        value = kHeightTemplate;
      } else if (SelectPlaceholderAt(value, 0)) {
        value = kPitchTemplate;
      }
      const char lower = char(std::tolower(static_cast<unsigned char>(parameter.letter)));
      const char* kind = lower == 'p'   ? "2"
                         : lower == 'h' ? "3"
                         : lower == 'v' ? "4"
                         : lower == 's' ? "5"
                         : lower == 'b' ? "6"
                         : lower == 't' ? "7"
                                        : nullptr;
      if (kind && !value.empty()) result += std::string(",") + kind + "," + value;
    }
  }
  result += ";";
  return RWCString(result.data(), result.size());
}

void ReplaceFirst(RWCString& text, const char* placeholder, const char* replacement) {
  const size_t at = text.index(placeholder);
  if (at == RW_NPOS) return;
  text.replace(at, std::char_traits<char>::length(placeholder), replacement);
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
  printerAdvances_.Forget(id);
  if (id == currentFontId_) {
    currentSelectString_ = RWCString(kNoFont);
    currentFontId_ = 0;
  }
  // The printer falls back to another font: the next selection must be sent.
  selectedFontId_ = -1;
}

void GPcl5e::ResetTextState() {
  selectedFontId_ = -1;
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

void GPcl5e::SelectBitmapSoftFont(const GScaledFont& font, GPcl5eDownloadedFontProxy& record, int32_t encoding) {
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
    writer_.Escape(kTrueTypeSymbolSet);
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
      writer_.Escape(kItalicOn);
      simulatedItalic_ = 1;
    } else if (simulatedItalic_) {
      writer_.Escape(kItalicOff);
      simulatedItalic_ = 0;
    }
    if (bold) {
      writer_.Escape(font.GetSpecWeight() > kHeavyBoldWeight ? kBoldHeavy : kBoldOn);
      simulatedBold_ = 1;
    } else if (simulatedBold_) {
      writer_.Escape(kBoldOff);
      simulatedBold_ = 0;
    }
  } else {
    EnterGL2(0);
    writer_.Template("SD4,%f25 2/A+25/i25*100/%F2", {centipoints});
    writer_.Template("FI%fA%A0", {fontId});
  }
  SetLabelDirection(angle);
}

double GPcl5e::DevicePitchAdvance(const GFont& font) {
  if (currentFontId_ != 0 || currentSelectString_.std().find(kPitchTemplate) == std::string::npos) return 0.0;
  const int32_t quarterPoints = QuarterPointCentipoints(HeightInCentipoints(font.GetHeight()));
  if (quarterPoints <= 0 || resolutionX_ == 0) return 0.0;
  // The pitch goes out cut to two decimals: 14.50 points is 8.27 characters an inch, not 8.2759.
  const int64_t hundredths = int64_t(1200000) / quarterPoints;
  return hundredths > 0 ? double(resolutionX_) * 100.0 / double(hundredths) : 0.0;
}

GPcl5e::DeviceFontSelection GPcl5e::PrepareDeviceFont(const GFont& font, const GDeviceFontDescription& description,
                                                      int32_t symbolSet) const {
  DeviceFontSelection selection;
  selection.disk = description.GetStorageKind() == kDiskStorage;
  const RWCString& id = description.GetSelectString();
  if (selection.disk) {
    selection.select = RWCString(kDiskFontSize);
    for (const char* operation : kDiskFontIdOperations) selection.select += RWCString(operation) + id;
  } else {
    const bool imported = IsImportedListFont(description);
    selection.select = imported ? ImportedSelectTemplate(id) : id;
    ReplaceFirst(selection.select, kHeightPlaceholder, kHeightTemplate);
    ReplaceFirst(selection.select, kWidthPlaceholder, kPitchTemplate);
    ReplaceFirst(selection.select, kPitchPlaceholder, kPitchTemplate);
    if (imported && SelectStringHeight(id.std()).kind == SelectHeight::kNone)
      selection.select += ImportedHeight(description);
  }
  selection.height = GReal(float(font.GetHeight()));
  selection.symbolSet = GetSymbolSetValue(symbolSet == GEncoding::kUnicode ? GEncoding::kWindowsLatin1 : symbolSet);
  const bool scalable = description.GetScalableKind() == 1;
  selection.angle = scalable ? font.GetBaselineAngle().GetDegrees() : GReal(0.0f);
  selection.direction = scalable && font.IsVertical() == 1 ? -1 : 0;
  return selection;
}

void GPcl5e::StoreDeviceFont(const DeviceFontSelection& selection) {
  currentSelectString_ = selection.select;
  currentFontId_ = 0;
  currentHeight_ = selection.height;
  currentSymbolSet_ = selection.symbolSet;
  currentDirection_ = selection.direction;
}

void GPcl5e::SendDeviceFontSelectString(const GFont& font, const GDeviceFontDescription& description,
                                        const DeviceFontSelection& selection, bool forLabels) {
  const bool upright = selection.angle == GReal(0.0f);
  const RWCString& id = description.GetSelectString();
  // A select string picks the printer's font by its attributes, so the soft font selected by ID
  // before it is no longer the primary one: going back to that soft font must send its ID again.
  selectedFontId_ = -1;
  const int16_t averageWidth = font.GetAverageWidth();
  // C tells the string where it runs: 1 in GL/2, for the labels of turned text and of the
  // characters a clip cuts, upright or not, which need the font in GL/2's terms.
  const std::initializer_list<int32_t> variables = {
      HeightInCentipoints(font.GetHeight()), int32_t(float(resolutionX_) * GetPageScale().GetX().ToFloat()),
      upright && !forLabels ? 0 : 1, int32_t(id.length()), averageWidth ? averageWidth : kDefaultAverageWidth};
  if (selection.disk) {
    // The ID is data from the font list: its bytes go out as they stand, never as a template.
    writer_.Template(kDiskFontSize, variables);
    for (const char* operation : kDiskFontIdOperations) {
      writer_.Template(operation);
      writer_.Raw(reinterpret_cast<const uint8_t*>(id.data()), int32_t(id.length()));
    }
  } else if (IsImportedListFont(description) && (forLabels || !upright)) {
    // The SD command is open after its symbol set: the font's attributes complete it.
    writer_.Template(LabelDefinitionOf(id).data(), variables);
  } else {
    writer_.Template(selection.select.data(), variables);
  }
  if (!upright && selection.disk) {
    LeaveGL2(0);
    writer_.Escape(kDiskFontToGL2);
    EnterGL2(0);
    writer_.Template("FI999;");
  }
}

void GPcl5e::SelectDeviceFont(const GFont& font, const GDeviceFontDescription& description, int32_t symbolSet) {
  const DeviceFontSelection selection = PrepareDeviceFont(font, description, symbolSet);
  if (selection.select == currentSelectString_ && selection.height == currentHeight_ &&
      selection.symbolSet == currentSymbolSet_ && selection.direction == currentDirection_ &&
      int32_t(selection.angle.ToFloat()) == int32_t(labelAngle_.ToFloat())) {
    SetLabelDirection(selection.angle);
    return;
  }
  StoreDeviceFont(selection);
  const bool upright = selection.angle == GReal(0.0f);
  if (upright) {
    LeaveGL2(0);
    SendSymbolSet(selection.symbolSet);
  } else if (selection.disk) {
    LeaveGL2(0);
    writer_.Escape(kDiskFontId999);
  } else {
    EnterGL2(0);
    writer_.Template("SD1,%fA%A0", {selection.symbolSet});
  }
  if (upright) {
    LeaveGL2(0);
  } else {
    EnterGL2(0);
  }
  SendDeviceFontSelectString(font, description, selection, false);
  SetLabelDirection(selection.angle);
}

void GPcl5e::SelectDeviceFontForLabels(const GFont& font, const GDeviceFontDescription& description,
                                       int32_t symbolSet) {
  const DeviceFontSelection selection = PrepareDeviceFont(font, description, symbolSet);
  StoreDeviceFont(selection);
  if (selection.disk) {
    LeaveGL2(0);
    writer_.Escape(kDiskFontId999);
  } else {
    EnterGL2(0);
    writer_.Template("SD1,%fA%A0", {selection.symbolSet});
  }
  if (selection.angle != GReal(0.0f)) EnterGL2(0);
  SendDeviceFontSelectString(font, description, selection, true);
}
