// The TrueType font file of the rendering library: tables, glyph programs, outlines and the
// decoration metrics read from the font GDI realised (the FONTOBJ given as the font source),
// through the file view that the driver's record on the font object holds.
#pragma once

#include "engine/fonts/ttftfile.h"
#include "os/win32k/eng_font_objects.h"

constexpr RWClassID GTTFontFileNTId = 862;

class GTTFontFileNT : public GTTFontFileImp {
 public:
  TRV_DECLARE_CLASS(GTTFontFileNT);
  static constexpr int32_t kVersion = 1;

  explicit GTTFontFileNT(uint32_t fileId = 0) : GTTFontFileImp(fileId) {}
  // A copy is an empty file.
  GTTFontFileNT(const GTTFontFileNT&) : GTTFontFileImp() {}
  GTTFontFileNT& operator=(const GTTFontFileNT&) = delete;

  int GetUnderlineMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) override;
  int GetStrikeoutMetrics(GFontSource source, int32_t reserved, int16_t* position, int16_t* thickness) override;
  // A buffer over the font's own bytes (it does not own them), valid while the font object is.
  uint32_t ReadTable(GFontSource source, uint32_t tag, GByteBuffer** out, uint32_t length) override;
  uint32_t ReadTableRange(GFontSource source, uint32_t tag, uint32_t offset, uint8_t* destination,
                          uint32_t length) override;
  uint32_t GetTableLength(GFontSource source, uint32_t tag) override;
  int IsTableCachingEnabled() override { return 0; }
  // The outline in the driver's own format (little-endian, whole font units, y up): a 10-byte
  // header (the request's height, then left, right, top and bottom of the glyph's box) and one
  // contour after another, each a 16-byte header (its size, 0, its start point as 16.16 values)
  // and line records (type 1, a count, points) and curve records (type 0x82, 3, the two control
  // points and the end of one cubic segment).
  uint32_t GetGlyphOutline(const GGlyphOutlineRequest& request) override;
  // Bytes the outline will take, 64 to spare; 0 for a glyph without outline.
  uint32_t GetGlyphOutlineSize(const GGlyphOutlineRequest& request) override;
  // The program as a buffer over the font's bytes (not owned).
  uint32_t GetGlyphData(GFontSource source, int32_t cache, uint16_t glyph, GByteBuffer** out) override;

  // The em height in pixels: the font transform's vertical unit times the units per em, rounded.
  virtual int16_t GetPixelsPerEm(FONTOBJ* pfo);
  // (value x ppem + units per em - 1) / units per em, truncated toward zero; 0 for 0 units.
  virtual int16_t ScaleFontUnits(int16_t value, int16_t pixelsPerEm, uint16_t unitsPerEm);
  // Copies `length` bytes from `offset` in the table (tag 0: from the face's directory); the
  // count copied, the table's length when both dest and length are null, -1 for a missing
  // table, 0 when the range does not lie inside the table and the image.
  virtual int32_t ReadTableData(FONTOBJ* pfo, uint32_t tag, uint32_t offset, uint8_t* destination, uint32_t length);
  // Points at `offset` in the table; answers `length` when the range lies inside the table (the
  // rest of the table from `offset` for length 0), -1 for a missing table, 0 (no pointer) when
  // the range does not lie inside the table and the image.
  virtual int32_t MapTableData(FONTOBJ* pfo, uint32_t tag, uint32_t offset, const uint8_t** pointer, uint32_t length);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

 private:
  int DecorationMetrics(GFontSource source, bool underline, int16_t* position, int16_t* thickness);
};
