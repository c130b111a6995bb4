// The preview's feature, the settings it captures, its clicks and its cursor.  The drawing is
// in preview_drawing.cpp.
#include "ui/pages/document/preview.h"

#include "engine/core/media.h"
#include "ui/pages/document/booklet_feature.h"
#include "ui/pages/document/common_controls.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/orientation.h"
#include "ui/pages/document/paper_size_feature.h"
#include "ui/pages/document/watermark_features.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

#include <algorithm>

namespace {

constexpr GControlEntry kPreviewControls[] = {{kPreviewControl, kPreviewHelpId}, {0, 0}};

constexpr int16_t kLetter = 1;
constexpr int32_t kOutputBinKey = 248;
constexpr int32_t kTonerSavingKey = 252;
constexpr int32_t kPageBordersKey = 267;
constexpr int32_t kPageOrderKey = 268;
constexpr int32_t kScaleToFitKey = 271;
constexpr int32_t kStapleKey = 278;
constexpr int32_t kColourModeKey = 296;
constexpr int32_t kDuplexUnitKey = 308;
constexpr int32_t kManualDuplexKey = 245;
constexpr int32_t kOutputUnitKey = 316;
constexpr int32_t kMirrorKey = 575;
constexpr int32_t kNegativeKey = 576;
constexpr int32_t kLongStapleKey = 612;
constexpr int32_t kBookletMakerKey = 982;
constexpr int16_t kRightBinding = 2;
constexpr int16_t kAccessoryBin = 4;

// Settings whose change redraws the picture, besides those of the owned features.
constexpr int32_t kShownKeys[] = {248, 249, 252, 266, 267, 268, 269, 270, 271, 272,
                                  278, 279, 280, 296, 323, 324, 382, 575, 576, 612};

int16_t Read(GAttributeCursor& cursor, int32_t key, int16_t otherwise = 0) {
  int16_t value = otherwise;
  cursor.GetValue(key, &value);
  return value;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

GPreviewFeature::GPreviewFeature(GUIContext* context)
    : GFeature(context),
      binding_(new GDuplexBindingFeature(context)),
      orientation_(new GOrientationFeature(context)),
      paperSize_(new GPaperSizeFeature(context)),
      watermark_(new GWatermarkFeature(context)),
      resolution_(context->GetDefaultResolution()) {
  watermark_->BeginEdit();
  context->GetUIStateCursor().AddValue(1, UIStateKey(kUIStatePreviewMenu));
}

GPreviewFeature::~GPreviewFeature() {
  delete binding_;
  delete orientation_;
  delete paperSize_;
  delete watermark_;
}

int GPreviewFeature::IsChanged() {
  if (binding_->IsChanged() || orientation_->IsChanged() || paperSize_->IsChanged()) return 1;
  if (watermark_->IsChanged()) return 1;
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : kShownKeys) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

bool GPreviewFeature::PaperSize(int16_t paperId, int32_t angle, GPreviewSize* size) {
  GAttributeCursor capabilities = GetContext()->GetCapabilitiesCursor();
  const uint16_t resolution = uint16_t(resolution_);
  GMedia* media = capabilities.FindMedia(paperId, angle, resolution);
  if (media == nullptr) media = capabilities.FindMedia(kLetter, angle, resolution);
  if (media == nullptr) return false;
  size->width = media->GetPaperSize().x;
  size->height = media->GetPaperSize().y;
  return size->width > 0 && size->height > 0;
}

GPreviewWrapper::GPreviewWrapper(GPreviewFeature* feature) : GWrapper(feature, kPreviewControls) {}

void GPreviewWrapper::InitControls() {
  // A cursor of the resource module is shared: loaded once, never destroyed.
  if (cursor_ == nullptr) cursor_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kPreviewCursorId));
  settings_.resolution = Feature()->GetResolution();
  pageAreaPixels_ = labelRect_ = RECT{0, 0, 0, 0};
  GPreviewSize letter;
  referenceExtent_ = 0;
  if (Feature()->PaperSize(kLetter, 0, &letter)) {
    const int32_t longSide = std::max(letter.width, letter.height);
    const int32_t shortSide = std::min(letter.width, letter.height);
    referenceExtent_ = std::max(longSide, 2 * shortSide);
  }
}

