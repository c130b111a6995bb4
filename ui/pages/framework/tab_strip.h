// The owner-drawn row of up to five tabs, and the page frame under it, that the Paper tab draws
// in a button control.
#pragma once

#include "os/kit/rwwstring.h"
#include "os/win32/gdi.h"
#include "os/win32/user.h"

#include <cstdint>

constexpr int16_t kMaxTabs = 5;
// The narrowest tab, in pixels.
constexpr LONG kMinTabWidth = 42;

class GTabStrip {
 public:
  // Starts empty over the control's client rectangle.
  void Init(HWND dialog, int16_t control);
  // Answers the new tab's index; a tab past the fifth is ignored (the answer is then 4).
  int16_t AddTab(const RWWString& text);
  // With the selected tab removed, tab 0 is selected.
  void RemoveTab(int16_t index);
  void SetTabText(int16_t index, const RWWString& text);
  void Select(int16_t index);
  int16_t GetSelection() const { return selected_; }
  int16_t GetCount() const { return count_; }
  // Move the selection one tab when there is one, and have the strip redrawn.
  void Next();
  void Previous();
  // Selects the tab under the mouse pointer; answers the selection.
  int16_t HitTest();
  // Draws the tab row (tabs non-zero) or the page frame into the item's DC.
  void DrawItem(const DRAWITEMSTRUCT& item, int tabs);

  // Empty for an index outside the strip.
  RWWString GetTabText(int16_t index) const { return index >= 0 && index < count_ ? texts_[index] : RWWString(); }
  LONG GetTabWidth(int16_t index) const { return index >= 0 && index < count_ ? widths_[index] : 0; }
  // The height of the tab row: "Ag" in the dialog font, times 3 / 2, plus 2.
  LONG GetTabHeight() const;
  RECT GetTabRect(int16_t index) const;

 private:
  LONG Measure(const RWWString& text) const;
  void DrawTab(HDC dc, int16_t index, bool focus) const;
  void DrawFrame(HDC dc, const RECT& rect) const;
  void Redraw() const;

  HWND dialog_ = nullptr;
  RECT client_{0, 0, 0, 0};
  int16_t control_ = 0;
  int16_t count_ = 0;
  int16_t selected_ = 0;
  RWWString texts_[kMaxTabs];
  LONG widths_[kMaxTabs] = {};
};
