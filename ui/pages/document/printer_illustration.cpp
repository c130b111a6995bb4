// The printer picture: its parts, the shared composition and the source chooser.
#include "ui/pages/document/printer_illustration.h"

#include "engine/core/attribute_keys.h"
#include "engine/core/value_attribute.h"
#include "ui/core/ui_module_interface.h"
#include "ui/pages/document/custom_paper_feature.h"
#include "ui/pages/document/paper_source_feature.h"
#include "ui/pages/framework/ui_context.h"
#include "ui/pages/framework/ui_resources.h"
#include "ui/pages/framework/ui_state.h"

namespace {

// The bin that GetBinValue reports while the settings hold no output configuration.
constexpr int16_t kDefaultBin = 2;

// The background of the printer picture: around it and in three closed pockets (the handle
// opening, the gap under the printer and the empty stand), all flooded with the dialog colour.
constexpr POINT kBackgroundPoints[] = {{0, 0}, {56, 138}, {30, 125}, {117, 26}};

// A rectangle in picture coordinates, with the origin already subtracted. Right and bottom are
// exclusive: kTray1Area holds x from 21 to 128 and y from 49 to 99.
struct Area {
  LONG left, top, right, bottom;
  bool Holds(LONG x, LONG y) const { return x >= left && x < right && y >= top && y < bottom; }
};
constexpr Area kTray1Area{21, 49, 129, 100};
constexpr Area kTray2Area{22, 93, 127, 122};
constexpr Area kTray250Area{24, 126, 126, 152};
constexpr Area kTray500Area{25, 126, 125, 159};

// Seeds for the flood in PaintParts, relative to the picture's origin. Only the connected area in
// the seed pixel's own colour turns green, so a seed must stay on the tray's face when the artwork
// changes.
constexpr POINT kTray1Point{86, 74};
constexpr POINT kTray2Point{85, 110};
constexpr POINT kOptionalTrayPoint{74, 135};
// PaintParts reads (0, 0) as "paint nothing", so no real part may use it as its seed.
constexpr POINT kNoPoint{0, 0};

HBITMAP LoadPicture(uint16_t id) { return LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id)); }

// UI-state values that hold handles and counts are no settings: they are written in place, so
// that an undo of the page's changes never brings back the id of a DC or bitmap already freed,
// and no constraint sees them change.
GValueAttribute* StateValue(GUIContext* context, uint16_t id, int16_t fallback) {
  // Without a context or UI-state composite there is nowhere to keep a value: ReadState then
  // answers its fallback and WriteState drops the content.
  if (!context || !context->GetUIStateComposite()) return nullptr;
  auto* value = DynCast<GValueAttribute>(context->FindUIStateItem(id));
  if (value) return value;
  value = new GValueAttribute(fallback, UIStateKey(id));
  context->AddUIStateItem(value);
  return value;
}

// Reading is not free of side effects: a value that does not exist yet is created with the
// fallback, so the reader and writer of an id should pass the same one.
int16_t ReadState(GUIContext* context, uint16_t id, int16_t fallback) {
  GValueAttribute* value = StateValue(context, id, fallback);
  return value ? value->GetValue() : fallback;
}

