// The kernel build's font metrics: the GDI engine gives a printer driver no width or
// underline metrics of its own, so every question fails and the font implementation falls
// back to its default-character rules.
#pragma once

#include "engine/fonts/font_metrics.h"

constexpr RWClassID GFontMetricsNTId = 868;

class GFontMetricsNT : public GFontMetrics {
 public:
  TRV_DECLARE_CLASS(GFontMetricsNT);
  static constexpr int32_t kVersion = 1;

  int GetCharWidthRange(GFontSource fontSource, uint16_t first, uint16_t last, int16_t* widths) override;
  int GetCharWidth(GFontSource fontSource, uint16_t code, int16_t* width) override;
  int GetUnderlineMetrics(GFontSource fontSource, int16_t cellHeight, int16_t* position, int16_t* thickness) override;
  int GetStrikeoutMetrics(GFontSource fontSource, int16_t cellHeight, int16_t* position, int16_t* thickness) override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
};
