// The preview's feature, the settings it captures, its clicks and its cursor.  The drawing is
// in preview_drawing.cpp.
#include "ui/pages/document/preview.h"

#include "engine/core/attribute_keys.h"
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

// Turns the current print settings into a snapshot for the picture and turns clicks on the picture
// back into settings. Refresh asks the feature whether anything shown has changed, Update copies
// the values into settings_, and the invalidated control is later drawn from that copy alone.
// Drawing leaves behind the page and label rectangles, which the cursor and click handling test
// the pointer against. A click only writes a setting and does not repaint, so the picture follows
// at the next Refresh. InitControls has to run before the first drawing, because the layout needs
// its reference extent.
constexpr GControlEntry kPreviewControls[] = {{kPreviewControl, kPreviewHelpId}, {0, 0}};

constexpr int16_t kLetter = 1;
constexpr int16_t kRightBinding = 2;
constexpr int16_t kAccessoryBin = 4;

// Settings whose change redraws the picture, besides those of the owned features.
constexpr int32_t kShownKeys[] = {248, 249, 252, 266, 267, 268, 269, 270, 271, 272,
                                  278, 279, 280, 296, 323, 324, 382, 575, 576, 612};

// The result starts as the fallback, so the caller gets that back whenever GetValue writes
// nothing.
int16_t Read(GAttributeCursor& cursor, int32_t key, int16_t otherwise = 0) {
  int16_t value = otherwise;
  cursor.GetValue(key, &value);
  return value;
}

// Left and top edges count, right and bottom do not. The zero rectangle held before the first
// drawing therefore contains no point, and a click then hits nothing.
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

// The owned features answer for their own settings and kShownKeys covers the rest. A setting newly
// read by Update must be covered by one of the two, or its change stays unseen until a forced
// Refresh.
int GPreviewFeature::IsChanged() {
  if (binding_->IsChanged() || orientation_->IsChanged() || paperSize_->IsChanged()) return 1;
  if (watermark_->IsChanged()) return 1;
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : kShownKeys) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

// Without any medium *size is left as it was; with an empty medium it is overwritten and the
// result is still false. Callers must go by the result, not by the size.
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
    // Leaves room for two upright Letter pages side by side. A Letter of 5100 by 6600 dots gives
    // max(6600, 2 * 5100) = 10200. Without a Letter medium the extent stays 0.
    referenceExtent_ = std::max(longSide, 2 * shortSide);
  }
}

