// The PostScript generator: the printer's page-description child that writes a job as PostScript
// Level 2 with document-structuring comments, through its PostScript writer into the job's output
// channel.  It keeps what the writer does not: the coordinate space the page is in, the job's
// resolution and colour choices, the current medium, the dither matrix and the font state.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/class_ids.h"
#include "engine/core/counted.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/clip_chain.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/rect.h"
#include "engine/postscript/procset_text.h"
#include "engine/postscript/pslib_writer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GByteBuffer;
class GClipWithin;
class GDeviceFontDescription;
class GDitherMatrix;
class GDownloadFace;
class GFont;
class GMedia;
class GPaletteTable;
class GPostScriptCharCodeMap;
class GPostScriptDownloadedFontCache;
class GPostScriptDownloadedFontProxy;
class GTextEscapements;
class GTextString;
struct GGlyphBitmapPlacement;

// Tray codes of list 85 with a meaning of their own: the manual feed, and two that name no tray.
constexpr uint8_t kPsManualFeedTray = 253;
constexpr uint8_t kPsManualFeedPosition = 3;

// Coordinate modes: idle, driver space (device pixels from the top left of the printable area, y
// downwards) and pass-through space (PostScript's default user space).
constexpr int32_t kPsSpaceIdle = 0;
constexpr int32_t kPsSpaceDriver = 1;
constexpr int32_t kPsSpacePassThrough = 2;

// Pattern kinds: the pattern a brush or a pen paints with.
constexpr int32_t kPsBrushPattern = 1;
constexpr int32_t kPsPenPattern = 2;

// One image or pattern for GPostScript::DrawImage: the part of the bitmap and where it goes on
// the page (device pixels of driver space).
struct PsImageRequest {
  GBitmap bitmap;
  int32_t reserved = 0;
  GRect source;
  GRect destination;
  int32_t pattern = 0;      // 1: a pattern for the next G or K, not an image on the page
  int32_t transparent = 0;  // a pattern's background is left unpainted
  int32_t patternKind = 0;  // kPsBrushPattern or kPsPenPattern; carried, not written
  // A picture on a scaled page: the printer pixels it covers, for which its halftone is made
  // (the page matrix scales the image itself); null to halftone at the destination's size.
  const GRect* printerPixels = nullptr;
};

// The header download of the pass-through escape: the standard procset goes out again.
constexpr int32_t kPsPassThroughHeaderKind = 19;

// Application flags the generator reads.
constexpr uint32_t kPsAppFlagIsolatePassThrough = 0x1;
constexpr uint32_t kPsAppFlagAlternateFonts = 0x40000000;

// The font procedures pass-through and the header download put into the standard procset's
// dictionary: the bitmap-font (Type 3) procedures, the Type 42 procedures and the six glyph-name
// arrays.  The text and Type 42 downloads supply them; a generator is given the set it writes.
struct PsFontProcedures {
  PsText type3;
  PsText type42;
  PsText mappings[6];
};
// The set a new generator writes: none yet (each text empty).
const PsFontProcedures& PsDefaultFontProcedures();

// One code of a Type 42 block: its glyph and where the glyph's data lies in the glyf table.
struct PsType42Glyph {
  uint16_t code = 0;
  uint16_t glyph = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};
// A piece of the glyf table that one PostScript string holds: [start, end).
struct PsType42Segment {
  uint32_t length = 0;
  uint32_t start = 0;
  uint32_t end = 0;
};
// The codes of one block that the font maps to glyphs, and the glyf table's segments.
struct PsType42Tables {
  int32_t block = -1;
  std::vector<PsType42Glyph> glyphs;
  std::vector<PsType42Segment> segments;
};
// The Unicode value of a single-byte code in Windows code page 1252 for a whole-font Type 42
// download: 0 for the control codes, 127 and the codes with no glyph of their own.  The
// bitmap-font table also has 0 for the no-break space (160).
uint16_t PsWholeFontUnicode(uint8_t code);
uint16_t PsBitmapFontUnicode(uint8_t code);

