// Text output of the NT device: the kinds of realised fonts it draws.
#include "winnt/devicent.h"

#include "os/win32k/engobjfont.h"

int GDeviceNT::ClassifyFont(const FONTOBJ* pfo) {
  if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0 && pfo->iTTUniq != 0) return 1;
  if ((pfo->flFontType & FO_TYPE_RASTER) != 0) return 0;
  return -1;
}
