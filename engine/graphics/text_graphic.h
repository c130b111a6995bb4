// The commands that carry text: a run of codes in one font at given positions, the group one
// GDI text call draws (background, text, underline and strike-out bars), and the request to
// download a font face ahead of its text.
#pragma once

#include "engine/graphics/graphic.h"
#include "engine/graphics/graphic_composite.h"
#include "engine/graphics/point_list.h"
#include "engine/graphics/rect.h"

class GFont;
class GTextEscapements;
class GTextString;
struct GTextSpacing;

constexpr RWClassID GTextGraphicId = 801;
constexpr RWClassID GTextStringGraphicId = 804;
constexpr RWClassID GDownloadFaceId = 806;

class GTextStringGraphic : public GGraphic {
 public:
  TRV_DECLARE_CLASS(GTextStringGraphic);
  static constexpr int32_t kVersion = 1;

  GTextStringGraphic() = default;
  // Owns the font.  `codes` are `count` 16-bit codes whose storage passes to the text when
  // `codesOwned` is 1 (as a block from GValueBuffer::AllocateBlock); the positions are taken
  // from the list's current point on.  Advances are the differences of neighbouring positions.
  GTextStringGraphic(GFont* font, uint16_t* codes, int32_t codesOwned, int32_t encoding, const GPointList& positions,
                     uint16_t count, MPersistentObject* attributes);
  GTextStringGraphic(GFont* font, uint16_t* codes, int32_t codesOwned, int32_t encoding, const GPoint16* positions,
                     uint16_t count, MPersistentObject* attributes);
  // From `byteCount` bytes in the encoding (16-bit codes for tags 1 and 16, a double-byte
  // string for 17-23, single bytes otherwise); advances (one a byte, or a code for 16-bit
  // input) and spacing may be null.  The bytes must outlive the command until it is prepared.
  GTextStringGraphic(GFont* font, int32_t encoding, const void* bytes, const int16_t* advances, uint16_t byteCount,
                     GPoint16 start, const GTextSpacing* spacing, MPersistentObject* attributes);
  // Shares the attributes; font, text and escapements are copies.
  GTextStringGraphic(const GTextStringGraphic& other);
  GTextStringGraphic& operator=(const GTextStringGraphic&) = delete;
  ~GTextStringGraphic() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  void Prepare() override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

  GFont* GetFont() const { return font_; }
  GTextString* GetText() const { return text_; }
  GTextEscapements* GetEscapements() const { return escapements_; }
  uint16_t GetTotalAdvance() const { return totalAdvance_; }
  GPoint16 GetStartPoint() const { return start_; }
  // 1 when a 16-bit code of the text lies in a user-defined range of its encoding.
  int32_t HasUserDefinedCodes() const;
  // 1 when a code of the text is in the list: a count, then that many codes in ascending order.
  int32_t ContainsAnyCode(const uint16_t* list) const;
  // Whether the code lies in a user-defined range of the encoding.
  static bool IsUserDefinedCode(int32_t encoding, uint16_t code);

 private:
  void BuildFromPositions(uint16_t* codes, int32_t codesOwned, int32_t encoding, const GPoint16* positions,
                          uint16_t count);
  // The glyph preparation that saving and Prepare share.
  void PrepareGlyphs() const;
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);
  void ClearObjects();

  GFont* font_ = nullptr;
  GTextString* text_ = nullptr;
  GTextEscapements* escapements_ = nullptr;
  uint16_t totalAdvance_ = 0;
  GPoint16 start_;
};

class GTextGraphic : public GGraphicComposite {
 public:
  TRV_DECLARE_CLASS(GTextGraphic);
  static constexpr int32_t kVersion = 1;

  GTextGraphic() = default;
  GTextGraphic(MPersistentObject* attributes, int32_t key) : GGraphicComposite(attributes, key) {}
  GTextGraphic(const GTextGraphic& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;
};

class GDownloadFace : public GCommand {
 public:
  TRV_DECLARE_CLASS(GDownloadFace);
  static constexpr int32_t kVersion = 1;

  GDownloadFace() = default;
  // Owns the face.
  GDownloadFace(GFont* face, int32_t encoding);
  GDownloadFace(const GDownloadFace& other);
  GDownloadFace& operator=(const GDownloadFace&) = delete;
  ~GDownloadFace() override;

  GFont* GetFace() const { return face_; }
  // Holds the font; a different face held before is destroyed, as the command owned it.
  // Answers 1.
  int32_t SetFace(GFont* font);
  int32_t GetEncoding() const { return encoding_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;
  void Prepare() override;
  [[nodiscard]] GStatus Execute(GPeripheral* peripheral) override;

 private:
  void PrepareCodes() const;
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GFont* face_ = nullptr;
  int32_t encoding_ = 0;
};
