// What a page-description generator hangs on a font once it has made the font available on
// the printer.  The font implementation owns the record and destroys it through this base,
// without knowing the generator's own record type.
#pragma once

class GFontDownloadRecord {
 public:
  virtual ~GFontDownloadRecord() = default;
};