void GPreviewWrapper::Update(int) {
  GPreviewFeature* feature = Feature();
  GUIContext* context = feature->GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  GPreviewSettings& s = settings_;

  GAttributeCursor nup = context->GetSettingsCursor();
  const bool hasNup = nup.EnterComposite(kNupItemKey) != 0;
  s.pagesPerSheet = hasNup ? Read(nup, kPagesPerSheetKey, 1) : 1;
  s.pageBorders = hasNup && Read(nup, kPageBordersKey) == 1;
  s.pageOrder = hasNup ? Read(nup, kPageOrderKey) : 0;

  const int16_t colourMode = Read(settings, kColourModeKey);
  s.grey = colourMode == 1 || colourMode == 3;
  s.lighter = Read(settings, kTonerSavingKey) == 1;
  s.inverted = Read(settings, kNegativeKey) == 1;
  s.mirrored = Read(settings, kMirrorKey) == 1;

  RWCString outputUnit;
  settings.GetString(kOutputUnitKey, &outputUnit);
  s.accessoryMark = outputUnit == RWCString("DBM-80") && Read(settings, kOutputBinKey) == kAccessoryBin;
  s.staple = Read(settings, kStapleKey) == 1 ||
             (!s.accessoryMark && outputUnit == RWCString("Multifunction_Finish") &&
              Read(settings, kBookletMakerKey) == 1);
  s.longStaple = Read(settings, kLongStapleKey) == 1;
  const int16_t paperCode = Read(settings, kPaperSizeKey, kLetter);
  s.simpleLayout = IsSimplexOnlySize(paperCode) != 0;
  s.angle = feature->GetOrientation()->GetValue();
  s.scale = Read(settings, kScaleKey, 100);
  s.printOn = Read(settings, kPrintOnKey) == 1;
  s.scaleToFit = Read(settings, kScaleToFitKey) == 1;
  const bool duplex = Read(settings, kDuplexUnitKey) != 0 || Read(settings, kManualDuplexKey) != 0;
  s.binding = duplex ? feature->GetBinding()->GetValue() : 0;
  s.watermarkFirstPageOnly = Read(settings, kWatermarkPagesKey) == 1;
  const int16_t bookletBinding = Read(settings, kBookletKey);
  s.bookletPaper = bookletBinding != 0 ? Read(settings, kBookletPaperKey) : 0;
  s.bookletRightBinding = bookletBinding == kRightBinding;
  s.resolution = feature->GetResolution();

  s.paperFound = feature->PaperSize(paperCode, s.angle, &s.paper);
  if (s.printOn) feature->PaperSize(Read(settings, kPrintOnSizeKey, kLetter), s.angle, &s.printOnPaper);
  if (s.bookletPaper != 0) {
    s.paperFound = feature->PaperSize(s.bookletPaper, s.angle, &s.paper);
    s.pagesPerSheet = 2;
  }
  CaptureWatermark();
}

void GPreviewWrapper::CaptureWatermark() {
  GWatermarkFeature* watermark = Feature()->GetWatermark();
  const int16_t state = watermark->GetEditState();
  // Outside the Watermark Details dialog the working watermark follows the choice of the
  // Effects tab: a different current name reloads it.
  const bool editing = state == kEditNewStarted || state == kEditNewTyped || state == kEditExistingChanged;
  if (!editing && watermark->GetName().std() != watermark->GetCurrentName().std()) watermark->BeginEdit();

  GPreviewWatermark& w = settings_.watermark;
  w = GPreviewWatermark();
  const RWCString name = watermark->GetName();
  const RWCString message = watermark->GetMessage();
  const bool newOne = watermark->GetEditState() == kEditNewStarted || watermark->GetEditState() == kEditNewTyped;
  if (name.isNull() || watermark->GetWorking() == nullptr) return;
  if (newOne && (message.isNull() || message.std() == watermarks::NoWatermarkText().std())) return;
  w.shown = true;
  w.message = watermarks::ToWide(message).std();
  w.face = watermarks::ToWide(watermark->GetFace()).std();
  w.charSet = uint8_t(watermark->GetCharacterSet());
  w.style = watermark->GetStyle();
  w.points = watermark->GetSize();
  w.angleMode = watermark->GetAngleMode();
  w.angle = watermark->GetAngle();
  w.shade = ShadeValue(ShadeName(watermark->GetShading()));
  w.colour = WatermarkColourName(watermark->GetRed(), watermark->GetGreen(), watermark->GetBlue());
}

