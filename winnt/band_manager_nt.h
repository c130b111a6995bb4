// The band manager of the NT device: in the render modes that draw through a bitmap, GDI paints
// the page into a band bitmap of about a third of the page; each finished band goes to the
// device as one source-AND blit of the band onto the page.  It also scales the coordinates,
// paths and clips of the calls it punts to the engine by the page scale.
#pragma once

#include "engine/core/real.h"
#include "os/win32k/eng_objects.h"
#include "os/win32k/eng_surface.h"
#include "winnt/band_path_region.h"
#include "winnt/glyph_forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Band-state codes.
constexpr int32_t kBandContinue = 10000;
constexpr int32_t kBandFirstStarted = 10001;
constexpr int32_t kBandLastDone = 10002;

// The band is ANDed onto the page: white band pixels leave what is there.
constexpr ULONG kBandRop4 = 0x8888;
// Rows the band bitmap holds beyond the band height.
constexpr LONG kBandSpareRows = 10;

// A path moved by origin, scaled by sx and sy and moved back by bandTopLeft into a new path
// (curves kept as curves, coordinates rounded); null when no memory is left.
PATHOBJ* ScaledPath(PATHOBJ* ppo, float sx, float sy, POINTL origin = {0, 0}, POINTL bandTopLeft = {0, 0});

// Where finished bands go.  The NT device hands them to its bit-block transfer body.
class GBandSink {
 public:
  virtual ~GBandSink();
  // One band: the band bitmap as the source (top-down, rows padded to 32 bits), the band clip
  // (DC_RECT over the target), the colour translation of the bitmap's colours to RGB (XO_TABLE:
  // black and white for 1 bpp, 256 greys for 8 bpp; null entries for 24 bpp), the target
  // rectangle in page pixels, the source point (0, 0) and kBandRop4.  Non-zero when taken.
  virtual int SendBand(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target, POINTL* sourcePoint,
                       ULONG rop4) = 0;
};

class GBandManagerNT {
 public:
  GBandManagerNT() = default;
  GBandManagerNT(const GBandManagerNT&) = delete;
  GBandManagerNT& operator=(const GBandManagerNT&) = delete;
  ~GBandManagerNT();

  // At EnableSurface: a page of pageSize pixels in format (BMF_1BPP, BMF_8BPP or BMF_24BPP);
  // singleBand keeps the whole page in one band.
  void Init(GBandSink* sink, HDEV hdev, SIZEL pageSize, ULONG format, int singleBand);
  // The page's printable area in page pixels from the surface's top left, within the page
  // size; (0, 0) leaves the bands as large as the surface.  A scaled page's bands send nothing
  // beyond it: the page printed whole would not show it.
  void SetPrintableSize(SIZEL printable) { printableSize_ = printable; }
  // How much of an enlarged page reaches the sheet, in band-bitmap pixels of the page from its
  // top left: nothing right of reach.cx or below reach.cy prints (the sheet's printable area
  // ends there, and the stages after the device cut every band there).  (0, 0) leaves the whole
  // bitmap.  The bands stay as the enlarged page lays them out and go onto the same targets
  // under the same clips, so the printer gets the same bytes; but the bitmap is only as wide
  // as the reach, and what lies below it is neither drawn nor erased.
  void SetSheetReach(SIZEL reach) {
    if (reach.cx != sheetReach_.cx || reach.cy != sheetReach_.cy) eraseWhole_ = true;
    sheetReach_ = reach;
  }
  SIZEL GetSheetReach() const { return sheetReach_; }
  // At page start.  kBandContinue when GDI bands the page; a single-band page starts its band
  // at once (kBandFirstStarted).
  int32_t BeginPage(GRealPoint scale);
  // StartBanding and NextBand: sends the band just drawn (not on the first call of a page) and
  // moves to the next; origin gets the band's top left in page pixels, (-1, -1) once the last
  // band is done (kBandLastDone).
  int32_t NextBand(POINTL* origin, GRealPoint scale);
  // At page end: sends a pending single band.
  int32_t FlushPage();
  void ResetBandIndex() { bandIndex_ = 0; }
  int IsBandingNeeded() const { return banding_; }
  // Deletes the band bitmap and the call state.
  void Destroy();