void WriteState(GUIContext* context, uint16_t id, int16_t fallback, int16_t content) {
  if (GValueAttribute* value = StateValue(context, id, fallback)) value->SetValue(content);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GPrinterIllustration

int GPrinterIllustration::HasOptionalTray() { return GetBitmapId() != kPrinterBitmap ? 1 : 0; }

// The installed unit's name alone decides the overlay. Any name but the two known ones yields the
// bare printer, which HasOptionalTray in turn reads as "no tray".
uint16_t GPrinterIllustration::GetBitmapId() {
  RWCString optional;
  GetContext()->GetSettingsCursor().GetString(keys::options::kOptionalSource, &optional);
  if (optional.std() == kTray500Name) return kTray500Bitmap;
  if (optional.std() == kTray250Name) return kTray250Bitmap;
  return kPrinterBitmap;
}

int16_t GPrinterIllustration::GetBinValue() {
  int16_t bin = kDefaultBin;
  return GetContext()->GetSettingsCursor().GetValue(keys::printer::kSelectedOutputConfiguration, &bin) ? bin
                                                                                                       : kDefaultBin;
}

// Works on the device context that Draw has just filled, since the colour to replace is read from
// the seed pixel itself. It must therefore run after the blit.
void GPrinterIllustration::PaintParts(const DRAWITEMSTRUCT& item) {
  POINT point = GetPartPoint(GetSelectedPart());
  if ((point.x == 0 && point.y == 0) || item.hDC == nullptr) return;
  POINT origin = GetOrigin();
  const INT x = INT(origin.x + point.x);
  const INT y = INT(origin.y + point.y);
  HBRUSH green = CreateSolidBrush(kChosenPartColour);
  if (green == nullptr) return;
  HGDIOBJ previous = SelectObject(item.hDC, green);
  ExtFloodFill(item.hDC, x, y, GetPixel(item.hDC, x, y), FLOODFILLSURFACE);
  // The brush has to leave the device context before it can be deleted.
  SelectObject(item.hDC, previous);
  DeleteObject(green);
}

// Rebuilds a handle-table id from two 16-bit state values, the low half at lowId and the high half
// at lowId + 1. The casts to uint16_t stop sign extension: the id 0x9000 is stored as -28672 and
// would otherwise widen to 0xFFFF9000 and be rejected below.
void* GPrinterIllustration::FindStateHandle(uint16_t lowId) {
  const uint32_t low = uint16_t(ReadState(GetContext(), lowId, 0));
  const uint32_t high = uint16_t(ReadState(GetContext(), uint16_t(lowId + 1), 0));
  const uint32_t id = low | (high << 16);
  // The context's table gives 16-bit ids; anything wider names no handle.
  return id > 0xFFFF ? nullptr : GetContext()->FindHandle(uint16_t(id));
}

// Replaces the table entry behind a pair of state values. The old id is removed first, and only if
// its high half is 0, because the table takes 16-bit ids. Callers delete the GDI object
// themselves, as Compose does before it stores the next bitmap.
void GPrinterIllustration::StoreStateHandle(uint16_t lowId, void* handle) {
  const uint16_t old = uint16_t(ReadState(GetContext(), lowId, 0));
  if (ReadState(GetContext(), uint16_t(lowId + 1), 0) == 0) GetContext()->RemoveHandle(old);
  const uint32_t id = GetContext()->AddHandle(handle);
  WriteState(GetContext(), lowId, 0, int16_t(id & 0xFFFF));
  WriteState(GetContext(), uint16_t(lowId + 1), 0, int16_t(id >> 16));
}

HBITMAP GPrinterIllustration::GetComposedBitmap() {
  return static_cast<HBITMAP>(FindStateHandle(kUIStateComposedBitmapLow));
}

HBITMAP GPrinterIllustration::GetDisplacedBitmap() {
  return static_cast<HBITMAP>(FindStateHandle(kUIStateDisplacedBitmapLow));
}

HDC GPrinterIllustration::GetMemoryDC() { return static_cast<HDC>(FindStateHandle(kUIStateMemoryDCLow)); }

int16_t GPrinterIllustration::GetUseCount() { return ReadState(GetContext(), kUIStateIllustrationCount, 0); }

// The fallback -1 equals no bitmap id, so the first Draw after a reset finds a mismatch and
// composes.
int16_t GPrinterIllustration::GetComposedId() { return ReadState(GetContext(), kUIStateComposedId, -1); }

void GPrinterIllustration::SetComposedBitmap(HBITMAP bitmap) { StoreStateHandle(kUIStateComposedBitmapLow, bitmap); }

void GPrinterIllustration::SetDisplacedBitmap(HBITMAP bitmap) { StoreStateHandle(kUIStateDisplacedBitmapLow, bitmap); }

void GPrinterIllustration::SetMemoryDC(HDC dc) { StoreStateHandle(kUIStateMemoryDCLow, dc); }

void GPrinterIllustration::SetUseCount(int16_t count) { WriteState(GetContext(), kUIStateIllustrationCount, 0, count); }

void GPrinterIllustration::SetComposedId(int16_t id) { WriteState(GetContext(), kUIStateComposedId, -1, id); }

// ---------------------------------------------------------------------------------------------
// GInputPicture

int GInputPicture::IsChanged() {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  for (int32_t key : {keys::job::kSource, keys::job::kLaterSource, keys::pages::kBackCoverSource,
                      UIStateKey(kUIStatePageSelector), keys::pages::kStandardInputConfiguration,
                      keys::pages::kSecondFeeder, keys::options::kOptionalSource, keys::options::kSelectedOutputUnit}) {
    if (settings.IsChanged(key)) return 1;
  }
  return 0;
}

// Both optional trays share one seed, as only one of them is laid over the printer at a time.
// Manual feed has no face of its own and lights up Tray 1.
POINT GInputPicture::GetPartPoint(int16_t part) {
  switch (part) {
    case kTray2Part:
      return kTray2Point;
    case kTray250Part:
    case kTray500Part:
      return HasOptionalTray() ? kOptionalTrayPoint : kNoPoint;
    case kTray1Part:
    case kManualFeedPart:
      return kTray1Point;
    default:
      return kNoPoint;
  }
}

// Takes client coordinates and moves them into the picture. The order of the tests matters because
// the areas of Tray 1 and Tray 2 overlap in rows 93 to 99: the point (50, 95) lies in both and
// goes to Tray 1. Manual feed is never returned, so it cannot be chosen by a click.
int16_t GInputPicture::HitTest(LONG x, LONG y) {
  POINT origin = GetOrigin();
  x -= origin.x;
  y -= origin.y;
  if (kTray1Area.Holds(x, y)) return kTray1Part;
  if (kTray2Area.Holds(x, y)) return kTray2Part;
  // The optional tray's area counts only while its overlay is shown; below the bare printer a
  // click hits nothing.
  const uint16_t bitmap = GetBitmapId();
  if (bitmap == kTray250Bitmap && kTray250Area.Holds(x, y)) return kTray250Part;
  if (bitmap == kTray500Bitmap && kTray500Area.Holds(x, y)) return kTray500Part;
  return kNoPart;
}

// Selector 0 reads the first source, 1 the later one and any other value the back cover's. A
// missing selector is created as 0. A missing source gives 0, for which GetPartPoint has no seed,
// so nothing is painted.
int16_t GInputPicture::GetSelectedPart() {
  GAttributeCursor state = GetContext()->GetUIStateCursor();
  int16_t page = 0;
  if (!state.GetValue(UIStateKey(kUIStatePageSelector), &page)) state.AddValue(0, UIStateKey(kUIStatePageSelector));
  const int32_t key = page == 0   ? keys::job::kSource
                      : page == 1 ? keys::job::kLaterSource
                                  : keys::pages::kBackCoverSource;
  int16_t source = 0;
  GetContext()->GetSettingsCursor().GetValue(key, &source);
  return source;
}

void GInputPicture::SelectPart(int16_t part) {
  GAttributeCursor settings = GetContext()->GetSettingsCursor();
  switch (GetUIStateValue(UIStateKey(kUIStatePageSelector))) {
    case 0: {
      settings.SetValue(keys::pages::kChosenSource, part);
      settings.SetValue(keys::job::kSource, part);
      int16_t differentFirst = 0;
      settings.GetValue(keys::job::kOwnFirstPageSource, &differentFirst);
      // Unless the first page has a source of its own, the choice goes on to the later pages and
      // the back cover. Clicking Tray 2 (part 1) on selector 0 then sets all four settings to 1;
      // with the flag set, only the first two. A missing flag counts as 0.
      if (differentFirst != 0) return;
      settings.SetValue(keys::job::kLaterSource, part);
      settings.SetValue(keys::pages::kBackCoverSource, part);
      return;
    }
    case 1:
      settings.SetValue(keys::job::kLaterSource, part);
      return;
    default:
      settings.SetValue(keys::pages::kBackCoverSource, part);
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// GPrinterIllustrationWrapper

GPrinterIllustrationWrapper::GPrinterIllustrationWrapper(GPrinterIllustration* picture, const GControlEntry* controls,
                                                         int selectable)
    : GWrapper(picture, controls), selectable_(selectable) {
  // The use count lives in the UI state, so it spans all wrappers of the context. The first one
  // clears any memory DC id left there, and each constructor is matched by the decrement in the
  // destructor.
  const int16_t count = int16_t(picture->GetUseCount() + 1);
  picture->SetUseCount(count);
  if (count == 1) picture->SetMemoryDC(nullptr);
}

GPrinterIllustrationWrapper::~GPrinterIllustrationWrapper() {
  // The picture can still be used here, since the base class that holds it is destroyed only after
  // this body.
  GPrinterIllustration* picture = Picture();
  const int16_t count = int16_t(picture->GetUseCount() - 1);
  picture->SetUseCount(count);
  if (count <= 0) {
    if (HDC memory = picture->GetMemoryDC()) {
      // A bitmap cannot be deleted while it is selected into a DC. Putting the displaced one back
      // frees the composed bitmap and returns it for deletion; only then may the DC go.
      HGDIOBJ composed = SelectObject(memory, picture->GetDisplacedBitmap());
      if (composed != nullptr) DeleteObject(composed);
      DeleteDC(memory);
    }
    // Nothing of the freed composition may be found by a picture made later in this context.
    picture->SetMemoryDC(nullptr);
    picture->SetComposedBitmap(nullptr);
    picture->SetDisplacedBitmap(nullptr);
    picture->SetComposedId(-1);
  }
  if (hand_ != nullptr) DestroyCursor(hand_);
}

GPrinterIllustration* GPrinterIllustrationWrapper::Picture() const {
  return static_cast<GPrinterIllustration*>(GetFeature());
}

HWND GPrinterIllustrationWrapper::Control() const { return ControlWindow(0); }

int GPrinterIllustrationWrapper::IsReadOnly() const { return (Picture()->GetAccess() & kUIAccessReadOnly) != 0; }

void GPrinterIllustrationWrapper::InitControls() {
  if (hand_ == nullptr) hand_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursor));
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  handShown_ = 0;
  // Fills the cached part and bitmap id before the first paint asks for them.
  Update(0);
  HWND control = Control();
  RECT box{0, 0, 0, 0};
  RECT bitmap{0, 0, 0, 0};
  if (control != nullptr) GetWindowRect(control, &box);
  GetBitmapRect(kPrinterBitmap, bitmap);
  bitmapWidth_ = int16_t(bitmap.right);
  bitmapHeight_ = int16_t(bitmap.bottom);
  GPrinterIllustration* picture = Picture();
  // Centres the picture in the control: a control 200 wide with a bitmap 150 wide gives x = 25.
  // The origin belongs to this picture alone, so it is set even when the composition below is
  // already shared.
  picture->SetOrigin(int16_t((box.right - box.left - bitmapWidth_) / 2),
                     int16_t((box.bottom - box.top - bitmapHeight_) / 2));
  // Another picture of the context has already built the composition, so this one uses it.
  if (picture->GetMemoryDC() || picture->GetComposedBitmap() || picture->GetDisplacedBitmap()) return;
  HDC screen = GetDC(control);
  if (screen == nullptr) return;
  HDC memory = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with that would be monochrome too.
  HBITMAP composed = memory != nullptr ? CreateCompatibleBitmap(screen, bitmapWidth_, bitmapHeight_) : nullptr;
  ReleaseDC(control, screen);
  // On failure nothing is stored: Draw sees no memory DC and leaves the picture blank, and a later
  // InitControls can try again.
  if (memory == nullptr || composed == nullptr) {
    if (composed != nullptr) DeleteObject(composed);
    if (memory != nullptr) DeleteDC(memory);
    return;
  }
  picture->SetMemoryDC(memory);
  picture->SetComposedBitmap(composed);
  // SelectObject hands back the DC's own initial bitmap, which must be kept so that Compose and
  // the destructor can take the composed one out.
  picture->SetDisplacedBitmap(static_cast<HBITMAP>(SelectObject(memory, composed)));
  wantedBitmap_ = 0;
}

void GPrinterIllustrationWrapper::Refresh(int force) {
  if (!force && !Picture()->IsChanged()) return;
  Update(force);
  // Only asks for a repaint, without erasing. The WM_DRAWITEM that follows lets Draw recompose if
  // the wanted bitmap differs from the shared one.
  if (HWND control = Control()) InvalidateRect(control, nullptr, FALSE);
}

void GPrinterIllustrationWrapper::Update(int) {
  selectedPart_ = Picture()->GetSelectedPart();
  wantedBitmap_ = Picture()->GetBitmapId();
}

void GPrinterIllustrationWrapper::Store() { Picture()->SelectPart(selectedPart_); }

void GPrinterIllustrationWrapper::UpdateState() { SetState(Picture()->GetState()); }

int GPrinterIllustrationWrapper::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t control = GetControlId(0);
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // Only requests to draw the whole button are served; changes of focus or pressed state leave
    // the picture as it is.
    if (LOWORD(wParam) != control || item == nullptr || item->itemAction != ODA_DRAWENTIRE) return 0;
    Draw(*item);
    // The green comes after Draw, whose blit covers the whole picture and would wipe it out. A
    // source chosen by paper type names no tray to paint.
    if (selectable_ && selectedPart_ != kSourceByPaperType) Picture()->PaintParts(*item);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == control && HIWORD(wParam) == BN_CLICKED && selectable_ &&
      !IsReadOnly()) {
    // BN_CLICKED carries no coordinates, so the pointer is asked for its position.
    POINT point = PointerPosition();
    const int16_t part = Picture()->HitTest(point.x, point.y);
    if (part != kNoPart) {
      // Store writes selectedPart_, so the member has to be set first.
      selectedPart_ = part;
      Store();
      if (HWND window = Control()) InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
  }
  // Clicks that hit no tray and all other commands also arrive here and refresh the cursor, but
  // return 0 so that they stay open to other handlers.
  if ((message == WM_SETCURSOR || message == WM_COMMAND) && selectable_) {
    POINT point = PointerPosition();
    UpdateCursor(point.x, point.y);
    // A dialog procedure passes its message result through DWL_MSGRESULT. The 1 tells Windows that
    // WM_SETCURSOR is done, so default handling does not replace the hand.
    if (GetWindow() != nullptr) SetWindowLongW(GetWindow(), DWL_MSGRESULT, 1);
    return message == WM_SETCURSOR ? 1 : 0;
  }
  return 0;
}

