// The drawing commands of a job script, played through the driver's drawing entries with the
// objects GDI would build: paths with pens and brushes, clip regions, bitmaps read from PNG
// files and text in a TrueType font.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "os/win32k/driver_functions.h"
#include "os/win32k/eng_font_objects.h"
#include "tools/trvhost/font_lookup.h"
#include "tools/trvhost/script.h"

namespace trvhost {

struct DrawEntries {
  PFN_DrvStrokePath strokePath = nullptr;
  PFN_DrvFillPath fillPath = nullptr;
  PFN_DrvStrokeAndFillPath strokeAndFillPath = nullptr;
  PFN_DrvPaint paint = nullptr;
  PFN_DrvBitBlt bitBlt = nullptr;
  PFN_DrvStretchBlt stretchBlt = nullptr;
  PFN_DrvTextOut textOut = nullptr;
  PFN_DrvRealizeBrush realizeBrush = nullptr;
  PFN_DrvDestroyFont destroyFont = nullptr;
  // Optional: without it colours a band lacks are drawn in the nearest colour it has.
  PFN_DrvDitherColor ditherColor = nullptr;
  // The device's resolution (GDIINFO's logical pixels), for which GDI realises the fonts of its
  // text; 0 leaves the host's 600 dpi.
  LONG fontResolutionX = 0;
  LONG fontResolutionY = 0;
  // The printable area (GDIINFO's ulHorzRes and ulVertRes), where GDI cuts a DC's clip
  // rectangles; 0 cuts them at the surface alone.
  LONG printableWidth = 0;
  LONG printableHeight = 0;
};

// Realised fonts kept from one text command to the next, as GDI keeps a DC's realisation of a
// font between calls: one per font file, size and matrix, told to the driver as gone (DrvDestroyFont)
// only when the shelf is cleared; and the font files the job's text names, found once a job.
class FontShelf {
 public:
  FontShelf() = default;
  FontShelf(const FontShelf&) = delete;
  FontShelf& operator=(const FontShelf&) = delete;
  ~FontShelf();
  // The kept realisation, made when missing; null when the font cannot be used.  em is the
  // font's matrix in ems (ENGHOSTFONT::mxEm; all zero for upright text).
  FONTOBJ* Realise(const DrawEntries& entries, const FontFile& file, ULONG size, const XFORML& em);
  // Tells the driver that every kept font goes, and deletes them.
  void Clear(const DrawEntries& entries);
  // The font file a text command names, found once for the shelf's job (FindFontFile): a later
  // line in the same font asks the file system and the run's shared answers nothing.
  bool Find(const std::string& named, FontFile* file, std::string* message);
  // The face the letters a font lacks print in (FindFaceWithCharacter), asked once a job for
  // each font and letter.
  bool FaceWithCharacter(const std::string& named, char32_t character, FontFile* file, std::string* family);

 private:
  struct Fallback {
    bool found = false;
    FontFile file;
    std::string family;
  };
  std::map<std::string, FontFile> found_;
  std::map<std::pair<std::string, char32_t>, Fallback> fallbacks_;
  struct Kept {
    std::string path;
    unsigned face;
    ULONG size;
    XFORML em;
    FONTOBJ* font;
  };
  std::vector<Kept> kept_;
};

// Plays one drawing command ("path", "bitmap" or "text") on the surface.  False with a
// message when the command's input is unusable or a DDI call answers FALSE (*call names it).
// A fill or stroke the driver refused is drawn the ways GDI falls back to; true then, with a
// message that says which call was refused, with its error, and how the drawing was made.
// The script's page coordinates are handed over less bandOrigin: while GDI bands a page it
// draws each band with the band's top left, as DrvNextBand reported it, at (0, 0).
// Text realises its font for the command alone unless a shelf keeps the realisations.
bool PlayDrawing(const DrawEntries& entries, SURFOBJ* surface, const ScriptCommand& command, POINTL bandOrigin,
                 std::string* message, const char** call, FontShelf* fonts = nullptr);

// Text that an application drew on its printer DC (a document-event handler's watermark): the
// font file of its face, its em height in pixels and escapement in tenths of a degree, the
// start of its baseline on the page and its colour (0xRRGGBB).
struct DcTextRun {
  std::string fontPath;
  unsigned fontFace = 0;  // the face's index in a collection file
  ULONG emPixels = 0;
  LONG escapement = 0;
  std::u16string text;
  POINTL origin = {0, 0};
  int64_t rgb = 0;
};

// Plays the run through DrvTextOut as GDI hands a DC's text to the driver, less bandOrigin on
// a banded page as PlayDrawing does.  False with a message (and *call naming a refusing DDI
// call) when it could not be drawn.
bool PlayDcText(const DrawEntries& entries, SURFOBJ* surface, const DcTextRun& run, POINTL bandOrigin,
                std::string* message, const char** call);

// The DejaVu Sans of fonts-dejavu-core, used when a text command names no font.  A font named
// without a slash is a family, found among the installed fonts.
extern const char kDefaultFontPath[];

}  // namespace trvhost
