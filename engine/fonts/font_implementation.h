// The shared implementation behind every font handle: the realised font's description and
// realisation record, its platform source, id and revision, metrics object, the generator's
// download record and the codes text used in it.  Bitmap and TrueType fonts derive from it.
#pragma once

#include "engine/core/persistent.h"
#include "engine/fonts/char_code_set.h"
#include "engine/fonts/font_info.h"
#include "engine/fonts/font_source.h"

class GFontDownloadRecord;
class GFontMetrics;
class GTextString;
struct GValueBuffer;

constexpr RWClassID GFontImpId = 852;

class GFontImp : public MPersistentObject {
 public:
  static constexpr RWClassID kClassId = GFontImpId;
  static constexpr int32_t kVersion = 1;
  // The revision that no longer grows.
  static constexpr uint32_t kLastRevision = 0xFFFFFFFF;

  // A new font id and a metrics object from the OS-services factory; no handle yet.
  GFontImp(GFontSource source, const GFontInfo& info, const GFontInstanceSpec& spec);
  GFontImp(const GFontImp&) = delete;
  GFontImp& operator=(const GFontImp&) = delete;
  ~GFontImp() override;

  bool IsKindOf(RWClassID id) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  // 1 for a bitmap font, 3 for a TrueType font.
  virtual int16_t GetFontKind() const = 0;
  virtual int32_t IsValid() const = 0;
  virtual const GFontInfo& GetInfo() const { return info_; }
  virtual const GFontInstanceSpec& GetInstanceSpec() const { return spec_; }
  virtual GFontSource GetFontSource() const { return Source(); }
  virtual int16_t GetXResolution() const { return info_.xResolution; }
  virtual int16_t GetResolution() const { return info_.resolution; }
  virtual int16_t GetAscent() const { return info_.ascent; }
  virtual int16_t GetInternalLeading() const { return info_.internalLeading; }
  virtual int16_t GetExternalLeading() const { return info_.externalLeading; }
  virtual int32_t IsItalic() const { return info_.italic; }
  virtual int32_t IsUnderline() const { return info_.underline; }
  virtual int32_t IsStrikeOut() const { return info_.strikeOut; }
  virtual uint16_t GetWeight() const { return info_.weight; }
  virtual int32_t GetEncoding() const { return info_.encoding; }
  virtual GReal GetScaleX() const { return info_.scaleX; }
  virtual GReal GetScaleY() const { return info_.scaleY; }
  virtual int16_t GetHeight() const { return info_.height; }
  virtual int32_t IsFixedPitch() const { return info_.fixedPitch; }
  virtual int32_t GetFamily() const { return info_.family; }
  virtual int16_t GetAverageWidth() const { return info_.averageWidth; }
  virtual int16_t GetMaxWidth() const { return info_.maxWidth; }
  virtual uint16_t GetFirstChar() const { return info_.firstChar; }
  virtual uint16_t GetLastChar() const { return info_.lastChar; }
  virtual uint16_t GetDefaultChar() const { return info_.defaultChar; }
  virtual uint16_t GetBreakChar() const { return info_.breakChar; }
  virtual const RWCString& GetFaceName() const { return info_.faceName; }
  virtual int32_t IsVertical() const { return info_.vertical; }
  virtual GAngle GetEscapement() const { return spec_.escapement; }
  virtual GAngle GetBaselineAngle() const { return spec_.baselineAngle; }
  virtual GAngle GetOrientation() const { return spec_.orientation; }
  virtual int32_t GetSpecItalic() const { return spec_.italic; }
  virtual int32_t GetSpecUnderline() const { return spec_.underline; }
  virtual int32_t GetSpecStrikeOut() const { return spec_.strikeOut; }
  virtual uint16_t GetSpecWeight() const { return spec_.weight; }
  virtual uint32_t GetRenderFlags() const { return spec_.renderFlags; }
  // Called when a handle on the implementation is saved into a page file.
  virtual void MarkDirty(uint32_t& ownerId);
  // Takes over another implementation's cached glyph data; nothing here.
  virtual void Adopt(GFontImp* other);
  virtual void NextRevision();
  // One width per code of the text into the buffer, which must hold at least that many values;
  // 0 when not even the default character's width is known (what was written stays).
  [[nodiscard]] virtual int32_t GetCharWidths(const GTextString& text, GValueBuffer& widths);
  // The widths of the codes first to last, position p for code first + p.
  [[nodiscard]] virtual int32_t GetCharWidthRange(uint16_t first, uint16_t last, GValueBuffer& widths);
  [[nodiscard]] virtual int32_t GetUnderlineMetrics(int16_t& position, int16_t& thickness);
  [[nodiscard]] virtual int32_t GetStrikeoutMetrics(int16_t& position, int16_t& thickness);
  virtual int32_t IsReady() const { return 1; }
  virtual int32_t PrepareGlyph(uint16_t code, int32_t encoding) = 0;
  virtual int32_t PrepareCodes(int32_t mode, int32_t encoding) = 0;
  virtual int32_t PrepareText(const GTextString& text, int32_t mode) = 0;
  virtual uint16_t GetFontNumber() const { return fontNumber_; }
  virtual uint16_t SetFontNumber(uint16_t number) { return fontNumber_ = number; }
  virtual int32_t GetFaceSent() const { return faceSent_; }
  virtual int32_t SetFaceSent(int32_t sent) { return faceSent_ = sent; }