POINT GPrinterIllustrationWrapper::PointerPosition() const {
  POINT point{0, 0};
  HWND control = Control();
  // With an origin of zero or more, (-1, -1) lies outside every tray area and HitTest answers
  // kNoPart.
  if (control == nullptr || !GetCursorPos(&point) || !ScreenToClient(control, &point)) return POINT{-1, -1};
  return point;
}

// Acts only on a change between arrow and hand, which handShown_ remembers. A read-only picture
// never gets the hand, and if the cursor failed to load the arrow stays.
void GPrinterIllustrationWrapper::UpdateCursor(LONG x, LONG y) {
  const int16_t part = Picture()->HitTest(x, y);
  if (handShown_ && part == kNoPart) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    handShown_ = 0;
    return;
  }
  if (!handShown_ && part != kNoPart && !IsReadOnly() && hand_ != nullptr) {
    SetCursor(hand_);
    handShown_ = 1;
  }
}

void GPrinterIllustrationWrapper::Draw(const DRAWITEMSTRUCT& item) {
  GPrinterIllustration* picture = Picture();
  HDC memory = picture->GetMemoryDC();
  if (memory == nullptr || item.hDC == nullptr) return;
  // The composition is rebuilt lazily, and only when the shared bitmap shows something other than
  // this wrapper wants.
  if (picture->GetComposedId() != int16_t(wantedBitmap_)) Compose(memory);
  POINT origin = picture->GetOrigin();
  BitBlt(item.hDC, INT(origin.x), INT(origin.y), bitmapWidth_, bitmapHeight_, memory, 0, 0, SRCCOPY);
}

