// The NT device: the device object behind one PDEV of the GDI engine.  It is the rendering
// device (GPdlDevice) and the driver instance (GDriverInstance: DEVMODE and Windows forms) of a
// printer over one GDevice, and through the PDEV lifecycle fills the records GDI asks for.  The
// DDI entry points call its operations, which come in pairs where GDI may draw on a surface
// that is not the device's (the ...OnSurface variant hands the call back to the engine).
#pragma once

#include "engine/core/status.h"
#include "engine/devices/driver_instance.h"
#include "engine/devices/pdl_device.h"
#include "engine/graphics/bitmap.h"
#include "os/win32k/eng_palette.h"
#include "os/win32k/eng_surface.h"
#include "os/win32k/gdi_info.h"
#include "winnt/band_manager_nt.h"
#include "winnt/escape_clip_chain.h"
#include "winnt/gdi_brush.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GBrush;
class GCap;
class GClip;
class GCommand;
class GDeviceNT;
class GFont;
class GFontInfo;
class GFontInstanceSpec;
class GFontInstanceCacheNT;
class GGraphicBundle;
class GJoint;
class GPen;
class GMedia;
class GRasterOperation;
class GTextStringGraphic;
class GValueAttribute;
struct BRUSHOBJ;
struct COLORADJUSTMENT;
struct DEVMODEW;
struct FONTOBJ;
struct LINEATTRS;
struct STROBJ;
struct XFORMOBJ;

typedef ULONG MIX;
typedef ULONG ROP4;

// The object GDI holds as the DHPDEV.  The device keeps a pointer back to it; a PDEV reset
// exchanges the server ids and devices of two records.
struct GPdevRecord {
  uint32_t serverId = 0;  // the driver server's id of the device
  GDeviceNT* device = nullptr;
  HPALETTE palette = nullptr;  // the default palette of the DEVINFO fill
};

// PDEV states.
constexpr int32_t kPdevEnabled = 0;
constexpr int32_t kPdevCompleted = 1;
constexpr int32_t kPdevSurfaceEnabled = 2;

// Surface hooks of the direct and the banding render modes.
constexpr FLONG kDirectSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                      HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;  // 0x4EB
constexpr FLONG kBandingSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                       HOOK_FILLPATH | HOOK_COPYBITS;  // 0x47B

// Application flags the PDEV fill reads.
constexpr uint32_t kAppFlagGeometricWide = 0x4;
constexpr uint32_t kAppFlagNoEmf = 0x20;
constexpr uint32_t kAppFlagEightBitColour = 0x80000;
constexpr uint32_t kAppFlagJournal = 0x2000000;

// The realisation slot of the font request made outside the text output (the escapes that
// report a font's name or number and the download-face escape).
constexpr uint32_t kRequestFontSlot = 16;

// Value published for the null-surface DrvFontManagement query (QUERYESCSUPPORT of 513): the
// last PDEV enabled sets it, on whichever thread; atomic, so that a query never reads a torn or
// stale-cached word while PDEVs are enabled beside it.
extern std::atomic<ULONG> gFontManagementAnswer;

class GDeviceNT : public GPdlDevice, public GDriverInstance, private GBandSink {
 public:
  // Called by the OS-services factory with the identity's printer handle as device id.
  GDeviceNT(HANDLE deviceId, const RWWString& printerName, const RWWString& driverName, const RWWString& portName,
            HDEV gdiDevice);
  ~GDeviceNT() override;

  // PDEV lifecycle.
  // 1 when the DEVMODE was taken, the job set up and both records filled (GDIINFO written only
  // up to cjCaps bytes, DEVINFO up to cjDevInfo); 0 otherwise.
  virtual BOOL EnablePDEV(GPdevRecord* record, DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                          ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                          LPWSTR pwszDeviceName, HANDLE hDriver);
  // Called on the old device: the job moves on this object, which GDI reaches through the new
  // PDEV's record afterwards.  Non-zero on success.
  virtual BOOL ResetPDEV(GDeviceNT* newDevice);
  virtual GStatus CompletePDEV(HDEV hdev);
  virtual GStatus DisablePDEV();
  virtual HSURF EnableSurface();
  virtual void DisableSurface();