  // Vector output over raster of the same band (the text of "Send Graphics as Raster").  A
  // call's rectangle is in the coordinates GDI draws the band with.
  // The current band's top left in page pixels, as NextBand reported it ((0, 0) before the
  // first band).
  POINTL GetBandOrigin() const;
  // Sends what the band holds under the rectangle now, and erases it there: drawn before the
  // text, it must lie beneath it, while what is drawn later goes with the rest of the band on
  // top.  Nothing is sent when the band holds only white there.
  void SendUnder(const RECTL& callRect);
  // Text goes to the printer before the band that lies over it, which is ANDed onto it: a
  // later drawing of the band over the text (a white box laid over it to hide it) would leave
  // it showing.  So before the text's part is sent, what the band holds there is kept with the
  // text drawn over it (drawText draws it into the band); a later drawing that reaches the
  // part puts that back into the band under itself (CoverTexts), and the part then goes out
  // opaque after the band, over the text.
  // text is the call's number among the band's texts (NextTextCall).
  void KeepTextBox(const RECTL& callRect, uint32_t text, const std::function<bool()>& drawText);
  // A drawing about to go into the band within callRect (GDI's coordinates of the band).
  void CoverTexts(const RECTL& callRect);
  // GDI plays the page's calls in the same order for every band: a text call's number among the
  // texts of this band's round names the same call in every band.
  uint32_t NextTextCall() { return textCalls_++; }
  // Whether a text of this rectangle (its ink box, GDI's coordinates) is kept and goes to the
  // printer as text, or is drawn into the band as the page's other drawings are.  Each text kept
  // copies, sends and may hold the band under its whole box, so a text of more than half the
  // page is not kept, and a page keeps texts of at most kKeptTextPages pages' area (each box
  // counted within the page's size); the texts after go as raster.  A page's words and lines
  // take less than one; a hostile font's letters, each of a box the size of the page, would
  // otherwise cost a page of raster each.  It answers the same for a call in every band: GDI
  // plays the page's calls in the same order for each.
  bool KeepsTextOf(const RECTL& callRect);
  static constexpr uint64_t kKeptTextPages = 1;
  // The text (by its number) has just gone to the printer, in the band that holds its last row.
  // Its covered parts in the bands above went out before it, and it printed over them: they go
  // again, opaque, as those bands held them when they were sent.
  void SendHeldParts(uint32_t text);
  // Whether the rectangle's last row lies in the current band (or beyond the page on its last
  // band, or above it on its first): the band whose raster goes last under it.
  int HoldsLastRowOf(const RECTL& callRect) const;
  // Takes another manager's page geometry and band format (a PDEV reset hands the job over).
  void AdoptGeometry(const GBandManagerNT& other);

  // Scaling of punted calls.  A call's coordinates are GDI's of the band, whose origin is the
  // band's top scaled back and cut to a pixel; each is scaled where it lies on the page (the band
  // origin added) and taken back into the band bitmap (the band's top row subtracted).
  // Scales the rectangle so; 1 when a scale differs from 1.0.
  int ScaleRect(RECTL* rect);
  void ScaleSize(SIZEL* size);
  // Replaces *path by a copy scaled by the page scale (deleted by EndCall); 1 when replaced, 0
  // while suspended, without a path or a scale, or when the copy cannot be made.
  int ScalePath(PATHOBJ** path);
  // A new path of the given one's points scaled into the band as ScaleRect scales a corner (to
  // the 16th of a pixel); null without memory.
  PATHOBJ* BandScaledPath(PATHOBJ* ppo) const;
  // The current band's top left in band-bitmap rows of the page ((0, 0) before the first band).
  POINTL GetBandTopLeft() const;
  // What a point of GDI's band is moved by before it is scaled (the band's origin) and after
  // (the band's top left), in each scaled direction; (0, 0) in a direction kept at its size.
  void GetScaledShift(POINTL* origin, POINTL* bandTopLeft) const;
  // Limits the clip to the band (a missing or trivial clip becomes the band clip); 1 when
  // anything of it lies in the band.
  int ClipToBand(CLIPOBJ** clip);
  // Limits the rectangle to the band; 1 when something is left.
  int ClampToBand(RECTL* rect) const;
  int IsScaling() const;
  void SuspendScaling();
  void ResumeScaling();
  GReal GetScaleX() const { return suspended_ ? GReal(1.0f) : scaleX_; }
  GReal GetScaleY() const { return suspended_ ? GReal(1.0f) : scaleY_; }
  // Restores a clip that ClipToBand changed, deletes the scaled path and the band clip.
  void EndCall();

