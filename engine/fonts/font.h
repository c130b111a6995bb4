// The font handle every text command carries: a counted hold on a shared font implementation
// and the device that realised the font.  A handle without implementation (a restore that found
// no font database) answers neutral values: 0, an empty name, zero angles, no download record.
//
// The stored form names the implementation by its device's server id, font id and revision;
// saving hands the implementation to the device's font database, which stores it apart, and a
// restore finds it there again.
#pragma once

#include "engine/core/persistent.h"
#include "engine/fonts/font_implementation.h"

class GPdlDevice;

constexpr RWClassID GFontId = 851;

// The bits of a font's kind (GFont::GetFontKind): how a generator can send the font to a
// printer.  Bitmap fonts answer the first, TrueType fonts both.
constexpr int16_t kBitmapKindBit = 1;   // as bitmap glyphs
constexpr int16_t kOutlineKindBit = 2;  // as an outline font

class GFont : public MPersistentObject {
 public:
  static constexpr RWClassID kClassId = GFontId;
  static constexpr int32_t kVersion = 1;

  GFont() = default;
  // Holds one count of the implementation.
  GFont(GFontImp* implementation, GPdlDevice* device);
  GFont(const GFont& other);
  GFont& operator=(const GFont&) = delete;
  // Drops its count: the last handle deletes the implementation, any other clears the font
  // source, which is not valid outside the call that set it.
  ~GFont() override;

  bool IsKindOf(RWClassID id) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  virtual int16_t GetFontKind() const = 0;
  virtual int32_t IsValid() const = 0;
  virtual const GFontInfo& GetInfo() const;
  virtual const GFontInstanceSpec& GetInstanceSpec() const;
  virtual GFontSource GetFontSource() const;
  virtual int16_t GetXResolution() const;
  virtual int16_t GetResolution() const;
  virtual int16_t GetAscent() const;
  virtual int16_t GetInternalLeading() const;
  virtual int16_t GetExternalLeading() const;
  virtual int32_t IsItalic() const;
  virtual int32_t IsUnderline() const;
  virtual int32_t IsStrikeOut() const;
  virtual uint16_t GetWeight() const;
  virtual int32_t GetEncoding() const;
  virtual GReal GetScaleX() const;
  virtual GReal GetScaleY() const;
  virtual int16_t GetHeight() const;
  virtual int32_t IsFixedPitch() const;
  virtual int32_t GetFamily() const;
  virtual int16_t GetAverageWidth() const;
  virtual int16_t GetMaxWidth() const;
  virtual uint16_t GetFirstChar() const;
  virtual uint16_t GetLastChar() const;
  virtual uint16_t GetDefaultChar() const;
  virtual uint16_t GetBreakChar() const;
  virtual const RWCString& GetFaceName() const;
  virtual int32_t IsVertical() const;
  virtual GAngle GetEscapement() const;
  virtual GAngle GetOrientation() const;
  virtual GAngle GetBaselineAngle() const;
  virtual int32_t GetSpecItalic() const;
  virtual int32_t GetSpecUnderline() const;
  virtual int32_t GetSpecStrikeOut() const;
  virtual uint16_t GetSpecWeight() const;
  virtual uint32_t GetRenderFlags() const;
  [[nodiscard]] virtual int32_t GetCharWidths(const GTextString& text, GValueBuffer& widths);
  [[nodiscard]] virtual int32_t GetCharWidthRange(uint16_t first, uint16_t last, GValueBuffer& widths);
  [[nodiscard]] virtual int32_t GetUnderlineMetrics(int16_t& position, int16_t& thickness);
  [[nodiscard]] virtual int32_t GetStrikeoutMetrics(int16_t& position, int16_t& thickness);
  virtual uint16_t GetFontNumber() const;
  virtual uint16_t SetFontNumber(uint16_t number);
  virtual int32_t GetFaceSent() const;
  virtual int32_t SetFaceSent(int32_t sent);

  GFontImp* GetImplementation() const { return implementation_; }
  GPdlDevice* GetDevice() const { return device_; }
  // Answers the previous device.
  GPdlDevice* SetDevice(GPdlDevice* device);
  void SetFontSource(GFontSource source);
  GFontDownloadRecord* GetDownloadRecord() const;
  // The implementation owns the record; a handle without implementation destroys it at once.
  void SetDownloadRecord(GFontDownloadRecord* record);
  GFontDownloadRecord* TakeDownloadRecord();
  // 1 at once for a font wanted printer-resident; else 0 unless the implementation is ready,
  // then its preparation's result.  Mode 1 for a font of kind 1, 2 for any other.
  int32_t PrepareText(const GTextString& text, int32_t mode);
  int32_t PrepareCode(int32_t mode, int32_t encoding);
  // Whether the generator that prints for the font's device may ask the font for its glyph
  // images (GPdlGenerator::MayDrawGlyphImages); true when there is no device or generator to
  // ask.  Answered by the device layer (font_handle_store.cpp), as the stored form is.
  bool MayPrintAsGlyphImages() const;
  // The units per em, which a generator may overwrite with a value of its own.
  int16_t GetUserValue() const;
  void SetUserValue(int16_t value);
  uint16_t AddUsedCodes(const GTextString& text);
  int32_t PrepareUsedCodes();

 protected:
  // For restores that find their implementation later: holds one count of it.
  void SetImplementation(GFontImp* implementation);

 private:
  void Release();
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GFontImp* implementation_ = nullptr;
  GPdlDevice* device_ = nullptr;
};