  // Document and page events (surface variant, body).
  virtual BOOL StartDocOnSurface(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
  virtual BOOL StartDoc(LPWSTR pwszDocName, DWORD dwJobId);
  virtual BOOL EndDocOnSurface(SURFOBJ* pso, FLONG fl);
  virtual BOOL EndDoc(FLONG fl);
  virtual BOOL StartPageOnSurface(SURFOBJ* pso);
  virtual BOOL StartPage(SURFOBJ* pso);
  virtual BOOL SendPageOnSurface(SURFOBJ* pso);
  virtual BOOL SendPage();

  // Drawing bodies: 1 drawn or nothing to draw, 0 refused, -1 failed (paths); TRUE/FALSE else.
  virtual BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
  virtual int StrokePath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                         LINEATTRS* plineattrs, MIX mix);
  virtual int FillPath(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
  virtual int StrokeAndFillPath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
  virtual int Paint(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);

  virtual BOOL BitBltOnSurface(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4);
  virtual BOOL BitBlt(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                      POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
  virtual BOOL StretchBltOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode);
  virtual BOOL StretchBlt(SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                          POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
  virtual BOOL CopyBitsOnSurface(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                 POINTL* pptlSrc);
  virtual BOOL CopyBits(SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
  virtual BOOL RealizeBrushOnSurface(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                     XLATEOBJ* pxlo, ULONG iHatch);
  virtual BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                            ULONG iHatch);

  // Escapes and font management (surface variant, body).
  virtual ULONG EscapeOnSurface(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
  virtual ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
  virtual ULONG DrawEscapeOnSurface(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
  virtual ULONG DrawEscape(ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
  virtual ULONG FontManagementOnSurface(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                        PVOID pvOut);
  virtual ULONG FontManagement(FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

  // Banding events (surface variant, body); the origin of the next band is written.
  virtual BOOL StartBandingOnSurface(SURFOBJ* pso, POINTL* pptl);
  virtual BOOL StartBanding(POINTL* pptl);
  virtual BOOL NextBandOnSurface(SURFOBJ* pso, POINTL* pptl);
  virtual BOOL NextBand(POINTL* pptl);

  // Always TRUE, with the band manager's band size and origin.
  virtual BOOL IsBandPending(SIZEL* size, POINTL* origin);
  // Removes entry key + index of the font-instance cache without telling the font registry,
  // which calls it when GDI destroys the font object; 1 when there was one.
  virtual int DropFontInstance(uint32_t key, uint32_t index);
  virtual void GetPrinterHandles(RWWString* printerName, HANDLE* printer, HDEV* gdiDevice);

  // Escape handlers.
  virtual ULONG QueryEscapeSupport(ULONG escape);
  virtual ULONG PassThroughToXL(const void* data, ULONG length);
  virtual ULONG PassThrough(const void* data, ULONG length);
  virtual ULONG SetWatermarkColor(const void* data, ULONG size);
  using GPdlDevice::SetCopyCount;
  virtual ULONG SetCopyCount(const void* input, ULONG inputSize, void* output, ULONG outputSize);
  virtual ULONG GetTechnology(void* output, ULONG outputSize);
  virtual ULONG QueryDeviceValue(uint16_t query, void* output);
  virtual ULONG EndManualDuplexPass(const void* data, ULONG size);
  // The PostScript output's escapes; 0 when not handled.
  virtual ULONG PrivateEscape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
  virtual ULONG QueryPrivateEscape(uint16_t escape);

  // PASSTHROUGH's handler when the printer speaks PostScript, else 0.
  virtual ULONG PassThroughIfPostScript(const void* data, ULONG length);
  // DOWNLOADHEADER: the standard procset is sent and its name answered; 1, or 0 on failure.
  virtual ULONG DownloadHeaderEscape(const void* input, ULONG inputSize, void* output, ULONG outputSize);
  // The PostScript escapes' state: the device-transform value raw bytes carry (601, or none),
  // the flag under which drawing calls send nothing, and the channel mode.
  const GValueAttribute* GetPendingEpsValue() const;
  int GetIgnoreDrawing() const { return ignoreDrawing_; }
  int GetChannelMode() const { return channelMode_; }

  // The font-management modes of the PostScript output: the name and the face of a downloaded font.
  virtual int GetDownloadedFontName(FONTOBJ* pfo, char* name, ULONG size);
  virtual int DownloadFont(FONTOBJ* pfo, STROBJ* pstro);

  // The variable-data forms of the PostScript output, files on the printer's disk that later
  // pages place by name.  Each answers 1 when done, else 0.  The begin and the end take the
  // caller's 76-byte records: the begin may write a generated name back into its record.
  virtual int VdpBeginForm(void* record, ULONG size);
  virtual int VdpEndForm(const void* record, ULONG size, void* output, ULONG outputSize);
  virtual int VdpPlaceForm(const void* record, ULONG size);
  virtual int VdpDeleteForm(const void* record, ULONG size);
  virtual int VdpQueryForms(void* output, ULONG outputSize);
  // The forms' support now: 0 refused, else the capability word's low half (1 when it has no
  // bits set).
  virtual uint16_t VdpCheckFormSupport();
  // Accepts the record's name or writes a generated one into it; 0 when there is no record.
  virtual int VdpCheckFormName(void* record);
  static bool VdpFormatNumber(double value, std::string* text);
  // A form still open at the document's end: the end mark goes out so that the printer stops
  // copying the job into the form's file, and the form is forgotten.
  virtual void VdpCloseOpenForm();
  // The forms known on the printer's disk, and whether one is being recorded.
  size_t VdpFormCount() const { return vdpForms_.size(); }
  bool VdpHasForm(const std::string& name) const { return vdpForms_.count(name) != 0; }
  bool VdpIsFormOpen() const { return vdpFormOpen_; }

  // GPdlDevice.
  uint32_t GetServerId() override;
  GStatus CheckStatus() override { return 0; }
  // The aborted flag, else the spooler's abort of the job on the page's surface.
  int IsAborted() override;

  // The medium of a paper code at the job's resolution and orientation, made through the
  // printer's Windows forms (new, owned by the caller), or null.  User custom codes are reported
  // as the job's custom size; job attribute 442 set applies the printer's margins.
  GMedia* GetMediaInfo(int16_t id) override;
  GMedia* GetPrintableArea(int16_t id, uint16_t resolutionX, uint16_t resolutionY, int32_t orientation) override;
  // The NT device adds no peripheral of its own to a job.
  MPersistentObject* MakeExtraPeripheral() override { return nullptr; }

  // GDevice.
  void Invalidate(const GPrinterIdentity& identity) override;
  GPrinterIdentity* GetPrinterIdentity() override;
  // GPlatformDevice.
  HANDLE GetDevicePrinterHandle() const override { return printer_; }
  HDEV GetDeviceGdiHandle() const override { return gdiDevice_; }

  // The allowed order of calls; 0 when the operation of that code may run now.
  GStatus CheckCallOrder(int code);
  // Reports a status to GDI as the Win32 error of the one status table.
  void SetLastErrorFromStatus(uint32_t status);

  // Raster operations: the R2_* code of a ROP3 whose low byte is one of the sixteen ROP2
  // equivalents (1 and the code written), else 0 with rop2 untouched; and back (0xF0 for codes
  // outside 1-16).
  static int Rop3ToRop2(ULONG rop3, ULONG* rop2);
  // The kind of a realised font for text output: 1 TrueType (with a TrueType id), 0 raster,
  // -1 anything else (device fonts, which text output does not draw).
  static int ClassifyFont(const FONTOBJ* pfo);
  // The platform's major version, 4 on Windows NT 4.0 and 5 on Windows 2000: the high word of
  // the OS-services factory's platform version, read once per load of the driver.
  static uint16_t PlatformVersion();
  // The variant of the font the string is drawn in: 0-15 the font's listed character set of the
  // string's code page, 16 none listed, 17 a Far-East font served through variant 16's glyph
  // set, 18 glyph-index text.  The generator is asked about a variant once per font (unless
  // the string forbids substitution); its answers stay in the font's record.
  int SelectFontVariant(FONTOBJ* pfo, STROBJ* pstro);
  // Asks the generator whether it can print the font of the record as a resident font of
  // `kind`, with the GDI font's simulated italic and bold; its flags go to *flags and the first
  // glyph set it hands back that fits its bytes is kept in the font's record.  1 when
  // supported (flag 8), else 0.
  int QueryGlyphSupport(const GFontInfo* record, int32_t kind, FONTOBJ* pfo, uint32_t* flags);
  // Fills the record of the font realised for a variant from its IFIMETRICS and transform,
  // and, when given, how it was realised (angles from the transform, simulated bold and
  // italic).  Scales are not turned by the transform's flips here: the font handle's maker does
  // that with RotationAngle's.
  void MakeFontInstanceSpec(GFontInfo* record, FONTOBJ* pfo, int variant, GFontInstanceSpec* spec = nullptr);
  // The engine font a GDI font is drawn in for a variant: a bitmap font (glyph images GDI
  // renders) when bitmapWanted, when the printer's text capabilities (item 112's sets 127, 128
  // and 136) cannot print the font as an outline or when the font is small enough for the
  // printer's scale check, else a TrueType font, which asks for the printer's resident font
  // when the generator covers the variant.  A TrueType font whose file cannot be downloaded
  // becomes a bitmap font unless a resident font is wanted.  New, owned by the caller; null
  // without memory or metrics.
  GFont* MakeFontHandle(FONTOBJ* pfo, int variant, int bitmapWanted);
  // The string command of a GDI string in the font (which the command takes, also on failure):
  // codes (glyph indices or Unicode, as the font is addressed) and one 16-bit position a glyph.
  // Null when the positions cannot be enumerated or memory runs out.
  GTextStringGraphic* MakeTextString(STROBJ* pstro, GFont* font);
  // The font the PostScript font-management escapes name and download: the font object's
  // variant-16 font, numbered by the font-instance cache.  *bitmapRequest tells a device font,
  // which goes as a bitmap; *name receives the name the generator gave the font, or is emptied.
  // A new handle owned by the caller, or null for a font neither raster nor TrueType.
  GFont* GetDownloadFont(FONTOBJ* pfo, int* bitmapRequest, RWCString* name);
  // A bitmap font when forced or not TrueType, else a TrueType font, or a bitmap one when its
  // file cannot be downloaded.  New, owned by the caller.
  GFont* MakeDownloadFont(FONTOBJ* pfo, int variant, int forceBitmap);
  // Writes the font's downloaded name ("F%03d000" with its number, or the generator's own)
  // into the buffer, cut to its size; 1.
  int GetDownloadFontName(FONTOBJ* pfo, char* buffer, ULONG size);
  // Sends the face of the font once (a GDownloadFace); 1, or 0 when sending it failed.
  int DownloadFontNow(FONTOBJ* pfo);
  // Keeps in a resident TrueType font's file what a held page needs to download the font for
  // the text's characters that the printer's font lacks.
  void HoldLackingResidentGlyphs(const GTextStringGraphic& text);
  // The effect flags of the device's peripheral tree (the printer's when it has no tree): 4
  // while a filter holds the document in page files, and the others of GetPageFlags.
  uint32_t TreePageFlags() const;
  // The small-text mode (1: text up to 50/72 inch high goes as glyph images on a printer with
  // the scale check) and the Far-East download mode (1: fonts the printer covers are
  // downloaded all the same).  No job setting feeds them, so both stay 0 unless set here.
  void SetTextModes(int smallText, int farEastDownload);
  // How far the font's transform turns text, in whole degrees as VectorAngle measures the
  // device's image of the notional down axis: RotationAngle answers an axis-aligned transform
  // as 0 or 90 degrees with the mirrors (flips of x and y) that make up the rest;
  // BaselineAngle answers the whole turn (0 to 359).
  static int32_t RotationAngle(FONTOBJ* pfo, int* flipX, int* flipY);
  static int32_t BaselineAngle(FONTOBJ* pfo);
  static uint16_t Rop2ToRop3(ULONG rop2);
  // Graphics-state builders; new attributes owned by the caller, null without memory.
  GRasterOperation* MakeRasterOperation(MIX mix);
  GRasterOperation* MakeGeneratorRasterOperation(MIX mix);
  GRasterOperation* MakeRop3Operation(uint16_t rop);
  // The raster operation of watermark drawing: the generator's ROP3 for R2_COPYPEN with 0xA0
  // set in the background byte (0xA0F0 with a generator that answers 0xF0).
  GRasterOperation* MakeWatermarkRasterOperation();
  // A new bundle with what the GDI objects translate to (each only when its maker answers
  // something) and the raster operation: the watermark's in watermark mode, else the mix's
  // unless the mix is 0xFFFF.  Null without memory.
  GGraphicBundle* MakeGraphicBundle(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, BRUSHOBJ* pboStroke,
                                    POINTL* pptlStroke, LINEATTRS* plineattrs, XFORMOBJ* pxo, MIX mix);
  // A bundle with the clip and the text brush, and the watermark's raster operation in
  // watermark mode.
  GGraphicBundle* MakeClipBrushBundle(CLIPOBJ* pco, BRUSHOBJ* pbo);
  // Translations of the GDI objects; new attributes owned by the caller, null when there is
  // nothing to set.
  GClip* GetClip(CLIPOBJ* pco);
  // A copy of the escapes' clip for a drawing the device makes, moved as GDI's clips are.
  GClip* CopyEscapeClip(GClip& escapeClip);
  // The escapes' clip path within GDI's clip (cut to the page's printable area) and within the
  // escapes' clips it was set under, each moved as GDI's clips are; null when the escapes' clip
  // is no path (GDI's clip alone then holds).
  GClip* EscapeClipWithin(GClip& escapeClip, CLIPOBJ* pco);
  // The printable area of the job's paper, from the surface's top left, known once a page.
  SIZEL PagePrintableSize();
  GBrush* MakeBrush(BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
  GBrush* MakeTextBrush(BRUSHOBJ* pbo);
  // Whether the job prints hatches at the printer's pattern size (Scale Patterns).
  bool ScalesPatterns();
  // The passes a fill with this brush and mix takes (PlanHatchPasses): GDI's mix alone unless
  // the brush is a hatch on a printer that applies one ROP3 to a pattern (not PostScript, not
  // under the watermark).
  HatchPlan HatchPlanFor(BRUSHOBJ* pbo, MIX mix);
  // Whether a plan is GDI's brush under GDI's mix, in one pass.
  static bool IsGdiMix(const HatchPlan& plan, MIX mix);
  // The bundle of one pass of a hatch fill (the fill's clip, its brush origin).  Null without
  // memory.
  GGraphicBundle* MakeHatchPassBundle(CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, const HatchPass& pass);
  GPen* MakePen(BRUSHOBJ* pbo, LINEATTRS* plineattrs, XFORMOBJ* pxo);
  GJoint* MakeJoin(LINEATTRS* plineattrs);
  GCap* MakeCap(LINEATTRS* plineattrs);
  // The body of the four path calls: 1 drawn or nothing to draw, -1 failed.
  virtual int DrawPath(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboPen, LINEATTRS* plineattrs,
                       BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
  // A cosmetic styled pen's figure drawn as the dashes GDI lays (and its fill first): 1 drawn or
  // nothing to draw, -1 failed, 0 out of memory, 2 (kNotCut) when the pen's own dashes stay.
  int DrawCosmeticDashes(PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboPen, LINEATTRS* plineattrs,
                         BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
  // Whether a stroke with this pen and mix goes as its filled outline: in direct rendering on
  // the PCL printers, whose interpreters paint a pen as a copy whatever the raster operation.
  bool StrokesAsOutline(BRUSHOBJ* pen, MIX mix);
  // The pixels GDI's stroke of the path marks, filled once with the pen's colour and the mix
  // under the clip: 1 drawn or nothing to draw, -1 failed, 0 refused or out of memory.
  int StrokeAsOutline(PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
  // The DEVMODE's resolution, else the job settings'.
  void GetDrawingResolution(LONG* x, LONG* y);
  // The engine bitmap of a transfer's whole source: the page's cached one when it still shows
  // the surface, else made anew (and cached when the surface has an iUniq).  borrowed tells
  // whether it refers to GDI's bits.  Empty when the source cannot be taken.
  GBitmap MakeSourceBitmap(SURFOBJ* psoSrc, XLATEOBJ* pxlo, bool flipY, bool flipX, bool* borrowed);
  // The colour of a palette index: table[index] within the palette, 0xFFFFFF beyond; the index
  // itself without a palette table.
  ULONG MapPaletteIndex(ULONG index) const;

  // The device's font-instance cache, or null when the factory made none.
  GFontInstanceCacheNT* GetFontInstanceCacheNT() const;
  // The font of a GDI font object for the requests outside the text output: the one cached in
  // the request slot, else the one `realise` makes (added and found again).  A font not
  // numbered yet gets the cache's next number and has its face unsent.  A font object without
  // a unique id is realised anew on every request.  The font source is set to the font object.
  // A new handle owned by the caller, or null when no font could be had.
  GFont* GetRequestFont(FONTOBJ* pfo, const std::function<GFont*()>& realise);

  // State the DDI layer and the event bodies read and write.
  GPdevRecord* GetRecord() const { return record_; }
  int32_t GetPdevState() const { return pdevState_; }
  void SetPdevState(int32_t state) { pdevState_ = state; }
  HDEV GetEngineDevice() const { return engineDevice_; }
  HSURF GetSurface() const { return surface_; }
  int IsSurfaceBanding() const { return surfaceBands_; }
  int GetBandingFlag() const { return bandingFlag_; }
  void SetBandingFlag(int value) { bandingFlag_ = value; }
  uint32_t GetJobId() override { return jobId_; }
  void SetJobId(DWORD id) { jobId_ = id; }
  SURFOBJ* GetPageSurface() const { return pageSurface_; }
  void SetPageSurface(SURFOBJ* pso) { pageSurface_ = pso; }
  int GetJournalFlag() const { return journal_; }
  int GetWatermarkMode() const { return watermarkMode_; }
  void SetWatermarkMode(int mode) { watermarkMode_ = mode; }
  ULONG GetWatermarkColor() const { return watermarkColor_; }
  void SetWatermarkColorValue(ULONG colour) { watermarkColor_ = colour; }
  GBandManagerNT& GetBandManager() { return bandManager_; }
  // Where GDI's clips lie on the page: text sent from a later band of a banded page comes with
  // the band's coordinates, and its clip is moved by the band's origin.
  void SetClipShift(POINTL shift) { clipShift_ = shift; }
  // Hands the PostScript escapes' clip path to the band manager for what GDI draws into the
  // band: the escapes clip everything the page draws within GDI's clip, banded or not.  kind is
  // the clip escape just played (0 save, 1 restore, 2 inclusive, 3 exclusive), or -1 at a page's
  // or band's start.
  void UpdateBandEscapeClip(int kind = -1);
  // The clip escape of the given kind (0 save, 1 restore, 2 inclusive, 3 exclusive): the
  // device's clip and, besides it, the escapes' clips still in force under it.  1 when the kind
  // is known.
  int ClipToPathEscape(uint16_t kind);
  // The escapes' clips kept for the bands, as the path escapes' state is.
  void KeepOuterEscapeClips();
  void RestoreOuterEscapeClips();
  // A page end forgets the escapes' clips and saved states, in every render mode: the next page
  // (of this document or the next) starts unclipped.
  void ForgetPageEscapeClips();
  // The escapes GDI plays with a banded page's drawing in every band (escape 38 and the forms,
  // besides the path escapes): each band starts from the state the page started with, and only
  // the first band's escapes send anything.
  void KeepBandEscapeState();
  void RestoreBandEscapeState();
  // Whether GDI is playing a band of the page after its first: escapes that send bytes have sent
  // them in the first band.
  bool IsReplayingBand() const { return bandPass_ > 1; }
  // Keeps every page in one band (the band manager then never asks GDI to band).
  void SetSingleBand(int value) { singleBand_ = value; }
  // The surface size of the DEVMODE's resolution on the job's paper, in pixels.
  SIZEL GetSurfaceSize();
  // The printable area of the job's paper at the DEVMODE's resolution, in pixels: the page the
  // application draws on, from the surface's top left.
  SIZEL GetPrintableSurfaceSize();
  // How much of an enlarged page drawn into bands reaches the sheet (band-bitmap pixels from the
  // page's top left); (0, 0) when all of it may, or when that cannot be told.
  SIZEL SheetReachOfPage();
  // The bitmap format of the device surface in the job's render and colour mode.
  ULONG GetSurfaceFormat() const;

 protected:
  // Fills a GDIINFO (every field the device decides; the others are left as they are).
  // 0 when the printer has no capability item.
  int FillGdiInfo(GDIINFO* info);
  // Fills a DEVINFO and makes the default palette; 0 when it cannot be made.
  int FillDevInfo(DEVINFO* info);
  // The x and y resolution of the job.
  void GetResolution(LONG* x, LONG* y);
  void ReleaseCachedRaster();
  // Executes a drawing command; a failure is reported to GDI and fails the job (answers -1,
  // else 1).
  int ExecuteGraphic(GCommand* command);
  // Executes a raster command; a bitmap that borrows GDI's bits and is still held afterwards
  // (a stage kept the page) gets its own copy before the call returns.  TRUE, or FALSE with
  // the failure reported and the job failed.
  BOOL ExecuteTransfer(GCommand* command, const GBitmap& bitmap, bool borrowed);

 private:
  // GBandSink: a finished band goes to the bit-block transfer body.
  int SendBand(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation, RECTL* target, POINTL* sourcePoint,
               ULONG rop4) override;
  void ResetVdpState();
  // At a page's end: a page the job's settings choose a watermark for, on which the UI library
  // drew none, is said once a document (the document events draw it; a host without them
  // prints no watermark).
  void SayWatermarkMissing();
  // The job's paper (or its printable area) in pixels at the DEVMODE's resolution; (0, 0) without
  // a resolution or a medium.
  SIZEL JobMediumSize(bool printable);

  HANDLE printer_ = nullptr;
  GPdevRecord* record_ = nullptr;
  HDEV engineDevice_ = nullptr;
  HSURF surface_ = nullptr;
  int32_t pdevState_ = kPdevEnabled;
  HDEV gdiDevice_ = nullptr;
  DWORD jobId_ = 0;
  SURFOBJ* pageSurface_ = nullptr;
  MPersistentObject* cachedRaster_ = nullptr;
  ULONG cachedRasterUniq_ = 0;
  // The last source converted in the page, cached or not: a source is copied for the cache
  // only when it comes back.
  ULONG lastSourceUniq_ = 0;
  // The source whose pixels the transfer under way reads in place; cached should a kept
  // command make them its own.
  ULONG borrowedSourceUniq_ = 0;
  // A finished band is on its way to the generator: its pixels are read in place, as the
  // band is not drawn into again before the transfer returns.
  bool sendingBand_ = false;
  GBandManagerNT bandManager_;
  const ULONG* paletteTable_ = nullptr;
  uint16_t paletteSize_ = 0;
  int surfaceBands_ = 0;
  int bandingFlag_ = 0;
  int singleBand_ = 0;
  int journal_ = 0;
  int watermarkMode_ = 0;
  ULONG watermarkColor_ = 0;
  // The UI library drew a watermark on the page being made; a missing one was said this document.
  bool watermarkOnPage_ = false;
  // The printable area a reduced page's clips stop at: every drawing call of a booklet or N-up
  // page asks, and the job's medium behind it is found in the device model.  The paper and the
  // resolution hold for a page; each page start asks again.
  SIZEL pagePrintableSize_ = {0, 0};
  bool pagePrintableSizeKnown_ = false;
  bool watermarkMissingSaid_ = false;
  int smallTextMode_ = 0;
  int farEastDownloadMode_ = 0;
  // The PostScript private escapes' state.  StartDoc clears the EPS value, the ignore flag and
  // the channel mode.
  GCountedHandle pendingEps_;
  int ignoreDrawing_ = 0;
  // The band GDI is playing the page's calls for: 0 outside the bands, 1 for the first.
  int bandPass_ = 0;
  // What the played escapes change, as it stood at the page's first band.
  struct BandEscapeState {
    int ignoreDrawing = 0;
    std::set<std::string> forms;
    bool formOpen = false;
    std::string openForm;
    std::string beginName;
    uint16_t counter = 0;
  };
  BandEscapeState keptBandEscapes_;
  POINTL clipShift_ = {0, 0};
  // A clip escape clips within the escapes' clips before it, until a restore: those still in
  // force under the device's clip, oldest first, the lists each save kept, and both kept for
  // the bands of a page.
  EscapeClipChain outerEscapeClips_;
  EscapeClipSaves savedOuterEscapeClips_;
  EscapeClipChain keptOuterEscapeClips_;
  EscapeClipSaves keptSavedOuterEscapeClips_;
  // The band's region of the clip in force (within the clips it was set under; none for no
  // clip path), and those the saves of the band kept.
  struct BandClipRegion {
    GCountedHandle clip;
    std::shared_ptr<const BandRegion> region;
  };
  BandClipRegion bandClip_;
  std::vector<BandClipRegion> bandClipSaved_;
  int channelMode_ = 0;
  // The variable-data forms: the table by name (two names never share an entry), the form being
  // recorded with the name its begin was given, the counter of generated names and the
  // capability word (-1 until computed, once per device).
  std::set<std::string> vdpForms_;
  bool vdpFormOpen_ = false;
  std::string vdpOpenForm_;
  std::string vdpBeginName_;
  uint16_t vdpCounter_ = 0;
  int32_t vdpCapability_ = -1;
  bool vdpFormsOff_ = false;
};
