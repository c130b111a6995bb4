// The NT device's side of its font-instance cache: the drop the font registry asks for, and the
// font request made outside the text output, which numbers the fonts of the device.
#include "engine/fonts/font.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"

GFontInstanceCacheNT* GDeviceNT::GetFontInstanceCacheNT() const {
  return dynamic_cast<GFontInstanceCacheNT*>(GetFontInstanceCache());
}

int GDeviceNT::DropFontInstance(uint32_t key, uint32_t index) {
  GFontInstanceCacheNT* cache = GetFontInstanceCacheNT();
  return cache ? cache->DropInstance(key, index) : 0;
}

GFont* GDeviceNT::GetRequestFont(FONTOBJ* pfo, const std::function<GFont*()>& realise) {
  if (!pfo) return nullptr;
  GFontInstanceCacheNT* cache = GetFontInstanceCacheNT();
  GFont* font = nullptr;
  if (cache && pfo->iUniq) {
    uint32_t key = FontObjectKey(pfo->iUniq);
    font = cache->FindFont(key, kRequestFontSlot);
    if (!font) {
      GFont* made = realise();
      if (!made) return nullptr;
      cache->AddFont(key, made, kRequestFontSlot);
      font = cache->FindFont(key, kRequestFontSlot);
    }
  } else {
    // Without a unique id no key names the font object: two of them would share one entry.
    font = realise();
  }
  if (!font) return nullptr;
  if (cache && font->GetFontNumber() == 0) {
    font->SetFontNumber(cache->GetNextFontNumber());
    cache->AdvanceFontNumber();
    font->SetFaceSent(0);
  }
  font->SetFontSource(pfo);
  return font;
}
