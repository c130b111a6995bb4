// The picture of the printer in the owner-drawn button 2021 of the Paper and Configure tabs: the
// base printer with the installed optional tray laid over it.  On the Paper tab it is a source
// chooser: a click on a tray chooses it for the page the selector shows, and the chosen tray is
// painted green.  The memory DC and bitmaps of the composition are shared by every picture of
// one UI context; they travel in UI-state values as ids of the context's handle table.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/win32/gdi.h"
#include "os/win32/user.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

#include <cstdint>

constexpr int32_t kIllustrationControl = 2021;

// The picture's bitmaps: the printer, and the overlays of the 250-sheet and 500-sheet trays.
// The overlay is chosen by the low two bits of the id.
constexpr uint16_t kPrinterBitmap = 2200;
constexpr uint16_t kTray250Bitmap = 2201;
constexpr uint16_t kTray500Bitmap = 2202;
constexpr uint16_t kHandCursor = 11270;

// The names of the optional input unit (setting 315) that install the two trays.
constexpr const char* kTray500Name = "XXXX1";
constexpr const char* kTray250Name = "XXXX2";

// Parts of the picture: tray ids.
constexpr int16_t kNoPart = -1;
constexpr int16_t kTray2Part = 1;
constexpr int16_t kTray250Part = 3;
constexpr int16_t kTray500Part = 4;
constexpr int16_t kTray1Part = 6;
constexpr int16_t kManualFeedPart = 18;

// The colour of the chosen tray.
constexpr COLORREF kChosenPartColour = PALETTERGB(0, 255, 0);

class GPrinterIllustration : public GFeature {
 public:
  explicit GPrinterIllustration(GUIContext* context) : GFeature(context) {}

  int16_t GetState() override { return kControlShown; }
  virtual int IsChanged() = 0;
  // The printer alone, or with the overlay of the installed optional tray.
  virtual uint16_t GetBitmapId();
  virtual int16_t GetBinValue();
  // Where the part's face lies in the picture; (0, 0) for a part the picture does not show.
  virtual POINT GetPartPoint(int16_t part) = 0;
  // The part under the point of the control's client area; kNoPart for none.
  virtual int16_t HitTest(LONG x, LONG y) = 0;
  virtual POINT GetOrigin() const { return POINT{origin_.x, origin_.y}; }
  virtual int16_t GetSelectedPart() = 0;
  // Floods the selected part's face, at the origin plus its point, with kChosenPartColour.
  virtual void PaintParts(const DRAWITEMSTRUCT& item);

  // Null (or -1 for the composed id) while nothing is stored.
  virtual HBITMAP GetComposedBitmap();
  virtual HBITMAP GetDisplacedBitmap();
  virtual HDC GetMemoryDC();
  virtual int16_t GetUseCount();
  virtual int16_t GetComposedId();
  virtual void SetComposedBitmap(HBITMAP bitmap);
  virtual void SetDisplacedBitmap(HBITMAP bitmap);
  virtual void SetMemoryDC(HDC dc);
  virtual void SetUseCount(int16_t count);
  virtual void SetComposedId(int16_t id);

  virtual void SetOrigin(int16_t x, int16_t y) { origin_ = {x, y}; }
  virtual void SelectPart(int16_t part) = 0;

 protected:
  // 1 when setting 315 installs an optional tray, which the picture then shows.
  int HasOptionalTray();

 private:
  struct Origin {
    int16_t x;
    int16_t y;
  };
  void* FindStateHandle(uint16_t lowId);
  void StoreStateHandle(uint16_t lowId, void* handle);

  Origin origin_{0, 0};
};

// The input side of the printer: Tray 1, Tray 2 and the optional Tray 3 as sources.
class GInputPicture : public GPrinterIllustration {
 public:
  using GPrinterIllustration::GPrinterIllustration;

  int IsChanged() override;
  POINT GetPartPoint(int16_t part) override;
  int16_t HitTest(LONG x, LONG y) override;
  // The source of the page the selector shows.
  int16_t GetSelectedPart() override;
  // Chooses the tray for the page the selector shows.
  void SelectPart(int16_t part) override;
};

class GPrinterIllustrationWrapper : public GWrapper {
 public:
  // Owns the picture.  A selectable picture chooses sources; otherwise it only shows the
  // equipment.
  GPrinterIllustrationWrapper(GPrinterIllustration* picture, const GControlEntry* controls, int selectable);
  // The last picture of the context frees the shared DC and bitmaps.
  ~GPrinterIllustrationWrapper() override;

  void InitControls() override;
  void Refresh(int force) override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;

  int16_t GetSelectedPart() const { return selectedPart_; }
  int IsHandShown() const { return handShown_; }

 private:
  GPrinterIllustration* Picture() const;
  HWND Control() const;
  int IsReadOnly() const;
  void Draw(const DRAWITEMSTRUCT& item);
  // Rebuilds the shared bitmap as the wanted bitmap id asks.
  void Compose(HDC memory);
  void Overlay(HDC memory, uint16_t bitmapId);
  // The pointer's position in the control's client area.
  POINT PointerPosition() const;
  void UpdateCursor(LONG x, LONG y);

  int selectable_;
  HCURSOR hand_ = nullptr;
  int handShown_ = 0;
  int16_t selectedPart_ = 0;
  uint16_t wantedBitmap_ = 0;
  int16_t bitmapWidth_ = 0;
  int16_t bitmapHeight_ = 0;
};