  // A clip every call drawn into the band keeps to besides its own: the application's clip
  // path of the PostScript path escapes, which the device draws under in place of GDI's clip.
  // A region of band pixels, shared with its maker (the device keeps it for the saves that
  // restore it); an empty one or none clips everything.
  void SetFurtherClip(std::shared_ptr<const BandRegion> region);
  void ClearFurtherClip();
  // The further clip, or null while there is none.
  const BandRegion* GetFurtherClip() const { return furtherClip_.get(); }

  // The glyphs of scaled pages worked out so far, for the text drawn at the sheet's size.  They
  // are kept from page to page of a job; those of a font GDI destroyed since the last call are
  // dropped first.
  GlyphFormCache& GetGlyphForms();

  // What the DDI layer and the tests read.
  SURFOBJ* GetBandSurface() const { return bandSurface_; }
  uint32_t GetBandIndex() const { return bandIndex_; }
  uint32_t GetBandCount() const { return bandCount_; }
  LONG GetBandHeight() const { return bandHeight_; }
  const RECTL& GetBandRect() const { return bandRect_; }
  SIZEL GetPageSize() const { return pageSize_; }
  SIZEL GetPrintableSize() const { return printableSize_; }
  SIZEL GetBitmapSize() const { return bitmapSize_; }
  ULONG GetFormat() const { return format_; }
  int IsPending() const { return pending_; }
  int IsSingleBand() const { return singleBand_; }
  void SetBandInformation(int value) { bandInformation_ = value; }

  // The band height and banding flag for a bitmap of width x height pixels of bitsPerPixel.
  static void ComputeBandHeight(LONG width, LONG height, ULONG bitsPerPixel, int singleBand, LONG* bandHeight,
                                int* banding);

 private:
  void ComputeBands();
  void TakeScale(GRealPoint scale);
  void CreateBandBitmap();
  void DeleteBandBitmap();
  void EraseBand();
  // The band rectangle of the current band, cut at the sheet's reach.
  void SetBandRect();
  // The width the band bitmap needs: the page's, or up to the sheet's reach.
  LONG NeededWidth() const;
  void SendBand();
  // Sends the part of the band bitmap (band coordinates) onto its place on the page.
  void SendPart(const RECTL& part, ULONG rop4 = kBandRop4);
  // Sends part (band pixels of the given band) from source, whose pixel sourcePoint is the
  // part's top left.
  void SendPartOf(SURFOBJ* source, POINTL sourcePoint, const RECTL& part, uint32_t band, ULONG rop4);
  void DropKeptTexts();
  void DropHeldParts();
  // The rectangle of a call scaled into the band bitmap and limited to the band; empty when
  // nothing of it lies in the band.
  RECTL InBand(const RECTL& callRect) const;
  // The rectangle's corners scaled into the band bitmap (ScaleRect without its checks).
  void ScaleCorners(RECTL* rect) const;
  // A coordinate of GDI's band moved onto the page by the band's origin, scaled and moved into
  // the band bitmap by its start.
  static LONG ToBand(LONG v, LONG origin, LONG bandStart, GReal scale);
  bool IsWhite(const RECTL& part) const;

