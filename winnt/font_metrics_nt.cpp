// The kernel build's font metrics, which answer nothing.
#include "winnt/font_metrics_nt.h"

// Fails each metrics question with 0 and persists only a version number after the base class's
// data, in streams and files alike.
TRV_DEFINE_CLASS(GFontMetricsNT, GFontMetrics);

// The output array stays unwritten, so a caller must test the result before reading it.
int GFontMetricsNT::GetCharWidthRange(GFontSource, uint16_t, uint16_t, int16_t*) { return 0; }
int GFontMetricsNT::GetCharWidth(GFontSource, uint16_t, int16_t*) { return 0; }
int GFontMetricsNT::GetUnderlineMetrics(GFontSource, int16_t, int16_t*, int16_t*) { return 0; }
int GFontMetricsNT::GetStrikeoutMetrics(GFontSource, int16_t, int16_t*, int16_t*) { return 0; }

// The 4 bytes are the int32_t kVersion that saveGuts appends; the two must change together.
RWspace GFontMetricsNT::binaryStoreSize() const { return GFontMetrics::binaryStoreSize() + 4; }

void GFontMetricsNT::saveGuts(RWvostream& stream) const {
  GFontMetrics::saveGuts(stream);
  stream << kVersion;
}

void GFontMetricsNT::saveGuts(RWFile& file) const {
  GFontMetrics::saveGuts(file);
  file << kVersion;
}

void GFontMetricsNT::restoreGuts(RWvistream& stream) {
  // The base's data was written first, so reading the version before it would misalign both.
  GFontMetrics::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GFontMetricsNT::restoreGuts(RWFile& file) {
  GFontMetrics::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
