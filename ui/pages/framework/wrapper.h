// The window-side half of one option on a page: the dialog controls that show it, filled from
// its feature and written back to it, shown, hidden, enabled or disabled as the feature's state
// asks.  Repeating a state costs no window call.
#pragma once

#include "os/win32/user.h"

#include <cstdint>
#include <vector>

class GFeature;

// One control of a wrapper and its context-help topic (0 or -1: none).  A list ends with a
// control id of 0.
struct GControlEntry {
  int32_t controlId;
  int32_t helpId;
};

class GWrapper {
 public:
  // The wrapper copies the list up to and with its ending entry, and owns the feature.
  GWrapper(GFeature* feature, const GControlEntry* controls);
  GWrapper(const GWrapper&) = delete;
  GWrapper& operator=(const GWrapper&) = delete;
  virtual ~GWrapper();

  virtual void Refresh(int force);
  // Non-zero tells the page that the settings may have changed.
  virtual int OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void InitControls() {}
  virtual int OwnsWindow(HWND window) const;
  virtual int OwnsControl(int32_t controlId) const;
  virtual int IsSame(const GWrapper* other) const { return other == this ? 1 : 0; }
  // The {control id, help id} pairs with their ending entry, as context help hands them on.
  virtual const GControlEntry* GetControlList() const { return controls_.data(); }
  virtual void Update(int force) = 0;
  virtual void Store() = 0;
  virtual void UpdateState() = 0;
  // 0 shown and enabled, 1 shown and disabled, 2 hidden; other values change nothing.
  virtual void SetState(int16_t state);
  virtual void EnableAll(int enable);
  virtual void EnableControl(int index, int enable);
  virtual void ShowAll(int show);
  virtual void ShowControl(int index, int show);
  virtual HWND GetWindow() const { return window_; }

  // Binds the wrapper to the dialog window afresh, so that the next state touches every control.
  void Attach(HWND window);
  int16_t GetControlId(int index) const;
  // The entries before the ending one.
  int GetControlCount() const { return int(controls_.size()) - 1; }
  GFeature* GetFeature() const { return feature_; }

 protected:
  HWND ControlWindow(int index) const;
  // The unsigned number typed into the edit at `index`.  A number too large for a UINT reads
  // as the largest UINT, so that it clamps to the control's maximum like any other number
  // above it instead of being dropped; false for text that is no number.
  bool ReadTypedNumber(int index, UINT* value) const;

 private:
  HWND window_ = nullptr;
  int shown_ = 1;
  int enabled_ = 1;
  int shownSet_ = 0;
  int enabledSet_ = 0;
  std::vector<GControlEntry> controls_;
  GFeature* feature_;
};
