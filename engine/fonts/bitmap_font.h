// Bitmap fonts: realised fonts whose glyphs go to the printer as 1-bit images that the
// platform renders.  The implementation owns a bitmap font manager, which caches every glyph
// image it got; the TrueType font derives from both classes, so it can be sent as bitmaps too.
#pragma once

#include "engine/fonts/bitmap_font_manager.h"
#include "engine/fonts/font.h"

constexpr RWClassID GBitmapFontId = 857;
constexpr RWClassID GBitmapFontImpId = 858;

// What the font constructors are given.
struct GFontConstructionRecord {
  GFontSource fontSource = nullptr;
  GFontInfo info;
  GFontInstanceSpec spec;
  GPdlDevice* device = nullptr;
};

class GBitmapFontImp : public GFontImp {
 public:
  static constexpr RWClassID kClassId = GBitmapFontImpId;
  static constexpr int32_t kVersion = 1;

  // What the class factory makes: default fields and no manager until a restore.
  GBitmapFontImp();
  // The manager comes from the OS-services factory.
  GBitmapFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec);
  GBitmapFontImp(const GBitmapFontImp&) = delete;
  GBitmapFontImp& operator=(const GBitmapFontImp&) = delete;
  ~GBitmapFontImp() override;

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

  int16_t GetFontKind() const override { return 1; }
  int32_t IsValid() const override { return 1; }
  // Takes the other bitmap implementation's manager, and with it its glyphs; the other is left
  // without one.
  void Adopt(GFontImp* other) override;
  // Renders and caches the glyph of the code; a new glyph in the cache raises the revision.
  // Answers 1.
  int32_t PrepareGlyph(uint16_t code, int32_t encoding) override;
  // With mode bit 1, prepares the codes 32 to 255; 0 at the first that fails, else 1.
  int32_t PrepareCodes(int32_t mode, int32_t encoding) override;
  // With mode bit 1, prepares every code of the text; 0 at the first that fails, else 1.
  int32_t PrepareText(const GTextString& text, int32_t mode) override;

  // The code's image (a new buffer the caller deletes) and placement; answers its size.  The
  // glyph is emboldened when the requested instance asks for more weight than the face has.
  virtual uint32_t GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                  GByteBuffer** buffer);
  virtual int32_t GetGlyphPlacement(uint16_t code, GGlyphBitmapPlacement* placement);
  // The ink width of the code's cached image (kept with the image once measured), or -1 when
  // the manager has no such image.
  int16_t GetCachedInkWidth(uint16_t code) const { return manager_ ? manager_->GetCachedInkWidth(code) : -1; }

  GBitmapFontManager* GetManager() const { return manager_; }

 private:
  GGlyphBitmapRequest Request(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                              GByteBuffer** buffer) const;
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GBitmapFontManager* manager_ = nullptr;
};

class GBitmapFont : public GFont {
 public:
  TRV_DECLARE_CLASS(GBitmapFont);
  static constexpr int32_t kVersion = 1;

  GBitmapFont() = default;
  // A new implementation from the record, held with the record's device.
  explicit GBitmapFont(const GFontConstructionRecord& record);
  GBitmapFont(GFontImp* implementation, GPdlDevice* device) : GFont(implementation, device) {}
  GBitmapFont(const GBitmapFont& other) = default;

  int16_t GetFontKind() const override;
  int32_t IsValid() const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // The implementation's; without a bitmap implementation the answer of a glyph that cannot be
  // had (placement 0, an empty buffer, 0).
  virtual uint32_t GetGlyphBitmap(uint16_t code, int32_t cacheFlag, GGlyphBitmapPlacement* placement,
                                  GByteBuffer** buffer);
  virtual int32_t GetGlyphPlacement(uint16_t code, GGlyphBitmapPlacement* placement);
  // The implementation's; -1 without a bitmap implementation.
  int16_t GetCachedInkWidth(uint16_t code) const;
};