void GPrinterIllustrationWrapper::Compose(HDC memory) {
  GPrinterIllustration* picture = Picture();
  // Each composition starts from a fresh printer bitmap, since an overlay cannot be taken off
  // again. Loading comes first, so a failure leaves the old composition whole and its id
  // unchanged.
  HBITMAP printer = LoadPicture(kPrinterBitmap);
  if (printer == nullptr) return;
  // Selecting the displaced bitmap pushes the old composition out of the DC, without which it
  // could not be deleted.
  HGDIOBJ old = SelectObject(memory, picture->GetDisplacedBitmap());
  if (old != nullptr) DeleteObject(old);
  picture->SetComposedBitmap(printer);
  picture->SetDisplacedBitmap(static_cast<HBITMAP>(SelectObject(memory, printer)));

  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (face != nullptr) {
    HGDIOBJ previous = SelectObject(memory, face);
    // Read once before the floods: the first one recolours (0, 0), and the other pockets must
    // still be matched against the original colour.
    const COLORREF background = GetPixel(memory, 0, 0);
    for (const POINT& point : kBackgroundPoints) {
      ExtFloodFill(memory, INT(point.x), INT(point.y), background, FLOODFILLSURFACE);
    }
    SelectObject(memory, previous);
    DeleteObject(face);
  }
  // The low two bits pick the overlay: 2200 has neither set, 2201 has bit 0 and 2202 only bit 1.
  // New bitmap ids must keep this pattern.
  if (wantedBitmap_ & 1) {
    Overlay(memory, kTray250Bitmap);
  } else if (wantedBitmap_ & 2) {
    Overlay(memory, kTray500Bitmap);
  }
  picture->SetComposedId(int16_t(wantedBitmap_));
}

