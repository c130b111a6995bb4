// The metrics a font implementation asks of the platform font behind the text being printed:
// character widths, underline and strike-out.  The OS-services factory makes the platform's
// implementation; the class is not created by class id.
#pragma once

#include "engine/core/persistent.h"
#include "engine/fonts/font_source.h"

constexpr RWClassID GFontMetricsId = 866;

class GFontMetrics : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GFontMetrics);
  static constexpr int32_t kVersion = 1;

  // Widths of the codes first to last into `widths` (last - first + 1 values); non-zero on
  // success.
  virtual int GetCharWidthRange(GFontSource fontSource, uint16_t first, uint16_t last, int16_t* widths) = 0;
  virtual int GetCharWidth(GFontSource fontSource, uint16_t code, int16_t* width) = 0;
  virtual int GetUnderlineMetrics(GFontSource fontSource, int16_t cellHeight, int16_t* position,
                                  int16_t* thickness) = 0;
  virtual int GetStrikeoutMetrics(GFontSource fontSource, int16_t cellHeight, int16_t* position,
                                  int16_t* thickness) = 0;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
};