  int16_t GetUnitsPerEm() const { return info_.unitsPerEm; }
  void SetUnitsPerEm(int16_t units) { info_.unitsPerEm = units; }
  // Atomic, like the handle count: a font object that GDI destroys on another thread has its
  // fonts dropped from the caches there while the device's commands still hold handles on the
  // same implementation.
  void SetFontSource(GFontSource source);
  GFontDownloadRecord* GetDownloadRecord() const { return downloadRecord_; }
  // Holds the record; a different record held before is destroyed, since nobody else owns it.
  void SetDownloadRecord(GFontDownloadRecord* record);
  // The record, which the caller now owns; null is left behind.
  GFontDownloadRecord* TakeDownloadRecord();
  // Records every code of the text; answers the text's length.
  uint16_t AddUsedCodes(const GTextString& text);
  // Prepares the glyph of every recorded code in ascending order; IsReady when the last
  // preparation succeeded, else 0 (0 with no codes).
  int32_t PrepareUsedCodes();
  const GCharCodeSet& GetUsedCodes() const { return usedCodes_; }

  uint32_t GetFontId() const { return fontId_; }
  uint32_t GetRevision() const { return revision_; }
  int32_t IsSaved() const { return saved_; }
  // The font database clears the flag once it has written the implementation.
  void ClearSaved() { saved_ = 0; }
  // The font database gives a live implementation the revision of a newer copy it adopted.
  void SetRevision(uint32_t revision) { revision_ = revision; }
  GFontMetrics* GetMetrics() const { return metrics_; }
  // The holds of handles and of the font database.
  int16_t GetHandleCount() const { return __atomic_load_n(&handleCount_, __ATOMIC_ACQUIRE); }
  void AddHandle();
  // Answers the count left; while handles are left the font source is cleared, as it is not
  // valid outside the call that set it.
  int16_t DropHandle();

 protected:
  // What a restore starts from: no source, empty records, a new font id and metrics object.
  GFontImp();
  // A restore of a TrueType implementation gives back the platform's number of its face.
  void SetFaceId(uint32_t faceId) { info_.faceId = faceId; }

 private:
  // The default character's width, asked once; false when the metrics object cannot give it.
  bool DefaultWidth(bool& known, int16_t& width);
  GFontSource Source() const;
  static int PrepareUsedCode(uint32_t code, void* font);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  int32_t saved_ = 0;
  GFontSource source_ = nullptr;
  uint32_t revision_ = 0;
  uint32_t fontId_ = 0;
  int16_t handleCount_ = 0;
  GFontInfo info_;
  GFontInstanceSpec spec_;
  GFontMetrics* metrics_ = nullptr;
  GFontDownloadRecord* downloadRecord_ = nullptr;
  GCharCodeSet usedCodes_;
  uint16_t fontNumber_ = 0;
  int32_t faceSent_ = 0;
};
