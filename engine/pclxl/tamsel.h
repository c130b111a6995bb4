// The PCL XL generator: the printer's page-description child that writes a job as a PCL XL
// stream (header line, session, data source, pages), through the PCL XL stream library into an
// 8192-byte buffer that is emptied into the job's output channel.
#pragma once

#include "engine/core/class_ids.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/rect.h"
#include "engine/pclxl/xl_encoding.h"
#include "engine/pclxl/xl_writer.h"

#include <cstdint>
#include <vector>

class GClip;
class GDeviceFontDescription;
class GDeviceFontList;
class GDownloadedFontProxy;
class GDitherMatrix;
class GFont;
class GFontInfo;
class GTamselCharCodeMap;
class GTamselDownloadedFontCache;
class GTamselDownloadedFontProxy;
class GTextEscapements;
class GTextString;
class GTTFont;
class GMedia;
class GPaletteTable;
class GRasterGraphic;
struct GRect;

// Pen and brush source kinds.
constexpr int32_t kXLSourceColour = 0;
constexpr int32_t kXLSourceRasterFlagged = 1;  // a raster paint whose value is not 0
constexpr int32_t kXLSourceRaster = 2;
constexpr int32_t kXLSourceNone = 3;

// Application flag that holds the stream to class 2, revision 0.
constexpr uint32_t kAppFlagXLBaseProtocol = 0x2000;

