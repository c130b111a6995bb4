// The page preview in owner-drawn button 1070 of every document tab and of the Watermark
// Details dialog: one printed sheet as the settings would produce it.  Clicking the sheet turns
// the orientation, clicking the paper label switches its units.
#pragma once

#include "os/kit/rwwstring.h"
#include "ui/pages/document/preview_layout.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/ui_state_ids.h"
#include "ui/pages/framework/wrapper.h"

#include <string>

class GMedia;
class GOrientationFeature;
class GPaperSizeFeature;
class GWatermarkFeature;

constexpr int32_t kPreviewControl = 1070;
constexpr int32_t kPreviewHelpId = 901;
constexpr uint16_t kPreviewCursorId = 11270;
// UI-state id the preview creates with 1 and a context menu on it clears.

class GPreviewFeature : public GFeature {
 public:
  // Owns the duplex-binding, orientation, paper-size and watermark features; reloads the
  // working watermark and creates UI-state 85 (1) when it is missing.
  explicit GPreviewFeature(GUIContext* context);
  ~GPreviewFeature() override;

  int16_t GetState() override { return kControlShown; }
  // 1 when anything the picture shows changed.
  virtual int IsChanged();

  // The paper's size in dots at the angle and the default resolution; a paper id without a
  // medium is looked up as Letter (1).  False when not even Letter has one.
  bool PaperSize(int16_t paperId, int32_t angle, GPreviewSize* size);

  GDuplexBindingFeature* GetBinding() const { return binding_; }
  GOrientationFeature* GetOrientation() const { return orientation_; }
  GPaperSizeFeature* GetPaperSize() const { return paperSize_; }
  GWatermarkFeature* GetWatermark() const { return watermark_; }
  int16_t GetResolution() const { return resolution_; }

 private:
  GDuplexBindingFeature* binding_;
  GOrientationFeature* orientation_;
  GPaperSizeFeature* paperSize_;
  GWatermarkFeature* watermark_;
  int16_t resolution_;
};

// The watermark of the picture, as the working watermark holds it.
struct GPreviewWatermark {
  bool shown = false;  // a named watermark with a message
  std::u16string message;
  std::u16string face;
  int32_t charSet = 0;
  int32_t style = 0;  // 0 regular, 1 bold, 2 italic, 3 bold italic
  int32_t points = 0;
  int32_t angleMode = 0;  // 0 horizontal, 1 diagonal, 4 the stored angle
  int32_t angle = 0;
  int32_t shade = 224;
  std::u16string colour;  // "Gray", "Red", ...
};

// The settings the picture is drawn from, captured by Update.
struct GPreviewSettings {
  int16_t pagesPerSheet = 1;
  bool pageBorders = false;
  int16_t pageOrder = 0;
  bool grey = false;
  bool lighter = false;
  bool inverted = false;
  bool mirrored = false;
  bool staple = false;
  bool accessoryMark = false;
  bool longStaple = false;
  bool simpleLayout = false;
  int16_t angle = 0;
  int16_t scale = 100;
  bool printOn = false;
  bool scaleToFit = false;
  int16_t binding = 0;
  bool watermarkFirstPageOnly = false;
  int16_t bookletPaper = 0;
  bool bookletRightBinding = false;
  int16_t resolution = 0;
  bool paperFound = false;
  GPreviewSize paper;
  GPreviewSize printOnPaper;
  GPreviewWatermark watermark;
};

class GPreviewWrapper : public GWrapper {
 public:
  explicit GPreviewWrapper(GPreviewFeature* feature);

  void InitControls() override;
  // Captures the settings.
  void Update(int force) override;
  void Store() override {}
  void UpdateState() override;
  // Captures and redraws when forced or when anything shown changed.
  void Refresh(int force) override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The layout of the control's size over the captured settings.
  GPreviewLayout LayOut(int32_t controlWidth, int32_t controlHeight) const;
  const GPreviewSettings& GetSettings() const { return settings_; }
  // In the control's pixels; empty until drawn.
  const RECT& GetPageAreaPixels() const { return pageAreaPixels_; }
  const RECT& GetLabelRect() const { return labelRect_; }
  int32_t GetReferenceExtent() const { return referenceExtent_; }

 private:
  GPreviewFeature* Feature() const { return static_cast<GPreviewFeature*>(GetFeature()); }
  HWND Control() const { return ControlWindow(0); }
  bool IsReadOnly() const;
  // Where the pointer is, in the control's client pixels.
  POINT PointerInControl() const;
  void CaptureWatermark();

  void Draw(const DRAWITEMSTRUCT& item);
  void DrawSheet(HDC dc, const GPreviewLayout& layout);
  void DrawPage(HDC dc, const GPreviewLayout& layout, size_t index);
  void DrawSimplePage(HDC dc, const GPreviewLayout& layout, size_t index);
  void DrawPageText(HDC dc, const GPreviewLayout& layout, const RECT& page, bool firstPage);
  void DrawPicture(HDC dc, const GPreviewLayout& layout, const RECT& page);
  void DrawPageNumber(HDC dc, const GPreviewLayout& layout, const RECT& page, int number);
  void DrawWatermark(HDC dc, const GPreviewLayout& layout, const RECT& page);
  void DrawMarks(HDC dc, const GPreviewLayout& layout);
  // The arrow bitmap's size in pixels.
  SIZE ArrowSize(const GPreviewLayout& layout) const;
  // The watermark is on the first page (the second of a booklet), and on the others unless it
  // is for the first page only.
  bool CarriesWatermark(const GPreviewLayout& layout, size_t index) const;
  void DrawLabel(HDC dc, const RECT& control);
  COLORREF Shown(COLORREF colour) const;

  HCURSOR cursor_ = nullptr;
  RECT pageAreaPixels_{0, 0, 0, 0};
  RECT labelRect_{0, 0, 0, 0};
  int32_t referenceExtent_ = 0;
  GPreviewSettings settings_;
};