  // A text's part of the band (band pixels) and a copy of what it held with the text drawn.
  struct KeptText {
    RECTL part;
    HSURF surface;
    SURFOBJ* locked;
    bool covered;
    uint32_t text;
    // The text's last row lies in a later band: the text goes to the printer after this band.
    bool textLater;
  };
  std::vector<KeptText> keptTexts_;
  // A covered text part of a band already sent, as the band held it, waiting for its text.
  struct HeldPart {
    RECTL part;
    uint32_t band;
    uint32_t text;
    HSURF surface;
    SURFOBJ* locked;
  };
  std::vector<HeldPart> heldParts_;
  uint32_t textCalls_ = 0;
  // The area of the texts kept so far in this band's round (KeepsTextOf).
  uint64_t keptTextArea_ = 0;
  GBandSink* sink_ = nullptr;
  HDEV hdev_ = nullptr;
  HSURF bandBitmap_ = nullptr;
  SURFOBJ* bandSurface_ = nullptr;
  // The clip over the band of a call that had none or a trivial one.
  CLIPOBJ* bandClip_ = nullptr;
  PATHOBJ* scaledPath_ = nullptr;
  RECTL bandRect_ = {0, 0, 0, 0};
  CLIPOBJ* savedClip_ = nullptr;
  RECTL savedBounds_ = {0, 0, 0, 0};
  uint8_t savedComplexity_[4] = {0, 0, 0, 0};
  int restoreClip_ = 0;
  int banding_ = 0;
  int singleBand_ = 0;
  int pending_ = 0;
  int bandInformation_ = 0;
  SIZEL pageSize_ = {0, 0};
  SIZEL printableSize_ = {0, 0};
  SIZEL sheetReach_ = {0, 0};
  // The reach changed since the bitmap was last erased: the next erase takes all of it.
  bool eraseWhole_ = false;
  SIZEL bitmapSize_ = {0, 0};
  LONG bandHeight_ = 0;
  ULONG format_ = BMF_1BPP;
  uint32_t bandCount_ = 0;
  uint32_t bandIndex_ = 0;
  int suspended_ = 0;
  std::shared_ptr<const BandRegion> furtherClip_;
  GReal scaleX_ = 1.0f;
  GReal scaleY_ = 1.0f;
  GReal savedScaleX_ = 1.0f;
  GReal savedScaleY_ = 1.0f;
  GlyphFormCache glyphForms_;
  // How many destroyed fonts the glyph forms have been cleared of (NoteFontDestroyed).
  uint64_t fontsForgotten_ = 0;
};

// DrvDestroyFont: the font object goes, and with it what every band manager kept of its glyphs.
// It comes on any thread; each manager drops the font's glyphs the next time it uses them.  A
// font made later at the same address could otherwise be taken for this one.
void NoteFontDestroyed(const FONTOBJ* pfo);

// The pieces of a clip within the current band, for a call punted into the band: the clip
// itself (limited by ClipToBand) when it needs no scaling and is simple or already inside the
// band; otherwise one rectangle clip per run of the clip's rectangles that share a row (top
// and bottom) and touch, scaled and limited to the band.  Under a further clip the pieces are
// the rectangles of both clips, handed out as one region clip for each stretch of the further
// clip's rows that holds up to kStretchRuns of its runs: what a drawing holds at once is a
// stretch, however many runs the clip has, and a clip of few runs is one stretch.
class GBandClipIterator {
 public:
  GBandClipIterator(GBandManagerNT& bands, CLIPOBJ* clip);
  GBandClipIterator(const GBandClipIterator&) = delete;
  GBandClipIterator& operator=(const GBandClipIterator&) = delete;
  ~GBandClipIterator();
  // The next piece, or null when there is none left.
  CLIPOBJ* Next();
  // Whether the pieces ended early because no clip could be made for one.
  bool Failed() const { return failed_; }

  static constexpr size_t kStretchRuns = size_t(1) << 16;

 private:
  // The given clip's rectangles, scaled and limited to the band, rows merged.
  void EnumeratePieces();
  // The given clip's pieces (own_) cut to the further clip's next stretch of rows, into
  // pieces_; false when no row is left.
  bool NextStretch();
  // One clip of all the pieces; false (the pieces one by one) for a single piece or without
  // memory.
  bool MakeRegionClip();

  GBandManagerNT& bands_;
  CLIPOBJ* given_ = nullptr;
  bool single_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::vector<RECTL> pieces_;
  size_t next_ = 0;
  // Under a further clip: the given clip's own pieces and the further clip's next row.
  const BandRegion* further_ = nullptr;
  std::vector<RECTL> own_;
  size_t nextRow_ = 0;
  CLIPOBJ* pieceClip_ = nullptr;
  CLIPOBJ* regionClip_ = nullptr;
};
