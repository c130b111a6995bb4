// The PCL 5e generator: the printer's page-description child that frames a job in PCL 5e (reset,
// units, resolution), sets each page up (duplex, source, media type, paper size, frame, cursor)
// and ends pages and the job.  Every byte goes through the generator's one writer (GPclWriter),
// whose stream is emptied into the job's output channel.
#pragma once

#include "engine/core/attribute_keys.h"
#include "engine/core/capability_bits.h"
#include "engine/core/class_ids.h"
#include "engine/core/media.h"
#include "engine/graphics/grey_converters.h"
#include "engine/graphics/pdl_generator.h"
#include "engine/graphics/rect.h"
#include "engine/pcl5e/gl2_state.h"
#include "engine/pcl5e/pcl_character_buffer.h"
#include "engine/pcl5e/pcl_fill.h"
#include "engine/pcl5e/pcl_font_id_pool.h"
#include "engine/pcl5e/pcl_printer_advance.h"
#include "engine/pcl5e/pcl_writer.h"

#include <cstddef>
#include <memory>
#include <vector>

class GClip;
class GColorPaint;
class GDeviceFontDescription;
class GDeviceFontList;
class GFont;
class GScaledFont;
class GTextEscapements;
class GTextStringGraphic;
class GTextString;
class GTTFont;
class GDownloadedFontProxy;
class GFontInfo;
class GPcl5eDownloadedFontProxy;
class GPaletteTable;
class GPcl5eDownloadedFontCache;
class GPcl5ePatternCache;
class GSoftFontCodeMap;
struct GPcl5eRasterRequest;

// The largest custom paper: the reference of the custom-paper offsets.
constexpr int16_t kLargestCustomPaperId = 17384;
// Paper ids from here on, and size codes from here on, are custom papers.
constexpr int16_t kCustomSizeCode = 0x4000;