class GTamsel : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(GTamsel);
  GTamsel();
  GTamsel(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  GTamsel(const GTamsel& other);
  GTamsel& operator=(const GTamsel& other);
  ~GTamsel() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Offers the generator to the printer, which installs a copy of it.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // The peripheral state reset, then a fresh channel state.
  void Reset() override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  // Bytes meant for this generator (target class 767) go out after what is buffered, as the
  // PassThrough operator and one embedded data block.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;

  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;
  // ---- Text and fonts (tamsel_text.cpp, tamsel_font_download.cpp)
  // The font's record found or made (resident, cached or a new bitmap download), the font
  // state sent where it changed, then the codes at the start point.  A text the generator
  // cannot print fails with kStatusXLTextNotPrintable and writes no Text.
  [[nodiscard]] GStatus DrawTextString(GTextStringGraphic* command) override;
  uint8_t QueryFontSupport(GFont* font) override;
  uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                 const RWCString** value, int32_t italic, int32_t weight,
                                 GDeviceFontDescription** description) override;
  // False for a font that goes as a TrueType font (SendsAsTrueType): only bitmap downloads
  // draw glyph images, and its text never takes one (a resident font's neither).
  bool MayDrawGlyphImages(const GFont& font, const GPdlDevice& device) const override;

  // The font and character attributes the printer holds for the page.
  struct XLTextState {
    RWCString fontName;
    GReal size = GReal(0.0f);
    uint16_t symbolSet = 0;
    GReal bold = GReal(0.0f);
    GReal shearX = GReal(0.0f);
    GReal shearY = GReal(0.0f);
    GReal scaleX = GReal(1.0f);
    GReal scaleY = GReal(1.0f);
    GReal angle = GReal(0.0f);
    uint8_t subMode = 0;
    uint8_t writingMode = 0;
  };
  // The font's scale and angle as the character attributes take them: a mirror lives in the
  // negative scales and the angle is the turn left once the mirrors are taken out (the font's
  // escapement), since the printer scales a character before it turns it.  The baseline's own
  // direction would turn a mirrored character once more: upside-down text as turned half round.
  static void SetOutlineTransform(const GFont& font, XLTextState* state);
  // The name that matches no font, so that the next text selects its font again.
  static constexpr const char* kNoFontName = "No Font";
  const XLTextState& GetTextState() const { return textState_; }
  void ResetTextState() { textState_ = XLTextState(); }
  // Sends what differs from the held state, in the printer's order: bold, then shear, scale and
  // angle together, sub-mode, writing mode, and last the font with its size and symbol set.
  void SetTextState(const XLTextState& wanted);
  // SetCursor at the start (moved by the medium's left printable origin when edge-to-edge
  // printing asks for it), then Text with the codes and the spacing the escapements have.
  // Codes neither 8 nor 16 bits wide write nothing and answer kStatusXLTextNotPrintable.
  [[nodiscard]] GStatus WriteText(GPoint16 start, const GTextString& codes, const GTextEscapements& escapements);
  // The PCL XL symbol set of an encoding tag; 0 for tags without one.
  static uint16_t GetSymbolSetValue(int32_t encoding);
  // The first resident font of the generator's lists with the information's weight, style,
  // encoding and face (and, when not scalable, its height at scale 1).
  const GDeviceFontDescription* FindResidentFont(const GFontInfo& information, const GDeviceFontList** list = nullptr);
  // Printer memory a resident font is charged: (overhead + pages + wide flag) KB.
  static uint32_t ResidentFontMemory(uint16_t overheadKB, uint16_t firstChar, uint16_t lastChar);
  // Pages and wide flag of a font header declaring `characters` characters.
  static void HeaderPages(uint32_t characters, uint32_t* pages, uint32_t* wide);
  // Evicts cached fonts, least recently used first, until `need` bytes are free or nothing
  // more can go; the download then goes ahead regardless.
  [[nodiscard]] GStatus FreeFontMemory(uint32_t need);
  // A new, empty font cache: the fonts of the session are gone with it.
  void ResetFontCache();
  GTamselDownloadedFontCache* GetTamselFontCache() const;
  // The counter behind the names "%dBM" and "%dTT", and the last use stamp given.
  int32_t GetFontNameCounter() const { return GetSoftFontCounter(); }
  int32_t GetUseStamp() const { return GetUseCounter(); }
  GTamselCharCodeMap* GetTamselCodeMap() const;
  // The bitmap font header of the record (named "%dBM"): BeginFontHeader, the descriptor, the
  // resolution segment and the null segment, EndFontHeader; the record is charged for it.
  void SendBitmapFontHeader(GTamselDownloadedFontProxy& record, uint16_t firstChar, uint16_t lastChar);
  // The characters a header declares for a font's code range: at most 1024.
  static uint16_t DeclaredCharacters(uint16_t firstChar, uint16_t lastChar);
  // A TrueType font header as the pieces it is sent in: the descriptor, the "GT" segment (the
  // table file of cvt, fpgm, gdir, head, maxp and prep), "GC", for fonts with vertical metrics
  // "VE" and "VR", and the null segment.  Not built when head, hhea, hmtx or maxp is short or
  // missing or the font gives no glyph count.
  struct XLTrueTypeHeader {
    bool built = false;
    bool vertical = false;
    uint16_t glyphCount = 0;
    uint32_t tableFileSize = 0;
    std::vector<std::vector<uint8_t>> pieces;
  };
  static XLTrueTypeHeader BuildTrueTypeHeader(GTTFont& font, uint16_t symbolSet, uint16_t characters,
                                              int32_t recordEncoding, int32_t textEncoding);
  // Sends the record's TrueType header and its initial characters (glyph 0 under 0xFFFF, the
  // galley character of Shift-JIS fonts); a font without a header gets capacity 0.
  void SendTrueTypeFontHeader(GTamselDownloadedFontProxy& record, GTTFont& font, int32_t textEncoding);
  // Font-header data as ReadFontHeader operators of at most 65535 bytes, each with its block.
  void SendFontHeaderData(const uint8_t* data, uint32_t length);
  // One bitmap character: ReadChar and the 10-byte character header before rows of whole
  // bytes.  Answers the bytes of the block.
  uint32_t SendBitmapCharacter(uint16_t code, int16_t left, int16_t top, uint16_t width, uint16_t height,
                               const uint8_t* rows, uint32_t length);

  // Whether the text holds "!".
  int ContainsControlChar(const RWCString& text) override;
  // Entry (level - 1) & 15 of the generator's grey table, for the device's mix-to-ROP maps.
  uint16_t GetGrayLevel(uint16_t level) override;

  // ---- Figures and paths (tamsel_shape.cpp): NewPath first and PaintPath last when no path is
  // being built; the relative forms continue the current path from the current position.
  [[nodiscard]] GStatus DrawArc(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawChord(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawEllipse(GEllipseGraphic* command) override;
  [[nodiscard]] GStatus DrawPie(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawRectangle(GRectangleGraphic* command) override;
  [[nodiscard]] GStatus DrawRoundRectangle(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawPath(GPathGraphic* command) override;
  [[nodiscard]] GStatus DrawPolygon(GPolygonGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLine(GPolyLineGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLineTo(GPolyLineToGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezier(GPolyBezierGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezierTo(GPolyBezierToGraphic* command) override;
  [[nodiscard]] GStatus BeginScanLines(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawScanLine(GShapeGraphic* command) override;
  [[nodiscard]] GStatus EndScanLines(GShapeGraphic* command) override;

  // ---- Raster output (tamsel_raster.cpp)
  // The graphic cut to the printable area and the clip's bounds, then sent as an image.
  [[nodiscard]] GStatus DrawRaster(GRasterGraphic* command) override;
  // Writes the source part of the bitmap as one image on the destination (pattern flag 0) or
  // as raster pattern `patternId` of the destination's size (pattern flag 1).
  [[nodiscard]] GStatus DrawRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                                   int32_t patternFlag, int16_t patternId);
  // Defines the paint's image as a raster pattern; answers whether a pattern went out.
  virtual int DownloadPattern(GRasterPaint* paint, int16_t patternId);

  // ---- Graphics state (tamsel_state.cpp)
  [[nodiscard]] GStatus SetBrush(GBrush* attribute) override;
  [[nodiscard]] GStatus SetPen(GPen* attribute) override;
  [[nodiscard]] GStatus SetDashedPen(GDashedPen* attribute) override;
  [[nodiscard]] GStatus SetNoBrush(GNoBrush* attribute) override;
  [[nodiscard]] GStatus SetNoPen(GNoPen* attribute) override;
  [[nodiscard]] GStatus SetCap(GCap* attribute) override;
  [[nodiscard]] GStatus SetJoint(GJoint* attribute) override;
  [[nodiscard]] GStatus SetMiterJoint(GMiterJoint* attribute) override;
  [[nodiscard]] GStatus SetFillMode(GFillMode* attribute) override;
  [[nodiscard]] GStatus SetClipToPage(GClipToPage* attribute) override;
  [[nodiscard]] GStatus SetClipToPath(GClipToPath* attribute) override;
  [[nodiscard]] GStatus SetClipToRectangle(GClipToRectangle* attribute) override;
  [[nodiscard]] GStatus SetClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  [[nodiscard]] GStatus SetRasterOperation(GRasterOperation* attribute) override;
  [[nodiscard]] GStatus SetHalftone(GHalftone* attribute) override;
  [[nodiscard]] GStatus SetColorMap(GColorMap* attribute) override;
  [[nodiscard]] GStatus SetTransform(GTransformAttribute* attribute) override;

  // Where the relative forms continue from: the end of the last figure.
  GPoint16 CurrentPosition() const { return GPoint16{currentX_, currentY_}; }
  int32_t GetTransparency() const { return transparency_; }
  // The point of the ellipse inscribed in the box in the direction of the end point, seen from
  // the box's centre: where an arc leaves the current position.
  static GPoint16 ArcEndPosition(const GRect& box, const GPoint16& end);

  // The stream header line; its comment is the rights notice and the build's version unless
  // asked to be empty.
  void WriteStreamHeader(int emptyComment);
  // Class and revision of the configuration (561, 562) when both exist and the document's
  // device does not hold the stream to the base protocol; otherwise 2 and 0.
  void GetProtocolLevel(uint16_t* protocolClass, uint16_t* protocolRevision);
  bool IsProtocolAtLeast(uint16_t protocolClass, uint16_t protocolRevision);

  // The writer's sink: one write of a full buffer to the channel, then the abort check.
  [[nodiscard]] GStatus WriteToChannel(const uint8_t* data, int32_t length);
  // Hands what is buffered to the channel.
  void Flush() { writer_.Flush(); }
  // The writer every byte of the job goes through.
  const GXLWriter& Writer() const { return writer_; }
  // The writer's first failure since the last call, which clears it.
  [[nodiscard]] GStatus TakeWriteError() override { return writer_.TakeError(); }

  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  int32_t GetColourOutput() const { return colourOutput_; }
  int32_t GetPenSourceKind() const { return penSourceKind_; }
  int32_t GetBrushSourceKind() const { return brushSourceKind_; }
  // The device's colour-to-grey converter.
  GGreyConverter GetGreyConverter() const;
  // The job's dither matrix (the configuration keeps it); null when none matched.
  const GDitherMatrix* GetDitherMatrix() const { return ditherMatrix_; }

 protected:
  // Whether TrueType fonts go to the printer as TrueType fonts (otherwise as bitmap fonts).
  virtual bool SendsTrueTypeFonts() const;
  // Whether a font that needs a download goes as a TrueType font rather than a bitmap font:
  // a TrueType face, when the generator sends TrueType fonts.
  bool SendsAsTrueType(const GFont& font) const;
  // The TrueType download of a kind-3 record (its header again when the printer lost it, the
  // characters the text lacks) and its text.  A font without a header, or a glyph too large
  // for a character (sent empty), answers kStatusXLTextNotPrintable.
  [[nodiscard]] virtual GStatus DrawTrueTypeText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command);
  // Stamps the record with the next use stamp.
  void StampRecord(GDownloadedFontProxy& record);

 private:
  class ChannelSink : public GXLSink {
   public:
    explicit ChannelSink(GTamsel* owner) : owner_(owner) {}
    [[nodiscard]] GStatus Write(const uint8_t* data, int32_t length) override;

   private:
    GTamsel* owner_;
  };

  template <class Archive>
  void SaveFields(Archive& stream) const;
  template <class Archive>
  void RestoreFields(Archive& stream);
  void CopyFields(const GTamsel& other);
  void MakeFontObjects();
  // The record attached to the font, the cache's, a resident font's or a new download's; null
  // when none can be had.
  [[nodiscard]] GStatus FindFontRecord(GFont* font, int32_t encoding, GTamselDownloadedFontProxy** out);
  GTamselDownloadedFontProxy* MakeResidentRecord(GFont* font);
  void SendInitialTrueTypeCharacters(GTamselDownloadedFontProxy& record, GTTFont& font);
  // The glyph under the code; BeginChar goes before the first character.  A composite goes as one
  // simple glyph, its components merged, or, when it cannot be merged, as itself followed by the
  // components the record lacks under 0xFFFF; a glyph nested too deep goes as the missing glyph.
  // `cut` is set when a program was too large for its header.
  uint32_t SendTrueTypeGlyph(GTamselDownloadedFontProxy& record, GTTFont& font, uint16_t glyph, uint16_t code,
                             bool* begun, bool* cut);
  // One character; the shifts are added to the glyph's side bearings from the font's metrics
  // (those of a merged composite, whose box is its own).
  uint32_t SendTrueTypeCharacter(const GTamselDownloadedFontProxy& record, GTTFont& font, uint16_t glyph, uint16_t code,
                                 const uint8_t* data, uint32_t length, bool* cut, int32_t leftShift = 0,
                                 int32_t topShift = 0);
  [[nodiscard]] GStatus MakeDownloadRecord(GFont* font, int32_t encoding, GTamselDownloadedFontProxy** out);
  [[nodiscard]] GStatus DrawResidentText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command);
  [[nodiscard]] GStatus DrawBitmapText(GTamselDownloadedFontProxy& record, GTextStringGraphic& command);
  // The page transform's scale, 0 taken as 1.
  GRealPoint GetTextPageScale();
  void ReadDocumentSettings(GState* document);
  // Both keep their failures in the writer and answer 0.
  [[nodiscard]] GStatus WriteRawJobBytes(const uint8_t* data, uint32_t length) override;
  [[nodiscard]] GStatus FlushWriter() override;
  void SelectHalftone();
  void WriteBeginPage(GState* page);
  void WriteHalftoneMethod();

  // Figures: NewPath unless a path is being built; PaintPath unless one is.
  void BeginFigure();
  void EndFigure();
  // PaintPath, between opaque transfer modes when the last raster operation made source and
  // pattern transparent and the brush (or, without one, the pen) paints opaquely.
  void PaintPath();
  bool IsTransparencySwitched(bool opaqueSource) const;
  void SetTransparencyModes(uint8_t mode);
  void SetCurrentPosition(const GPoint16& point) {
    currentX_ = point.x;
    currentY_ = point.y;
  }
  // The points as steps from `from` (each from the one before), sent as LineRelPath runs, or as
  // BezierRelPath runs of whole segments with a LinePath or BezierPath for points left over.
  void SendLineSteps(const GPoint16* points, uint32_t count, GPoint16 from);
  void SendBezierSteps(const GPoint16* points, uint32_t count, GPoint16 from);
  void SendPenWidth(GPen* attribute);
  void SendClipMode(const GClip& clip);
  // The image compression in force: values other than 0 and 1 need protocol 2.1 and fall back
  // to run-length below it.
  int16_t GetEffectiveImageCompression();
  // An image or pattern in the encoding chosen for it; false when nothing was written.  With
  // printer pixels (a picture on a scaled page), a halftone is made for those pixels, not for
  // the destination's page units the printer scales.
  bool SendRaster(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern, int16_t patternId,
                  const GRect* printerPixels = nullptr);
  bool SendImage(const GBitmap& bitmap, const GRect& source, const GRect& destination, bool pattern, int16_t patternId,
                 const XLImageEncoding& encoding, const GRect* printerPixels);
  // SetColorSpace for the pipeline's output, with its palette when it indexes one; answers the
  // ColorMapping (1 with a palette, else 0).
  uint8_t SendColourSpace(GPaletteTable* palette, uint8_t bitsPerPixel);

  ChannelSink sink_{this};
  GXLWriter writer_{&sink_};
  // The last image ran short of rows and was completed with white ones; DrawRaster reports it.
  bool imageCut_ = false;
  int32_t transparency_ = 0;
  int32_t penSourceKind_ = kXLSourceNone;
  int32_t brushSourceKind_ = kXLSourceNone;
  int16_t storedFlag_ = 1;
  const GMedia* pageMedia_ = nullptr;
  uint16_t resolutionX_ = 0;
  uint16_t resolutionY_ = 0;
  int32_t colourOutput_ = 0;
  int32_t scalePatterns_ = 1;
  int32_t enhancement_ = 0;
  int16_t imageCompression_ = 1;
  int16_t compressionMode_ = 0;
  GDitherMatrix* ditherMatrix_ = nullptr;
  int32_t printableOrigin_ = 0;
  int16_t currentX_ = 0;
  int16_t currentY_ = 0;
  int32_t lastMediaSource_ = -1;
  RWCString lastMediaType_;
  bool scanTransparencySwitched_ = false;
  XLTextState textState_;
};
