// TrueType fonts: realised fonts whose TrueType data the driver reads, so that a generator can
// download them as outline fonts or, like any bitmap font, as glyph images.  The implementation
// holds a handle on the font's file from the font-file pool and asks it every TrueType question
// with the font source in front.  An implementation whose file was not found again after a
// restore answers 0 to each of them.
#pragma once

#include "engine/fonts/bitmap_font.h"

#include <unordered_map>
#include <vector>

class GTTFontFile;

constexpr RWClassID GTTFontId = 853;
constexpr RWClassID GTTFontImpId = 854;

class GTTFontImp : public GBitmapFontImp {
 public:
  static constexpr RWClassID kClassId = GTTFontImpId;
  static constexpr int32_t kVersion = 1;
  // The stored form of a font that knows its face's number: version 1's fields, then the number.
  static constexpr int32_t kVersionWithFace = 2;

  // What the class factory makes: default fields, no manager and no file until a restore.
  GTTFontImp();
  // The file comes from the pool's FindOrCreate for the font source (none without a pool).
  GTTFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec);
  GTTFontImp(const GTTFontImp&) = delete;
  GTTFontImp& operator=(const GTTFontImp&) = delete;
  // Gives the file's pool reference back.
  ~GTTFontImp() override;

  RWCollectable* newSpecies() const override;
  // A new implementation with the root part copied and every other field as constructed.
  RWCollectable* copy() const override;
  RWClassID isA() const override;
  bool IsKindOf(RWClassID id) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  int16_t GetFontKind() const override { return 3; }
  // 1 when the file has all ten required tables.
  int32_t IsValid() const override;
  // Also registers the file with the pool under the owner, so that it is saved with that
  // owner's font database.
  void MarkDirty(uint32_t& ownerId) override;
  [[nodiscard]] int32_t GetUnderlineMetrics(int16_t& position, int16_t& thickness) override;
  // The ascent goes into the position first: a file that writes no position leaves it there.
  [[nodiscard]] int32_t GetStrikeoutMetrics(int16_t& position, int16_t& thickness) override;
  // Preloads the file's download tables, once per file.
  int32_t IsReady() const override;
  // Reads the code's glyph program into the file's caches, and its outline when the encoding
  // argument is not 0; the file's answer.  The file keeps its own revision.
  int32_t PrepareGlyph(uint16_t code, int32_t encoding) override;
  // With mode bit 2, prepares the codes 32 to 255, every one of them even after a failure; 1
  // only when all succeeded.
  int32_t PrepareCodes(int32_t mode, int32_t encoding) override;
  // With mode bit 2, prepares every code of the text, all of them tried; 1 only when all
  // succeeded.  With mode bit 1 it also keeps the image of each code's glyph (by the glyph
  // index of the text's encoding), which the answer does not count.
  int32_t PrepareText(const GTextString& text, int32_t mode) override;

  // The file's operations of the same names, the font source in front.
  virtual uint32_t GetTable(uint32_t index, int32_t cache, GByteBuffer** out);
  virtual uint32_t ReadTableBytes(uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                                  uint32_t length);
  virtual uint32_t GetGlyphData(int32_t cache, uint16_t glyph, GByteBuffer** out);
  // The caller's font description goes into the outline request.
  virtual uint32_t GetGlyphOutline(int32_t cache, uint16_t glyph, uint16_t code, GByteBuffer** out, int32_t first,
                                   int32_t second, GFontInfo info);
  virtual uint32_t GetGlyphOutlineSize(uint16_t glyph, uint16_t code, int32_t value, GFontInfo info);
  virtual uint32_t GetGlyphOffset(uint16_t glyph);
  virtual uint32_t GetFontBox(int16_t box[4]);
  // The glyph of the code; a vertical face asks for the vertical form.
  virtual uint16_t MapCodeToGlyph(uint16_t code, uint32_t encoding);
  virtual int32_t GetGlyphCount(uint16_t* count);
  virtual int32_t GetTypoDescender(int16_t* descender);
  virtual int32_t GetHorizontalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  virtual int32_t GetVerticalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  virtual uint32_t GetTableSize(uint32_t index);
  int32_t GetTableChecksum(uint32_t index, uint32_t* checksum);
  void HoldType42Tables(int32_t wholeFont);

  // The handle on the font file; null in a factory-made implementation before its restore.
  GTTFontFile* GetFontFile() const { return file_; }

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  // The glyph a preparation asks for: looked up in the file's character map once for each code,
  // since a job's texts repeat the same few codes and every text a page file keeps is prepared
  // when it is written.
  uint16_t GlyphToPrepare(uint16_t code, int32_t encoding);
  // The memo below for a preparation with this encoding, emptied first when it was kept for
  // another file, source, direction or encoding, or the file's glyph cache lost glyphs since.
  struct GlyphMemo;
  GlyphMemo& MemoFor(int32_t encoding);
  // The memo, emptied first when it was kept for another file, source, direction or encoding,
  // or the file's glyph cache lost glyphs since.
  GlyphMemo& Kept(GlyphMemo& memo, int32_t encoding);

  GTTFontFile* file_ = nullptr;
  // The glyphs found for codes (0: not looked up, or no glyph), and the codes whose preparation
  // succeeded (one bit each), valid for one file handle, font source, direction and encoding
  // while the file's glyph cache loses nothing.  A file's glyph cache only grows otherwise, so a
  // code prepared once stays prepared: texts are prepared again each time a page holding them is
  // written to a page file.
  struct GlyphMemo {
    const GTTFontFile* file = nullptr;
    GFontSource source = nullptr;
    int32_t vertical = 0;
    int32_t encoding = 0;
    uint32_t glyphLosses = 0;
    // Taken anew each time the memo is emptied, never given twice in a process.
    uint64_t generation = 0;
    std::vector<uint16_t> glyphs;
    std::vector<uint8_t> prepared;
    // The glyphs of codes past those `glyphs` holds (East Asian text), for the look-ups only.
    std::unordered_map<uint16_t, uint16_t> highGlyphs;
  };
  GlyphMemo glyphMemo_;
  // The codes whose whole preparation by PrepareText is done (one bit each), for one mode and
  // text encoding, while the preparation memo above is the one of that generation and the
  // bitmap manager holds the images of that stamp: a held job prepares every text of its pages
  // as they are saved, and its pages repeat the same few letters.  Not copied: a copy has its
  // own memo and manager.
  struct TextMemo {
    TextMemo() = default;
    TextMemo(const TextMemo&) {}
    TextMemo& operator=(const TextMemo&) {
      *this = TextMemo();
      return *this;
    }
    TextMemo(TextMemo&&) = default;
    TextMemo& operator=(TextMemo&&) = default;
    uint64_t generation = 0;
    uint64_t managerStamp = 0;
    int32_t mode = 0;
    int32_t textEncoding = 0;
    std::vector<uint8_t> done;
  };
  TextMemo textMemo_;
  // The glyphs MapCodeToGlyph found, for one job's font: the generators ask for each letter.
  GlyphMemo lookupMemo_;
};