void GPreviewWrapper::UpdateState() { SetState(Feature()->GetState()); }

void GPreviewWrapper::Refresh(int force) {
  UpdateState();
  if (!force && !Feature()->IsChanged()) return;
  Update(force);
  if (Control() != nullptr) InvalidateRect(Control(), nullptr, FALSE);
}

GPreviewLayout GPreviewWrapper::LayOut(int32_t controlWidth, int32_t controlHeight) const {
  GPreviewInput input;
  const GPreviewSettings& s = settings_;
  input.controlWidth = controlWidth;
  input.controlHeight = controlHeight;
  input.referenceExtent = referenceExtent_;
  input.paper = s.paper;
  input.printOn = s.printOn;
  input.printOnPaper = s.printOnPaper;
  input.scaleToFit = s.scaleToFit;
  input.scale = s.scale;
  input.pagesPerSheet = s.pagesPerSheet;
  input.pageOrder = s.pageOrder;
  input.angle = s.angle;
  input.bookletPaper = s.bookletPaper;
  input.bookletRightBinding = s.bookletRightBinding;
  input.binding = s.binding;
  input.staple = s.staple;
  input.longStaple = s.longStaple;
  input.resolution = s.resolution;
  // Without a medium, not even Letter's, nothing can be laid out: the control stays empty.
  if (!s.paperFound) input.paper = GPreviewSize{};
  return LayOutPreview(input);
}

bool GPreviewWrapper::IsReadOnly() const { return (GetFeature()->GetAccess() & 1) != 0; }

POINT GPreviewWrapper::PointerInControl() const {
  POINT point{0, 0};
  GetCursorPos(&point);
  if (Control() != nullptr) ScreenToClient(Control(), &point);
  return point;
}

int GPreviewWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && int32_t(item->CtlID) == kPreviewControl && item->itemAction == ODA_DRAWENTIRE) Draw(*item);
      return 0;
    }
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wParam) != Control()) return 0;
      const POINT point = PointerInControl();
      const bool overPicture = Inside(pageAreaPixels_, point) || Inside(labelRect_, point);
      SetCursor(overPicture && !IsReadOnly() && cursor_ != nullptr ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
      // The page answers the cursor as set, so that the system does not put its own back.
      if (GetWindow() != nullptr) SetWindowLongW(GetWindow(), DWL_MSGRESULT, 1);
      return 1;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) != Control()) return 0;
      GetFeature()->GetContext()->GetUIStateCursor().SetValue(UIStateKey(kUIStatePreviewMenu), 0);
      return 1;
    case WM_COMMAND: {
      if (LOWORD(wParam) != kPreviewControl || HIWORD(wParam) != BN_CLICKED || IsReadOnly()) return 0;
      const POINT point = PointerInControl();
      if (Inside(pageAreaPixels_, point)) {
        GOrientationFeature* orientation = Feature()->GetOrientation();
        const int16_t angle = orientation->GetValue();
        orientation->SetValue(angle == kPortrait || angle == kRotatedPortrait ? kLandscape : kPortrait);
        orientation->FlipDuplexMode();
        return 1;
      }
      if (Inside(labelRect_, point)) {
        GAttributeCursor settings = GetFeature()->GetContext()->GetSettingsCursor();
        int16_t units = Read(settings, kSizeUnitsKey);
        if (units != 1 && units != 2) units = LocaleMeasuresInInches() ? 1 : 2;
        settings.SetValue(kSizeUnitsKey, units == 1 ? 2 : 1);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

GWrapper* NewPreviewWrapper(GUIContext& context) { return new GPreviewWrapper(new GPreviewFeature(&context)); }
