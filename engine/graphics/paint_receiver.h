// What a paint is handed to when a pen or brush reaches a generator: the generator base
// (GPdlGenerator) implements these four operations and every generator overrides them.
#pragma once

#include "engine/core/status.h"

class GColorPaint;
class GRasterPaint;

class GPaintReceiver {
 public:
  virtual ~GPaintReceiver();
  // The current pen's or brush's paint is the given raster or colour paint; 0 = done.
  [[nodiscard]] virtual GStatus SetPenRasterPaint(GRasterPaint* paint) = 0;
  [[nodiscard]] virtual GStatus SetPenColorPaint(GColorPaint* paint) = 0;
  [[nodiscard]] virtual GStatus SetBrushRasterPaint(GRasterPaint* paint) = 0;
  [[nodiscard]] virtual GStatus SetBrushColorPaint(GColorPaint* paint) = 0;
};