// Lays a tray over the printer without its background. The bitmap is loaded twice because the
// flood that prepares the mask spoils one copy, while the blend needs the untouched one. If any
// object cannot be made, the printer stays as it is.
void GPrinterIllustrationWrapper::Overlay(HDC memory, uint16_t bitmapId) {
  HBITMAP image = LoadPicture(bitmapId);
  HBITMAP source = LoadPicture(bitmapId);
  HBITMAP mask = CreateBitmap(bitmapWidth_, bitmapHeight_, 1, 1, nullptr);
  HDC sourceDc = CreateCompatibleDC(memory);
  HDC maskDc = CreateCompatibleDC(memory);
  if (image != nullptr && source != nullptr && mask != nullptr && sourceDc != nullptr && maskDc != nullptr) {
    // The mask: white where the overlay's background is, black where the tray is.
    HGDIOBJ sourceBefore = SelectObject(sourceDc, source);
    HGDIOBJ maskBefore = SelectObject(maskDc, mask);
    HBRUSH key = CreateSolidBrush(kMaskKeyColour);
    if (key != nullptr) {
      HGDIOBJ brushBefore = SelectObject(sourceDc, key);
      // Floods inward from the corner, so only background connected to (0, 0) turns into the key
      // colour. Enclosed spots of the same colour remain part of the tray.
      ExtFloodFill(sourceDc, 0, 0, GetPixel(sourceDc, 0, 0), FLOODFILLSURFACE);
      SelectObject(sourceDc, brushBefore);
      DeleteObject(key);
    }
    // In a blit from colour to monochrome, pixels equal to the source DC's background colour
    // become white and all others black. This must be set before the blit.
    SetBkColor(sourceDc, kMaskKeyColour);
    BitBlt(maskDc, 0, 0, bitmapWidth_, bitmapHeight_, sourceDc, 0, 0, SRCCOPY);
    // The tray over the printer: x ^ tray, cut by the mask, ^ tray again.
    SelectObject(sourceDc, image);
    // With printer 0x0F and tray 0x33 the first XOR gives 0x3C. Under white the AND keeps 0x3C and
    // the second XOR restores 0x0F; under black it leaves 0, which becomes 0x33. The memory DC
    // must keep its default black text and white background colours, as they expand the mask.
    BitBlt(memory, 0, 0, bitmapWidth_, bitmapHeight_, sourceDc, 0, 0, SRCINVERT);
    BitBlt(memory, 0, 0, bitmapWidth_, bitmapHeight_, maskDc, 0, 0, SRCAND);
    BitBlt(memory, 0, 0, bitmapWidth_, bitmapHeight_, sourceDc, 0, 0, SRCINVERT);
    // Both bitmaps leave their DCs here so that the deletions below can succeed.
    SelectObject(sourceDc, sourceBefore);
    SelectObject(maskDc, maskBefore);
  }
  if (maskDc != nullptr) DeleteDC(maskDc);
  if (sourceDc != nullptr) DeleteDC(sourceDc);
  if (mask != nullptr) DeleteObject(mask);
  if (source != nullptr) DeleteObject(source);
  if (image != nullptr) DeleteObject(image);
}