class GPostScript : public GPdlGenerator, public PslibOutputSink {
 public:
  TRV_DECLARE_CLASS(GPostScript);
  GPostScript();
  GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // A new writer, font cache and code map; the job values are copied, the page and mode values
  // start afresh.
  GPostScript(const GPostScript& other);
  GPostScript& operator=(const GPostScript& other);
  ~GPostScript() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Offers the generator to the printer, which installs a copy of it.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  // Page and document ends reach the children first; everything else is executed here first.
  // A failure here ends the walk with its error command; a child's answer never does.
  GCommand* ProcessCommand(GCommand* command) override;
  // The peripheral reset, the writer reset, new font cache and code map, the modes cleared.
  void Reset() override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  // Bytes meant for this generator (target class 768), in pass-through space.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;
  [[nodiscard]] GStatus DownloadHeader(GDownloadHeaderCommand* command) override;
  // Only inside a page: the page matrix, then the transform's offset, rotation and scale.
  // Outside a page nothing is written and the attribute stays marked changed.
  [[nodiscard]] GStatus SetTransform(GTransformAttribute* attribute) override;
  // With a nested clip's level open, a changed clip goes out first: a clip that leaves the level
  // takes back what was set within it, so the rest follows it.
  [[nodiscard]] GStatus SendChangedAttributes(int32_t key) override;
  // Attribute 601 sets the device-transform flag.
  [[nodiscard]] GStatus SetValueAttribute(GValueAttribute* attribute) override;