class GTTFont : public GBitmapFont {
 public:
  TRV_DECLARE_CLASS(GTTFont);
  static constexpr int32_t kVersion = 1;

  GTTFont() = default;
  // A new TrueType implementation from the record, held with the record's device.
  explicit GTTFont(const GFontConstructionRecord& record);
  GTTFont(GFontImp* implementation, GPdlDevice* device) : GBitmapFont(implementation, device) {}
  GTTFont(const GTTFont& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // The implementation's operations of the same names; a handle without a TrueType
  // implementation answers 0 (and no buffer).
  virtual uint32_t GetTable(uint32_t index, int32_t cache, GByteBuffer** out);
  virtual uint32_t ReadTableBytes(uint32_t index, uint32_t offset, int32_t cache, uint8_t* destination,
                                  uint32_t length);
  virtual uint32_t GetGlyphData(int32_t cache, uint16_t glyph, GByteBuffer** out);
  virtual uint32_t GetGlyphOutline(int32_t cache, uint16_t glyph, uint16_t code, GByteBuffer** out, int32_t first,
                                   int32_t second, GFontInfo info);
  virtual uint32_t GetGlyphOutlineSize(uint16_t glyph, uint16_t code, int32_t value, GFontInfo info);
  virtual uint32_t GetGlyphOffset(uint16_t glyph);
  virtual uint32_t GetFontBox(int16_t box[4]);
  virtual uint16_t MapCodeToGlyph(uint16_t code, uint32_t encoding);
  virtual int32_t GetGlyphCount(uint16_t* count);
  virtual int32_t GetTypoDescender(int16_t* descender);
  virtual int32_t GetHorizontalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  virtual int32_t GetVerticalMetrics(uint16_t glyph, uint16_t* advance, int16_t* sideBearing);
  virtual uint32_t GetTableSize(uint32_t index);
  // The table's checksum as a table record gives it; 1, or 0 when it cannot be had.
  int32_t GetTableChecksum(uint32_t index, uint32_t* checksum);
  // Keeps in the font's file what a Type 42 definition of the font needs beyond the download
  // tables, while the font source is at hand (see GTTFontFileImp::HoldType42Tables).
  void HoldType42Tables(int32_t wholeFont);

 private:
  GTTFontImp* TrueType() const;
};