void GPreviewWrapper::Update(int) {
  GPreviewFeature* feature = Feature();
  GUIContext* context = feature->GetContext();
  GAttributeCursor settings = context->GetSettingsCursor();
  GPreviewSettings& s = settings_;

  // A second cursor, because EnterComposite moves it into the group; the keys read through
  // settings below are looked up from where that cursor started.
  GAttributeCursor nup = context->GetSettingsCursor();
  const bool hasNup = nup.EnterComposite(keys::document::kPagesPerSheetGroup) != 0;
  s.pagesPerSheet = hasNup ? Read(nup, keys::document::kPagesPerSheet, 1) : 1;
  s.pageBorders = hasNup && Read(nup, keys::document::kPageBorders) == 1;
  s.pageOrder = hasNup ? Read(nup, keys::document::kPageOrder) : 0;

  const int16_t colourMode = Read(settings, keys::document::kColorMode);
  s.grey = colourMode == 1 || colourMode == 3;
  s.lighter = Read(settings, keys::document::kTonerSaving) == 1;
  s.inverted = Read(settings, keys::postscript::kNegative) == 1;
  s.mirrored = Read(settings, keys::postscript::kMirror) == 1;

  RWCString outputUnit;
  settings.GetString(keys::options::kSelectedOutputUnit, &outputUnit);
  s.accessoryMark = outputUnit == RWCString("DBM-80") && Read(settings, keys::document::kOutputBin) == kAccessoryBin;
  // Reads accessoryMark, so it has to follow the line that sets it. The booklet maker counts as a
  // staple only with this one output unit.
  s.staple = Read(settings, keys::pages::kStaple) == 1 ||
             (!s.accessoryMark && outputUnit == RWCString("Multifunction_Finish") &&
              Read(settings, keys::pages::kBookletMaker) == 1);
  s.longStaple = Read(settings, keys::pages::kLongStaple) == 1;
  const int16_t paperCode = Read(settings, keys::document::kPaperCode, kLetter);
  s.simpleLayout = IsSimplexOnlySize(paperCode) != 0;
  s.angle = feature->GetOrientation()->GetValue();
  s.scale = Read(settings, keys::document::kScalePercent, 100);
  s.printOn = Read(settings, keys::document::kFitToSize) == 1;
  s.scaleToFit = Read(settings, keys::document::kScaleToFit) == 1;
  const bool duplex =
      Read(settings, keys::options::kDuplexUnit) != 0 || Read(settings, keys::options::kManualDuplex) != 0;
  // Without a duplex unit or manual duplex the binding is 0, whatever the binding feature still
  // holds.
  s.binding = duplex ? feature->GetBinding()->GetValue() : 0;
  s.watermarkFirstPageOnly = Read(settings, keys::job::kPeripheralSource) == 1;
  const int16_t bookletBinding = Read(settings, keys::document::kBooklet);
  s.bookletPaper = bookletBinding != 0 ? Read(settings, keys::pages::kBookletPaper) : 0;
  s.bookletRightBinding = bookletBinding == kRightBinding;
  s.resolution = feature->GetResolution();

  // The medium is looked up at s.angle, so the orientation must have been captured already. On
  // failure s.paper may still hold the previous paper, which is why LayOut checks paperFound.
  s.paperFound = feature->PaperSize(paperCode, s.angle, &s.paper);
  if (s.printOn) feature->PaperSize(Read(settings, keys::document::kFitPaperCode, kLetter), s.angle, &s.printOnPaper);
  // Comes last because a booklet overrides what was captured above: with four pages per sheet set,
  // the snapshot still ends up with 2, and both the paper and paperFound are those of the booklet
  // paper.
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
  // Reloading only on a different name keeps repeated captures from restarting the edit. While a
  // watermark is being edited it is left alone, so the picture shows the unsaved changes.
  if (!editing && watermark->GetName().std() != watermark->GetCurrentName().std()) watermark->BeginEdit();

  GPreviewWatermark& w = settings_.watermark;
  // Cleared first, so that each early return below leaves shown false and no text of the previous
  // watermark.
  w = GPreviewWatermark();
  const RWCString name = watermark->GetName();
  const RWCString message = watermark->GetMessage();
  // The edit state is asked for again instead of using the earlier copy, since BeginEdit may have
  // run in between.
  const bool newOne = watermark->GetEditState() == kEditNewStarted || watermark->GetEditState() == kEditNewTyped;
  if (name.isNull() || watermark->GetWorking() == nullptr) return;
  // A new watermark stays hidden while its text is empty or still the placeholder. An existing one
  // with an empty message passes, and DrawWatermark skips it.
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

// The state is updated even when nothing is redrawn. The capture precedes the invalidation because
// the later WM_DRAWITEM reads only settings_. The background is not erased, as Draw fills the
// whole control itself.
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

// The button's click notification carries no position, so the pointer is asked for at the time of
// handling.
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
      // Only a request for the whole control draws; a mere focus or selection change leaves the
      // picture as it is.
      if (item != nullptr && int32_t(item->CtlID) == kPreviewControl && item->itemAction == ODA_DRAWENTIRE) Draw(*item);
      return 0;
    }
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wParam) != Control()) return 0;
      const POINT point = PointerInControl();
      const bool overPicture = Inside(pageAreaPixels_, point) || Inside(labelRect_, point);
      // The arrow is set explicitly too, otherwise the preview cursor would stay when the pointer
      // leaves the page or the label within the control.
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
      // Tested before the label, so a point lying in both rectangles turns the sheet.
      if (Inside(pageAreaPixels_, point)) {
        GOrientationFeature* orientation = Feature()->GetOrientation();
        const int16_t angle = orientation->GetValue();
        // Both portrait angles go to landscape and everything else to portrait. From the rotated
        // portrait the clicks give landscape, portrait, landscape, and the rotated angles are not
        // reached again.
        orientation->SetValue(angle == kPortrait || angle == kRotatedPortrait ? kLandscape : kPortrait);
        orientation->FlipDuplexMode();
        return 1;
      }
      if (Inside(labelRect_, point)) {
        GAttributeCursor settings = GetFeature()->GetContext()->GetSettingsCursor();
        int16_t units = Read(settings, keys::pages::kSizeUnits);
        // A value other than 1 or 2 means no choice yet, so the locale's unit is taken as the
        // current one and the click switches away from it: in an inch locale 0 becomes 1 and 2 is
        // stored.
        if (units != 1 && units != 2) units = LocaleMeasuresInInches() ? 1 : 2;
        settings.SetValue(keys::pages::kSizeUnits, units == 1 ? 2 : 1);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

GWrapper* NewPreviewWrapper(GUIContext& context) { return new GPreviewWrapper(new GPreviewFeature(&context)); }