  // Figures in driver space.  Outside a path each is a path of its own, painted with the
  // current brush and pen; inside one it only adds to the path.
  [[nodiscard]] GStatus DrawArc(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawChord(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawEllipse(GEllipseGraphic* command) override;
  [[nodiscard]] GStatus DrawPie(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawRoundRectangle(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawRectangle(GRectangleGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLine(GPolyLineGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLineTo(GPolyLineToGraphic* command) override;
  [[nodiscard]] GStatus DrawPolygon(GPolygonGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezier(GPolyBezierGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezierTo(GPolyBezierToGraphic* command) override;
  // The members write their sub-paths; the outermost path is painted unless it defines a clip.
  [[nodiscard]] GStatus DrawPath(GPathGraphic* command) override;
  [[nodiscard]] GStatus BeginScanLines(GShapeGraphic* command) override;
  [[nodiscard]] GStatus DrawScanLine(GShapeGraphic* command) override;
  [[nodiscard]] GStatus EndScanLines(GShapeGraphic* command) override;
  // An image cut to the printable area and the clip; nothing at all when nothing is left.  An
  // image that cannot be read is not drawn and its status is the answer.
  [[nodiscard]] GStatus DrawRaster(GRasterGraphic* command) override;

  // The graphics state.  Each handler clears the attribute's changed mark.
  [[nodiscard]] GStatus SetBrush(GBrush* attribute) override;
  [[nodiscard]] GStatus SetNoBrush(GNoBrush* attribute) override;
  [[nodiscard]] GStatus SetPen(GPen* attribute) override;
  [[nodiscard]] GStatus SetDashedPen(GDashedPen* attribute) override;
  [[nodiscard]] GStatus SetNoPen(GNoPen* attribute) override;
  [[nodiscard]] GStatus SetCap(GCap* attribute) override;
  [[nodiscard]] GStatus SetJoint(GJoint* attribute) override;
  [[nodiscard]] GStatus SetMiterJoint(GMiterJoint* attribute) override;
  [[nodiscard]] GStatus SetFillMode(GFillMode* attribute) override;
  [[nodiscard]] GStatus SetClipToPage(GClipToPage* attribute) override;
  [[nodiscard]] GStatus SetClipToPath(GClipToPath* attribute) override;
  [[nodiscard]] GStatus SetClipToRectangle(GClipToRectangle* attribute) override;
  [[nodiscard]] GStatus SetClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  [[nodiscard]] GStatus SetColorMap(GColorMap* attribute) override;
  [[nodiscard]] GStatus SetHalftone(GHalftone* attribute) override;
  // A foreground and background pair as R3 and Z; a single ROP3 writes nothing.
  [[nodiscard]] GStatus SetRasterOperation(GRasterOperation* attribute) override;

  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;

  // Switches to driver space (1) or pass-through space (2), writing what the switch needs.
  void SelectCoordinateSpace(int32_t mode);
  // Writes one image (at the current point, the destination's corner) or pattern through a row
  // pipeline; answers the image's own status (its data unreadable, memory) or the writer's.
  [[nodiscard]] virtual GStatus DrawImage(const PsImageRequest& request);
  // Writes the paint's bitmap as the pattern of a brush (1) or pen (2); 1 when it was written,
  // 0 when the paint has no image or it could not be written.
  virtual int DownloadRasterPattern(GRasterPaint* paint, int32_t kind);
  int GetProcSetName(RWCString* name) const override;

  // The writer's sink: the output path into the channel.
  [[nodiscard]] GStatus Write(const uint8_t* bytes, int32_t length) override;
  // The pending output status (the writer's kept failure), which is cleared.
  [[nodiscard]] GStatus TakeOutputStatus() { return PslibTakeError(*writer_); }
  [[nodiscard]] GStatus TakeWriteError() override { return TakeOutputStatus(); }

  PslibWriter& Writer() { return *writer_; }
  const GMedia* GetCurrentMedium() const { return currentMedium_; }
  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  int32_t GetColour() const { return colour_; }
  int32_t GetScalePatterns() const { return scalePatterns_; }
  int32_t GetPreRenderingEnhance() const { return preRenderingEnhance_; }
  int16_t GetCompressImages() const { return compressImages_; }
  const GDitherMatrix* GetDitherMatrix() const { return ditherMatrix_; }
  int32_t GetCoordinateMode() const { return coordinateMode_; }
  int32_t GetDeviceTransform() const { return deviceTransform_; }
  int32_t GetApplicationMode() const { return applicationMode_; }
  int32_t GetPageCount() const { return pageCount_; }
  uint16_t GetBitmapFontMode() const { return bitmapFontMode_; }
  uint16_t GetTextDownloadMode() const { return textDownloadMode_; }
  int32_t GetFontProcedureFlag(int index) const { return fontProcedureFlags_[index]; }
  // The font procedures this generator writes (not owned; they outlive it).
  void SetFontProcedures(const PsFontProcedures* procedures) { fontProcedures_ = procedures; }

  // Text (postscript_text.cpp, postscript_font_support.cpp).  A run prints in a printer-resident
  // font re-encoded on the fly, or in downloaded fonts of 256 codes a block; a run that cannot
  // print answers kStatusPsTextUnprintable and draws nothing.
  [[nodiscard]] GStatus DrawTextString(GTextStringGraphic* command) override;
  uint8_t QueryFontSupport(GFont* font) override;
  uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                 const RWCString** value, int32_t italic, int32_t weight,
                                 GDeviceFontDescription** description) override;
  // False for a font that goes as an outline font (SendsAsOutline) under the device's
  // application flags, which the document start will read: only Type 3 fonts draw glyph images.
  bool MayDrawGlyphImages(const GFont& font, const GPdlDevice& device) const override;
  // Whether the application flags ask for the alternate font mode, in which every downloaded
  // font goes as Type 3 glyph images.
  static bool UsesAlternateFonts(uint32_t appFlags);
  // Whether a downloaded font goes as an outline font (Type 1 or 42) rather than Type 3 images.
  static bool SendsAsOutline(const GFont& font, bool alternateFonts);
  // Typeface (the weight), style (italic), symbol set, the face name in the description's comma
  // list, and for a fixed-size font the height at a unit scale.
  static int MatchResidentFont(const GDeviceFontDescription& description, const GFontInfo& info);
  // The first matching resident font (only list 424 in text download mode 2), or null.
  const GDeviceFontDescription* FindMatchingResidentFont(const GFontInfo& info);
  // A kind-1 record for the matching resident font, in the cache and on the font; null when
  // none matches or the font is never to be replaced.
  GPostScriptDownloadedFontProxy* FindResidentFont(GFont* font);
  // A new download record for the font, in the cache and on the font; null when the font can
  // be sent in no way.
  GPostScriptDownloadedFontProxy* CreateDownloadRecord(GFont* font, int32_t encoding, int32_t textEncoding);
  void SendMapping(int32_t encoding);
  // The 16-bit text in one byte a code for a resident font with these symbol sets, or null.
  std::unique_ptr<GTextString> MakeSingleByteText(const GTextString& text, int32_t encoding,
                                                  const std::vector<int32_t>& symbolSets);
  [[nodiscard]] GStatus SelectFont(GFont& font, int32_t textEncoding, int32_t kind, int32_t block,
                                   const GPostScriptDownloadedFontProxy& record);
  [[nodiscard]] GStatus ShowText(GFont& font, int32_t kind, const GPostScriptDownloadedFontProxy& record,
                                 int32_t textEncoding, const GTextString& text, GPoint16 start,
                                 const GTextEscapements* advances);
  void DefineType3Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block);
  // The glyph images the printer lacks of the run (glyphs as drawn, codes of the record).
  [[nodiscard]] virtual GStatus AddType3Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record,
                                               const GTextString& glyphs, const GTextString& codes,
                                               const GTextEscapements* advances);
  // Type 1 (postscript_type1.cpp): the block's font, once per job and block (the font procset
  // before the first), then the glyphs the printer lacks as charstrings in eexec sections.  A
  // glyph that cannot be built answers kStatusPsTextUnprintable; the glyphs before it are sent.
  [[nodiscard]] GStatus DefineType1Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block);
  [[nodiscard]] virtual GStatus AddType1Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record,
                                               const GTextString& glyphs, const GTextString& codes);
  // Type 42 (postscript_type42.cpp): the glyphs the block lacks into its strings, with a
  // composite's components.
  [[nodiscard]] virtual GStatus AddType42Glyphs(GFont& font, GPostScriptDownloadedFontProxy& record,
                                                const GTextString& glyphs, const GTextString& codes);
  // The kind outline fonts are downloaded as: Type 1, or Type 42 in bitmap-font mode 8.
  virtual int32_t OutlineDownloadKind() const;

  // Type 42 (postscript_type42.cpp).  A block is defined once a document: the procedures once,
  // the sfnts strings, then the font naming each code's glyph; kStatusPsTextUnprintable when
  // the font's tables cannot make one.
  [[nodiscard]] GStatus DefineType42Font(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block,
                                         int wholeFont);
  // The codes of the block with their glyphs and glyph data, and the glyf table cut into
  // strings; 0 when the font has no usable cmap subtable or loca.
  int BuildType42GlyphTable(GFont& font, int32_t block, PsType42Tables& tables, int wholeFont);
  // The sfnts image of the tables other than glyf, with the directory of all of them; the glyf
  // length and checksum, and where each table ends in the image.
  std::vector<uint8_t> BuildType42Image(GFont& font, uint32_t* glyfLength, uint32_t* glyfChecksum,
                                        std::vector<size_t>* tableEnds);
  [[nodiscard]] GStatus WriteType42Strings(GFont& font, GPostScriptDownloadedFontProxy& record,
                                           const PsType42Tables& tables, int32_t block, int wholeFont);
  // A kind-4 record for the font, in the cache and on the font; null when the font takes none.
  GPostScriptDownloadedFontProxy* CreateType42Record(GFont& font);
  // Redefines each defined block of the font as an empty font, so the printer drops its copies.
  void DeleteFontBlocks(int32_t fontNumber, int32_t type);
  // The face download: a TrueType face as a whole Type 42 font, a bitmap face as a Type 3 font
  // of its 256 glyph images.
  [[nodiscard]] GStatus DownloadFace(GDownloadFace* command) override;
  [[nodiscard]] GStatus DownloadBitmapFont(GDownloadFace* command);

  static int32_t SymbolSetOfEncoding(int32_t encoding);
  static int IsReencodable(int32_t encoding);
  static int32_t DownloadKind(int32_t textEncoding);
  // The glyph-name array ("mappings n") of an encoding.
  static int32_t MappingOfEncoding(int32_t encoding);
  static int32_t FontNumberOfRecord(const RWCString& name);
  static std::vector<uint8_t> CopyGlyphData(GFont& font, uint16_t glyph);
  static std::vector<uint8_t> GetGlyphOutline(GFont& font, uint16_t glyph, uint16_t code, int32_t encoding);

  // One bit for each block of 256 codes of the font numbers 0 to 511 defined in the printer;
  // other numbers, and every number without a table, count as never defined.
  int AllocateBlockTable();
  void FreeBlockTable() { blockTable_.reset(); }
  int IsBlockDefined(int32_t fontNumber, int32_t block) const;
  // Whether any block of the font is defined.
  int AnyBlockDefined(int32_t fontNumber) const;
  void MarkBlockDefined(int32_t fontNumber, int32_t block);
  void ClearFontBlocks(int32_t fontNumber);

  // The record numbers of the download records (GPostScriptDownloadedFont::GetUniqueId).
  uint16_t NextUniqueFontId() { return ++uniqueFontId_; }
  void ResetUniqueFontIds() { uniqueFontId_ = 0; }
  // The two job objects, as their PostScript classes (null when they are of another class).
  GPostScriptDownloadedFontCache* GetDownloadedFontCache() const;
  GPostScriptCharCodeMap* GetCharCodeMap() const;

 private:
  template <class Archive>
  void SaveFields(Archive& stream) const;
  template <class Archive>
  void RestoreFields(Archive& stream);
  void MakeJobObjects();
  void CopyJobValues(const GPostScript& other);
  void ResetFontState();
  // The download record of the font for a text in the encoding, found or made.
  GPostScriptDownloadedFontProxy* FindFontRecord(GFont* font, int32_t textEncoding);
  [[nodiscard]] GStatus DrawResidentText(GFont& font, GPostScriptDownloadedFontProxy& record,
                                         const GTextStringGraphic& command);
  [[nodiscard]] GStatus DrawDownloadedText(GFont& font, GPostScriptDownloadedFontProxy& record,
                                           const GTextStringGraphic& command);
  // Pass-through data of a variable-data form: its begin, end and placement each make the job
  // forget the fonts it sent (ForgetPrinterFonts).
  void FollowForm(const GPassThroughCommand& command);
  // Forgets every downloaded font and defined block without writing anything: fonts sent into a
  // stored form are not in the job, and a form placed defines its fonts under the job's names.
  void ForgetPrinterFonts();
  // Text in a font the printer holds that its font cannot show: the font downloaded for it.
  [[nodiscard]] GStatus DrawLackingResident(GFont& font, const GTextStringGraphic& command);
  // Evicts fonts until the printer memory shows the bytes free, or nothing more can go.  The
  // font being sent (`keep`) never goes: its blocks defined so far and the glyphs put into them
  // are what the text about to be shown needs.
  [[nodiscard]] GStatus FreeFontMemory(uint32_t bytes, GPostScriptDownloadedFontProxy* keep = nullptr);
  void StampRecord(GPostScriptDownloadedFontProxy& record);
  // A glyph image's rows in hex, one line each, the rows the image does not wholly hold blank;
  // answers the bytes added.
  static size_t AppendGlyphRows(std::string& text, const GByteBuffer& image, uint32_t size,
                                const GGlyphBitmapPlacement& placement, int32_t width);
  // The width a glyph image is sent with: the placement's, or, for an image the font's cache
  // answered (the cache keeps no width, and the placement's stays 0), its rightmost ink column;
  // 0 for no image.
  static int32_t GlyphImageWidth(const GByteBuffer* image, uint32_t size, const GGlyphBitmapPlacement& placement);
  void WriteType3Procedures();
  void WriteType1Procedures();
  // Once a document; a whole-font download in the application's PostScript mode sends none.
  void WriteType42Procedures(bool wholeFont);
  // One glyph's data into the block's strings, then each component's; once a block.
  [[nodiscard]] GStatus SendType42Glyph(GFont& font, GPostScriptDownloadedFontProxy& record, int32_t block,
                                        const PsType42Tables& tables, const std::vector<uint32_t>& offsets,
                                        uint16_t glyph, int depth);

  // O before a figure that stands alone, P after it; nothing inside a path.
  void BeginFigure();
  void EndFigure();
  // The body of DrawPolyLineTo and DrawPolyBezierTo, also run by DrawPolyLine and DrawPolyBezier.
  void WriteLineTo(const GShapeGraphic& command);
  void WriteBezierTo(const GShapeGraphic& command);
  // The raster output: the pattern of a paint, the colour space or palette of an image, the
  // image itself, and one block of its rows.  `written` says whether a header went out.
  [[nodiscard]] GStatus WritePattern(GRasterPaint* paint, int32_t kind, bool* written);
  void WriteColourSpace(GPaletteTable* palette, uint8_t bitsPerPixel, int32_t* mapping);
  [[nodiscard]] GStatus WriteImage(const PsImageRequest& request, bool* written);
  // A raster graphic's image on its (cut) rectangles, under the transform in force.
  [[nodiscard]] GStatus DrawPlacedRaster(const GRasterGraphic& command, const GRect& source, const GRect& destination,
                                         const GRect* printerPixels);
  void WriteImageBlock(const std::vector<uint8_t>& block, uint32_t startRow, uint32_t rows, bool pattern);
  // The device's grey converter, the plain one when the document has no device.
  GGreyConverter GetGreyConverter() const;
  // The first failure of the step and of the output.
  GStatus Answer(GStatus status);

  // The page matrix, then the transform's offset, rotation and scale.
  void WriteTransform(const GTransformAttribute& attribute);
  void ReadDocumentSettings(GDocumentStart* command, GState* document);
  void ChooseDitherMatrix();
  void SetPageFeatures(GState* page, GState* document);
  void SetPageSnippets(GState* document);
  [[nodiscard]] GStatus BeginDocumentOnFirstPage(GState* document);
  [[nodiscard]] GStatus WriteRawJobBytes(const uint8_t* data, uint32_t length) override;
  [[nodiscard]] GStatus FlushWriter() override;
  // The name of procset 0, " begin", the font procedures (and the glyph-name arrays when asked)
  // and "end", once per document.
  void WriteFontProcedures(bool withMappings);
  void WriteText(const PsText& text);
  // The paper and printable area that driver space lies on: the current medium's, or a Letter
  // page of 612 x 792 points with its printable area at the origin.
  void PageGeometry(GPoint16* paper, GPoint16* origin) const;
  // Ends a clip's path: the procset's clip, which starts from the page's clip, or while a
  // nested clip is written the intersection with the clip in force.
  void ClipToCurrentPath(int32_t region);
  // The outer clips of a nested clip, then its path, each within the one before.
  [[nodiscard]] GStatus SetClipWithin(GClipWithin* attribute);
  // One layer of a nested clip; `nested` cuts the clip in force, else it starts over.
  [[nodiscard]] GStatus SendClipLayer(GClip& clip, bool nested);
  // Forgets the layers the printer keeps.
  void ForgetKeptClipLayers();
  // Takes the printer back out of the level a nested clip opened, if one is open: the clip
  // layers kept below it are forgotten, and so is every setting made within it.
  void CloseClipLevel();
  // Every attribute but the page's placement goes out again before the next mark.
  void ResendGraphicsStateToPrinter();

  std::unique_ptr<PslibWriter> writer_;
  // A nested clip is being written and its first clip has been set: the next clips each
  // intersect the one in force.
  bool clipNested_ = false;
  // The layers of nested clips the printer keeps: the shared list's clips and the path of the
  // nested clip sent last, each held so that it stays itself.  The clip in force is the page's
  // clip cut by each of them, within a gsave opened after them whose clip also keeps to the
  // drawing's own outer clips (GDI's rectangles, which change from drawing to drawing).
  struct KeptClipLayer {
    GCountedHandle path;
    int32_t region = 0;
    int32_t rule = 0;
  };
  GClipChain keptClipChain_;
  KeptClipLayer keptClipPath_;
  // The layers above are in force below the open level.
  bool clipLayersKept_ = false;
  bool clipLevelOpen_ = false;
  // The drawing's own outer clips of the nested clip sent last, in force within the open level.
  std::vector<GCountedHandle> clipsInLevel_;
  const PsFontProcedures* fontProcedures_ = &PsDefaultFontProcedures();
  int16_t persistedValue_ = 1;
  const GMedia* currentMedium_ = nullptr;
  uint16_t resolutionX_ = 600;
  uint16_t resolutionY_ = 600;
  int32_t colour_ = 0;
  int32_t scalePatterns_ = 1;
  int32_t preRenderingEnhance_ = 0;
  int16_t compressImages_ = 1;
  GDitherMatrix* ditherMatrix_ = nullptr;  // the configuration's
  int32_t firstPagePending_ = 0;
  int32_t pageCount_ = 0;
  int32_t isolatePassThrough_ = 0;
  int32_t alternateFontMode_ = 0;
  int32_t coordinateMode_ = kPsSpaceIdle;
  int32_t deviceTransform_ = 0;
  int16_t currentX_ = 0;
  int16_t currentY_ = 0;
  int32_t currentMediaSource_ = -1;
  RWCString currentMediaType_;
  int32_t fontProcedureFlags_[3] = {0, 0, 0};
  uint16_t textDownloadMode_ = 2;
  int32_t textStateValue_ = 0;
  uint16_t bitmapFontMode_ = 1;
  int32_t textStateFlag_ = 0;
  std::unique_ptr<uint8_t[]> blockTable_;
  int32_t applicationMode_ = 0;
  RWCString currentFontName_;
  // Size, the two scales and the transform of the font last selected, then its two sizes and
  // two flags; the text output reads them.
  GReal currentFontState_[7] = {};
  int16_t currentFontSizes_[2] = {};
  uint8_t currentFontFlags_[2] = {};
  uint16_t uniqueFontId_ = 0;
  // What the job had sent when a variable-data form began: the glyph-name arrays and the Type 1
  // procedures written inside the form reach only the form's file.
  uint32_t formMappings_ = 0;
  int32_t formType1Procedures_ = 0;
};
