// A realised GDI font with the driver's record on it, deleted with the record: what GDI holds
// while a text call draws with a font.
#pragma once

#include "os/win32k/eng_host_objects.h"
#include "winnt/ddi_draw_font.h"

struct RealisedFont {
  explicit RealisedFont(FONTOBJ* font) : pfo(font) {
    if (pfo) AttachFontConsumer(pfo);
  }
  ~RealisedFont() {
    DestroyFontConsumer(pfo);
    EngHostDeleteFont(pfo);
  }
  RealisedFont(const RealisedFont&) = delete;
  RealisedFont& operator=(const RealisedFont&) = delete;
  FONTOBJ* pfo;
};
