// The font-metrics interface's persistent part: a version and nothing else.
#include "engine/fonts/font_metrics.h"

TRV_DEFINE_ABSTRACT(GFontMetrics, MPersistentObject);

RWspace GFontMetrics::binaryStoreSize() const { return MPersistentObject::binaryStoreSize() + 4; }

void GFontMetrics::saveGuts(RWvostream& stream) const {
  MPersistentObject::saveGuts(stream);
  stream << kVersion;
}

void GFontMetrics::saveGuts(RWFile& file) const {
  MPersistentObject::saveGuts(file);
  file << kVersion;
}

void GFontMetrics::restoreGuts(RWvistream& stream) {
  MPersistentObject::restoreGuts(stream);
  // Nothing follows the version, whatever it is.
  (void)ReadVersion(stream, kVersion);
}

void GFontMetrics::restoreGuts(RWFile& file) {
  MPersistentObject::restoreGuts(file);
  (void)ReadVersion(file, kVersion);
}
