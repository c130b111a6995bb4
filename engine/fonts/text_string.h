// The text of a text command: a run of 8-bit or 16-bit character codes tagged with the
// encoding they are in, and the conversions between encodings that the generators ask for.
#pragma once

#include "engine/core/persistent.h"
#include "engine/fonts/value_buffer.h"

class GCharCodeMap;

constexpr RWClassID GTextStringId = 802;

// Encoding tags of text strings, fonts and font files.
namespace GEncoding {
constexpr int32_t kUnspecified = 0;
constexpr int32_t kGlyphIndex = 1;
constexpr int32_t kDownloadedFont = 2;
constexpr int32_t kSymbol = 3;
constexpr int32_t kWindowsLatin1 = 4;
constexpr int32_t kUnicode = 16;
constexpr int32_t kShiftJis = 17;
constexpr int32_t kBig5 = 23;
}  // namespace GEncoding

class GTextString : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GTextString);
  static constexpr int32_t kVersion = 1;
  // Kinds of code.
  static constexpr int32_t kNoCodes = 0;
  static constexpr int32_t kByteCodes = 1;
  static constexpr int32_t kWordCodes = 2;

  // Length 0, no buffer, kind 0, encoding 0: what the factory makes before a restore.
  GTextString() = default;
  // Takes the buffer over (the record, and its block when the buffer owns it).
  GTextString(GValueBuffer* buffer, uint16_t length, int32_t kind, int32_t encoding);
  // A private copy of the codes.
  GTextString(const GTextString& other);
  // The source's codes in the target encoding; 16-bit codes going to a downloaded font's
  // encoding (2) are given their codes by the map.
  GTextString(const GTextString& source, int32_t target, GCharCodeMap* map);
  GTextString& operator=(const GTextString&) = delete;
  ~GTextString() override;

  uint16_t GetLength() const { return length_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetEncoding() const { return encoding_; }
  // The codes, or null when there are none.
  const void* GetData() const;
  // The code at the index: the byte for kind 1, the 16-bit code for kind 2, 0 for any other
  // kind and past the codes held.
  uint16_t GetCode(uint32_t index) const;
  // The codes as held, when the buffer holds every one of them: the bytes of kind 1 or the
  // 16-bit codes of kind 2; null for the other kind, or a length past the codes held (read
  // those through GetCode).  For passes over every code of a long text.
  const uint8_t* HeldBytes() const;
  const uint16_t* HeldWords() const;
  // 1 for the single-byte encodings 3-12, 14, 15 and 24-52.
  static int IsSingleByteEncoding(int32_t tag);

  // Gives the string its own copy of codes it shares; 0 when the copy failed or the string is
  // empty.
  virtual int MakePrivate();

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  size_t CodeWidth() const { return kind_ == kByteCodes ? 1 : 2; }
  // Sets the code at the index of an owned buffer of the string's kind.
  void PutCode(uint32_t index, uint16_t code);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GValueBuffer* buffer_ = nullptr;
  uint16_t length_ = 0;
  int32_t kind_ = kNoCodes;
  int32_t encoding_ = GEncoding::kUnspecified;
};