class GPcl5e : public GPdlGenerator {
 public:
  TRV_DECLARE_CLASS(GPcl5e);
  GPcl5e();
  GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration, int32_t key);
  // Copies the settings and caches; the copy makes its own stream.
  GPcl5e(const GPcl5e& other);
  GPcl5e& operator=(const GPcl5e& other);
  ~GPcl5e() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

  // Offers the generator to the printer, which installs a copy of it.
  [[nodiscard]] GStatus SendToHandler(GPeripheral* handler) override;
  void Reset() override;
  // Merges the own and the children's configurations and states, shares the merged states
  // with the children and tells the parents.
  void ConfigurationChanged(GPeripheral* peripheral) override;

  [[nodiscard]] GStatus StartDocument(GDocumentStart* command) override;
  [[nodiscard]] GStatus EndDocument(GDocumentEnd* command) override;
  [[nodiscard]] GStatus EndManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
  [[nodiscard]] GStatus StartPage(GPageStart* command) override;
  [[nodiscard]] GStatus EndPage(GPageEnd* command) override;
  [[nodiscard]] GStatus AbortJob(GJobAbort* command) override;
  // Bytes meant for this generator (target class 788) go out unchanged after what is buffered.
  [[nodiscard]] GStatus PassThrough(GPassThroughCommand* command) override;

  // Soft fonts are deleted by their PCL font IDs (DeleteFontById); nothing is removed by name.
  [[nodiscard]] GStatus RemoveFont(const RWCString& name) override;
  // Deletes a soft font from the printer by its ID (pcl_font_select.cpp); the next selection by
  // ID is sent whatever it names.
  void DeleteFontById(int32_t id);
  // Selects the soft font with the ID as primary font, unless it is the one last selected.
  void SelectFontById(int32_t id);
  // Sets the text path (0 horizontal, -1 vertical) when it differs from the one sent.
  void SetTextPath(int32_t direction);
  // What every page starts from: no font selected, no font selected by ID, no simulated style.
  // The text path is the printer's until the job's reset (a form feed keeps it), so it is kept.
  void ResetTextState();
  // Sends the GL/2 label direction of the baseline angle (degrees) when it differs from the
  // one sent: DI alone for 0, else SB0 and DI with the direction's cosine and sine.
  void SetLabelDirection(GReal angle);
  // Selects a bitmap soft font by its record's ID for text in `encoding` (the scaled font
  // gives the height).
  // The font as the page scale draws it: its glyph images are those of the scaled height.
  void SelectBitmapSoftFont(const GScaledFont& font, GPcl5eDownloadedFontProxy& record, int32_t encoding);
  // Selects a TrueType soft font: upright, by symbol set 16A, spacing, pitch or height, text
  // path and ID, with the style commands of a simulated italic or bold; rotated, in GL/2 by
  // height and ID.  Then the label direction.
  void SelectTrueTypeSoftFont(const GFont& font, GPcl5eDownloadedFontProxy& record, int32_t encoding);
  // Selects a printer-resident font for text in symbol set `symbolSet` (16 as 4): its select
  // string run as a template with the height (#HEIGHT) and pitch (#WIDTH, #PITCH) filled in,
  // or for a disk font its height, pitch and alphanumeric ID; upright in PCL after the symbol
  // set, rotated in GL/2.  Nothing but the label direction when it is the current font.
  void SelectDeviceFont(const GFont& font, const GDeviceFontDescription& description, int32_t symbolSet);
  // The font height in hundredths of a point at the job's vertical resolution and page scale.
  int32_t HeightInCentipoints(int16_t height);
  // The font selected last, as the selections compare it.
  const RWCString& GetCurrentSelectString() const { return currentSelectString_; }
  int32_t GetCurrentFontId() const { return currentFontId_; }
  // The soft-font code map and the downloaded-font cache: made with the generator and anew at
  // every assignment, reset and restore.
  GSoftFontCodeMap* GetSoftFontCodeMap() const;
  GPcl5eDownloadedFontCache* GetDownloadedFontCache() const;
  [[nodiscard]] GStatus SetPenRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetPenColorPaint(GColorPaint* paint) override;
  [[nodiscard]] GStatus SetBrushRasterPaint(GRasterPaint* paint) override;
  [[nodiscard]] GStatus SetBrushColorPaint(GColorPaint* paint) override;
  // Whether the text holds ESC.
  int ContainsControlChar(const RWCString& text) override;

  // ---- Bitmap soft fonts (pcl_bitmap_soft_font.cpp) ----
  // Sizes of the bitmap font header: the 8-bit form, and the 16-bit form with its BR segment.
  static constexpr int32_t kBitmapHeaderSize = 68;
  static constexpr int32_t kWideBitmapHeaderSize = 90;
  // Glyphs a bitmap soft font may hold.
  static constexpr uint16_t kBitmapFontCapacity = 1024;
  // Where a bitmap glyph sits in its cell and how wide and high it is, in dots.
  struct BitmapGlyphPlacement {
    int16_t left = 0;
    int16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
  };
  // Printer stroke weight of a font weight: -5 (100) to 5 (900); 0 for weights without one.
  static int8_t StrokeWeight(uint16_t weight);
  // Point size of a font `height` dots high at `resolution` dpi, in whole points.
  static int32_t GetPointSize(int32_t height, int32_t resolution);
  // Two's complement of the byte sum: the byte that makes the range add up to 0.
  static uint8_t HeaderChecksum(const uint8_t* data, size_t length);
  // Printer memory a bitmap font header of `characters` glyphs takes besides its own bytes.
  static uint32_t BitmapHeaderMemory(uint16_t overheadKB, uint32_t characters);
  // The bitmap font header for the font's information and PCL font ID: 68 bytes (format 20),
  // or 90 bytes (format 16) when `wide`.
  static std::vector<uint8_t> BuildBitmapHeader(const GFontInfo& info, int32_t fontId, int wide);
  // Evicts the least recently used soft fonts while the printer has less than `need` bytes free
  // and something can go; the download goes ahead whatever is freed.
  [[nodiscard]] GStatus FreeFontMemory(uint32_t need);
  // Sets the record's capacity, makes room, sends the header under the record's font ID,
  // charges the record and stamps it.
  [[nodiscard]] GStatus DownloadBitmapHeader(const GFontInfo& info, GPcl5eDownloadedFontProxy& record);
  // Sends one bitmap glyph as character `code` (uncompressed rows of `length` bytes), split
  // into a first block and continuation blocks when it is too large for one command; answers
  // the bytes to charge.
  uint32_t SendBitmapGlyph(uint16_t code, const BitmapGlyphPlacement& placement, const uint8_t* data, uint32_t length);
  // Gives the record the use counter's value as its stamp and moves the counter on.
  void StampRecord(GDownloadedFontProxy& record);
  // A glyph image with rows padded to 32 bits cut to rows of whole bytes `width` pixels wide,
  // as the printer's uncompressed characters take them.
  static std::vector<uint8_t> PackGlyphRows(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows,
                                            int32_t width);
  // The pixel width a character is sent with: the placement's width, widened to the rightmost
  // ink column (a cached, scaled or emboldened image may be wider than it says) and cut to the
  // row; at least 1.
  static int32_t GlyphSendWidth(const uint8_t* image, uint32_t size, int32_t rowBits, int32_t rows, int32_t width);
  // The image of `glyph` as the bitmap character `code`; answers the bytes to charge, 0 for a
  // glyph without an image (nothing sent).
  uint32_t SendGlyphImage(GScaledFont& font, uint16_t glyph, uint16_t code);
  // Whether a TrueType font's glyph has outlines (ink); false for any other font.
  static bool HasOutline(GFont* font, uint16_t glyph);
  // Sends the glyphs of the text the font's record lacks under the codes of `codes` (the text
  // itself when nothing was converted); a string that would overflow the capacity releases the
  // font and sends its header and every glyph again.
  [[nodiscard]] GStatus DownloadBitmapGlyphs(GScaledFont& font, const GTextString& text, const GTextString& codes);

  // ---- New soft fonts (pcl_soft_font.cpp) ----
  // Makes a record for a font the printer lacks: a TrueType soft font when the font can go as
  // an outline (capacity 0 when its tables cannot make a header), else, or when the header
  // would be too large for the printer's commands, a bitmap soft font at the page scale; the
  // header is sent.  The proxy is attached to the font and a clone of it kept in the cache;
  // null (and kStatusOk) for a font that cannot hold a record.
  [[nodiscard]] GStatus CreateSoftFont(GFont* font, int32_t recordEncoding, GPcl5eDownloadedFontProxy** out);

  // ---- Printer-resident fonts and the font look-up (pcl_device_font.cpp, pcl_font_record.cpp) ----
  // The PCL symbol-set value (number x 32 + letter - 64) of an encoding tag; 0 for tags
  // without one.
  static uint16_t GetSymbolSetValue(int32_t encoding);
  // The encoding a new soft font records for text in `encoding`: 2 (codes from the code map)
  // for glyph indices and the 16-bit encodings 16-23, the text's own tag otherwise.
  static int32_t GetRecordEncoding(int32_t encoding);
  // ESC ( followed by the value / 32 in decimal and the letter of code value mod 32 + 64.
  void SendSymbolSet(uint16_t value);
  // Whether the resident font `description` prints the font `info` describes: weight and
  // italic, the face name's bytes, the encoding among its symbol sets, and, for a fixed-size
  // font (or one whose select string names its height), its height as the text comes out on
  // the sheet, on a page printed at `sheetScale`, at a font scale of exactly 1.  Never for
  // Unicode text.
  static int MatchDeviceFont(const GDeviceFontDescription& description, const GFontInfo& info,
                             GReal sheetScale = GReal(1));
  // The first description of the device-font lists that matches the information, and the
  // list holding it when `list` is given; null when none does.
  const GDeviceFontDescription* FindMatchingDeviceFont(const GFontInfo& info, const GDeviceFontList** list = nullptr);
  // Printer memory a resident font of characters first to last is charged with.
  static uint32_t DeviceFontMemory(uint16_t overheadKB, uint16_t firstChar, uint16_t lastChar);
  // A device-font record for the font when a resident font matches it (never for a font whose
  // render flags ask for bitmap glyphs): charged, kept in the cache and attached to the font.
  // Null when none matches.
  GPcl5eDownloadedFontProxy* FindDeviceFont(GFont* font);
  // The record that puts the font on the printer for text in `encoding`, first hit wins: the
  // valid record attached to the font (a stale one is taken off and destroyed), the cache, a
  // resident font (not for glyph indices), a new soft font whose header is sent.  Null, with
  // kStatusOk, for a font that cannot hold a record.
  [[nodiscard]] GStatus FindFontRecord(GFont* font, int32_t encoding, GPcl5eDownloadedFontProxy** out);
  // How the font can be printed (pcl_font_support.cpp): bitmap fonts 32 and TrueType fonts 48
  // (with 4, drawing as graphics), a matching resident font 8, or 72 in mass storage; 0x80
  // alone for a simulated style the printer cannot take, or 16-bit codes it cannot parse.
  uint8_t QueryFontSupport(GFont* font) override;
  // The same for a font described by `information` at the asked italic and weight, by source
  // kind (0 bitmap, 1 and 2 TrueType, others 4 alone); on a resident match the description and,
  // in list mode 0, the list's string under its alternate symbol set, in list mode 1 under the
  // font's encoding.
  uint8_t QueryDeviceFontSupport(const GFontInfo* information, int32_t sourceKind, int32_t listMode,
                                 const RWCString** value, int32_t italic, int32_t weight,
                                 GDeviceFontDescription** description) override;
  // True for every font (pcl_text.cpp): each character is placed by its glyph image's box.
  bool MayDrawGlyphImages(const GFont& font, const GPdlDevice& device) const override;

  // ---- Text (pcl_text.cpp, pcl_label.cpp) ----
  // A text string: wholly to the sub-font fallback when the printer cannot express the font's
  // simulated style or codes (without 16-bit soft fonts), else its record found, its glyphs
  // downloaded, the font selected and the characters sent.  Answers the first write error.
  [[nodiscard]] GStatus DrawTextString(GTextStringGraphic* command) override;
  // The text drawn within the clip box, the one clip rectangle or the printable area.
  [[nodiscard]] GStatus DrawTextInClipBox(GTextStringGraphic* command);
  using GPdlGenerator::DrawText;
  // Sends the characters of a selected font: `codes` as the printer takes them, `text` as the
  // command gave them (the glyphs' placements), PCL characters with cursor moves, as one run
  // when a fixed-pitch string fits, clipped characters and rotated text as GL/2 labels.
  void DrawText(GPcl5eDownloadedFontProxy& record, GPoint16 start, const GTextString& codes, const GTextString& text,
                const GTextEscapements& escapements, const GFontInfo& info, int32_t codesUnchanged, GFont& font);
  // Where characters may print: the printable area in the text's coordinates, or the graphics
  // state's clip rectangle cut to it.
  GRect GetTextClipBox();
  // 0 when the glyph of `code` at (x, y) lies inside the box, 1 when it crosses its edge, 2 when
  // glyph and point both lie outside.
  // The glyph that ClassifyGlyph measures for the text's character `i`: a TrueType font knows
  // its glyph images by glyph index while the text may hold character codes, and measuring
  // another glyph could take a glyph crossing the page's edge for one wholly outside it.
  static uint16_t GlyphOf(const GTextString& text, uint32_t i, GFont& font);
  static int32_t ClassifyGlyph(uint16_t code, GFont& font, const GFontInfo& info, const GRect& box, int32_t x,
                               int32_t y);
  // Whether a fixed-pitch run starting with a glyph of class `firstClass` holds control codes
  // that transparent print must protect.
  int32_t NeedsTransparentRun(const GTextString& codes, int32_t fixedPitch, int32_t firstClass) const;
  // A text position in PCL dots: through the page transform and, without logical pages, less the
  // printable origin's x.
  GPoint16 ToPclPosition(int32_t x, int32_t y, int32_t printableOffset);
  // The advance widths the printer moves by after the record's characters; null where it may
  // move otherwise.
  const GPclFontAdvances* PrinterAdvancesFor(GPcl5eDownloadedFontProxy& record, GFont& font);
  // PCL dots a character of the resident font last selected moves the cursor by, where its select
  // string gave the pitch; 0 where the advance is not known.
  double DevicePitchAdvance(const GFont& font);
  // Whether each character of a string at `start` would land where the printer's pitch advance
  // leaves the cursor; true where that advance is not known.
  bool PitchAdvanceMatches(double advance, GPoint16 start, const GTextEscapements& escapements);
  // The symbol set a resident font is selected with for text in `encoding`, which the symbol
  // fonts may turn into their own set.
  static int32_t DeviceSymbolSet(const GDeviceFontDescription& description, const GFont& font, int32_t* encoding);
  // A printer-resident font for a clipped label: stored as the current font, its symbol set and
  // select string sent in their GL/2 form; the label direction is left alone.
  void SelectDeviceFontForLabels(const GFont& font, const GDeviceFontDescription& description, int32_t symbolSet);
  // The fallback for fonts the soft-font path cannot express: every glyph a bitmap character of
  // an 8-bit sub-font (one per high byte of its soft-font code), characters printed one by one,
  // clipped ones as labels.
  [[nodiscard]] virtual GStatus DrawTextWithSubFonts(GTextStringGraphic* command);
  // The 68-byte header of a sub-font: the 8-bit bitmap header with symbol set 9U and typeface
  // 254.
  static std::vector<uint8_t> BuildSubFontHeader(const GFontInfo& info, int32_t fontId);
  [[nodiscard]] GStatus DownloadSubFontHeader(GFont* font, GPcl5eDownloadedFontProxy& record, int32_t subFontId);
  void DownloadSubFontGlyph(GScaledFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph, uint16_t code,
                            int32_t subFontId);
  void SelectSubFont(const GScaledFont& font, int32_t subFontId);
  // One byte of a sub-font, control codes under transparent print.
  void PrintSubFontChar(uint8_t byte);
  GReal GetLabelAngle() const { return labelAngle_; }

  // ---- TrueType soft fonts (pcl_truetype_soft_font.cpp) ----
  // What building a TrueType header came to.
  enum class TrueTypeHeaderResult { kBuilt, kMissingTable, kTooLarge };
  // The largest header one font-header command carries.
  static constexpr uint32_t kMaxFontHeaderBytes = 32767;
  // The 72-byte descriptor, the segments (CE, CC and GC when `wide`, PA, GT, the null
  // segment), the reserved byte and the checksum.  kMissingTable when head, hhea, hmtx or
  // maxp is absent or too short for the fields read; kTooLarge when the GT segment exceeds its
  // 16-bit size field (8-bit fonts) or the header exceeds kMaxFontHeaderBytes.
  static TrueTypeHeaderResult BuildTrueTypeHeader(GTTFont& font, int32_t fontId, int wide,
                                                  std::vector<uint8_t>& header);
  // Sum of the big-endian 32-bit words of the bytes, the last word padded with zeros.
  static uint32_t TrueTypeChecksum(const uint8_t* data, size_t length);
  // The glyph of the space (code 32) through cmap 3/1 format 4, else 1/0 format 0; 0 when
  // neither gives one.
  static uint16_t MapSpaceGlyph(const uint8_t* cmap, size_t length);
  // Builds and sends the header; 0 when the font lacks a usable required table or the header
  // is too large (nothing sent), 1 when sent (charged twice and stamped).
  [[nodiscard]] GStatus DownloadTrueTypeHeader(GTTFont& font, GPcl5eDownloadedFontProxy& record, int32_t* sent);
  // Glyph 0 under 0xFFFF with wide soft fonts, and the Shift-JIS middle dot of encoding-17
  // fonts.
  void DownloadDefaultGlyphs(GTTFont& font, GPcl5eDownloadedFontProxy& record);
  // Sends the glyphs of the text the font's record lacks; nothing for a font without header.
  [[nodiscard]] GStatus DownloadTrueTypeGlyphs(GTTFont& font, const GTextString& text, const GTextString& codes);
  // One glyph program as character `code`, with the components of a composite the printer
  // lacks under 0xFFFF; answers the bytes to charge.
  uint32_t DownloadTrueTypeGlyph(GTTFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph, uint16_t code);

  // ---- GL/2 mode and graphics state (gl2_mode.cpp, gl2_attributes.cpp) ----
  // Enters GL/2 when the printer is in PCL (sending the page's set-up at the first entry) and
  // sends the GL/2 side's pending items the mask selects (kGL2Pending*; bit 1 first makes the
  // PCL source transparent).
  void EnterGL2(uint32_t mask);
  // Returns to PCL when in GL/2 and sends the PCL side's pending items the mask selects
  // (kPclPending*); with reinitialise set, the next entry repeats the per-page set-up.
  void LeaveGL2(uint32_t mask, int reinitialise = 0);
  // 1 enters GL/2, 0 leaves it, both with an empty mask.
  void SetGL2Mode(int mode);
  int IsInGL2() const { return gl2_.inGL2; }
  // Bring the printer's transparency in the current language to a value without changing the
  // stored one.
  void SetSourceTransparency(int32_t value);
  void SetPatternTransparency(int32_t value);
  // Before a fill with white pixels is used: until the job sends a pattern transparency in the
  // language in force (PCL or GL/2) the printer has the reset's transparent one, which that
  // side's pending bit is set to say.
  // `pen`: the paint about to mark is the pen's screen, whose white pixels the pen flag tells.
  void TrustPatternTransparency(bool pen = false);
  // While `left` (an item of the state's resetLeft) is set, the printer holds the reset's
  // transparency on the side: the side's pending bit is set or cleared to say so against the
  // stored value, and the item is cleared.
  void TrustResetTransparency(int32_t* left, uint32_t* side, uint32_t bit, int32_t stored);
  // Pen width in dots; nothing when the printer has it.
  void SetPenWidth(int32_t dots);
  void SetGL2Rotation(int32_t degrees);
  // Print modes are sent in the colour modes 0 and 1 only.
  void SetPrintMode(uint8_t mode);
  // The scale of the graphics state's transform (1 where a factor is 0), and the whole transform
  // with its offset moved into the unrotated page.
  using GPdlGenerator::GetPageScale;
  GRealPoint GetPageScale();
  GPcl5ePageTransform GetPageTransform();
  // A point of the unrotated page in the printer's coordinates under the print direction a page
  // transform of `rotation` degrees sends; other rotations leave it.
  GPoint16 TurnedPagePoint(int32_t rotation, GPoint16 point);
  GPcl5eGL2State& GL2State() { return gl2_; }
  const GPcl5eGL2State& GL2State() const { return gl2_; }
  int32_t GetColourMode() const { return colourMode_; }

  [[nodiscard]] GStatus SetBrush(GBrush* attribute) override;
  [[nodiscard]] GStatus SetCap(GCap* attribute) override;
  [[nodiscard]] GStatus SetClipToPage(GClipToPage* attribute) override;
  [[nodiscard]] GStatus SetClipToPath(GClipToPath* attribute) override;
  [[nodiscard]] GStatus SetClipToRectangle(GClipToRectangle* attribute) override;
  [[nodiscard]] GStatus SetClipToSingleRectangle(GClipToSingleRectangle* attribute) override;
  [[nodiscard]] GStatus SetDashedPen(GDashedPen* attribute) override;
  [[nodiscard]] GStatus SetFillMode(GFillMode* attribute) override;
  [[nodiscard]] GStatus SetJoint(GJoint* attribute) override;
  [[nodiscard]] GStatus SetMiterJoint(GMiterJoint* attribute) override;
  [[nodiscard]] GStatus SetNoBrush(GNoBrush* attribute) override;
  [[nodiscard]] GStatus SetNoPen(GNoPen* attribute) override;
  [[nodiscard]] GStatus SetPen(GPen* attribute) override;
  [[nodiscard]] GStatus SetRasterOperation(GRasterOperation* attribute) override;
  [[nodiscard]] GStatus SetTransform(GTransformAttribute* attribute) override;

  // ---- GL/2 paths and shapes (gl2_shape.cpp, gl2poly.cpp) ----
  [[nodiscard]] GStatus DrawPath(GPathGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezier(GPolyBezierGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyBezierTo(GPolyBezierToGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLine(GPolyLineGraphic* command) override;
  [[nodiscard]] GStatus DrawPolyLineTo(GPolyLineToGraphic* command) override;
  [[nodiscard]] GStatus DrawPolygon(GPolygonGraphic* command) override;
  [[nodiscard]] GStatus DrawRectangle(GRectangleGraphic* command) override;
  [[nodiscard]] GStatus DrawEllipse(GEllipseGraphic* command) override;
  // One rectangle: as a polygon when a path is being built or a pen is selected, else as a
  // brush-only RR/RQ fill.
  [[nodiscard]] GStatus DrawRectangleArea(int16_t left, int16_t top, int16_t right, int16_t bottom);
  // The polygon protocol: PM1 before a new figure inside polygon mode; opening polygon mode for
  // a filled figure or selecting the pen for a stroked one; closing it with fill and edge when
  // the fill bit returns to the saved state; and the fill and edge commands themselves.
  void ClosePolygon();
  void BeginPath(int fill);
  void EndPath(uint8_t savedState);
  void FillAndEdge();
  void DropCachedPolygon() { gl2_.DropCachedPolygon(); }
  // The arc of the ellipse inscribed in the rectangle from point p to point q (both on rays from
  // the centre) in the direction (0 from p to q, otherwise from q to p), as Bezier points; equal
  // points give the whole ellipse.  Direction 1 gives the points in reverse order.  Answers the
  // count, 0 when they would not fit the capacity.
  static int32_t ArcToBezier(const GRect& rectangle, GPoint16 p, GPoint16 q, int32_t direction, GPoint16* points,
                             int32_t capacity);

  // ---- Fill selection, provided by the fill and pattern code ----
  // Selects the printer's fill for the paint kind in a role (kPaintRole*), then the pattern
  // transparency the kind needs.
  void SelectPaint(int32_t kind, int32_t role);
  // The raster operation ignores (1) or uses (0) the pattern.
  void SetPatternIndependent(int32_t flag);
  // The fill for a paint kind and role; raster use keeps the print mode an image needs.
  void SelectFill(int32_t kind, int32_t role, int32_t rasterUse);
  void SelectRasterPaint(int32_t kind, int32_t role);
  // SP and FT, each sent only when it changes (GL/2 entered first).
  void SelectPen(uint8_t pen);
  void SetFillType(int32_t type);

  // Rereads the capability bits from the configuration.
  void ReadCapabilities();
  int HasCapability(int bit) const { return (capabilities_ >> bit) & 1u; }

  // Moves the PCL cursor; a coordinate goes out only when it changed, is unknown or forced.
  void SetCursor(int16_t x, int16_t y, int forceX, int forceY);
  // Sends the orientation (0 to 3) when it differs from the one sent.
  void SetOrientation(int code);
  // The first write error since the last call, which clears it.
  [[nodiscard]] GStatus TakeWriteError() override { return writer_.TakeError(); }

  // The one writer of the generator's bytes; the pattern cache and the raster rows write
  // through it too.
  GPclWriter& Writer() { return writer_; }
  const GPclWriter& Writer() const { return writer_; }
  // Hands what is buffered to the output channel.
  void Flush() { writer_.Flush(); }

  // Raster output and patterns.
  // Pulls the request's rows through a pipeline and sends them as raster graphics or as a
  // user-defined pattern; answers TakeWriteError.
  [[nodiscard]] GStatus DrawRaster(const GPcl5eRasterRequest& request);
  // An image command: once per rectangle of a clip of several rectangles, each mapped through
  // the page transform and cut to the printable area.
  [[nodiscard]] GStatus DrawRaster(GRasterGraphic* command) override;
  [[nodiscard]] GStatus DrawRasterClipped(GRasterGraphic* command, const GClip* clip);
  // Downloads the paint's image as pattern `id`; answers 1 and the print mode in force when a
  // pattern went out, 0 for a paint without an image.
  int DownloadPaintPattern(GRasterPaint* paint, int16_t id, uint8_t* printMode);
  // Sends the palette rows index in colour modes 0 and 1, or selects the print mode that
  // needs none; answers 1 when the rows use the palette.
  int SetRasterPalette(const GPaletteTable* palette, uint8_t bitsPerPixel, int32_t asPattern);
  void SendPalette(uint8_t bitsPerPixel, uint8_t printMode, const GPaletteTable& palette);
  // Reads the colour setting (296) and the device's colour capability; in the colour modes
  // defines the nine print modes.
  void SetUpColourMode();
  // The job's dither matrix (the configuration keeps it); null when there is none.
  const GDitherMatrix* GetDitherMatrix();
  // The device's colour-to-grey converter.
  GGreyConverter GetGreyConverter() const;
  GPcl5ePatternCache* GetPatternCache() const { return patternCache_.get(); }
  // The pool the soft fonts' IDs come from: this generator's own, never shared with a copy.
  const std::shared_ptr<GPclFontIdPool>& GetFontIdPool() const { return fontIds_; }
  int16_t GetUserPatternId() const { return userPatternId_; }

  uint16_t GetResolutionX() const { return resolutionX_; }
  uint16_t GetResolutionY() const { return resolutionY_; }
  // The resolution of the job's raster graphics and patterns: the job's own, at most the finest
  // a PCL 5e printer takes.
  uint16_t GetRasterResolution() const;
  int16_t GetPageCounter() const { return pageCounter_; }

 private:
  // The writer's sink: the job's output channel.
  class ChannelSink : public GPclSink {
   public:
    explicit ChannelSink(GPcl5e* owner) : owner_(owner) {}
    [[nodiscard]] GStatus Write(const uint8_t* data, int32_t length) override;

   private:
    GPcl5e* owner_;
  };

  // One TrueType character: the class-15 block of a glyph program under `code`, or the
  // 10-byte empty character; answers the bytes sent.
  uint32_t SendTrueTypeCharacter(uint16_t glyph, uint16_t code, const uint8_t* data, uint32_t length);
  // The glyph's character and, for a composite, its components the record lacks, down to
  // `depth` levels of nesting.
  uint32_t SendTrueTypeGlyphTree(GTTFont& font, GPcl5eDownloadedFontProxy& record, uint16_t glyph, uint16_t code,
                                 int depth);
  // Leaves GL/2 and selects the font ID for the characters that follow.
  void SelectFontIdForCharacters(int32_t fontId);
  // Makes room for a built TrueType header, sends it under the record's font ID, charges it
  // twice and stamps the record.
  [[nodiscard]] GStatus SendTrueTypeHeader(GPcl5eDownloadedFontProxy& record, const std::vector<uint8_t>& header);

  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void ResetJobCaches();
  void MakeFontObjects();
  // The font cache's ReleaseAll, at document end and job abort.
  [[nodiscard]] GStatus ReleaseDownloadedFonts();
  // Writes to the output channel (none: the bytes are dropped), polling it now and then.
  [[nodiscard]] GStatus WriteToChannel(const uint8_t* data, int32_t length);
  // The clip window of the GL/2 side's pending items.
  void SendClipWindow();
  // Shape output: a pen-up move to an absolute point, relative pairs that end a PE command,
  // lines and Bezier curves from the current position, and the BZ points themselves.
  void MoveTo(GPoint16 point);
  void SendRelativePoints(const GPoint16* points, uint32_t count);
  void LineTo(const GPoint16* points, uint32_t count);
  void BezierTo(const GPoint16* points, uint32_t count);
  void SendBezierPoints(const GPoint16* points, uint32_t count);
  // The visitors' answer: a write error stays pending for the next job, page or drawing
  // operation, because nobody collects what attribute handlers answer.
  GStatus PendingWriteError() const { return writer_.PeekError(); }
  [[nodiscard]] GStatus StateStatus() override { return PendingWriteError(); }
  // The job's raw strings (setting 986) go out unchanged after what is buffered; failures stay
  // in the writer.
  [[nodiscard]] GStatus WriteRawJobBytes(const uint8_t* data, uint32_t length) override;
  [[nodiscard]] GStatus FlushWriter() override;
  GStatus SelectDuplex(GState* page);
  GStatus SelectPaperSource(GState* page);
  GStatus SelectMedia(GMedia* media, int* custom);
  GStatus SendMediaType(const GMedia& media);
  GStatus SendPaperSize(const GMedia& media, int custom, const RWCString* sizeCommand);
  void SendLogicalPageBlock(const GMedia& media);
  // The medium's sheet as it is fed (the axes of portrait) in dots, and the resolution of those
  // axes: a landscape medium has its axes exchanged.
  GPoint16 SheetSize(const GMedia& media) const;
  GPoint16 SheetResolution(const GMedia& media) const;
  void ApplyCustomPaperOffsets(const GMedia& media);
  // The page's medium: the page state's, else the job's; null when neither has one.
  GMedia* FindPageMedia(GState* page);

  ChannelSink channelSink_{this};
  std::shared_ptr<GPclFontIdPool> fontIds_ = std::make_shared<GPclFontIdPool>();
  GPclWriter writer_{&channelSink_};
  uint32_t capabilities_ = 0;

  uint16_t resolutionX_ = 0;
  uint16_t resolutionY_ = 0;
  int32_t logicalPage_ = 0;
  int32_t rasterFlag_ = 1;
  int16_t ditherWidth_ = 0;

  int16_t pageCounter_ = 0;
  int32_t duplexSent_ = 0;
  int32_t paperIdSent_ = -1;
  int32_t paperSourceSent_ = -1;
  int32_t orientation_ = 0;
  int32_t orientationSent_ = -1;
  RWCString mediaTypeSent_;
  GMedia ownMedia_;
  const GMedia* currentMedia_ = nullptr;
  int16_t cursorX_ = 0;
  int16_t cursorY_ = 0;
  int32_t cursorXUnknown_ = 1;
  int32_t cursorYUnknown_ = 1;

  int16_t userPatternId_ = 1;
  int32_t colourMode_ = 2;
  int32_t colourCapability_ = 2;

  GPcl5eGL2State gl2_;
  // Text selection state, set back at every page start.
  int16_t selectedFontId_ = -1;
  // The text path the printer has: 0 after the job's reset, kept from page to page.
  int8_t textPath_ = 0;
  RWCString currentSelectString_;
  int32_t currentFontId_ = 0;
  GReal currentHeight_;
  uint16_t currentSymbolSet_ = 0;
  int16_t currentDirection_ = 0;
  GReal labelAngle_;
  int32_t simulatedItalic_ = 0;
  int32_t simulatedBold_ = 0;
  // The characters waiting to go out, one buffer per generator: jobs may render at once.
  GPclCharacterBuffer characters_;
  // The advance widths of the TrueType soft fonts on the printer, by font ID.
  GPclPrinterAdvances printerAdvances_;
  // What a resident font's selection compares and sends.
  struct DeviceFontSelection {
    RWCString select;
    GReal height;
    uint16_t symbolSet = 0;
    GReal angle;
    int16_t direction = 0;
    bool disk = false;
  };
  DeviceFontSelection PrepareDeviceFont(const GFont& font, const GDeviceFontDescription& description,
                                        int32_t symbolSet) const;
  void StoreDeviceFont(const DeviceFontSelection& selection);
  // The select string run as a template with the font's height, the resolution, the angle flag,
  // the ID's length and the average width.
  void SendDeviceFontSelectString(const GFont& font, const GDeviceFontDescription& description,
                                  const DeviceFontSelection& selection, bool forLabels);
  // One character as a GL/2 label: rotated text, or a glyph the clip cuts.
  void DrawRotatedLabel(uint16_t code, bool wideCodes, int32_t x, int32_t y);
  void DrawClippedLabel(GPcl5eDownloadedFontProxy& record, const GFont& font, int32_t encoding, uint16_t code,
                        bool wideCodes, int32_t x, int32_t y, bool* directionReset);
  // The kind-1, -2 and -3 steps of DrawTextString.
  [[nodiscard]] GStatus DrawDeviceFontText(GPcl5eDownloadedFontProxy& record, GTextStringGraphic& command);
  [[nodiscard]] GStatus DrawSoftFontText(GPcl5eDownloadedFontProxy& record, GTextStringGraphic& command);
  // A selection that differs from the current one becomes the current one, as a soft font
  // ("No Font").
  void UpdateSoftFontState(int32_t fontId, GReal height, uint16_t symbolSet, int16_t direction);
  // Raster and pattern state.
  void MakePatternCache();
  void ResetRasterPageState();
  // The raster transfer's steps.
  GStatus StartRasterTransfer(const GPcl5eRasterRequest& request, const GRect& destination, const GRect& output,
                              uint8_t bitsPerPixel, int32_t method, int32_t forceScaling);

  void ResetFillPageState();
  // The parts of the fill selection: a downloaded pattern, the monochrome colours, and the
  // pen or brush colour of the colour modes.
  void SelectPatternFill(int16_t id);
  void SelectMonochromeFill(uint8_t red, uint8_t green, uint8_t blue);
  void SelectColourFill(int32_t role, int32_t rasterUse, GPcl5eColourSent colour);

  std::unique_ptr<GColorPaint> brushColourPaint_;
  int32_t patternIndependent_ = 0;
  GPcl5eColourSent penColourSent_;
  GPcl5eColourSent brushColourSent_;

  int16_t presentationPending_ = 1;
  uint8_t paletteMode_ = 10;
  std::unique_ptr<GPaletteTable> keptPalette_;
  int32_t sameRendering_ = 1;
  std::unique_ptr<GPcl5ePatternCache> patternCache_;
};
