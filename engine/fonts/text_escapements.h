// The advance of every character of a text command, in device pixels, in x and in y (the y
// axis points down the page), either given as lists or made from advance widths and the
// font's escapement angle.
#pragma once

#include "engine/core/persistent.h"
#include "engine/core/real.h"
#include "engine/fonts/value_buffer.h"

constexpr RWClassID GTextEscapementsId = 803;

class GTextEscapements : public MPersistentObject {
 public:
  TRV_DECLARE_CLASS(GTextEscapements);
  static constexpr int32_t kVersion = 1;

  // No characters.
  GTextEscapements() = default;
  // Takes both buffers over (either may be null: every advance of that axis is 0).
  GTextEscapements(GValueBuffer* xAdvances, GValueBuffer* yAdvances, uint16_t count);
  // Takes the widths over and turns them into advances along the escapement angle.
  GTextEscapements(const GAngle& escapement, GValueBuffer* widths);
  GTextEscapements(const GTextEscapements& other);
  GTextEscapements& operator=(const GTextEscapements&) = delete;
  ~GTextEscapements() override;

  // Named apart from the root's child count, which a leaf answers with 1.
  uint16_t GetCharacterCount() const { return count_; }
  // The advance at the index; 0 without a list or past its values.
  int16_t GetXAdvance(uint32_t index) const { return AdvanceAt(xAdvances_, index); }
  int16_t GetYAdvance(uint32_t index) const { return AdvanceAt(yAdvances_, index); }
  // The values, or null when there is no list or it is empty.
  const int16_t* GetXAdvances() const { return ValuesOf(xAdvances_); }
  const int16_t* GetYAdvances() const { return ValuesOf(yAdvances_); }
  // Stores the value, first making a zeroed list when there is none and the value is not 0;
  // answers the index.
  uint32_t SetXAdvance(uint32_t index, int16_t value) { return SetAdvance(xAdvances_, index, value); }
  uint32_t SetYAdvance(uint32_t index, int16_t value) { return SetAdvance(yAdvances_, index, value); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  bool IsEqualTo(const MPersistentObject* other) const override;

 private:
  static int16_t AdvanceAt(const GValueBuffer* buffer, uint32_t index);
  static const int16_t* ValuesOf(const GValueBuffer* buffer);
  uint32_t SetAdvance(GValueBuffer*& buffer, uint32_t index, int16_t value);
  // The advances along an angle other than a multiple of 90 degrees.
  void BuildAlongAngle(const GAngle& escapement, GValueBuffer* widths);
  void Clear() override;
  template <class Stream>
  void SaveList(Stream& stream, const GValueBuffer* buffer) const;
  template <class Stream>
  GValueBuffer* RestoreList(Stream& stream, uint16_t count);
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  GValueBuffer* xAdvances_ = nullptr;
  GValueBuffer* yAdvances_ = nullptr;
  uint16_t count_ = 0;
};
