// Colours as the engine keeps them: the abstract colour and the RGB colour with alpha, and the
// plain red-green-blue record.
#pragma once

#include "engine/core/persistent.h"

#include <cstdint>

constexpr RWClassID GColorId = 51;
constexpr RWClassID GRGBColorId = 53;

// Red, green and blue bytes, not persistent.
class GColorTriple {
 public:
  GColorTriple() = default;
  GColorTriple(uint8_t red, uint8_t green, uint8_t blue) : red_(red), green_(green), blue_(blue) {}
  uint8_t GetRed() const { return red_; }
  uint8_t GetGreen() const { return green_; }
  uint8_t GetBlue() const { return blue_; }

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
};

class GColor : public MPersistentObject {
 public:
  TRV_DECLARE_ABSTRACT(GColor);
  GColor() = default;
  explicit GColor(int32_t key) : MPersistentObject(key) {}

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;

  virtual void SetAlpha(uint8_t alpha) = 0;
  virtual uint8_t GetAlpha() const = 0;
  // Makes the target a copy of this colour and answers it; a target of another colour class
  // is left alone and the answer is null.
  virtual GColor* CopyTo(GColor* target) const = 0;
};

// 255 is full intensity: white is (255, 255, 255).  Arithmetic works on red, green and blue
// in 8-bit arithmetic that wraps (200 + 100 gives 44), and every result has alpha 255.
class GRGBColor : public GColor {
 public:
  TRV_DECLARE_CLASS(GRGBColor);
  GRGBColor() = default;
  GRGBColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
      : red_(red), green_(green), blue_(blue), alpha_(alpha) {}
  GRGBColor(const GColorTriple& triple, uint8_t alpha)
      : red_(triple.GetRed()), green_(triple.GetGreen()), blue_(triple.GetBlue()), alpha_(alpha) {}
  GRGBColor(const GRGBColor& other) = default;
  GRGBColor& operator=(const GRGBColor& other) = default;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWvostream& stream) const override;
  void saveGuts(RWFile& file) const override;
  // The four bytes decide; keys are not compared.
  bool IsEqualTo(const MPersistentObject* other) const override;

  void SetAlpha(uint8_t alpha) override { alpha_ = alpha; }
  uint8_t GetAlpha() const override { return alpha_; }
  GColor* CopyTo(GColor* target) const override;

  uint8_t GetRed() const { return red_; }
  uint8_t GetGreen() const { return green_; }
  uint8_t GetBlue() const { return blue_; }
  void GetRGBA(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const;
  void SetRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

  GRGBColor& operator+=(const GRGBColor& other);
  GRGBColor& operator-=(const GRGBColor& other);
  GRGBColor& operator*=(const GRGBColor& other);
  // A zero component of the divisor gives 255 in that component.
  GRGBColor& operator/=(const GRGBColor& other);
  GRGBColor& operator+=(uint8_t value);
  GRGBColor& operator-=(uint8_t value);
  GRGBColor& operator*=(uint8_t value);
  // Dividing by 0 gives 255 in every component.
  GRGBColor& operator/=(uint8_t value);

 private:
  template <class Stream>
  void SaveFields(Stream& stream) const;
  template <class Stream>
  void RestoreFields(Stream& stream);

  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  uint8_t alpha_ = 0;
};

// New colours (key 0) from the components of the two operands; a byte operand stands for the
// same value in each component, on whichever side it is written (255 - colour inverts).
GRGBColor operator+(const GRGBColor& left, const GRGBColor& right);
GRGBColor operator-(const GRGBColor& left, const GRGBColor& right);
GRGBColor operator*(const GRGBColor& left, const GRGBColor& right);
GRGBColor operator/(const GRGBColor& left, const GRGBColor& right);
GRGBColor operator+(const GRGBColor& left, uint8_t right);
GRGBColor operator-(const GRGBColor& left, uint8_t right);
GRGBColor operator*(const GRGBColor& left, uint8_t right);
GRGBColor operator/(const GRGBColor& left, uint8_t right);
GRGBColor operator+(uint8_t left, const GRGBColor& right);
GRGBColor operator-(uint8_t left, const GRGBColor& right);
GRGBColor operator*(uint8_t left, const GRGBColor& right);
GRGBColor operator/(uint8_t left, const GRGBColor& right);
