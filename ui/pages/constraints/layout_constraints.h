// The option constraints about page layout, print quality, access to printer-wide settings,
// automatic configuration and the printer model, and the layout constraint of the Finishing
// page.
#pragma once

#include "os/win32/user.h"
#include "ui/pages/constraints/constraint_support.h"

#include <functional>

// The pages-per-sheet controls of the Finishing page: disabled by scaling, TrueType bitmaps,
// booklets and "Print Document On"; the block is placed below the "Staple" check box, closer
// when the printer has no stapler.
class GFinishingLayoutConstraint : public GLevelConstraint {
 public:
  // `pageWindow` answers the Finishing page's window, null while the page has none.
  GFinishingLayoutConstraint(GUIContext* context, std::function<HWND()> pageWindow);
  void Evaluate(const GChangedKeys& changed, int initial) override;

 private:
  void ArrangeControls(HWND page);

  std::function<HWND()> pageWindow_;
};

// Booklet printing needs two-sided printing and a plain layout; whenever it is refused it goes
// off, and two-sided printing turns to the booklet's flip.
class GBookletConstraint : public GLevelConstraint {
 public:
  explicit GBookletConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;

 private:
  void RaiseAndTurnOff(int16_t level);
};

// "% of Normal Size".
class GScaleConstraint : public GLevelConstraint {
 public:
  explicit GScaleConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// "Print Document On".
class GFitToPaperConstraint : public GLevelConstraint {
 public:
  explicit GFitToPaperConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// "Send TrueType as Bitmaps": turned off whenever it is refused.
class GTrueTypeBitmapConstraint : public GLevelConstraint {
 public:
  explicit GTrueTypeBitmapConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// Edge smoothing is not offered at 1200 x 1200 dpi.
class GResolutionConstraint : public GLevelConstraint {
 public:
  explicit GResolutionConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// The controls that store printer-wide data, for a sheet that may not store them.
class GPermissionConstraint : public GLevelConstraint {
 public:
  explicit GPermissionConstraint(GUIContext* context);
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// What automatic configuration managed: two level and message pairs.
class GAutoConfigConstraint : public GConstraint {
 public:
  explicit GAutoConfigConstraint(GUIContext* context) : GConstraint(context) {}
  void Reset() override;
  void Evaluate(const GChangedKeys& changed, int initial) override;
};

// The model without a duplex unit: a level only, which no Reset clears.
class GPrinterModelConstraint : public GConstraint {
 public:
  explicit GPrinterModelConstraint(GUIContext* context) : GConstraint(context) {}
  void Evaluate(const GChangedKeys& changed, int initial) override;
};
