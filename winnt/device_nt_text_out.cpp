// The body of DrvTextOut on the NT device: one text command a call, holding the opaque box,
// the string in the engine font of the GDI font and the extra rectangles (underline and
// strike-out bars), with the font found again in the device's font-instance cache.
#include "engine/fonts/font.h"
#include "engine/fonts/text_string.h"
#include "engine/fonts/truetype_font.h"
#include "engine/graphics/bundle.h"
#include "engine/graphics/raster_operation.h"
#include "engine/graphics/rectangle_graphic.h"
#include "engine/graphics/text_graphic.h"
#include "os/win32k/eng_font_objects.h"
#include "winnt/ddi_draw_font.h"
#include "winnt/ddi_order.h"
#include "winnt/device_nt.h"
#include "winnt/font_instance_cache_nt.h"
#include "winnt/font_registry_nt.h"
#include "winnt/gdi_path.h"

#include <memory>
#include <new>

namespace {

constexpr MIX kNoMix = 0xFFFF;
// The background ROP2 of text (R2_NOP): glyph cells leave the page alone.
constexpr MIX kTextBackground = 0x0900;
constexpr uint16_t kOpaqueRop = 0x00F0;
constexpr uint16_t kExtraRop = 0x00FC;

// While a filter holds the document in page files.
constexpr uint32_t kHeldInPageFiles = 4;

bool IsEndOfExtras(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// A rectangle of the command with its bundle and raster operation; null without memory.
GRectangleGraphic* MakeBox(const RECTL& box, GGraphicBundle* bundle, uint16_t rop) {
  std::unique_ptr<GGraphicBundle> heldBundle(bundle);
  if (!bundle) return nullptr;
  auto* operation = new (std::nothrow) GRasterOperation(rop, kRopForeBack, 0);
  if (!operation) return nullptr;
  bundle->SetRasterOperation(operation);
  auto* rectangle = new (std::nothrow) GRectangleGraphic(OrderedDeviceRect(box), bundle);
  if (rectangle) (void)heldBundle.release();
  return rectangle;
}

}  // namespace

// A PostScript printer's font that lacks some of a text's characters has the TrueType font
// downloaded for that text.  Held in a page file, the text is played back without the font
// object, from what the font's file keeps: the tables and the text's glyph programs go there
// now, as for a font that is downloaded anyway.  The glyphs are found through the text's own
// encoding, as the download maps its characters, not through the font's, which is the printer
// font's.  Text printed at once reads them from the font when it needs them.
void GDeviceNT::HoldLackingResidentGlyphs(const GTextStringGraphic& text) {
  GTTFont* trueType = DynCast<GTTFont>(text.GetFont());
  const GTextString* codes = text.GetText();
  if (!trueType || !codes || !(trueType->GetRenderFlags() & GFontInstanceSpec::kResidentFont)) return;
  if (!(TreePageFlags() & kHeldInPageFiles)) return;
  GFontImp* font = trueType->GetImplementation();
  if (!font || font->IsReady() != 1) return;
  // A glyph that cannot be read leaves the download to fail as it would have without the hold.
  for (uint32_t i = 0; i < codes->GetLength(); ++i) (void)font->PrepareGlyph(codes->GetCode(i), codes->GetEncoding());
}

BOOL GDeviceNT::TextOut(SURFOBJ*, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                        BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // A call out of order fails, as every drawing body's does: text that will not print is never
  // reported as drawn.
  if (CheckCallOrder(kOrderDraw) != kStatusOk) return 0;
  // POSTSCRIPT_IGNORE: the application's own PostScript draws this part, its text too.
  if (ignoreDrawing_) return TRUE;
  (void)PlatformVersion();
  if (pfo == nullptr || pstro == nullptr) return 0;
  const int classification = ClassifyFont(pfo);
  if (classification == -1) return 0;
  if (AttachFontConsumer(pfo) == nullptr) return 0;
  // TrueType text goes as glyph images when the printer's download set-up says so (the second
  // download flag) or when the user chose TrueType as bitmaps (the text mode of the job).
  const int bitmapWanted = classification == 1 ? (GetDownloadFlag(1) || IsTextMode() ? 1 : 0) : 0;

  const int variant = SelectFontVariant(pfo, pstro);
  GFontInstanceCacheNT* cache = GetFontInstanceCacheNT();
  GFont* font = nullptr;
  if (cache != nullptr && pfo->iUniq != 0) {
    uint32_t key = FontObjectKey(pfo->iUniq);
    const uint32_t slot = static_cast<uint32_t>(variant);
    font = cache->FindFont(key, slot);
    if (font == nullptr) {
      GFont* made = MakeFontHandle(pfo, variant, bitmapWanted);
      if (made == nullptr) return 0;
      cache->AddFont(key, made, slot);
      font = cache->FindFont(key, slot);
    }
    // A new font instance gets the next download number: the generators name the fonts they
    // send after it.
    if (font != nullptr && font->GetFontNumber() == 0) {
      font->SetFontNumber(cache->GetNextFontNumber());
      cache->AdvanceFontNumber();
    }
  } else {
    // Without a unique id no key names the font object: it is realised for this call alone.
    font = MakeFontHandle(pfo, variant, bitmapWanted);
  }
  if (font == nullptr) return 0;
  font->SetFontSource(pfo);
  // A PostScript printer gets TrueType text as Type 42 fonts, whose definition carries "loca"
  // and describes "glyf": they go into the font's file while the font object is at hand, since
  // a page held in a page file is played back without it.
  if (IsPostScript()) {
    if (GTTFont* trueType = DynCast<GTTFont>(font)) trueType->HoldType42Tables(0);
  }

  std::unique_ptr<GTextStringGraphic> text(MakeTextString(pstro, font));
  if (!text) return 0;
  if (IsPostScript()) HoldLackingResidentGlyphs(*text);
  std::unique_ptr<GGraphicBundle> textBundle(MakeClipBrushBundle(pco, pboFore));
  GRasterOperation* textRop = MakeGeneratorRasterOperation((mix & 0xFF) | kTextBackground);
  if (!textBundle || !textRop) {
    delete textRop;
    return 0;
  }
  textBundle->SetRasterOperation(textRop);
  text->SetAttributes(textBundle.release());

  std::unique_ptr<GTextGraphic> command(new (std::nothrow) GTextGraphic(nullptr, 0));
  if (!command) return 0;
  if (prclOpaque != nullptr) {
    GRectangleGraphic* opaque =
        MakeBox(*prclOpaque, MakeGraphicBundle(pco, pboOpaque, pptlOrg, nullptr, nullptr, nullptr, nullptr, kNoMix),
                kOpaqueRop);
    if (!opaque) return 0;
    command->AddChild(opaque);
  }
  command->AddChild(text.release());
  if (prclExtra != nullptr) {
    for (const RECTL* extra = prclExtra; !IsEndOfExtras(*extra); ++extra) {
      GRectangleGraphic* bar = MakeBox(*extra, MakeClipBrushBundle(pco, pboFore), kExtraRop);
      if (!bar) return 0;
      command->AddChild(bar);
    }
  }
  return ExecuteGraphic(command.release());
}
