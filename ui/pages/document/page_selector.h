// The Paper tab's page selector: a strip of tabs drawn in button 2010 that switches the size,
// source and type controls between "All Pages" (or "First Page"), "Other Pages" and "Back
// Cover".  The strip keeps the arrow keys while it has the focus: its button is subclassed with
// GDiffFirstTabsWrapper::TabProc, which finds the strip's wrapper through a table keyed by the
// button's window.
#pragma once

#include "engine/core/attribute_keys.h"
#include "os/win32/user.h"
#include "ui/pages/framework/feature.h"
#include "ui/pages/framework/tab_strip.h"
#include "ui/pages/framework/wrapper.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kPageSelectorControl = 2010;
constexpr int32_t kSelectorFrameControl = 2011;
constexpr int32_t kSelectorPageFrameControl = 2012;

constexpr int16_t kDefaultSelectorPageCount = 2;

constexpr uint16_t kAllPagesText = 11023;
constexpr uint16_t kFirstPageText = 11024;
constexpr uint16_t kOtherPagesText = 11025;
constexpr uint16_t kBackCoverText = 11098;

// The page the selector shows (UI-state 84).
class GDiffFirstTabsFeature : public GSettingFeature {
 public:
  explicit GDiffFirstTabsFeature(GUIContext* context);

  int16_t GetState() override { return kControlShown; }
  int IsChanged() override;
  int SetValue(int16_t value) override;
  // Creates the selector's value with page 0 when it is missing.
  int16_t GetValue() override;

  int IsDifferentFirstPage();
  // With the first page like the others there is no back cover: 920 = 0 and the back cover's
  // source follows the first page's.
  void ResetBackCover();
  int16_t GetPageCount() const { return pageCount_; }

 private:
  int16_t pageCount_;
};

class GDiffFirstTabsWrapper : public GWrapper {
 public:
  GDiffFirstTabsWrapper(GDiffFirstTabsFeature* feature, const GControlEntry* controls);
  ~GDiffFirstTabsWrapper() override;

  void InitControls() override;
  void Update(int force) override;
  void Store() override;
  void UpdateState() override;
  int OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The strip's button procedure: the button's own first; then the arrow keys move the strip's
  // selection, and the button asks the dialog for them.
  static LRESULT TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const GTabStrip& GetStrip() const { return strip_; }
  int HasFocus() const { return hasFocus_; }

  // Strips entered in the window table; for tests.
  static size_t CountRegisteredStrips();

 private:
  void Fill();
  GDiffFirstTabsFeature* Feature() const;
  void Invalidate() const;

  GTabStrip strip_;
  int hasFocus_ = 0;
  int16_t pageCount_;
  HWND stripWindow_ = nullptr;
};

// The standard selector of the Paper tab over controls 2010-2012.
GDiffFirstTabsWrapper* NewPageSelectorWrapper(GUIContext& context);
