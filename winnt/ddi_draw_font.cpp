// The per-font record of the driver.
#include "winnt/ddi_draw_font.h"

#include "os/win32k/eng_memory.h"
#include "winnt/truetype_face.h"

namespace {

constexpr ULONG kFontTag = 0x746E6F66;  // 'font'

bool IsTrueType(const FONTOBJ* pfo) { return (pfo->flFontType & FO_TYPE_TRUETYPE) != 0 && pfo->iTTUniq != 0; }

}  // namespace

GFontConsumer* AttachFontConsumer(FONTOBJ* pfo) {
  if (pfo == nullptr) return nullptr;
  auto* record = static_cast<GFontConsumer*>(pfo->pvConsumer);
  if (record == nullptr) {
    record = static_cast<GFontConsumer*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(GFontConsumer), kFontTag));
    if (record == nullptr) return nullptr;
    for (GFontVariantEntry& entry : record->variants) entry = {0, 0, 1};
    pfo->pvConsumer = record;
  }
  if (IsTrueType(pfo)) {
    ULONG size = 0;
    record->trueTypeFile = FONTOBJ_pvTrueTypeFontFile(pfo, &size);
    record->trueTypeFileSize = size;
    // A collection whose faces all fail the name match keeps offset 0: the first face.
    (void)FindTrueTypeCollectionFace(pfo, static_cast<const uint8_t*>(record->trueTypeFile), size,
                                     &record->directoryOffset);
  }
  return record;
}

void DestroyFontConsumer(FONTOBJ* pfo) {
  if (pfo == nullptr || pfo->pvConsumer == nullptr) return;
  auto* record = static_cast<GFontConsumer*>(pfo->pvConsumer);
  // Only the glyph set is ours; freeing the file view would free GDI's memory under it.
  EngFreeMem(record->glyphSet);
  EngFreeMem(record);
  pfo->pvConsumer = nullptr;
}
